// Pause and resume of the light-control task run in the caller's thread
// (the task bus connects them directly) while the task's thread sends: the
// paused addresses are shared between the two. Here a plain thread plays the
// task's thread and calls the request handler directly, so that the only
// hand-over between the threads is the task's own. Built for the
// ThreadSanitizer stage.
#include "lightcontroltask.h"
#include "lightoutputrecorder.h"

#include <QElapsedTimer>
#include <QTest>

#include <atomic>
#include <memory>
#include <thread>

class TestLightControlTaskThreads : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void pauseAndResumeWhileSending()
    {
        auto recorder = std::make_shared<LightOutputRecorder>();
        LightControlTask task(LightControlTask::SEND_LIGHT_DATA, recorder);
        task.start();
        const QString address = QStringLiteral("198.18.0.11");
        LightControlTask::OutputInterface target;
        target.address = address;
        target.serialNumber = 0x1001;
        target.protocol = LightControlTask::Vyrex_v2;
        task.handleOutputInterfaceForLightOutput({target});
        task.handleActivePageIndex(3);
        QTRY_VERIFY_WITH_TIMEOUT(!task.isIdentifyOffTimerActive() && task.blackFrameCounter() == 0
                                     && task.selectedAddresses() == QStringList{address}, 10000);
        // From here on only requests run on the sending side.
        task.stopTimers();

        const QByteArray data(512, '\x33');
        // Both sides run together for a while, started at the same moment.
        constexpr int kRunMs = 300;
        std::atomic<bool> go{false};
        std::atomic<bool> stop{false};
        std::atomic<int> requests{0};
        std::thread sending([&] {
            while (!go.load())
                std::this_thread::yield();
            while (!stop.load()) {
                task.handleSendPortOut(address, 1, 1, 0, 0, data);
                ++requests;
            }
        });
        QElapsedTimer clock;
        go = true;
        clock.start();
        int rounds = 0;
        while (clock.elapsed() < kRunMs || rounds < 100) {
            task.pause({address});
            (void)task.pausedAddresses();
            task.resume({address});
            ++rounds;
        }
        stop = true;
        sending.join();
        QVERIFY(requests.load() > 0);
        const int kRequests = requests.load();
        QVERIFY(recorder->count() <= kRequests);
        QCOMPARE(task.pausedAddresses(), QStringList());

        // Paused: dropped; resumed: sent.
        const int before = recorder->count();
        task.pause({address});
        std::thread([&] { task.handleSendPortOut(address, 1, 1, 0, 0, data); }).join();
        QCOMPARE(recorder->count(), before);
        task.resume({address});
        std::thread([&] { task.handleSendPortOut(address, 1, 1, 0, 0, data); }).join();
        QCOMPARE(recorder->count(), before + 1);
    }
};

QTEST_MAIN(TestLightControlTaskThreads)
#include "tst_lightcontroltaskthreads.moc"
