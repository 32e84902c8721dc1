/*
 * Checks EffectEngine against a ManualClock, so each frame fires at an exact, test-chosen time.
 * The engine owns a single-shot ClockTimer child that it re-arms after every frame. Each tick
 * compares the time since the previous frame with the nominal interval n. The engine keeps a drift
 * error from that comparison and picks the next interval between n/4 and 2n. Frames can also be
 * driven by calling tick directly. Effects render in ascending priority, then the engine emits
 * propertiesCompiled followed by EngineTick with the frame time.
 */
#include "clocktimer.h"
#include "effect.h"
#include "effectengine.h"
#include "manualclock.h"
#include "mapmodel.h"

#include <QPointer>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QTest>

// The frame loop: drift-corrected intervals, priority order, the frame
// counter, stopping and resuming, the interval setter, and runs of frames on
// a manual clock.
namespace {

// A nonzero start time, so due times such as kClockStart + 40 show that they are measured from the
// clock and not from zero.
constexpr qint64 kClockStart = 1000;

// An effect that writes its name into a shared log when it renders, with
// the priority and frame number it rendered at.
class RecordingEffect : public Effect
{
public:
    // The priority is set and the effect is enabled here, because the engine skips disabled
    // effects and disabled is the Effect default.
    RecordingEffect(QString name, quint32 priority, QStringList *log)
        : Effect(nullptr, 0)
        , m_name(std::move(name))
        , m_log(log)
    {
        setPriority(priority);
        setEnabled(true);
    }
    int getType() const override { return 99; }
    quint32 getCycleTime() const override { return 0; }
    bool compile() override { return true; }
    // The log is not owned and must outlive the effect.
    void render() override { m_log->append(m_name); }

private:
    QString m_name;
    QStringList *m_log;
};

// An effect whose every frame takes `busyMs` of work: the manual clock
// moves on by that much while it renders.
class SlowEffect : public Effect
{
public:
    SlowEffect(ManualClock *clock, int busyMs)
        : Effect(nullptr, 0)
        , m_clock(clock)
        , m_busyMs(busyMs)
    {
        setEnabled(true);
    }
    int getType() const override { return 96; }
    quint32 getCycleTime() const override { return 0; }
    bool compile() override { return true; }
    // Moves the manual clock on as blocking work would, so the engine sees the frame's work as
    // time passing.
    void render() override { m_clock->sleep(m_busyMs); }

private:
    ManualClock *m_clock;
    int m_busyMs;
};

// The engine exposes its timer only as a QObject child. findChild returns nullptr when there is
// none.
ClockTimer *frameTimer(EffectEngine &engine)
{
    return engine.findChild<ClockTimer *>();
}

// The times of the frames a spy recorded, in ms after the first.
QList<qint64> frameOffsets(const QSignalSpy &ticks)
{
    QList<qint64> offsets;
    // The first argument of each EngineTick is the frame time. The spy must hold at least one
    // tick.
    const QDateTime first = ticks.first().first().toDateTime();
    for (const QList<QVariant> &tick : ticks)
        offsets.append(first.msecsTo(tick.first().toDateTime()));
    return offsets;
}

} // namespace

