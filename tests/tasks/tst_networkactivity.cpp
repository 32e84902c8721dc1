// The task bus's scheduling with fake tasks: whole-network tasks one at a
// time in arrival order, address tasks at once with pause and resume around
// them, firmware updates five at a time, the relays, and cancel never
// blocking on a thread that does not run.
#include "fakedevicetask.h"
#include "light.h"
#include "networkactivity.h"
#include "tasktestsupport.h"

#include <QRegularExpression>
#include <QSignalSpy>
#include <QTest>

#include <condition_variable>
#include <memory>
#include <mutex>
#include <thread>

namespace {

using Kind = DeviceControlTask::DeviceControlType;

QHash<QString, QStringList> table(const QStringList &addresses)
{
    QHash<QString, QStringList> result;
    for (const QString &address : addresses)
        result.insert(address, {QStringLiteral("1234")});
    return result;
}

// Fails the whole run when the GUI thread does not come back in time (a
// blocked GUI thread cannot fail a test by itself).
class Watchdog
{
public:
    explicit Watchdog(int milliseconds)
        : m_thread([this, milliseconds] {
            std::unique_lock<std::mutex> lock(m_mutex);
            if (!m_done.wait_for(lock, std::chrono::milliseconds(milliseconds), [this] { return m_released; }))
                qFatal("the GUI thread was blocked for more than %d ms", milliseconds);
        })
    {
    }
    ~Watchdog() { release(); }
    void release()
    {
        {
            const std::lock_guard<std::mutex> lock(m_mutex);
            m_released = true;
        }
        m_done.notify_all();
        if (m_thread.joinable())
            m_thread.join();
    }

private:
    std::mutex m_mutex;
    std::condition_variable m_done;
    bool m_released = false;
    std::thread m_thread;
};

QStringList texts(const QSignalSpy &spy, int argument = 0)
{
    QStringList result;
    for (const QList<QVariant> &call : spy)
        result << call.at(argument).toString();
    return result;
}

} // namespace

class TestNetworkActivity : public QObject
{
    Q_OBJECT

private:
    std::unique_ptr<NetworkActivity> bus;
    std::unique_ptr<FakeTaskFactory> fakes;

    int addWhole(Kind kind) { return bus->addDeviceControlTask({}, DeviceControlTask::ALL, kind, {}, 0, {}, {}); }
    int addAt(Kind kind, const QStringList &addresses)
    {
        return bus->addDeviceControlTask(table(addresses), DeviceControlTask::NVU, kind, {}, 0, {}, {});
    }
    FakeDeviceTask *fake(int id) const { return fakes->task(id); }
    void end(int id) { Q_EMIT fake(id)->signalEnd(id); }
    bool waitStarted(int id) { return QTest::qWaitFor([&] { return fake(id) && fake(id)->started(); }, 5000); }

private Q_SLOTS:
    void init()
    {
        bus = std::make_unique<NetworkActivity>();
        fakes = std::make_unique<FakeTaskFactory>();
        bus->setDeviceControlTaskFactory(fakes->factory());
    }
    void cleanup()
    {
        bus.reset();
        fakes.reset();
    }

