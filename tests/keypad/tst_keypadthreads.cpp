// Cross-thread use of the keypad settings and the control panel, for
// ThreadSanitizer: the brightness set directly from another thread (run on
// the settings object's thread), and a ramp on the control panel's thread
// while this thread reads the machine's locked getters. The machine's
// queued hand-over of calls from other threads is tested in
// tst_controlpanelsm: Qt's posted events are invisible to ThreadSanitizer.
#include "controlpanelharness.h"
#include "systemconfiguration.h"

#include <QSignalSpy>
#include <QTest>
#include <QThread>

#include <atomic>
#include <memory>
#include <thread>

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
        QVERIFY(QTest::qWaitFor([&sm] { return sm.machine->buttonMode() == 2; }, ControlPanelHarness::kWaitMs));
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
        QVERIFY(reached);
        QVERIFY(reads > 0);
        QVERIFY(QTest::qWaitFor([&sm] { return !sm.machine->buttonHeld(); }, ControlPanelHarness::kWaitMs));
    }
};

QTEST_GUILESS_MAIN(TestKeypadThreads)
#include "tst_keypadthreads.moc"
