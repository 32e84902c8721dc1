// Pause and resume of the light-control task run in the caller's thread
// (direct connections) while the task's own thread sends: the paused
// addresses must be safe to share. Built for the ThreadSanitizer stage.
#include "lightcontroltask.h"
#include "lightoutputrecorder.h"
#include "networkactivity.h"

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
        NetworkActivity bus;
        bus.setLightOutputSender(recorder);
        bus.addLightControlTask();
        const QString address = QStringLiteral("198.18.0.11");
        LightControlTask::OutputInterface target;
        target.address = address;
        target.serialNumber = 0x1001;
        target.protocol = LightControlTask::Vyrex_v2;
        emit bus.forwardOutputInterfaceForLightOutput({target});
        emit bus.forwardActivePageIndex(3);
        const QByteArray data(512, '\x33');
        QVERIFY(QTest::qWaitFor([&] {
            emit bus.forwardSendPortOut(address, 1, 1, 0, 0, data);
            QTest::qWait(20);
            return recorder->count() > 0;
        }, 10000));

        // Another thread pauses and resumes, as a page would through the bus's
        // signals, while this thread keeps queueing requests into the task.
        std::atomic<bool> done{false};
        std::thread pager([&] {
            LightControlTask *task = bus.lightControlTask();
            for (int i = 0; i < 2000 && !done.load(); ++i) {
                if (i % 2 == 0)
                    emit bus.signalPauseLightControl({address});
                else
                    task->resume({address});
                (void)task->pausedAddresses();
            }
        });
        for (int i = 0; i < 2000; ++i) {
            emit bus.forwardSendPortOut(address, 1, 1, 0, 0, data);
            if (i % 100 == 0)
                QCoreApplication::processEvents();
        }
        pager.join();
        done = true;

        // After the last resume the requests flow again.
        emit bus.signalResumeLightControl({address});
        QCOMPARE(bus.lightControlTask()->pausedAddresses(), QStringList());
        QTest::qWait(100);
        const int before = recorder->count();
        emit bus.forwardSendPortOut(address, 1, 1, 0, 0, data);
        QTRY_COMPARE(recorder->count(), before + 1);
        bus.shutdownLightOutput();
    }
};

QTEST_MAIN(TestLightControlTaskThreads)
#include "tst_lightcontroltaskthreads.moc"