    void startsAtOnceOrWaits_data()
    {
        QTest::addColumn<int>("kind");
        QTest::addColumn<QStringList>("addresses");
        QTest::addColumn<bool>("startsAtOnce");
        const QStringList none;
        const QStringList one{QStringLiteral("198.18.0.10")};
        QTest::newRow("whole-network discover waits") << int(DeviceControlTask::DISCOVER) << none << false;
        QTest::newRow("whole-network read waits") << int(DeviceControlTask::READ) << none << false;
        QTest::newRow("whole-network write waits") << int(DeviceControlTask::WRITE) << none << false;
        QTest::newRow("read on an address") << int(DeviceControlTask::READ) << one << true;
        QTest::newRow("write on an address") << int(DeviceControlTask::WRITE) << one << true;
        QTest::newRow("supply name write") << int(DeviceControlTask::WRITE_DATASUPPLY_NAME) << none << true;
        QTest::newRow("supply address write") << int(DeviceControlTask::WRITE_DATASUPPLY_IPADDRESS) << none << true;
        QTest::newRow("supply universe write") << int(DeviceControlTask::WRITE_DATASUPPLY_UNIVERSE) << none << true;
    }
    // While a whole-network task runs, a new task starts at once or waits by
    // its kind and address table.
    void startsAtOnceOrWaits()
    {
        QFETCH(int, kind);
        QFETCH(QStringList, addresses);
        QFETCH(bool, startsAtOnce);
        const int running = addWhole(DeviceControlTask::DISCOVER_AND_READ);
        QVERIFY(waitStarted(running));
        const int id = addresses.isEmpty() ? addWhole(Kind(kind)) : addAt(Kind(kind), addresses);
        QCOMPARE(bus->isTaskStarted(id), startsAtOnce);
        QCOMPARE(bus->waitingWholeNetworkTasks(), startsAtOnce ? QList<int>() : QList<int>{id});
        if (startsAtOnce)
            QVERIFY(waitStarted(id));
    }

    // Whole-network tasks run one at a time and the waiting ones in arrival order.
    void wholeNetworkTasksRunInArrivalOrder()
    {
        const int first = addWhole(DeviceControlTask::DISCOVER_AND_READ);
        const int second = addWhole(DeviceControlTask::READ);
        const int third = addWhole(DeviceControlTask::DISCOVER);
        QVERIFY(waitStarted(first));
        QCOMPARE(bus->waitingWholeNetworkTasks(), (QList<int>{second, third}));
        QTest::qWait(50);
        QVERIFY(!fake(second)->started());
        QVERIFY(!fake(third)->started());

        QSignalSpy ended(bus.get(), &NetworkActivity::signalDeviceControlTaskEnded);
        end(first);
        QCOMPARE(ended.count(), 1);
        QVERIFY(waitStarted(second));
        QVERIFY(!fake(third)->started());
        QCOMPARE(bus->waitingWholeNetworkTasks(), QList<int>{third});

        end(second);
        QVERIFY(waitStarted(third));
        QVERIFY(bus->waitingWholeNetworkTasks().isEmpty());
        end(third);
        QCOMPARE(ended.count(), 3);
        QVERIFY(!bus->hasTask(third));
    }

    // A whole-network task that only queues behind a running whole-network
    // read must not pause it: that read would wait for a resume that only
    // its own end brings, and the new task would wait for that end.
    void queuedWholeNetworkTaskDoesNotPauseTheRunningOne()
    {
        const int reading = addWhole(DeviceControlTask::READ);
        QVERIFY(waitStarted(reading));
        const int queued = addWhole(DeviceControlTask::DISCOVER_AND_READ);
        QVERIFY(fake(reading)->pauses().isEmpty());
        QVERIFY(bus->pausedTaskIds().isEmpty());

        // The running read ends by itself, and the queued task then runs.
        end(reading);
        QVERIFY(waitStarted(queued));
        end(queued);
        QVERIFY(!bus->hasTask(queued));
    }

