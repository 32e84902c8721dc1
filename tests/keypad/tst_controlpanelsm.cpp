// The control panel's button behaviour in the three button modes, driven
// through the machine's queued slots on its own thread; ramp steps are read
// from the settings object's brightness.
#include "controlpanelharness.h"
#include "keypadconstants.h"
#include "systemconfiguration.h"

#include <QSignalSpy>
#include <QTest>

#include <memory>
#include <thread>

using Event = ControlPanelHarness::Event;

namespace {
// Checks the control panel state machine in button modes 1, 2 and 3 through ControlPanelHarness,
// which queues mode changes, presses, releases and restores to the machine's thread and records
// the machine's answers as named events with an index. After queuing, a test calls flush() to wait
// until the machine has handled everything, then takeEvents() to read and clear the recorded
// events, so each comparison sees only what the latest steps caused. Ramps are observed through
// the shared SystemConfiguration's brightness and its brightnessChangedInternal and
// brightnessChangedExternal signals. Every test gets a new harness from init() and loses it in
// cleanup(), while the settings object lives for the whole run.
SystemConfiguration *settings() { return SystemConfiguration::instance(); }
} // namespace

class TestControlPanelSM : public QObject
{
    Q_OBJECT

private:
    // Owned by each test from init() to cleanup(); replacing it means a test never sees the state
    // another test left in the machine.
    std::unique_ptr<ControlPanelHarness> m_sm;

    // Selects a button mode and forgets the events it caused.
    void enterMode(int mode)
    {
        m_sm->mode(mode);
        // The flush must come before takeEvents(): events still on their way would otherwise land
        // after the discard and show up in the caller's own comparison.
        QVERIFY(m_sm->flush());
        m_sm->takeEvents();
    }

private Q_SLOTS:
    void initTestCase() { settings(); }   // created on this thread

    void init()
    {
        // Runs before the harness exists, so whatever it sets in the shared settings is already in
        // place when the new machine starts.
        settings()->handleDiscovering();
        m_sm = std::make_unique<ControlPanelHarness>();
        // The test stops here if the machine does not report itself initialised within the
        // harness's wait.
        QVERIFY(m_sm->waitInitialized());
    }

    void cleanup() { m_sm.reset(); }

    void followsTheSettingsButtonMode()
    {
        // Two mode changes are queued before a single flush; both must reach the machine in order,
        // and neither may be folded into the other.
        settings()->setButtonMode(1);
        settings()->setButtonMode(3);
        QVERIFY(m_sm->flush());
        QCOMPARE(m_sm->machine->buttonMode(), 3);
        // Each mode change records the mode, then an activation of scene 0.
        QCOMPARE(m_sm->takeEvents(), (QList<Event>{{"mode", 1}, {"activate", 0}, {"mode", 3}, {"activate", 0}}));
    }

    void firstModeWithoutSceneSelectsFirst()
    {
        m_sm->mode(3);
        QVERIFY(m_sm->flush());
        QCOMPARE(m_sm->takeEvents(), (QList<Event>{{"mode", 3}, {"activate", 0}}));
        // With no scene selected yet, entering mode 3 picks scene 0, both in the events and in the
        // machine's state.
        QCOMPARE(m_sm->machine->activeScene(), 0);
    }

    void fourShowsResetsDimButtonScene_data()
    {
        QTest::addColumn<int>("scene");
        QTest::addColumn<int>("selected");
        // Row names count buttons from 1; the values are the machine's 0-based scene indices. In
        // mode 2, indices 4 and 5 are the ramp buttons, so a scene held there falls back to 0,
        // while scene index 2 stays selected.
        QTest::newRow("scene 5") << 4 << 0;
        QTest::newRow("scene 6") << 5 << 0;
        QTest::newRow("scene 3 kept") << 2 << 2;
    }
    void fourShowsResetsDimButtonScene()
    {
        QFETCH(int, scene);
        QFETCH(int, selected);
        enterMode(1);
        m_sm->press(scene);
        m_sm->release(scene);
        QVERIFY(m_sm->flush());
        QCOMPARE(m_sm->takeEvents(), (QList<Event>{{"activate", scene}}));
        m_sm->mode(2);
        QVERIFY(m_sm->flush());
        // Switching to mode 2 reports the mode, then the scene the machine keeps or falls back to.
        QCOMPARE(m_sm->takeEvents(), (QList<Event>{{"mode", 2}, {"activate", selected}}));
    }

