// Cross-thread use of the keypad settings and the control panel: the
// brightness set from other threads (run on the settings object's thread),
// a ramp on the control panel's thread while this thread reads, and the
// machine's handlers and locked getters called directly from other threads.
#include "controlpanelharness.h"
#include "systemconfiguration.h"

#include <QSignalSpy>
#include <QTest>
#include <QThread>

#include <atomic>
#include <memory>
#include <thread>

using Event = ControlPanelHarness::Event;

namespace {
SystemConfiguration *settings() { return SystemConfiguration::instance(); }
} // namespace

class TestKeypadThreads : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase() { settings(); }   // created on this thread

    void brightnessFromAnotherThread()
    {
        settings()->setBrightness(5);
        QList<int> seen;
        std::atomic<int> foreignEmissions{0};
        QThread *const main = QThread::currentThread();
        const QMetaObject::Connection connection = connect(
            settings(), &SystemConfiguration::brightnessChangedInternal, this,
            [&](int value) {
                if (QThread::currentThread() != main)
                    ++foreignEmissions;
                seen.append(value);
            },
            Qt::DirectConnection);
        std::atomic<bool> done{false};
        std::thread writer([&done] {
            for (int value = 6; value <= 255; ++value)
                settings()->setBrightness(value, true, true);
            done = true;
        });
        int last = 5;
        bool monotonic = true;
        const bool finished = QTest::qWaitFor(
            [&] {
                const int now = settings()->brightness();
                monotonic = monotonic && now >= last;
                last = now;
                return done.load();
            },
            ControlPanelHarness::kWaitMs);
        writer.join();
        disconnect(connection);
        QVERIFY(finished);
        QVERIFY(monotonic);
        QCOMPARE(foreignEmissions.load(), 0);
        QCOMPARE(seen.size(), 250);
        QCOMPARE(seen.last(), 255);
        QCOMPARE(settings()->brightness(), 255);
    }

    void refusedFromAnotherThread()
    {
        settings()->setBrightness(100);
        QTest::ignoreMessage(QtDebugMsg, "in setBrightness(): passed bad value: 256");
        std::thread writer([] { settings()->setBrightness(256); });
        const bool finished = QTest::qWaitFor([] { return false; }, 200);   // serve the call
        writer.join();
        QVERIFY(!finished);
        QCOMPARE(settings()->brightness(), 100);
    }

    void rampWhileThisThreadReads()
    {
        ControlPanelHarness sm;
        QVERIFY(sm.waitInitialized());
        sm.mode(2);
        QVERIFY(sm.flush());
        settings()->setBrightness(200);
        sm.press(5);
        int reads = 0;
        const bool reached = QTest::qWaitFor(
            [&] {
                reads += sm.machine->buttonHeld() + sm.machine->dimUp() + sm.machine->activeScene()
                    + sm.machine->buttonMode() + sm.machine->sceneJustSelected();
                return settings()->brightness() == 255;
            },
            ControlPanelHarness::kWaitMs);
        sm.release(5);
        QVERIFY(sm.flush());
        QVERIFY(reached);
        QVERIFY(reads > 0);
        QCOMPARE(sm.machine->buttonHeld(), false);
    }

    void handlersFromOtherThreads()
    {
        ControlPanelHarness sm;
        QVERIFY(sm.waitInitialized());
        std::thread caller([&sm] {
            sm.machine->handleButtonModeChanged(1);
            for (int button = 0; button < 6; ++button) {
                sm.machine->handleScenePressed(button);
                sm.machine->handleSceneReleased(button);
            }
        });
        const bool done = QTest::qWaitFor(
            [&] { return sm.machine->activeScene() == 5 && sm.events.size() == 8; }, ControlPanelHarness::kWaitMs);
        caller.join();
        QVERIFY(done);
        QCOMPARE(sm.takeEvents(), (QList<Event>{{"mode", 1}, {"activate", 0}, {"activate", 0}, {"activate", 1},
                                                {"activate", 2}, {"activate", 3}, {"activate", 4}, {"activate", 5}}));
    }
};

QTEST_GUILESS_MAIN(TestKeypadThreads)
#include "tst_keypadthreads.moc"