    // A queued whole-network task pauses the running address tasks when its
    // turn comes, and they resume when it ends.
    void queuedWholeNetworkTaskPausesOthersWhenItStarts()
    {
        const int first = addWhole(DeviceControlTask::DISCOVER);
        QVERIFY(waitStarted(first));
        const int second = addWhole(DeviceControlTask::READ);
        const int addressRead = addAt(DeviceControlTask::READ, {QStringLiteral("198.18.0.20")});
        QVERIFY(waitStarted(addressRead));
        // The address task paused the running whole-network one for its address.
        QCOMPARE(fake(first)->pauses(), (QList<QStringList>{{QStringLiteral("198.18.0.20")}}));
        QCOMPARE(bus->pausedTaskIds(), QList<int>{first});

        QSignalSpy resumed(bus.get(), &NetworkActivity::signalResumeTask);
        end(first);
        QVERIFY(waitStarted(second));
        QCOMPARE(fake(addressRead)->pauses(), (QList<QStringList>{QStringList()}));
        QCOMPARE(bus->pausedTaskIds(), QList<int>{addressRead});
        QVERIFY(resumed.isEmpty());

        QTest::ignoreMessage(QtInfoMsg, qPrintable(NetworkActivity::kResumedLine + QString::number(addressRead)));
        end(second);
        QCOMPARE(resumed.count(), 1);
        QCOMPARE(resumed.at(0).at(0).toInt(), addressRead);
        QVERIFY(bus->pausedTaskIds().isEmpty());
    }

    // A task on an address starts at once, pauses a running discover for
    // that address, and on its end the discover is resumed with the info line.
    void addressTaskPausesAndResumesDiscover()
    {
        const int discover = addWhole(DeviceControlTask::DISCOVER_AND_READ);
        QVERIFY(waitStarted(discover));
        const QStringList addresses{QStringLiteral("198.18.0.10"), QStringLiteral("198.18.0.11")};
        const int read = addAt(DeviceControlTask::READ, addresses);
        QVERIFY(bus->isTaskStarted(read));
        QVERIFY(waitStarted(read));
        QCOMPARE(fake(discover)->pauses().size(), 1);
        QStringList paused = fake(discover)->pauses().first();
        paused.sort();
        QCOMPARE(paused, addresses);
        QCOMPARE(bus->pausedTaskIds(), QList<int>{discover});
        // The new task is not paused by its own request.
        QVERIFY(fake(read)->pauses().isEmpty());

        QSignalSpy resumed(bus.get(), &NetworkActivity::signalResumeTask);
        QTest::ignoreMessage(QtInfoMsg, qPrintable(NetworkActivity::kResumedLine + QString::number(discover)));
        end(read);
        QCOMPARE(resumed.count(), 1);
        QCOMPARE(resumed.at(0).at(0).toInt(), discover);
        QCOMPARE(fake(discover)->resumes().size(), 1);
        QVERIFY(bus->pausedTaskIds().isEmpty());
    }

    // Several paused tasks all in conflict: the highest is resumed "after BC";
    // then one paused task in conflict stays paused and the addresses are
    // resumed by signal instead.
    void resumeWhenEveryPausedTaskConflicts()
    {
        const QString address = QStringLiteral("198.18.0.30");
        const int a = addAt(DeviceControlTask::READ, {address});
        const int b = addAt(DeviceControlTask::READ, {address});
        const int c = addAt(DeviceControlTask::READ, {address});
        QVERIFY(waitStarted(c));
        QCOMPARE(bus->pausedTaskIds(), (QList<int>{a, b}));

        QSignalSpy resumedTask(bus.get(), &NetworkActivity::signalResumeTask);
        QSignalSpy resumedAddresses(bus.get(), &NetworkActivity::signalResumeDeviceControl);
        QTest::ignoreMessage(QtInfoMsg, qPrintable(NetworkActivity::kResumedAfterBcLine + QString::number(b)));
        bus->resumeDeviceControl();
        QCOMPARE(resumedTask.count(), 1);
        QCOMPARE(resumedTask.at(0).at(0).toInt(), b);
        QCOMPARE(bus->pausedTaskIds(), QList<int>{a});
        QVERIFY(resumedAddresses.isEmpty());

        QTest::ignoreMessage(QtDebugMsg, qPrintable(NetworkActivity::kResumedBySignalLine + QString::number(a)));
        bus->resumeDeviceControl({address});
        QCOMPARE(resumedTask.count(), 1);
        QCOMPARE(resumedAddresses.count(), 1);
        QCOMPARE(resumedAddresses.at(0).at(0).toStringList(), QStringList{address});
        QCOMPARE(bus->pausedTaskIds(), QList<int>{a});
        // The resume reached the paused task's resume slot directly.
        QCOMPARE(fake(a)->resumes(), (QList<QStringList>{{address}}));

        // With nothing paused, a resume does nothing.
        end(a);
        end(b);
        end(c);
        resumedTask.clear();
        resumedAddresses.clear();
        bus->resumeDeviceControl();
        QVERIFY(resumedTask.isEmpty());
        QVERIFY(resumedAddresses.isEmpty());
    }