    void singleSceneSelectsOnRelease()
    {
        enterMode(1);
        // Set before the spy exists, so only changes caused by the button are counted.
        settings()->setBrightness(100);
        QSignalSpy brightness(settings(), &SystemConfiguration::brightnessChangedInternal);
        m_sm->press(3);
        QVERIFY(m_sm->flush());
        QCOMPARE(m_sm->takeEvents(), QList<Event>());
        // In mode 1 the press already moves the active scene but records nothing; the activation
        // is reported only on release.
        QCOMPARE(m_sm->machine->activeScene(), 3);
        QTest::qWait(700);   // longer than a ramp's first step: none may come
        m_sm->release(3);
        QVERIFY(m_sm->flush());
        QCOMPARE(m_sm->takeEvents(), (QList<Event>{{"activate", 3}}));
        // Holding a scene button in mode 1 does not ramp: no brightness change arrived during the
        // 700 ms hold.
        QCOMPARE(brightness.count(), 0);
    }

    void ignoresOtherButtons_data()
    {
        QTest::addColumn<int>("mode");
        QTest::newRow("mode 1") << 1;
        QTest::newRow("mode 2") << 2;
        QTest::newRow("mode 3") << 3;
    }
    void ignoresOtherButtons()
    {
        QFETCH(int, mode);
        enterMode(mode);
        // Indices outside 0 to 5 on both sides, a negative one included, are pressed and released
        // in turn.
        for (const int button : {6, -1, 100}) {
            m_sm->press(button);
            m_sm->release(button);
        }
        QVERIFY(m_sm->flush());
        QCOMPARE(m_sm->takeEvents(), QList<Event>());
        // Still scene 0 from entering the mode, and no button counts as held after the unknown
        // releases.
        QCOMPARE(m_sm->machine->activeScene(), 0);
        QCOMPARE(m_sm->machine->buttonHeld(), false);
    }

    void fourShowsScenesSelectOnRelease()
    {
        enterMode(2);
        m_sm->press(2);
        QVERIFY(m_sm->flush());
        // In mode 2 a scene button's press reports nothing; the activation comes with the release.
        QCOMPARE(m_sm->takeEvents(), QList<Event>());
        m_sm->release(2);
        QVERIFY(m_sm->flush());
        QCOMPARE(m_sm->takeEvents(), (QList<Event>{{"activate", 2}}));
    }

    void fourShowsRampLimits_data()
    {
        QTest::addColumn<int>("button");
        QTest::addColumn<int>("from");
        QTest::addColumn<int>("to");
        // Button index 4 ramps down and 5 ramps up, in steps of 5. From 7 a full step would give
        // 2, so the ramp stops at the floor of 5; from 250 one step reaches the ceiling of 255.
        QTest::newRow("down from 7") << 4 << 7 << 5;
        QTest::newRow("up from 250") << 5 << 250 << 255;
    }
    void fourShowsRampLimits()
    {
        QFETCH(int, button);
        QFETCH(int, from);
        QFETCH(int, to);
        enterMode(2);
        // Set before the spies, so the setup change is not counted.
        settings()->setBrightness(from);
        QSignalSpy external(settings(), &SystemConfiguration::brightnessChangedExternal);
        QSignalSpy internal(settings(), &SystemConfiguration::brightnessChangedInternal);
        m_sm->press(button);
        QTRY_COMPARE_WITH_TIMEOUT(settings()->brightness(), to, 30000);
        // Hold on through the 500 ms step into the 125 ms steps: nothing more.
        QTRY_COMPARE_WITH_TIMEOUT(m_sm->machine->rampIntervalMs(), KeypadConstants::kRampRepeatMs, 30000);
        // At least two more 125 ms repeats pass here at the limit; if they changed anything, the
        // spies below would hold more than one value.
        QTest::qWait(300);
        m_sm->release(button);
        QVERIFY(m_sm->flush());
        // Exactly one change on each signal: the clamped limit, sent once even though the button
        // stayed held.
        QCOMPARE(spyValues(external), QList<int>{to});
        QCOMPARE(spyValues(internal), QList<int>{to});
        // Ramp buttons record no events on press or release.
        QCOMPARE(m_sm->takeEvents(), QList<Event>());
        QCOMPARE(m_sm->machine->buttonHeld(), false);
    }

