/*
 * Tests the meta effect, which holds child effects, gives them ids, works out each child's begin
 * and end from fixed times, cycle counts or links to another child, and then enables, fades, loops
 * and scales them on each tick. Most tests give children a window with fixedWindow, hand them to
 * the meta through addEffect, resolve the timeline with updateEffectTimes, and then tick the meta
 * at chosen times. ProbeEffect is used where no light output is needed, and it records how it was
 * rendered. FixedColorEffect and StreakEffect on an EffectTestInstallation are used where colours
 * must be read back from lights. The play helper keeps the order compile, addEffect,
 * updateEffectTimes that the timing checks rely on.
 */
#include "effecttestinstallation.h"
#include "fixedcoloreffect.h"
#include "metaeffect.h"
#include "streakeffect.h"

#include <QSignalSpy>
#include <QRegularExpression>
#include <QTest>

#include <memory>

using namespace EffectConstants;

// The meta effect: child ids, link resolution (with cycles cut), end
// types, the enable windows and fades, looping, brightness, and the cycle
// length wiring; colours checked in the lights.
namespace {

// Fixed base time for every tick, so the elapsed times seen by the meta and its children are the
// offsets passed with each tick.
const QDateTime kStart = QDateTime(QDate(2026, 3, 1), QTime(12, 0), Qt::UTC);

// A child that records the priority it rendered with and its own clock.
class ProbeEffect : public Effect
{
public:
    // The cycle defaults to 1000 ms. endAfterCycles multiplies it by the cycle count, so three
    // cycles from 500 end at 3500.
    explicit ProbeEffect(quint32 cycle = 1000)
        : Effect(nullptr, 7)
        , m_cycle(cycle)
    {
    }
    int getType() const override { return 97; }
    // Reports m_cycle as the cycle length, which kEndCycles ends and the meta's cycle wiring read.
    quint32 getCycleTime() const override { return m_cycle; }
    bool compile() override { return true; }
    // Render only writes the probe's own fields: it counts the call, and keeps the priority in
    // force during the render (the meta raises it) and elapsedTime, the child's clock since its
    // own start time.
    void render() override
    {
        ++renders;
        renderedPriority = getPriority();
        clock = elapsedTime();
    }
    // Changes the cycle length and then announces it through announceCycleTime, so listeners see
    // the new value.
    void setCycle(quint32 cycle)
    {
        m_cycle = cycle;
        announceCycleTime();
    }
    // Read by the tests after ticks: renders counts render calls, and renderedPriority and clock
    // hold the values from the last one.
    int renders = 0;
    quint32 renderedPriority = 0;
    quint64 clock = 0;

private:
    quint32 m_cycle;
};

// Sets a fixed start at begin ms, with length stored as the fixed end. The tests expect the window
// to close at begin + length, so 1000 and 1000 give 1000 .. 2000, and 1000 and 2000 give a meta
// end of 3000.
void fixedWindow(Effect *effect, quint32 begin, quint32 length)
{
    effect->startType = kStartFixed;
    effect->startFixedTime = begin;
    effect->endType = kEndFixed;
    effect->endFixedTime = length;
}

// As the effects page plays one child: compile, add, resolve.
void play(MetaEffect &meta, Effect *child)
{
    // Compiles before adding and resolves after, so updateEffectTimes sees the child already in
    // the list.
    meta.compile();
    meta.addEffect(child);
    meta.updateEffectTimes();
}

} // namespace