    void addressInActiveTask()
    {
        const int discover = addWhole(DeviceControlTask::DISCOVER_AND_READ);
        QVERIFY(waitStarted(discover));
        QVERIFY(bus->isAddressInActiveTask(QStringLiteral("198.18.0.99")));
        Q_EMIT fake(discover)->signalReadDevicesStart(discover);
        QVERIFY(!bus->isAddressInActiveTask(QStringLiteral("198.18.0.99")));

        const int read = addAt(DeviceControlTask::READ, {QStringLiteral("198.18.0.40")});
        QVERIFY(bus->isAddressInActiveTask(QStringLiteral("198.18.0.40")));
        QVERIFY(!bus->isAddressInActiveTask(QStringLiteral("198.18.0.41")));
        // Exact match only.
        QVERIFY(!bus->isAddressInActiveTask(QStringLiteral("198.18.0.4")));
        // Writes are not recorded.
        addAt(DeviceControlTask::WRITE, {QStringLiteral("198.18.0.50")});
        QVERIFY(!bus->isAddressInActiveTask(QStringLiteral("198.18.0.50")));
        end(read);
        QVERIFY(!bus->isAddressInActiveTask(QStringLiteral("198.18.0.40")));
    }

    // Seven updates: five run, two wait; the pending-count line and the next
    // batch come only after all five have ended.
    void firmwareUpdatesRunFiveAtATime()
    {
        QSignalSpy status(bus.get(), &NetworkActivity::signalFirmwareUpdateStatus);
        QList<int> ids;
        for (int i = 0; i < 7; ++i)
            ids << addAt(DeviceControlTask::FIRMWARE_UPDATE, {QStringLiteral("198.18.1.%1").arg(i + 1)});
        for (int i = 0; i < 5; ++i)
            QVERIFY(waitStarted(ids.at(i)));
        QCOMPARE(bus->runningFirmwareUpdates(), 5);
        QCOMPARE(bus->pendingFirmwareTasks(), (QList<int>{ids.at(5), ids.at(6)}));
        QVERIFY(!bus->isTaskStarted(ids.at(5)));

        QSignalSpy ended(bus.get(), &NetworkActivity::signalDeviceControlTaskEnded);
        for (int i = 0; i < 4; ++i)
            Q_EMIT fake(ids.at(i))->signalUpdateEnd(ids.at(i), true);
        QVERIFY(status.isEmpty());
        QCOMPARE(bus->runningFirmwareUpdates(), 1);
        QVERIFY(!bus->isTaskStarted(ids.at(5)));

        Q_EMIT fake(ids.at(4))->signalUpdateEnd(ids.at(4), true);
        QCOMPARE(texts(status), QStringList{QStringLiteral(
                                    "Status: Check for pending updates. Count of pending devices: 2")});
        QVERIFY(waitStarted(ids.at(5)));
        QVERIFY(waitStarted(ids.at(6)));
        QCOMPARE(bus->runningFirmwareUpdates(), 2);
        QVERIFY(bus->pendingFirmwareTasks().isEmpty());
        // Firmware tasks never pass through the end of ordinary tasks.
        QVERIFY(ended.isEmpty());

        // Their relays reach the bus's signals.
        QSignalSpy complete(bus.get(), &NetworkActivity::signalFirmwareUpdateComplete);
        Q_EMIT fake(ids.at(5))->signalFirmwareUpdateComplete();
        QCOMPARE(complete.count(), 1);
        Q_EMIT bus->signalCancelFirmwareUpdate();
        QTRY_COMPARE(fake(ids.at(6))->firmwareCancels(), 1);
    }