    void fourShowsRampSchedule()
    {
        enterMode(2);
        settings()->setBrightness(100);
        QSignalSpy internal(settings(), &SystemConfiguration::brightnessChangedInternal);
        m_sm->press(5);
        // First step at once; the timer then waits 500 ms, then 125 ms.
        QTRY_COMPARE_WITH_TIMEOUT(settings()->brightness(), 105, 30000);
        // Right after the first step, the timer is still on its first, longer interval; it
        // switches to the repeat interval only once the second step has come.
        QCOMPARE(m_sm->machine->rampIntervalMs(), KeypadConstants::kRampFirstStepMs);
        QTRY_COMPARE_WITH_TIMEOUT(settings()->brightness(), 110, 30000);
        QCOMPARE(m_sm->machine->rampIntervalMs(), KeypadConstants::kRampRepeatMs);
        QTRY_COMPARE_WITH_TIMEOUT(settings()->brightness(), 115, 30000);
        m_sm->release(5);
        QVERIFY(m_sm->flush());
        // The release may land after a fourth step, so only a lower bound is checked; each
        // recorded value must be 5 above the one before, starting at 105 from 100.
        const QList<int> steps = spyValues(internal);
        QVERIFY(steps.size() >= 3);
        for (int i = 0; i < steps.size(); ++i)
            QCOMPARE(steps.at(i), 105 + 5 * i);
        // Waits longer than two repeat intervals, so a timer still running would have added
        // values.
        QTest::qWait(300);
        QCOMPARE(spyValues(internal), steps);   // released: the ramp stopped
    }

    void sixShowsHoldRamps()
    {
        enterMode(3);
        settings()->setBrightness(100);
        QSignalSpy internal(settings(), &SystemConfiguration::brightnessChangedInternal);
        // Scene 2 is not lit yet, so the press activates it at once without turning the ramp
        // direction round, and holding dims down from 100.
        m_sm->press(2);
        QVERIFY(m_sm->flush());
        QCOMPARE(m_sm->takeEvents(), (QList<Event>{{"activate", 2}}));
        // The timer is already armed on the press with the first, longer interval; the first step
        // comes only when it fires.
        QCOMPARE(m_sm->machine->rampIntervalMs(), KeypadConstants::kRampFirstStepMs);
        QTRY_COMPARE_WITH_TIMEOUT(settings()->brightness(), 95, 30000);
        QCOMPARE(m_sm->machine->rampIntervalMs(), KeypadConstants::kRampRepeatMs);
        QTRY_COMPARE_WITH_TIMEOUT(settings()->brightness(), 90, 30000);
        m_sm->release(2);
        QVERIFY(m_sm->flush());
        // In mode 3, a release that ends a ramp reports check, not another activation.
        QCOMPARE(m_sm->takeEvents(), (QList<Event>{{"check", 2}}));
        const QList<int> steps = spyValues(internal);
        // Values go 95, 90 and on, down by 5 each from 100.
        for (int i = 0; i < steps.size(); ++i)
            QCOMPARE(steps.at(i), 95 - 5 * i);
    }

    void sixShowsQuickPressOnNewScene()
    {
        enterMode(3);
        settings()->setBrightness(100);
        QSignalSpy internal(settings(), &SystemConfiguration::brightnessChangedInternal);
        m_sm->press(4);
        m_sm->release(4);
        QVERIFY(m_sm->flush());
        // A quick press on a new scene activates it on press and reports check on release.
        QCOMPARE(m_sm->takeEvents(), (QList<Event>{{"activate", 4}, {"check", 4}}));
        QTest::qWait(700);
        // Released before the first interval ran out, so no step ever comes.
        QCOMPARE(internal.count(), 0);
    }

    void sixShowsShortPressOnLitScene()
    {
        enterMode(3);
        m_sm->press(1);
        m_sm->release(1);
        QVERIFY(m_sm->flush());
        m_sm->takeEvents();
        // Selecting scene 1 left the direction pointing down.
        QCOMPARE(m_sm->machine->dimUp(), false);
        m_sm->press(1);
        QVERIFY(m_sm->flush());
        QCOMPARE(m_sm->takeEvents(), (QList<Event>{{"check", 1}}));
        // A press on the lit scene reports check at once and turns the direction to up.
        QCOMPARE(m_sm->machine->dimUp(), true);
        m_sm->release(1);
        QVERIFY(m_sm->flush());
        // A short release on the lit scene activates it again instead of reporting check.
        QCOMPARE(m_sm->takeEvents(), (QList<Event>{{"activate", 1}}));
    }