class TestMetaEffect : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // Registers the installation resources once, before any test builds an EffectTestInstallation.
    void initTestCase() { EffectTestInstallation::registerResources(); }

    // addEffect gives ids counting up from 1. A child that already has an id keeps it, and the
    // next automatic id follows the highest so far, so d gets 6 after c's 5.
    void childIds()
    {
        MapModel model;
        MetaEffect meta(&model, 0);
        ProbeEffect a, b, c, d;
        meta.addEffect(&a);
        meta.addEffect(&b);
        QCOMPARE(a.getEffectId(), 1u);
        QCOMPARE(b.getEffectId(), 2u);
        c.setEffectId(5);
        meta.addEffect(&c);
        QCOMPARE(c.getEffectId(), 5u);
        meta.addEffect(&d);
        QCOMPARE(d.getEffectId(), 6u);
        QCOMPARE(meta.getEffects().size(), 4);
    }

    // Null and the meta itself are both refused with a warning matching "refused", and the list
    // stays empty.
    void refusesNullAndItself()
    {
        MapModel model;
        MetaEffect meta(&model, 0);
        // Each expected warning is announced before the call that emits it, one per call. A
        // warning that is missing or not announced fails the test.
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression("refused"));
        meta.addEffect(nullptr);
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression("refused"));
        meta.addEffect(&meta);
        QVERIFY(meta.getEffects().isEmpty());
    }

    // The target's window is 1000 .. 2000. Linking to the end adds the offset to 2000: -500 gives
    // 1500 and +250 gives 2250, while -2500 would go below zero and stops at 0. Linking to the
    // start adds to 1000: +300 gives 1300, and +0.9 is truncated to 1000.
    void linkedStart_data()
    {
        QTest::addColumn<bool>("toStart");
        QTest::addColumn<double>("offset");
        QTest::addColumn<quint32>("begin");
        QTest::newRow("end, -500") << false << -500.0 << 1500u;
        QTest::newRow("end, -2500 stops at 0") << false << -2500.0 << 0u;
        QTest::newRow("end, +250") << false << 250.0 << 2250u;
        QTest::newRow("start, +300") << true << 300.0 << 1300u;
        QTest::newRow("start, +0.9 truncates") << true << 0.9 << 1000u;
    }

    void linkedStart()
    {
        QFETCH(bool, toStart);
        QFETCH(double, offset);
        QFETCH(quint32, begin);
        MapModel model;
        MetaEffect meta(&model, 0);
        ProbeEffect target, linked;
        fixedWindow(&target, 1000, 1000); // 1000 .. 2000
        // Starts at the target's start or end plus the offset. The fixed end of 100 makes the
        // expected end begin + 100 in every row.
        linked.startType = kStartLinked;
        linked.startLinkId = 1;
        linked.startLinkToStart = toStart;
        linked.startLinkOffset = offset;
        linked.endType = kEndFixed;
        linked.endFixedTime = 100;
        // The linked child comes first, so its target is resolved on demand.
        meta.addEffect(&linked);
        // linked was added first and got id 1 automatically. The ids are reassigned here, before
        // the target is added, so link id 1 names the target when the times are resolved.
        target.setEffectId(1);
        linked.setEffectId(2);
        meta.addEffect(&target);
        // updateEffectTimesComplete is expected exactly once per resolution, even when a link
        // target is resolved on demand.
        QSignalSpy done(&meta, &MetaEffect::updateEffectTimesComplete);
        meta.updateEffectTimes();
        QCOMPARE(done.count(), 1);
        QCOMPARE(target.getEnd(), 2000u);
        QCOMPARE(linked.getBegin(), begin);
        QCOMPARE(linked.getEnd(), begin + 100);
    }

    void linkedEnd()
    {
        MapModel model;
        MetaEffect meta(&model, 0);
        ProbeEffect target, linked;
        fixedWindow(&target, 0, 2000);
        // The fixed end of 0 is replaced by the end link: the target's end 2000 plus 750 gives
        // 2750. That also becomes the meta's end and its cycle time.
        fixedWindow(&linked, 200, 0);
        linked.endType = kEndLinked;
        linked.endLinkId = 1;
        linked.endLinkToStart = false;
        linked.endLinkOffset = 750;
        meta.addEffect(&target);
        meta.addEffect(&linked);
        meta.updateEffectTimes();
        QCOMPARE(linked.getBegin(), 200u);
        QCOMPARE(linked.getEnd(), 2750u);
        QCOMPARE(meta.getEnd(), 2750u);
        QCOMPARE(meta.getCycleTime(), 2750u);
    }

    // Links to ids that no child has are rewritten as fixed times at 0, and the stored
    // startFixedTime of 900 is cleared too.
    void missingLinkTargetBecomesFixedZero()
    {
        MapModel model;
        MetaEffect meta(&model, 0);
        ProbeEffect child;
        child.startType = kStartLinked;
        child.startLinkId = 42;
        child.startFixedTime = 900;
        child.endType = kEndLinked;
        child.endLinkId = 43;
        meta.addEffect(&child);
        meta.updateEffectTimes();
        QCOMPARE(child.getBegin(), 0u);
        QCOMPARE(child.getEnd(), 0u);
        QCOMPARE(child.startType, kStartFixed);
        QCOMPARE(child.startFixedTime, 0u);
        QCOMPARE(child.endType, kEndFixed);
    }

    void linkCyclesEnd_data()
    {
        // shape picks one of three link cycles, and the other columns are the resolved windows.
        // Both probes start fixed at 0 with ends of 500 and 1000 before any links are set.
        QTest::addColumn<int>("shape");
        QTest::addColumn<quint32>("aBegin");
        QTest::addColumn<quint32>("aEnd");
        QTest::addColumn<quint32>("bBegin");
        QTest::addColumn<quint32>("bEnd");
        // A starts at B's end, B at A's start: B's start closes the cycle.
        QTest::newRow("A at B's end, B at A's start") << 0 << 1000u << 1500u << 0u << 1000u;
        // A starts at its own end.
        QTest::newRow("linked to itself") << 1 << 0u << 500u << 0u << 1000u;
        // A ends at B's end, B ends at A's end: B's end closes it.
        QTest::newRow("ends linked to each other") << 2 << 0u << 300u << 300u << 300u;
    }

    // Resolves twice. Cutting a cycle changes only the computed times, so the links survive and
    // the second resolution gives the same end.
    void linkCyclesEnd()
    {
        QFETCH(int, shape);
        QFETCH(quint32, aBegin);
        QFETCH(quint32, aEnd);
        QFETCH(quint32, bBegin);
        QFETCH(quint32, bEnd);
        MapModel model;
        MetaEffect meta(&model, 0);
        ProbeEffect a, b;
        fixedWindow(&a, 0, 500);
        fixedWindow(&b, 0, 1000);
        meta.addEffect(&a); // id 1
        meta.addEffect(&b); // id 2
        // Shape 0 links the two starts to each other, shape 1 links a's start to its own end, and
        // the last shape keeps fixed starts (b's at 300) and links the two ends to each other.
        if (shape == 0) {
            a.startType = kStartLinked;
            a.startLinkId = 2;
            a.startLinkToStart = false;
            b.startType = kStartLinked;
            b.startLinkId = 1;
        } else if (shape == 1) {
            a.startType = kStartLinked;
            a.startLinkId = 1;
            a.startLinkToStart = false;
        } else {
            b.startFixedTime = 300;
            a.endType = kEndLinked;
            a.endLinkId = 2;
            a.endLinkToStart = false;
            b.endType = kEndLinked;
            b.endLinkId = 1;
            b.endLinkToStart = false;
        }
        meta.updateEffectTimes();
        QCOMPARE(a.getBegin(), aBegin);
        QCOMPARE(a.getEnd(), aEnd);
        QCOMPARE(b.getBegin(), bBegin);
        QCOMPARE(b.getEnd(), bEnd);
        // The links themselves stay for the next resolution.
        QVERIFY(a.startType == kStartLinked || a.endType == kEndLinked);
        meta.updateEffectTimes();
        QCOMPARE(a.getEnd(), aEnd);
    }

    // A start of 500 plus three cycles of 1000 ms gives 3500, and the meta's end follows it.
    void endAfterCycles()
    {
        MapModel model;
        MetaEffect meta(&model, 0);
        ProbeEffect child(1000);
        child.startFixedTime = 500;
        child.endType = kEndCycles;
        child.endCycleCount = 3;
        meta.addEffect(&child);
        meta.updateEffectTimes();
        QCOMPARE(child.getBegin(), 500u);
        QCOMPARE(child.getEnd(), 3500u);
        QCOMPARE(meta.getEnd(), 3500u);
    }

    // The meta's end follows the streak's cycle-counted window: 10000 ms with the streak's default
    // cycle. setCycleTime takes seconds, so 3.0 moves both ends to 3000, and the meta emits
    // cycleTimeChanged with 3000.
    void childCycleChangeMovesTheEnd()
    {
        EffectTestInstallation site(4);
        MetaEffect meta(&site.model, 0);
        StreakEffect streak(&site.model, EffectTestInstallation::kRowsGroupUid);
        streak.endType = kEndCycles;
        meta.compile();
        streak.compile();
        meta.addEffect(&streak);
        meta.updateEffectTimes();
        QCOMPARE(meta.getEnd(), 10000u);
        QSignalSpy cycle(&meta, &Effect::cycleTimeChanged);
        streak.setCycleTime(3.0);
        QCOMPARE(streak.getEnd(), 3000u);
        QCOMPARE(meta.getEnd(), 3000u);
        QVERIFY(cycle.count() >= 1);
        QCOMPARE(cycle.last().first().toUInt(), 3000u);
    }

    // Window 1000 .. 3000 with a 500 ms fade-in and a 400 ms fade-out. Transparency falls over the
    // fade-in (1250 is half way, 0.5) and rises over the last 400 ms (2800 is 200 ms before the
    // end, 0.5). The child is off at 999 and again at 3000, so the end is not part of the window.
    void windowsAndFades_data()
    {
        QTest::addColumn<qint64>("b");
        QTest::addColumn<bool>("enabled");
        QTest::addColumn<double>("transparency");
        QTest::newRow("before the window") << qint64(999) << false << 0.0;
        QTest::newRow("at begin") << qint64(1000) << true << 1.0;
        QTest::newRow("fading in") << qint64(1250) << true << 0.5;
        QTest::newRow("faded in") << qint64(1500) << true << 0.0;
        QTest::newRow("before the fade-out") << qint64(2600) << true << 0.0;
        QTest::newRow("fading out") << qint64(2800) << true << 0.5;
        QTest::newRow("at end") << qint64(3000) << false << 0.0;
    }

    void windowsAndFades()
    {
        QFETCH(qint64, b);
        QFETCH(bool, enabled);
        QFETCH(double, transparency);
        EffectTestInstallation site(1);
        MetaEffect meta(&site.model, 0);
        // Loop is off, so a tick at 3000 leaves the child disabled instead of restarting the
        // timeline.
        meta.setLoop(false);
        FixedColorEffect child(&site.model, EffectTestInstallation::kRowsGroupUid);
        child.setColor(ZVColor::fromRgb(255, 255, 255));
        child.compile();
        fixedWindow(&child, 1000, 2000);
        child.setFadeIn(500);
        child.setFadeOut(400);
        play(meta, &child);
        QCOMPARE(meta.getEnd(), 3000u);

        tickAt(&meta, kStart, b);
        QCOMPARE(child.isEnabled(), enabled);
        QCOMPARE(child.getTransparency(), transparency);
        // A disabled child draws nothing, so the light's alpha is 0. Otherwise the alpha is the
        // opacity the fade leaves.
        const double alpha = enabled ? 1.0 - transparency : 0.0;
        QCOMPARE(colorText(site.light(0)->getColor()), overResetOutput(1, 1, 1, alpha));
        // The child's own clock counts from its window start, so it reads b - 1000.
        if (enabled)
            QCOMPARE(child.elapsedTime(), quint64(b - 1000));
    }

    // While it renders, the child runs at the meta's priority plus its own (10 + 2 = 12).
    // Afterwards its own priority of 2 is back.
    void childPriorityIsRaisedDuringItsTick()
    {
        MapModel model;
        MetaEffect meta(&model, 0);
        meta.setPriority(10);
        ProbeEffect child;
        child.setPriority(2);
        fixedWindow(&child, 0, 1000);
        play(meta, &child);
        tickAt(&meta, kStart, 100);
        QCOMPARE(child.renders, 1);
        QCOMPARE(child.renderedPriority, 12u);
        QCOMPARE(child.getPriority(), 2u);
    }

    // With no children, begin and end are 0, so every tick after the first runs past the end. The
    // start time then moves to the previous frame's time, t1 on the second tick and t2 on the
    // third, and each tick still signals a render.
    void withoutChildrenTheLoopRestartsEveryFrame()
    {
        MapModel model;
        MetaEffect meta(&model, 0);
        QVERIFY(meta.compile());
        QCOMPARE(meta.getBegin(), 0u);
        QCOMPARE(meta.getEnd(), 0u);
        QSignalSpy rendered(&meta, &MetaEffect::internalUpdateLightsComplete);
        const QDateTime t1 = kStart, t2 = kStart.addMSecs(40), t3 = kStart.addMSecs(80);
        meta.tick(t1, 0);
        meta.tick(t2, 1);
        QCOMPARE(meta.getStartTime(), t1);
        meta.tick(t3, 2);
        QCOMPARE(meta.getStartTime(), t2);
        QCOMPARE(rendered.count(), 3);
    }

    void loopRestartsChildClocks()
    {
        MapModel model;
        MetaEffect meta(&model, 0);
        ProbeEffect child;
        fixedWindow(&child, 0, 1000);
        play(meta, &child);
        meta.setStartTime(kStart);
        meta.tick(kStart.addMSecs(500), 0);
        meta.tick(kStart.addMSecs(990), 1);
        // The child's clock follows the meta's start time, so it reads 990 ms in.
        QCOMPARE(child.clock, quint64(990));
        // Past the end: the timeline restarts at the previous frame, so the
        // child is 20 ms into its window and its clock starts again now.
        meta.tick(kStart.addMSecs(1010), 2);
        QCOMPARE(meta.getStartTime(), kStart.addMSecs(990));
        QVERIFY(child.isEnabled());
        QCOMPARE(child.getStartTime(), kStart.addMSecs(1010));
        QCOMPARE(child.clock, quint64(0));
        // The restarting tick still renders the child, giving three renders for three ticks.
        QCOMPARE(child.renders, 3);
    }

    // restart() takes effect on the next tick. The timeline then begins at the previous frame
    // (2000) and the child's clock at the current one (2040).
    void restartRequestRestartsTheTimeline()
    {
        MapModel model;
        MetaEffect meta(&model, 0);
        ProbeEffect child;
        fixedWindow(&child, 0, 5000);
        play(meta, &child);
        meta.setStartTime(kStart);
        meta.tick(kStart.addMSecs(2000), 0);
        meta.restart();
        meta.tick(kStart.addMSecs(2040), 1);
        QCOMPARE(meta.getStartTime(), kStart.addMSecs(2000));
        QCOMPARE(child.getStartTime(), kStart.addMSecs(2040));
    }

    // With loop off, every tick at or past the end of 1000 keeps the child disabled and the light
    // at zero alpha, however far past the end it is.
    void withLoopOffChildrenStayDisabled()
    {
        EffectTestInstallation site(1);
        MetaEffect meta(&site.model, 0);
        meta.setLoop(false);
        FixedColorEffect child(&site.model, EffectTestInstallation::kRowsGroupUid);
        child.compile();
        fixedWindow(&child, 0, 1000);
        play(meta, &child);
        meta.setStartTime(kStart);
        meta.tick(kStart.addMSecs(500), 0);
        QVERIFY(child.isEnabled());
        for (const qint64 ms : {1000, 1500, 2500, 10000}) {
            // Resets the frame before each tick, so the colour check sees only what that tick
            // drew.
            site.resetFrame();
            meta.tick(kStart.addMSecs(ms), 1);
            QVERIFY(!child.isEnabled());
            QCOMPARE(colorText(site.light(0)->getColor()), rgbaText(0, 0, 0, 0));
        }
    }

    // Removing the last child, and then a null, leaves the end at 1500 until updateEndTime runs.
    // It then drops to 0, and endChanged and cycleTimeChanged are each emitted once, the cycle
    // with 0.
    void removingTheOnlyChildKeepsTheEnd()
    {
        MapModel model;
        MetaEffect meta(&model, 0);
        ProbeEffect child;
        fixedWindow(&child, 0, 1500);
        meta.addEffect(&child);
        meta.updateEffectTimes();
        QCOMPARE(meta.getEnd(), 1500u);
        meta.removeEffect(&child);
        meta.removeEffect(nullptr);
        QVERIFY(meta.getEffects().isEmpty());
        QCOMPARE(meta.getEnd(), 1500u);
        QSignalSpy end(&meta, &Effect::endChanged);
        QSignalSpy cycle(&meta, &Effect::cycleTimeChanged);
        meta.updateEndTime();
        QCOMPARE(meta.getEnd(), 0u);
        QCOMPARE(end.count(), 1);
        QCOMPARE(cycle.count(), 1);
        QCOMPARE(cycle.first().first().toUInt(), 0u);
    }

    // Destroying a child through its unique_ptr takes it out of the meta's list. The next
    // resolution uses only other's end of 800, and the tick renders other alone.
    void destroyedChildLeavesTheList()
    {
        MapModel model;
        MetaEffect meta(&model, 0);
        auto child = std::make_unique<ProbeEffect>();
        ProbeEffect other;
        fixedWindow(child.get(), 0, 1000);
        fixedWindow(&other, 0, 800);
        meta.addEffect(child.get());
        meta.addEffect(&other);
        meta.updateEffectTimes();
        child.reset();
        QCOMPARE(meta.getEffects(), QList<Effect *>{&other});
        meta.updateEffectTimes();
        QCOMPARE(meta.getEnd(), 800u);
        tickAt(&meta, kStart, 100);
        QCOMPARE(other.renders, 1);
    }

    // Brightness 0.5 halves white to 0.5 on every light of the child's group at full alpha.
    // setLevel(0.25) then sets the alpha to 0.25, compared in thousandths so float rounding cannot
    // fail the check.
    void brightnessAndLevelScaleEveryLight()
    {
        EffectTestInstallation site(2, 2);
        MetaEffect meta(&site.model, 0);
        FixedColorEffect child(&site.model, EffectTestInstallation::kRowsGroupUid);
        child.setColor(ZVColor::fromRgb(255, 255, 255));
        child.compile();
        fixedWindow(&child, 0, 1000);
        play(meta, &child);
        meta.setBrightness(0.5);
        tickAt(&meta, kStart, 100);
        for (int r = 0; r < 2; ++r) {
            for (int i = 0; i < 2; ++i)
                QCOMPARE(colorText(site.light(r, i)->getColor()), rgbaText(0.5, 0.5, 0.5, 1));
        }
        meta.setLevel(0.25);
        QCOMPARE(qRound(site.light(1, 1)->getColor().alphaF() * 1000), 250);
        // The child's one group uid is reported once.
        QCOMPARE(meta.getChildGroupIds(), QList<quint64>{EffectTestInstallation::kRowsGroupUid});
    }

    // The meta has no children, and light 1 is deleted before the tick. Brightness and level must
    // still reach light 0, whose alpha becomes 0.5.
    void brightnessSkipsDeletedLights()
    {
        EffectTestInstallation site(3);
        MetaEffect meta(&site.model, 0);
        meta.compile();
        meta.setBrightness(0.5);
        site.model.deleteLight(site.light(1)->getUid());
        // The sanitizer reports any touch of the deleted light.
        tickAt(&meta, kStart, 10);
        meta.setLevel(0.5);
        QCOMPARE(qRound(site.light(0)->getColor().alphaF() * 1000), 500);
    }
};

QTEST_MAIN(TestMetaEffect)
#include "tst_metaeffect.moc"