    // A failed update drops every waiting one, each with a status line; the
    // dropped tasks never start.
    void failedUpdateDropsTheWaitingOnes()
    {
        QSignalSpy status(bus.get(), &NetworkActivity::signalFirmwareUpdateStatus);
        QList<int> ids;
        for (int i = 0; i < 7; ++i)
            ids << addAt(DeviceControlTask::FIRMWARE_UPDATE, {QStringLiteral("198.18.2.%1").arg(i + 1)});
        QVERIFY(waitStarted(ids.at(0)));
        const QPointer<FakeDeviceTask> dropped5 = fake(ids.at(5));
        const QPointer<FakeDeviceTask> dropped6 = fake(ids.at(6));

        Q_EMIT fake(ids.at(0))->signalUpdateEnd(ids.at(0), false);
        QCOMPARE(texts(status),
                 (QStringList{NetworkActivity::kPendingUpdateDroppedStatus.arg(ids.at(5)).arg(QStringLiteral("198.18.2.6")),
                              NetworkActivity::kPendingUpdateDroppedStatus.arg(ids.at(6)).arg(QStringLiteral("198.18.2.7"))}));
        QVERIFY(bus->pendingFirmwareTasks().isEmpty());
        QVERIFY(dropped5.isNull());
        QVERIFY(dropped6.isNull());
        QVERIFY(!bus->hasTask(ids.at(5)));

        status.clear();
        for (int i = 1; i < 5; ++i)
            Q_EMIT fake(ids.at(i))->signalUpdateEnd(ids.at(i), true);
        QCOMPARE(texts(status), QStringList{NetworkActivity::kPendingUpdatesStatus.arg(0)});
        QCOMPARE(bus->runningFirmwareUpdates(), 0);
    }

    // A cancel while an update waits for a slot returns at once: the waiting
    // task is told directly, the running ones in their own threads.
    void cancelWithAPendingUpdateReturnsAtOnce()
    {
        QList<int> ids;
        for (int i = 0; i < 6; ++i)
            ids << addAt(DeviceControlTask::FIRMWARE_UPDATE, {QStringLiteral("198.18.3.%1").arg(i + 1)});
        for (int i = 0; i < 5; ++i)
            QVERIFY(waitStarted(ids.at(i)));
        QCOMPARE(bus->pendingFirmwareTasks(), QList<int>{ids.at(5)});

        Watchdog watchdog(1000);
        bus->cancelTask(ids.at(5));
        watchdog.release();

        QCOMPARE(fake(ids.at(5))->cancelThreads(), QList<QThread *>{QThread::currentThread()});
        for (int i = 0; i < 5; ++i) {
            // Queued: done in the task's own thread.
            QTRY_COMPARE(fake(ids.at(i))->cancelThreads(), QList<QThread *>{fake(ids.at(i))->startThread()});
            QCOMPARE(fake(ids.at(i))->abortRequests(), QList<int>{ids.at(5)});
        }
    }

    // A cancel reaches a task busy in a synchronous job through its abort
    // flag at once and through a queued call in its own thread; the GUI
    // thread does not wait for the job.
    void cancelReachesABusyTaskWithoutWaiting()
    {
        fakes->setBusyTasks(true);
        const int busy = addAt(DeviceControlTask::READ, {QStringLiteral("198.18.0.80")});
        QVERIFY(waitStarted(busy));
        QTRY_VERIFY(fake(busy)->busy());
        fakes->setBusyTasks(false);
        const int idle = addAt(DeviceControlTask::READ, {QStringLiteral("198.18.0.81")});
        QVERIFY(waitStarted(idle));

        Watchdog watchdog(1000);
        bus->cancelTask(busy);
        watchdog.release();

        QCOMPARE(fake(busy)->abortRequests(), QList<int>{busy});
        QCOMPARE(fake(idle)->abortRequests(), QList<int>{busy});
        QVERIFY(!fake(idle)->aborted());
        // The job stops at its abort; then the cancel runs in the task's thread.
        QTRY_VERIFY(!fake(busy)->busy());
        QTRY_COMPARE(fake(busy)->cancelThreads(), QList<QThread *>{fake(busy)->startThread()});
        QTRY_COMPARE(fake(idle)->cancelThreads(), QList<QThread *>{fake(idle)->startThread()});
    }