    // Every press on the lit scene turns the direction round, so a short
    // press in between makes the next hold go the other way.
    void sixShowsNextRampDirection_data()
    {
        QTest::addColumn<bool>("shortPressFirst");
        QTest::addColumn<int>("step");
        // Without a short press, the hold is the first press on the lit scene and turns down to
        // up, so 100 becomes 105; with one, the extra press turns it up and the hold turns it back
        // down, giving 95.
        QTest::newRow("hold after selecting") << false << 105;
        QTest::newRow("hold after a short press") << true << 95;
    }
    void sixShowsNextRampDirection()
    {
        QFETCH(bool, shortPressFirst);
        QFETCH(int, step);
        enterMode(3);
        m_sm->press(3);
        m_sm->release(3);
        if (shortPressFirst) {
            m_sm->press(3);
            m_sm->release(3);
        }
        QVERIFY(m_sm->flush());
        // Set after the flush, so every row ramps from 100 whatever the selection did.
        settings()->setBrightness(100);
        m_sm->takeEvents();
        m_sm->press(3);
        QTRY_COMPARE_WITH_TIMEOUT(settings()->brightness(), step, 30000);
        m_sm->release(3);
        QVERIFY(m_sm->flush());
        // The hold reports check on its press, and again on the release that ends the ramp.
        QCOMPARE(m_sm->takeEvents(), (QList<Event>{{"check", 3}, {"check", 3}}));
    }

    // Calls from other threads are handed to the machine's thread in order.
    void handlersFromOtherThreads()
    {
        // The handlers are called directly on the machine from a plain std::thread, not through
        // the harness's queued helpers.
        std::thread caller([this] {
            m_sm->machine->handleButtonModeChanged(1);
            for (int button = 0; button < 6; ++button) {
                m_sm->machine->handleScenePressed(button);
                m_sm->machine->handleSceneReleased(button);
            }
        });
        // qWaitFor keeps processing the test thread's events while the other thread is still
        // calling, and stops on the final scene and event count.
        const bool done = QTest::qWaitFor(
            [this] { return m_sm->machine->activeScene() == 5 && m_sm->events.size() == 8; },
            ControlPanelHarness::kWaitMs);
        // Joined before the QVERIFY, which returns from the test on failure and would destroy a
        // still-joinable std::thread, ending the process.
        caller.join();
        QVERIFY(done);
        // Mode 1 activates scene 0 on entry, then each of the six releases activates its scene, 0
        // through 5, in calling order: eight events in all.
        QCOMPARE(m_sm->takeEvents(), (QList<Event>{{"mode", 1}, {"activate", 0}, {"activate", 0}, {"activate", 1},
                                                {"activate", 2}, {"activate", 3}, {"activate", 4}, {"activate", 5}}));
    }

    void sceneRestored_data()
    {
        QTest::addColumn<QList<bool>>("enabled");
        QTest::addColumn<int>("index");
        QTest::addColumn<int>("other");
        // enabled holds the flags for buttons 1 to 6, index is the restored scene, and other is
        // the scene activated before it. The rows expect the lowest enabled index other than the
        // restored one, with button 6 never taken, and -1 when none is left; for example, only
        // button 6 enabled with index 0 gives -1.
        QTest::newRow("all enabled") << QList<bool>{true, true, true, true, true, true} << 0 << 1;
        QTest::newRow("only button 6") << QList<bool>{false, false, false, false, false, true} << 0 << -1;
        QTest::newRow("first enabled other") << QList<bool>{false, false, true, true, true, true} << 4 << 2;
        QTest::newRow("restored is first") << QList<bool>{true, false, false, false, true, true} << 0 << 4;
    }
    void sceneRestored()
    {
        QFETCH(QList<bool>, enabled);
        QFETCH(int, index);
        QFETCH(int, other);
        for (int i = 0; i < enabled.size(); ++i)
            settings()->setButtonEnabledState(i + 1, enabled.at(i), false);
        const int activeBefore = m_sm->machine->activeScene();
        m_sm->restored(index);
        QVERIFY(m_sm->flush());
        QCOMPARE(m_sm->takeEvents(), (QList<Event>{{"activate", other}, {"activate", index}}));
        // A restore reports the other scene and then the restored one, but leaves the machine's
        // own active scene as it was.
        QCOMPARE(m_sm->machine->activeScene(), activeBefore);
    }
};

// Runs without a GUI application, since this file needs only the machine and the settings.
QTEST_GUILESS_MAIN(TestControlPanelSM)
#include "tst_controlpanelsm.moc"