class TestEffectEngine : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // Constructing with a model starts the engine: one single-shot timer is pending, due n = 40 ms
    // after the clock start. The bounds for n = 40 are 10 (n/4) and 80 (2n).
    void timerIsSingleShotOnTheClock()
    {
        MapModel model;
        ManualClock clock(kClockStart);
        EffectEngine engine(&model, nullptr, 40, &clock);
        ClockTimer *timer = frameTimer(engine);
        QVERIFY(timer);
        QVERIFY(timer->isSingleShot());
        QVERIFY(timer->isActive());
        QCOMPARE(clock.pendingCount(), 1);
        QCOMPARE(clock.nextDue(), kClockStart + 40);
        QCOMPARE(timer->interval(), 40);
        QCOMPARE(engine.getShortestInterval(), 10);
        QCOMPARE(engine.getLongestInterval(), 80);
    }

    void driftCorrection_data()
    {
        // elapsed lists the gaps in ms between successive hand-driven ticks. next is the expected
        // following interval and error the expected drift.
        QTest::addColumn<int>("n");
        QTest::addColumn<QList<int>>("elapsed");
        QTest::addColumn<int>("next");
        QTest::addColumn<int>("error");

        // Lateness adds to the error, earliness pays it back down to 0, and with no error an early
        // frame lengthens the interval.
        QTest::newRow("10 ms late") << 40 << QList<int>{50} << 36 << 10;
        QTest::newRow("5 ms early") << 40 << QList<int>{35} << 41 << 0;
        QTest::newRow("late twice accumulates") << 40 << QList<int>{50, 50} << 34 << 20;
        QTest::newRow("early after late pays back") << 40 << QList<int>{50, 35} << 40 << 5;
        QTest::newRow("on time") << 40 << QList<int>{40} << 40 << 0;
        // A lateness of 8001 ms is above 200n = 8000, so the error is dropped to 0, yet the
        // interval is still the shortest.
        QTest::newRow("error above 200n is dropped") << 40 << QList<int>{40 + 8001} << 10 << 0;
        // At 200n or less, an error above 100n is held at 100n = 4000, which forces the shortest
        // interval of 10.
        QTest::newRow("error of exactly 200n is clamped") << 40 << QList<int>{40 + 8000} << 10 << 4000;
        QTest::newRow("error above 100n is clamped") << 40 << QList<int>{40 + 5000} << 10 << 4000;
        // Integer n/4 for n = 3 is 0, so the shortest interval can be zero.
        QTest::newRow("n = 3: shortest interval 0") << 3 << QList<int>{100} << 0 << 97;
        QTest::newRow("n = 3: longest interval 6") << 3 << QList<int>{-100} << 6 << 0;
        QTest::newRow("n = 25, 2 ms late") << 25 << QList<int>{27} << 25 << 2;
    }

    void driftCorrection()
    {
        QFETCH(int, n);
        QFETCH(QList<int>, elapsed);
        QFETCH(int, next);
        QFETCH(int, error);

        MapModel model;
        ManualClock clock(kClockStart);
        EffectEngine engine(&model, nullptr, n, &clock);
        // Gaps are measured from the engine's own previous frame time, which is set at
        // construction.
        QDateTime t = engine.getPreviousFrameTime();
        for (const int ms : elapsed) {
            t = t.addMSecs(ms);
            engine.tick(t);
        }
        QCOMPARE(engine.getCurrentInterval(), next);
        QCOMPARE(frameTimer(engine)->interval(), next);
        QVERIFY(frameTimer(engine)->isActive());
        QCOMPARE(engine.getDriftError(), error);
        // Each tick's time becomes the previous frame time, whatever the lateness.
        QCOMPARE(engine.getPreviousFrameTime(), t);
    }

    // Lower priorities render first. Effects of equal priority keep the order they were given,
    // whether from the constructor list or from addEffect.
    void prioritiesTickInOrderStableAmongEquals()
    {
        MapModel model;
        QStringList log;
        RecordingEffect a("5a", 5, &log), b("0", 0, &log), c("5b", 5, &log);
        QList<Effect *> list{&a, &b, &c};
        ManualClock clock(kClockStart);
        EffectEngine fromList(&model, &list, 40, &clock);
        fromList.tick(QDateTime::currentDateTimeUtc());
        QCOMPARE(log, (QStringList{"0", "5a", "5b"}));

        log.clear();
        EffectEngine added(&model, nullptr, 40, &clock);
        added.addEffect(&a);
        added.addEffect(&b);
        added.addEffect(&c);
        added.tick(QDateTime::currentDateTimeUtc());
        QCOMPARE(log, (QStringList{"0", "5a", "5b"}));
    }

    // Forty effects are added with priorities 39 down to 0, the reverse of render order, so the
    // engine must sort them.
    void longListSortsByPriority()
    {
        MapModel model;
        QStringList log;
        std::vector<std::unique_ptr<RecordingEffect>> effects;
        ManualClock clock(kClockStart);
        EffectEngine engine(&model, nullptr, 40, &clock);
        for (int i = 0; i < 40; ++i) {
            effects.push_back(std::make_unique<RecordingEffect>(QString::number(i), quint32(39 - i), &log));
            engine.addEffect(effects.back().get());
        }
        engine.tick(QDateTime::currentDateTimeUtc());
        QCOMPARE(log.size(), 40);
        QCOMPARE(log.first(), QStringLiteral("39"));
        QCOMPARE(log.last(), QStringLiteral("0"));
    }

    // With no effect list the engine still runs frames. It emits propertiesCompiled before
    // EngineTick, and EngineTick carries the tick's time.
    void nullListStillTicksAndEmits()
    {
        MapModel model;
        ManualClock clock(kClockStart);
        EffectEngine engine(&model, nullptr, 40, &clock);
        QSignalSpy compiled(&engine, &EffectEngine::propertiesCompiled);
        QSignalSpy ticks(&engine, &EffectEngine::EngineTick);
        QStringList order;
        connect(&engine, &EffectEngine::propertiesCompiled, this, [&] { order << "compiled"; });
        connect(&engine, &EffectEngine::EngineTick, this, [&] { order << "tick"; });
        const QDateTime t = engine.getPreviousFrameTime().addMSecs(40);
        engine.tick(t);
        QCOMPARE(compiled.count(), 1);
        QCOMPARE(ticks.count(), 1);
        QCOMPARE(ticks.first().first().toDateTime(), t);
        QCOMPARE(order, (QStringList{"compiled", "tick"}));
        QVERIFY(engine.getEffects().isEmpty());
    }

    // Null pointers are ignored and never enter the list.
    void addingNullChangesNothing()
    {
        MapModel model;
        QStringList log;
        RecordingEffect a("a", 1, &log);
        ManualClock clock(kClockStart);
        EffectEngine engine(&model, nullptr, 40, &clock);
        engine.addEffect(nullptr);
        QVERIFY(engine.getEffects().isEmpty());
        engine.addEffect(&a);
        engine.addEffect(nullptr);
        QCOMPARE(engine.getEffects(), (QList<Effect *>{&a}));
    }

    // A 10 ms late frame sets error 10 and interval 36. Stopping deactivates the timer. Resuming
    // re-arms it with that last interval and clears the error.
    void resumingClearsTheDriftAndKeepsTheLastInterval()
    {
        MapModel model;
        ManualClock clock(kClockStart);
        EffectEngine engine(&model, nullptr, 40, &clock);
        engine.tick(engine.getPreviousFrameTime().addMSecs(50));
        QCOMPARE(engine.getDriftError(), 10);
        QCOMPARE(engine.getCurrentInterval(), 36);

        engine.setStopped(true);
        QVERIFY(!frameTimer(engine)->isActive());
        QVERIFY(!engine.isRunning());
        engine.setStopped(false);
        QVERIFY(frameTimer(engine)->isActive());
        QCOMPARE(frameTimer(engine)->interval(), 36);
        QCOMPARE(engine.getDriftError(), 0);

        // On a running engine too.
        engine.tick(engine.getPreviousFrameTime().addMSecs(60));
        QCOMPARE(engine.getDriftError(), 20);
        const int last = engine.getCurrentInterval();
        engine.setStopped(false);
        QCOMPARE(engine.getDriftError(), 0);
        QCOMPARE(frameTimer(engine)->interval(), last);
    }

    // The frame after a one-minute stop is 59960 ms late, above 200n = 8000, so the error is
    // dropped and the shortest interval of 10 is used.
    void longStopCutsTheNextInterval()
    {
        MapModel model;
        ManualClock clock(kClockStart);
        EffectEngine engine(&model, nullptr, 40, &clock);
        engine.setStopped(true);
        engine.setStopped(false);
        // The first frame after a stop of a minute measures from the last
        // frame: the lateness is dropped and the interval is the shortest.
        engine.tick(engine.getPreviousFrameTime().addSecs(60));
        QCOMPARE(engine.getDriftError(), 0);
        QCOMPARE(engine.getCurrentInterval(), 10);
    }

    // A short stop is no lateness: the frames after the resume keep the
    // nominal spacing instead of catching up.
    void resumeAfterShortStopKeepsTheRate()
    {
        MapModel model;
        ManualClock clock(kClockStart);
        EffectEngine engine(&model, nullptr, 25, &clock);
        QSignalSpy ticks(&engine, &EffectEngine::EngineTick);
        // Four frames run at 25, 50, 75 and 100 ms. Then 200 ms pass while stopped.
        clock.advance(100);
        engine.setStopped(true);
        clock.advance(200);
        const qsizetype before = ticks.count();
        // Resuming measures from the resume, so the next 200 ms give 200 / 25 = 8 frames and no
        // stopped time counts as lateness.
        engine.setStopped(false);
        clock.advance(200);
        QCOMPARE(ticks.count() - before, 8);
        QCOMPARE(engine.getDriftError(), 0);
    }

    // The counter counts frames run by hand too. Each effect gets the counter value from before
    // the increment, so three ticks give effect numbers 0, 1 and 2 and a counter of 3.
    void counterIsNeverReset()
    {
        MapModel model;
        QStringList log;
        RecordingEffect a("a", 0, &log);
        ManualClock clock(kClockStart);
        EffectEngine engine(&model, nullptr, 40, &clock);
        engine.addEffect(&a);
        QDateTime t = engine.getPreviousFrameTime();
        for (int i = 0; i < 3; ++i)
            engine.tick(t = t.addMSecs(40));
        QCOMPARE(engine.getFrameCounter(), 3);
        QCOMPARE(a.getFrameNumber(), 2);
        engine.setStopped(true);
        engine.setStopped(false);
        QCOMPARE(engine.getFrameCounter(), 3);
        engine.tick(t.addMSecs(40));
        QCOMPARE(a.getFrameNumber(), 3);
        QCOMPARE(engine.getFrameCounter(), 4);
    }

    // A hand-driven tick on a stopped engine still renders a frame and counts it, but does not
    // restart the timer. Its 10 ms lateness leaves the interval at 36, which the resume then uses.
    void frameRunByHandWhileStoppedStaysStopped()
    {
        MapModel model;
        ManualClock clock(kClockStart);
        EffectEngine engine(&model, nullptr, 40, &clock);
        engine.setStopped(true);
        engine.tick(engine.getPreviousFrameTime().addMSecs(50));
        QVERIFY(!engine.isRunning());
        QCOMPARE(engine.getFrameCounter(), 1);
        engine.setStopped(false);
        QCOMPARE(frameTimer(engine)->interval(), 36);
    }

    // With a null model the constructor warns and the engine is invalid. Neither tick nor resume
    // runs it, emits, or renders an effect.
    void nullModelIsRefused()
    {
        QStringList log;
        RecordingEffect a("a", 0, &log);
        QList<Effect *> list{&a};
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression("needs a map model"));
        ManualClock clock(kClockStart);
        EffectEngine engine(nullptr, &list, 40, &clock);
        QVERIFY(!engine.isValid());
        QVERIFY(!engine.isRunning());
        QSignalSpy ticks(&engine, &EffectEngine::EngineTick);
        engine.tick(QDateTime::currentDateTimeUtc());
        engine.setStopped(false);
        QVERIFY(!engine.isRunning());
        QCOMPARE(ticks.count(), 0);
        QVERIFY(log.isEmpty());
    }

    // Deleting an effect takes it out of the engine's list, so the next frame renders only b.
    void destroyedEffectLeavesTheList()
    {
        MapModel model;
        QStringList log;
        auto *a = new RecordingEffect("a", 0, &log);
        RecordingEffect b("b", 1, &log);
        ManualClock clock(kClockStart);
        EffectEngine engine(&model, nullptr, 40, &clock);
        engine.addEffect(a);
        engine.addEffect(&b);
        delete a;
        QCOMPARE(engine.getEffects(), (QList<Effect *>{&b}));
        engine.tick(QDateTime::currentDateTimeUtc());
        QCOMPARE(log, QStringList{"b"});
    }

    // n = 5, so advancing 5 ms fires one frame, and its receiver deletes the engine inside
    // EngineTick.
    void receiverMayDeleteTheEngine()
    {
        MapModel model;
        ManualClock clock(kClockStart);
        auto *engine = new EffectEngine(&model, nullptr, 5, &clock);
        QPointer<EffectEngine> watched(engine);
        connect(engine, &EffectEngine::EngineTick, engine, [engine] { delete engine; });
        clock.advance(5);
        QVERIFY(watched.isNull());
        // Nothing of the deleted engine runs later.
        clock.advance(100);
        // No timer of the deleted engine is left pending on the clock.
        QCOMPARE(clock.pendingCount(), 0);
    }

    void framesOnTheClock()
    {
        // 3 s at 40 frames per second: a frame every 25 ms, each with the
        // clock's time.
        MapModel model;
        ManualClock clock(kClockStart);
        EffectEngine engine(&model, nullptr, 25, &clock);
        const QDateTime origin = engine.getPreviousFrameTime();
        QSignalSpy ticks(&engine, &EffectEngine::EngineTick);
        clock.advance(3000);
        // 3000 / 25 = 120 frames, the last one at exactly 3000 ms with no drift.
        QCOMPARE(ticks.count(), 120);
        QCOMPARE(ticks.first().first().toDateTime(), origin.addMSecs(25));
        QCOMPARE(ticks.last().first().toDateTime(), origin.addMSecs(3000));
        QCOMPARE(engine.getFrameCounter(), 120);
        QCOMPARE(engine.getDriftError(), 0);
        // The next frame is armed one interval past the last, at 3025 ms.
        QCOMPARE(clock.nextDue(), kClockStart + 3025);
    }

    void frameWorkIsTakenOffTheTimer()
    {
        // Frames of 10 ms work keep the interval at n: the work is taken off
        // the timer instead of being made up as lateness.
        MapModel model;
        ManualClock clock(kClockStart);
        SlowEffect slow(&clock, 10);
        QList<Effect *> list{&slow};
        EffectEngine engine(&model, &list, 25, &clock);
        QSignalSpy ticks(&engine, &EffectEngine::EngineTick);
        // Each frame's 10 ms of work comes out of the 25 ms interval, so 1000 ms still give 40
        // frames spaced exactly 25 apart.
        clock.advance(1000);
        QCOMPARE(ticks.count(), 40);
        const QList<qint64> offsets = frameOffsets(ticks);
        for (qsizetype i = 1; i < offsets.size(); ++i)
            QCOMPARE(offsets.at(i) - offsets.at(i - 1), 25);
        QCOMPARE(engine.getDriftError(), 0);
    }

    void lateFramesAreMadeUp()
    {
        // A frame that starts 10 ms late is followed by shorter intervals
        // until the frames are back on the nominal schedule.
        MapModel model;
        ManualClock clock(kClockStart);
        EffectEngine engine(&model, nullptr, 40, &clock);
        QSignalSpy ticks(&engine, &EffectEngine::EngineTick);
        // The timer is due at 40 ms. The sleep carries the clock to 50 without firing it, and
        // advance(0) then runs the frame 10 ms late, giving interval 36.
        clock.advance(30);
        clock.sleep(20); // the thread was blocked: the frame runs 10 ms late
        clock.advance(0);
        QCOMPARE(ticks.count(), 1);
        QCOMPARE(engine.getDriftError(), 10);
        QCOMPARE(engine.getCurrentInterval(), 36);
        // That frame follows 36 ms after the late one, 4 ms early against n = 40, so the error
        // falls from 10 to 6.
        clock.advance(36);
        QCOMPARE(ticks.count(), 2);
        QCOMPARE(engine.getDriftError(), 6);
    }

    // Without a clock argument the engine uses the wall clock. It runs from construction, and its
    // first previous frame time is taken between the two readings.
    void frameTimeIsTheWallClockWithoutAGivenClock()
    {
        MapModel model;
        const QDateTime before = QDateTime::currentDateTimeUtc();
        EffectEngine engine(&model, nullptr, 40);
        QVERIFY(engine.isRunning());
        QVERIFY(engine.getPreviousFrameTime() >= before);
        QVERIFY(engine.getPreviousFrameTime() <= QDateTime::currentDateTimeUtc());
        // Stops the wall-clock timer before the engine goes out of scope.
        engine.setStopped(true);
    }
};

// QTEST_MAIN supplies main() and runs every private slot in order.
QTEST_MAIN(TestEffectEngine)
#include "tst_effectengine.moc"