    // Quitting aborts a task busy in a synchronous job and waits until its
    // thread has really ended: afterwards neither the task nor its thread is
    // left running or alive.
    void shutdownAbortsAndWaitsForABusyTask()
    {
        fakes->setBusyTasks(true);
        const int busy = addAt(DeviceControlTask::READ, {QStringLiteral("198.18.0.82")});
        const int whole = addWhole(DeviceControlTask::DISCOVER);
        QVERIFY(waitStarted(busy));
        QVERIFY(waitStarted(whole));
        QTRY_VERIFY(fake(busy)->busy() && fake(whole)->busy());
        const QPointer<QThread> busyThread = fake(busy)->thread();
        const QPointer<QThread> wholeThread = fake(whole)->thread();
        const QPointer<FakeDeviceTask> busyTask = fake(busy);

        bus->shutdownDeviceControl();

        QVERIFY(busyThread.isNull());
        QVERIFY(wholeThread.isNull());
        QVERIFY(busyTask.isNull());
        QVERIFY(!bus->hasTask(busy));
        QVERIFY(!bus->hasTask(whole));
    }

    // Fixtures a task found and handed over just before the quit reach
    // their receiver during the quit instead of being lost with the queued
    // call; a task the receiver asks for meanwhile is not started, and the
    // bus takes tasks again afterwards.
    void shutdownDeliversWhatEndedTasksHandedOver()
    {
        fakes->setBusyTasks(true);
        const int discover = addAt(DeviceControlTask::DISCOVER_AND_READ, {QStringLiteral("198.18.0.90")});
        QVERIFY(waitStarted(discover));
        QList<Light *> received;
        int refusedId = 0;
        connect(bus.get(), &NetworkActivity::signalDiscoveredUSBFixtures, this,
                [&](quint64, quint8, const QList<Light *> &lights) {
                    received += lights;
                    refusedId = addAt(DeviceControlTask::READ, {QStringLiteral("198.18.0.91")});
                });
        auto *light = new Light();
        FakeDeviceTask *task = fake(discover);
        // Sent from another thread, as the task's thread sends it: queued.
        std::thread([task, light] { Q_EMIT task->signalDiscoveredUSBFixtures(7, 1, {light}); }).join();
        QVERIFY(received.isEmpty());

        bus->shutdownDeviceControl();

        QCOMPARE(received, QList<Light *>{light});
        QCOMPARE(refusedId, NetworkActivity::kNoTask);
        QVERIFY(!bus->hasTask(refusedId));
        delete light;
        fakes->setBusyTasks(false);
        QVERIFY(addAt(DeviceControlTask::READ, {QStringLiteral("198.18.0.92")}) != NetworkActivity::kNoTask);
    }

    // An ended task gets no more commands: a cancel after its end does not
    // wait on its finishing thread.
    void cancelAfterAnEndDoesNotBlock()
    {
        const int read = addAt(DeviceControlTask::READ, {QStringLiteral("198.18.0.60")});
        QVERIFY(waitStarted(read));
        end(read);
        Watchdog watchdog(1000);
        bus->cancelTask(read);
        watchdog.release();
        // A second end of the same task only reports the end again.
        QSignalSpy ended(bus.get(), &NetworkActivity::signalDeviceControlTaskEnded);
        bus->stopDeviceControlTask(read);
        QCOMPARE(ended.count(), 1);
    }

