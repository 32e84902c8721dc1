#include "effect.h"
#include "effectengine.h"
#include "mapmodel.h"

#include <QElapsedTimer>
#include <QPointer>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>

// The frame loop: drift-corrected intervals, priority order, the frame
// counter, stopping and resuming, and a run on the real clock.
namespace {

// An effect that writes its name into a shared log when it renders, with
// the priority and frame number it rendered at.
class RecordingEffect : public Effect
{
public:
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
    void render() override { m_log->append(m_name); }

private:
    QString m_name;
    QStringList *m_log;
};

// An effect whose every frame takes `busyMs` of work.
class SlowEffect : public Effect
{
public:
    explicit SlowEffect(int busyMs)
        : Effect(nullptr, 0)
        , m_busyMs(busyMs)
    {
        setEnabled(true);
    }
    int getType() const override { return 96; }
    quint32 getCycleTime() const override { return 0; }
    bool compile() override { return true; }
    void render() override
    {
        QElapsedTimer busy;
        busy.start();
        while (busy.elapsed() < m_busyMs) {
        }
    }

private:
    int m_busyMs;
};

QTimer *frameTimer(EffectEngine &engine)
{
    return engine.findChild<QTimer *>();
}

} // namespace

class TestEffectEngine : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void timerIsSingleShotAndPrecise()
    {
        MapModel model;
        EffectEngine engine(&model, nullptr, 40);
        QTimer *timer = frameTimer(engine);
        QVERIFY(timer);
        QVERIFY(timer->isSingleShot());
        QCOMPARE(timer->timerType(), Qt::PreciseTimer);
        QVERIFY(timer->isActive());
        QCOMPARE(timer->interval(), 40);
        QCOMPARE(engine.getShortestInterval(), 10);
        QCOMPARE(engine.getLongestInterval(), 80);
    }

    void driftCorrection_data()
    {
        QTest::addColumn<int>("n");
        QTest::addColumn<QList<int>>("elapsed");
        QTest::addColumn<int>("next");
        QTest::addColumn<int>("error");

        QTest::newRow("10 ms late") << 40 << QList<int>{50} << 36 << 10;
        QTest::newRow("5 ms early") << 40 << QList<int>{35} << 41 << 0;
        QTest::newRow("late twice accumulates") << 40 << QList<int>{50, 50} << 34 << 20;
        QTest::newRow("early after late pays back") << 40 << QList<int>{50, 35} << 40 << 5;
        QTest::newRow("on time") << 40 << QList<int>{40} << 40 << 0;
        QTest::newRow("error above 200n is dropped") << 40 << QList<int>{40 + 8001} << 10 << 0;
        QTest::newRow("error of exactly 200n is clamped") << 40 << QList<int>{40 + 8000} << 10 << 4000;
        QTest::newRow("error above 100n is clamped") << 40 << QList<int>{40 + 5000} << 10 << 4000;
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
        EffectEngine engine(&model, nullptr, n);
        QDateTime t = engine.getPreviousFrameTime();
        for (const int ms : elapsed) {
            t = t.addMSecs(ms);
            engine.tick(t);
        }
        QCOMPARE(engine.getCurrentInterval(), next);
        QCOMPARE(frameTimer(engine)->interval(), next);
        QVERIFY(frameTimer(engine)->isActive());
        QCOMPARE(engine.getDriftError(), error);
        QCOMPARE(engine.getPreviousFrameTime(), t);
    }

    void prioritiesTickInOrderStableAmongEquals()
    {
        MapModel model;
        QStringList log;
        RecordingEffect a("5a", 5, &log), b("0", 0, &log), c("5b", 5, &log);
        QList<Effect *> list{&a, &b, &c};
        EffectEngine fromList(&model, &list, 40);
        fromList.tick(QDateTime::currentDateTimeUtc());
        QCOMPARE(log, (QStringList{"0", "5a", "5b"}));

        log.clear();
        EffectEngine added(&model, nullptr, 40);
        added.addEffect(&a);
        added.addEffect(&b);
        added.addEffect(&c);
        added.tick(QDateTime::currentDateTimeUtc());
        QCOMPARE(log, (QStringList{"0", "5a", "5b"}));
    }

    void longListSortsByPriority()
    {
        MapModel model;
        QStringList log;
        std::vector<std::unique_ptr<RecordingEffect>> effects;
        EffectEngine engine(&model, nullptr, 40);
        for (int i = 0; i < 40; ++i) {
            effects.push_back(std::make_unique<RecordingEffect>(QString::number(i), quint32(39 - i), &log));
            engine.addEffect(effects.back().get());
        }
        engine.tick(QDateTime::currentDateTimeUtc());
        QCOMPARE(log.size(), 40);
        QCOMPARE(log.first(), QStringLiteral("39"));
        QCOMPARE(log.last(), QStringLiteral("0"));
    }

    void nullListStillTicksAndEmits()
    {
        MapModel model;
        EffectEngine engine(&model, nullptr, 40);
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

    void addingNullChangesNothing()
    {
        MapModel model;
        QStringList log;
        RecordingEffect a("a", 1, &log);
        EffectEngine engine(&model, nullptr, 40);
        engine.addEffect(nullptr);
        QVERIFY(engine.getEffects().isEmpty());
        engine.addEffect(&a);
        engine.addEffect(nullptr);
        QCOMPARE(engine.getEffects(), (QList<Effect *>{&a}));
    }

    void resumingClearsTheDriftAndKeepsTheLastInterval()
    {
        MapModel model;
        EffectEngine engine(&model, nullptr, 40);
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

    void longStopCutsTheNextInterval()
    {
        MapModel model;
        EffectEngine engine(&model, nullptr, 40);
        engine.setStopped(true);
        engine.setStopped(false);
        // The first frame after a stop of a minute measures from the last
        // frame: the lateness is dropped and the interval is the shortest.
        engine.tick(engine.getPreviousFrameTime().addSecs(60));
        QCOMPARE(engine.getDriftError(), 0);
        QCOMPARE(engine.getCurrentInterval(), 10);
    }

    void counterIsNeverReset()
    {
        MapModel model;
        QStringList log;
        RecordingEffect a("a", 0, &log);
        EffectEngine engine(&model, nullptr, 40);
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

    void frameRunByHandWhileStoppedStaysStopped()
    {
        MapModel model;
        EffectEngine engine(&model, nullptr, 40);
        engine.setStopped(true);
        engine.tick(engine.getPreviousFrameTime().addMSecs(50));
        QVERIFY(!engine.isRunning());
        QCOMPARE(engine.getFrameCounter(), 1);
        engine.setStopped(false);
        QCOMPARE(frameTimer(engine)->interval(), 36);
    }

    void nullModelIsRefused()
    {
        QStringList log;
        RecordingEffect a("a", 0, &log);
        QList<Effect *> list{&a};
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression("needs a map model"));
        EffectEngine engine(nullptr, &list, 40);
        QVERIFY(!engine.isValid());
        QVERIFY(!engine.isRunning());
        QSignalSpy ticks(&engine, &EffectEngine::EngineTick);
        engine.tick(QDateTime::currentDateTimeUtc());
        engine.setStopped(false);
        QVERIFY(!engine.isRunning());
        QCOMPARE(ticks.count(), 0);
        QVERIFY(log.isEmpty());
    }

    void destroyedEffectLeavesTheList()
    {
        MapModel model;
        QStringList log;
        auto *a = new RecordingEffect("a", 0, &log);
        RecordingEffect b("b", 1, &log);
        EffectEngine engine(&model, nullptr, 40);
        engine.addEffect(a);
        engine.addEffect(&b);
        delete a;
        QCOMPARE(engine.getEffects(), (QList<Effect *>{&b}));
        engine.tick(QDateTime::currentDateTimeUtc());
        QCOMPARE(log, QStringList{"b"});
    }

    void receiverMayDeleteTheEngine()
    {
        MapModel model;
        auto *engine = new EffectEngine(&model, nullptr, 5);
        QPointer<EffectEngine> watched(engine);
        connect(engine, &EffectEngine::EngineTick, engine, [engine] { delete engine; });
        QVERIFY(QTest::qWaitFor([&] { return watched.isNull(); }, 5000));
    }

    void realTimeFrameRateWithFrameWork()
    {
        // Frames of 10 ms work keep the mean interval at n: the work is
        // taken off the timer instead of being made up as lateness.
        MapModel model;
        SlowEffect slow(10);
        QList<Effect *> list{&slow};
        EffectEngine engine(&model, &list, 25);
        QSignalSpy ticks(&engine, &EffectEngine::EngineTick);
        QTest::qWait(2000);
        engine.setStopped(true);
        QVERIFY(ticks.count() > 40);
        const QDateTime first = ticks.first().first().toDateTime();
        const QDateTime last = ticks.last().first().toDateTime();
        const double mean = double(first.msecsTo(last)) / double(ticks.count() - 1);
        qInfo() << ticks.count() << "frames of 10 ms work, mean interval" << mean << "ms";
        QVERIFY2(qAbs(mean - 25.0) <= 0.5, qPrintable(QStringLiteral("mean interval %1 ms").arg(mean)));
    }

    void realTimeFrameRate()
    {
        // 3 s at 40 frames per second, on the real clock and event loop.
        MapModel model;
        QElapsedTimer clock;
        clock.start();
        EffectEngine engine(&model, nullptr, 25);
        QSignalSpy ticks(&engine, &EffectEngine::EngineTick);
        QTest::qWait(3000);
        engine.setStopped(true);
        const qint64 ran = clock.elapsed();
        const qsizetype expected = ran / 25;
        qInfo() << ticks.count() << "frames in" << ran << "ms";
        QVERIFY2(qAbs(ticks.count() - expected) <= 2,
                 qPrintable(QStringLiteral("%1 frames in %2 ms").arg(ticks.count()).arg(ran)));
    }
};

QTEST_MAIN(TestEffectEngine)
#include "tst_effectengine.moc"