    // Quitting ends every task: running ones with their threads, waiting
    // ones at once; the bus holds nothing afterwards and stays usable.
    void shutdownEndsEveryTask()
    {
        const int discover = addWhole(DeviceControlTask::DISCOVER_AND_READ);
        const int read = addAt(DeviceControlTask::READ, {QStringLiteral("198.18.0.70")});
        QVERIFY(waitStarted(discover));
        QVERIFY(waitStarted(read));
        const int waiting = addWhole(DeviceControlTask::READ);
        QVERIFY(!bus->isTaskStarted(waiting));
        const QPointer<QThread> discoverThread = fake(discover)->thread();
        const QPointer<QThread> readThread = fake(read)->thread();
        QVERIFY(discoverThread && discoverThread != QThread::currentThread());
        Watchdog watchdog(3 * NetworkActivity::kLightShutdownWaitMs);
        bus->shutdownDeviceControl();
        watchdog.release();
        for (int id : {discover, read, waiting})
            QVERIFY2(!bus->hasTask(id), qPrintable(QString::number(id)));
        QVERIFY(bus->waitingWholeNetworkTasks().isEmpty());
        QVERIFY(bus->pausedTaskIds().isEmpty());
        QVERIFY(discoverThread.isNull());
        QVERIFY(readThread.isNull());
        // The tasks are deleted as their threads finish, the waiting one at once.
        QVERIFY(QTest::qWaitFor([&] { return !fake(discover) && !fake(read) && !fake(waiting); }, 5000));
        const int next = addAt(DeviceControlTask::READ, {QStringLiteral("198.18.0.71")});
        QVERIFY(waitStarted(next));
    }

    // Every relay crosses from the task's thread to the bus's signal.
    void relaysReachTheBusSignals()
    {
        const int id = addAt(DeviceControlTask::WRITE, {QStringLiteral("198.18.0.70")});
        QVERIFY(waitStarted(id));
        FakeDeviceTask *task = fake(id);
        QSignalSpy log(bus.get(), &NetworkActivity::signalLog);
        QSignalSpy status(bus.get(), &NetworkActivity::signalTaskStatus);
        QSignalSpy metrics(bus.get(), &NetworkActivity::signalTaskMetrics);
        QSignalSpy ports(bus.get(), &NetworkActivity::signalDiscoveredNVUPorts);
        QSignalSpy fixtures(bus.get(), &NetworkActivity::signalDiscoveredFixtures);
        QSignalSpy readReply(bus.get(), &NetworkActivity::signalReadReply);
        QSignalSpy usbReply(bus.get(), &NetworkActivity::signalUSBReadReply);
        QSignalSpy name(bus.get(), &NetworkActivity::signalDataSupplyNameChanged);
        QSignalSpy universe(bus.get(), &NetworkActivity::signalDataSupplyUniverseChanged);
        QSignalSpy ip(bus.get(), &NetworkActivity::signalDataSupplyIPChanged);
        QSignalSpy readEnd(bus.get(), &NetworkActivity::signalDeviceReadEnd);
        QSignalSpy writeEnd(bus.get(), &NetworkActivity::signalDeviceWriteEnd);
        QSignalSpy changed(bus.get(), &NetworkActivity::signalPropertiesChangedCompleted);
        QMetaObject::invokeMethod(task, [task, id] {
            Q_EMIT task->signalLog(id, QStringLiteral("line"));
            Q_EMIT task->signalTaskStatus(id, QStringLiteral("Read"));
            Q_EMIT task->signalMetrics(id, 4, 3, 2, 1);
            Q_EMIT task->signalDiscoveredNVUPorts(QStringLiteral("198.18.0.70"), QMap<quint8, quint8>{{1, 2}});
            Q_EMIT task->signalDiscoveredFixtures(QStringLiteral("198.18.0.70"), QList<Light *>());
            Q_EMIT task->signalReadReply(QStringLiteral("198.18.0.70"), QStringLiteral("0A0B"), QStringLiteral("Name"),
                                       QStringLiteral("x"));
            Q_EMIT task->signalUSBReadReply(7, QStringLiteral("Memory"), QStringLiteral("1"));
            Q_EMIT task->signalDataSupplyNameChanged(QStringLiteral("198.18.0.70"), QStringLiteral("n"));
            Q_EMIT task->signalDataSupplyUniverseChanged(QStringLiteral("198.18.0.70"), QStringLiteral("3"));
            Q_EMIT task->signalDataSupplyIPChanged(QStringLiteral("198.18.0.70"), QStringLiteral("198.18.0.71"));
            Q_EMIT task->signalReadDeviceEnd(QStringLiteral("0A0B"));
            Q_EMIT task->signalWriteDeviceEnd(QStringLiteral("0A0C"));
            Q_EMIT task->signalEnd(id);
        });
        QTRY_COMPARE(changed.count(), 1);
        QCOMPARE(log.count(), 1);
        QCOMPARE(status.at(0).at(1).toString(), QStringLiteral("Read"));
        QCOMPARE(metrics.at(0).at(1).toInt(), 4);
        QCOMPARE(ports.at(0).at(1).value<IntMap>(), (IntMap{{1, 2}}));
        QCOMPARE(fixtures.count(), 1);
        QCOMPARE(readReply.at(0).at(3).toString(), QStringLiteral("x"));
        QCOMPARE(usbReply.at(0).at(0).toULongLong(), 7ULL);
        QCOMPARE(name.count(), 1);
        QCOMPARE(universe.count(), 1);
        QCOMPARE(ip.at(0).at(1).toString(), QStringLiteral("198.18.0.71"));
        QCOMPARE(readEnd.at(0), (QList<QVariant>{QStringLiteral("0A0B"), 2}));
        QCOMPARE(writeEnd.at(0), (QList<QVariant>{QStringLiteral("0A0C"), 2}));
    }

    // The real task type has every signal and slot the bus connects by name.
    void realTaskConnectsEverything()
    {
        QTest::failOnWarning(QRegularExpression(QStringLiteral("cannot connect|QObject::connect")));
        bus->setDeviceControlTaskFactory([](const QHash<QString, QStringList> &addresses,
                                            DeviceControlTask::DeviceType deviceType, Kind controlType,
                                            const QStringList &categories, int propertyListId,
                                            const QHash<QString, QString> &properties, const QString &text) {
            auto *task = new DeviceControlTask(addresses, text, deviceType, controlType, categories, propertyListId,
                                               properties, offlineServices());
            return NetworkActivity::CreatedTask{task, task->getTaskId()};
        });
        QSignalSpy started(bus.get(), &NetworkActivity::signalDeviceControlTaskStart);
        QSignalSpy ended(bus.get(), &NetworkActivity::signalDeviceControlTaskEnded);
        QSignalSpy changed(bus.get(), &NetworkActivity::signalPropertiesChangedCompleted);
        bus->addDeviceControlTask(table({QStringLiteral("198.18.0.80")}), DeviceControlTask::NVU,
                                  DeviceControlTask::WRITE, {}, 0, {{QStringLiteral("Name"), QStringLiteral("x")}},
                                  {});
        bus->addDeviceControlTask(table({QStringLiteral("198.18.0.81")}), DeviceControlTask::NVU,
                                  DeviceControlTask::FIRMWARE_UPDATE, {}, 0, {}, {});
        QTRY_COMPARE(started.count(), 2);
        QTRY_COMPARE(ended.count(), 1);
        QCOMPARE(changed.count(), 1);
    }
};

QTEST_MAIN(TestNetworkActivity)
#include "tst_networkactivity.moc"
