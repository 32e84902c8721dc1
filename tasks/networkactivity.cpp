/*
 * Creates device-control tasks through a replaceable factory, runs each on its own QThread, and
 * connects them to this bus by signal signature, so that what they report comes out again as the
 * bus's own signals. A task with addresses, or one that writes a data-supply setting, starts at
 * once. Whole-network tasks run one at a time: the others wait in a queue and start in turn as
 * each one ends. Starting a task first asks the others to pause; an ended task lets paused tasks
 * resume once their addresses no longer clash. Firmware updates are held back by a parallel limit,
 * and a single light-control task runs on its own thread; shutdown aborts, quits and waits for
 * every thread.
 */
#include "networkactivity.h"

#include "datasupply.h"
#include "light.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QPointer>
#include <QLoggingCategory>
#include <QThread>

#include <utility>

// Every warning and debug line in this file is written under this category.
Q_LOGGING_CATEGORY(lcTaskBus, "solvane.tasks.bus")

namespace {

// The default factory. The task's own id becomes the key under which every map of the bus records
// it. The text argument moves from last to second place in the constructor call.
NetworkActivity::CreatedTask createDeviceControlTask(const QHash<QString, QStringList> &addresses,
                                                     DeviceControlTask::DeviceType deviceType,
                                                     DeviceControlTask::DeviceControlType controlType,
                                                     const QStringList &categories, int propertyListId,
                                                     const QHash<QString, QString> &properties, const QString &text)
{
    auto *task = new DeviceControlTask(addresses, text, deviceType, controlType, categories, propertyListId,
                                       properties);
    return {task, task->getTaskId()};
}

// A connection by signature (the bus works with any object that has the
// device-control task's signals and slots); a missing one is a programming
// error that must not pass silently.
void connectByName(const QObject *sender, const char *signal, const QObject *receiver, const char *method,
                   Qt::ConnectionType type = Qt::AutoConnection)
{
    // A string-based connect is checked only at run time and returns false on a bad signature; the
    // bus then goes on without that link and only logs it.
    if (!QObject::connect(sender, signal, receiver, method, type))
        qCWarning(lcTaskBus) << "NetworkActivity: cannot connect" << signal << "to" << method;
}

} // namespace

// A function-local static is set up once, even if several threads call this at the same time.
NetworkActivity *NetworkActivity::instance()
{
    // The first call comes from the main thread while the main window is built.
    static NetworkActivity *bus = new NetworkActivity;
    return bus;
}

// Queued connections copy their arguments through the meta-type system, so every type that crosses
// threads in a signal must be registered. String-based connections compare signatures as text, so
// the names given here must match how they are spelled in SIGNAL/SLOT.
void NetworkActivity::registerMetaTypes()
{
    qRegisterMetaType<QMap<quint8, quint8>>("QMap<quint8,quint8>");
    qRegisterMetaType<QList<Light *>>("QList<Light*>");
    qRegisterMetaType<QList<quint64>>("QList<quint64>");
    qRegisterMetaType<IntMap>("IntMap");
    qRegisterMetaType<LightList>("LightList");
    qRegisterMetaType<DataSupply *>();
    qRegisterMetaType<DeviceControlTask::DeviceControlType>();
    qRegisterMetaType<DeviceControlTask::DeviceType>();
    qRegisterMetaType<VyrexFirmwareUpdateInterface::FirmwareUpdateState>();
    qRegisterMetaType<LightControlTask::LightControlType>();
    // This type is registered under a name with the DeviceControlTask scope, so that a signature
    // spelled that way finds it.
    qRegisterMetaType<LightControlTask::InterfaceType>("DeviceControlTask::InterfaceType");
    qRegisterMetaType<LightControlTask::InterfaceProtocol>();
    qRegisterMetaType<LightControlTask::OutputInterface>();
    qRegisterMetaType<QList<LightControlTask::OutputInterface>>();
    qRegisterMetaType<QHash<QString, QList<quint64>>>();
}

// The default factory is set here, so addDeviceControlTask works even if
// setDeviceControlTaskFactory is never called.
NetworkActivity::NetworkActivity(QObject *parent)
    : QObject(parent)
    , m_taskFactory(createDeviceControlTask)
{
    registerMetaTypes();
}

NetworkActivity::~NetworkActivity()
{
    // The program's bus is never destroyed; a test's bus takes its threads down.
    shutdownLightOutput();
    shutdownDeviceControl();
    // The light task and its thread are deleted only if the thread has really finished. If the
    // timed wait in shutdownLightOutput gave up, both are left alive, because deleting a QThread
    // that still runs ends the program.
    QThread *lightThread = lightControlThread();
    if (m_lightControlTask && lightThread && lightThread->isFinished()) {
        delete m_lightControlTask;
        delete lightThread;
    }
}

// A negative taskID selects the form without an argument. The direct call runs at once in the
// calling thread, so it still works while the task's own event loop is busy with a job.
void NetworkActivity::invokeAbort(QObject *task, const char *method, int taskID)
{
    const bool invoked = taskID < 0 ? QMetaObject::invokeMethod(task, method, Qt::DirectConnection)
                                    : QMetaObject::invokeMethod(task, method, Qt::DirectConnection, Q_ARG(int, taskID));
    if (!invoked)
        qCWarning(lcTaskBus) << "NetworkActivity: a task has no" << method;
}

// This never gives up. It warns once every kTaskShutdownWarnMs and blocks until the thread has
// ended.
void NetworkActivity::waitForTaskThread(QThread *thread)
{
    while (!thread->wait(kTaskShutdownWarnMs))
        qCWarning(lcTaskBus) << "NetworkActivity: an aborted task's thread is still ending";
}

void NetworkActivity::shutdownDeviceControl()
{
    // Every running job is told first, so that they all end at once.
    for (int id : std::as_const(m_startedThreads)) {
        if (QObject *task = m_tasks.value(id).task)
            invokeAbort(task, "abortJob");
    }
    // Each task is handled here, whether its thread was started or not.
    const QList<int> ids = m_tasks.keys();
    for (int id : ids) {
        QObject *task = m_tasks.value(id).task;
        QThread *thread = m_deviceTaskThreads.take(id);
        // This cuts every link from the bus to the task, so no pause, resume or cancel reaches it
        // while it is being torn down.
        disconnect(this, nullptr, task, nullptr);
        if (thread && m_startedThreads.contains(id)) {
            // The thread deletes the task as it finishes.
            disconnect(thread, nullptr, thread, nullptr);
            task->deleteLater();
            thread->quit();
            waitForTaskThread(thread);
            delete thread;
        } else {
            // A task that was never started still lives in this thread, so it can be deleted
            // directly. Deleting a null thread does nothing.
            delete task;
            delete thread;
        }
    }
    // Threads of ended tasks are still finishing: wait for them, so that no
    // task outlives the bus. Each deletes itself once finished, unless the
    // wait here finished it first.
    for (const QPointer<QThread> &thread : std::as_const(m_releasedThreads)) {
        // The QPointer is null when the thread already deleted itself after finishing.
        if (!thread)
            continue;
        disconnect(thread, nullptr, thread, nullptr);
        waitForTaskThread(thread);
        delete thread.data();
    }
    m_tasks.clear();
    m_wholeNetworkTasks.clear();
    m_wholeNetworkQueue.clear();
    m_immediateTasks.clear();
    m_deviceTaskThreads.clear();
    m_startedThreads.clear();
    m_releasedThreads.clear();
    m_discoveryFlags.clear();
    m_taskAddresses.clear();
    m_pausedTasks.clear();
    m_pendingFirmwareTasks.clear();
    // No update is counted as running any more. Without this reset, later firmware updates would
    // wait for slots that are never freed.
    m_runningFirmwareUpdates = 0;
    deliverEndedTasksHandOvers();
}

// Hand-overs are delivered only after every map has been cleared.
void NetworkActivity::deliverEndedTasksHandOvers()
{
    // What the ended tasks sent is still queued to this object: supplies and
    // lights they found, handed over by pointer. Delivered now, the receivers
    // take them (and own them) as they would have; dropped, they would be
    // lost. No task may start from what is delivered: the tasks' services
    // go with the window.
    const bool refusing = std::exchange(m_refusingTasks, true);
    // This runs, synchronously, every queued slot call and every queued signal already posted to
    // this object. The exchange and restore keep an outer refusing state intact, for example when
    // the destructor is the caller.
    QCoreApplication::sendPostedEvents(this, QEvent::MetaCall);
    m_refusingTasks = refusing;
}

void NetworkActivity::setDeviceControlTaskFactory(DeviceControlTaskFactory factory)
{
    // Passing an empty factory brings back the default one.
    m_taskFactory = factory ? std::move(factory) : DeviceControlTaskFactory(createDeviceControlTask);
}

void NetworkActivity::setLightOutputSender(std::shared_ptr<LightOutputSender> sender)
{
    m_lightSender = std::move(sender);
}

// Only these kinds have their addresses kept in m_taskAddresses. That list feeds the clash check
// in resume and isAddressInActiveTask, so other kinds never hold back a paused task.
bool NetworkActivity::isRecordedKind(DeviceControlTask::DeviceControlType type)
{
    return type == DeviceControlTask::DISCOVER || type == DeviceControlTask::DISCOVER_AND_READ
           || type == DeviceControlTask::READ || type == DeviceControlTask::WRITE_DMX_ADDRESS;
}

bool NetworkActivity::startsImmediately(const QHash<QString, QStringList> &addresses,
                                        DeviceControlTask::DeviceControlType type)
{
    // Example: empty addresses with DISCOVER gives a whole-network task; empty addresses with
    // WRITE_DATASUPPLY_NAME starts at once anyway.
    return !addresses.isEmpty() || type == DeviceControlTask::WRITE_DATASUPPLY_NAME
           || type == DeviceControlTask::WRITE_DATASUPPLY_IPADDRESS
           || type == DeviceControlTask::WRITE_DATASUPPLY_UNIVERSE;
}

int NetworkActivity::addDeviceControlTask(const QHash<QString, QStringList> &addresses,
                                          DeviceControlTask::DeviceType deviceType,
                                          DeviceControlTask::DeviceControlType controlType,
                                          const QStringList &categories, int propertyListId,
                                          const QHash<QString, QString> &properties, const QString &text)
{
    // While refusing, no task object is created and callers get kNoTask in place of an id.
    if (m_refusingTasks) {
        qCDebug(lcTaskBus) << "NetworkActivity: shutting down, no task started";
        return kNoTask;
    }
    const CreatedTask created =
        m_taskFactory(addresses, deviceType, controlType, categories, propertyListId, properties, text);
    const int id = created.taskId;
    // The record is stored before the task starts, because startDeviceControlTask reads the task
    // and its control type from it.
    m_tasks.insert(id, TaskRecord{created.task, controlType, addresses.keys()});

    const bool immediate = startsImmediately(addresses, controlType);
    // A whole-network task that has to wait pauses nothing now: the running
    // whole-network task would stay paused until its own end, which then
    // never comes. It pauses the others when its turn comes.
    const bool onlyQueues = !immediate && !m_wholeNetworkTasks.isEmpty();
    // Example: A runs as a whole-network task and B, another one, arrives. onlyQueues is true, so
    // no pause is sent, and B waits until A's end starts it.
    if (!onlyQueues)
        Q_EMIT signalPauseDeviceControl(addresses.keys());

    if (immediate) {
        // Immediate tasks run alongside whatever whole-network task is active; they are never
        // queued.
        m_immediateTasks.insert(id, created.task);
        startDeviceControlTask(id);
    } else {
        m_wholeNetworkTasks.insert(id, created.task);
        if (onlyQueues)
            m_wholeNetworkQueue.append(id);
        else
            startDeviceControlTask(id);
    }

    // The discovery flag starts true and stays true until the task reports that reading has
    // started (handleReadingStarted).
    if (isRecordedKind(controlType)) {
        m_taskAddresses.insert(id, addresses.keys());
        m_discoveryFlags.insert(id, true);
    }
    return id;
}

void NetworkActivity::startDeviceControlTask(int taskID)
{
    // An unknown id gives an empty record with a null task, and nothing happens.
    const TaskRecord record = m_tasks.value(taskID);
    QObject *task = record.task;
    if (!task)
        return;
    // A thread is created and connected even for a firmware update that has to wait, but it is
    // started only in startTaskThread.
    auto *thread = new QThread;
    m_deviceTaskThreads.insert(taskID, thread);
    connectTask(taskID, task, thread);

    if (record.controlType == DeviceControlTask::FIRMWARE_UPDATE) {
        connectFirmwareTask(task);
        // Example: with a limit of 2 and two updates running, a third is put in
        // m_pendingFirmwareTasks; its task stays in this thread, and its thread does not run.
        if (m_runningFirmwareUpdates >= kMaxParallelFirmwareUpdates) {
            m_pendingFirmwareTasks.append(taskID);
            return;
        }
        ++m_runningFirmwareUpdates;
    }
    // For these kinds, the task's end also emits signalPropertiesChangedCompleted, on top of the
    // usual end handling.
    if (record.controlType == DeviceControlTask::WRITE
        || record.controlType == DeviceControlTask::WRITE_DATASUPPLY_IPADDRESS)
        connectByName(task, SIGNAL(signalEnd(int)), this, SIGNAL(signalPropertiesChangedCompleted()));
    startTaskThread(taskID);
}

void NetworkActivity::connectTask(int taskID, QObject *task, QThread *thread)
{
    Q_UNUSED(taskID)
    connectByName(thread, SIGNAL(started()), task, SLOT(start()));
    // Direct connections run pause and resume at once in the emitting thread, without waiting for
    // the task's event loop, which may be busy.
    connectByName(this, SIGNAL(signalPauseDeviceControl(QStringList)), task, SLOT(pause(QStringList)),
                  Qt::DirectConnection);
    connectByName(this, SIGNAL(signalResumeDeviceControl(QStringList)), task, SLOT(resume(QStringList)),
                  Qt::DirectConnection);
    connectByName(this, SIGNAL(signalPauseTask(int)), task, SLOT(pauseTask(int)), Qt::DirectConnection);
    connectByName(this, SIGNAL(signalResumeTask(int)), task, SLOT(resumeTask(int)), Qt::DirectConnection);
    // The blocking-queued cancel is connected when the thread starts
    // (startTaskThread): a thread that does not run would never answer it.
    connectByName(task, SIGNAL(signalReadDevicesStart(int)), this, SLOT(handleReadingStarted(int)));
    connectByName(task, SIGNAL(signalDataSupplyNameChanged(QString,QString)), this,
                  SIGNAL(signalDataSupplyNameChanged(QString,QString)));
    connectByName(task, SIGNAL(signalDataSupplyUniverseChanged(QString,QString)), this,
                  SIGNAL(signalDataSupplyUniverseChanged(QString,QString)));
    connectByName(task, SIGNAL(signalDataSupplyIPChanged(QString,QString)), this,
                  SIGNAL(signalDataSupplyIPChanged(QString,QString)));
    connectByName(task, SIGNAL(signalUSBReadReply(quint64,QString,QString)), this,
                  SIGNAL(signalUSBReadReply(quint64,QString,QString)));
    // A thread deletes itself once it has finished. This is why the shutdown code cuts this link
    // before deleting a thread itself.
    connect(thread, &QThread::finished, thread, &QObject::deleteLater);
    connectByName(task, SIGNAL(signalStart(int,DeviceControlTask::DeviceControlType,DeviceControlTask::DeviceType)),
                  this,
                  SIGNAL(signalDeviceControlTaskStart(int,DeviceControlTask::DeviceControlType,DeviceControlTask::DeviceType)));
    connectByName(task, SIGNAL(signalDiscoveredNVU(DataSupply*)), this, SIGNAL(signalDiscoveredNVU(DataSupply*)));
    connectByName(task, SIGNAL(signalDiscoveredNVUPorts(QString,QMap<quint8,quint8>)), this,
                  SIGNAL(signalDiscoveredNVUPorts(QString,QMap<quint8,quint8>)));
    connectByName(task, SIGNAL(signalDiscoveredFixtures(QString,QList<Light*>)), this,
                  SIGNAL(signalDiscoveredFixtures(QString,QList<Light*>)));
    connectByName(task, SIGNAL(signalDiscoveredUSBFixtures(quint64,quint8,QList<Light*>)), this,
                  SIGNAL(signalDiscoveredUSBFixtures(quint64,quint8,QList<Light*>)));
    connectByName(task, SIGNAL(signalReadReply(QString,QString,QString,QString)), this,
                  SIGNAL(signalReadReply(QString,QString,QString,QString)));
    connectByName(task, SIGNAL(signalLog(int,QString)), this, SIGNAL(signalLog(int,QString)));
    connectByName(task, SIGNAL(signalMetrics(int,int,int,int,int)), this,
                  SIGNAL(signalTaskMetrics(int,int,int,int,int)));
    // The task lives in another thread, so this end notice arrives queued and
    // stopDeviceControlTask runs in the bus's thread.
    connectByName(task, SIGNAL(signalEnd(int)), this, SLOT(stopDeviceControlTask(int)));
    connectByName(task, SIGNAL(signalReadDeviceEnd(QString)), this, SLOT(handleSignalReadDeviceEnd(QString)));
    connectByName(task, SIGNAL(signalReadDeviceNoReply(QString)), this,
                  SLOT(handleSignalReadDeviceNoReply(QString)));
    connectByName(task, SIGNAL(signalWriteDeviceEnd(QString)), this, SLOT(handleSignalWriteDeviceEnd(QString)));
    connectByName(task, SIGNAL(signalPauseConfirmation(int)), this, SLOT(handleSignalPauseConfirmation(int)));
    connectByName(task, SIGNAL(signalTaskStatus(int,QString)), this, SIGNAL(signalTaskStatus(int,QString)));
}

void NetworkActivity::connectFirmwareTask(QObject *task)
{
    connectByName(task, SIGNAL(signalFirmwareUpdateStatus(QString)), this, SIGNAL(signalFirmwareUpdateStatus(QString)));
    connectByName(task, SIGNAL(signalFirmwareUpdateComplete()), this, SIGNAL(signalFirmwareUpdateComplete()));
    connectByName(task,
                  SIGNAL(signalUpdateFirmwareState(VyrexFirmwareUpdateInterface::FirmwareUpdateState,QStringList)),
                  this,
                  SIGNAL(signalUpdateFirmwareState(VyrexFirmwareUpdateInterface::FirmwareUpdateState,QStringList)));
    // The same state signal is also linked here, to relayFirmwareTaskState, which adds the task's
    // id before passing the state on.
    connectByName(task,
                  SIGNAL(signalUpdateFirmwareState(VyrexFirmwareUpdateInterface::FirmwareUpdateState,QStringList)),
                  this, SLOT(relayFirmwareTaskState(VyrexFirmwareUpdateInterface::FirmwareUpdateState,QStringList)));
    connectByName(this, SIGNAL(signalCancelFirmwareUpdate()), task, SLOT(handleCancelFirmwareUpdate()));
    connectByName(task, SIGNAL(signalUpdateEnd(int,bool)), this, SLOT(handleFirmwareUpdateTaks(int,bool)));
}

void NetworkActivity::startTaskThread(int taskID)
{
    QObject *task = m_tasks.value(taskID).task;
    QThread *thread = m_deviceTaskThreads.value(taskID);
    // The started check makes a second call do nothing. A firmware update held back earlier is
    // started through this from handleFirmwareUpdateTaks.
    if (!task || !thread || m_startedThreads.contains(taskID))
        return;
    // The task moves only now: until its thread runs it stays in the main
    // thread, where a dropped update can simply be deleted.
    task->moveToThread(thread);
    // A queued connection makes cancelTask run in the task's own thread; signalCancelTask never
    // blocks the caller.
    connectByName(this, SIGNAL(signalCancelTask(int)), task, SLOT(cancelTask(int)), Qt::QueuedConnection);
    m_startedThreads.insert(taskID);
    thread->start(QThread::InheritPriority);
}

// A started task cannot be deleted from this thread. It is deleted later in its own thread, its
// thread is told to quit, and a guarded pointer to the thread is kept so shutdown can still wait
// for it.
void NetworkActivity::releaseTask(int taskID)
{
    if (!m_startedThreads.contains(taskID)) {
        releaseUnstartedTask(taskID);
        return;
    }
    QObject *task = m_tasks.take(taskID).task;
    QThread *thread = m_deviceTaskThreads.take(taskID);
    m_startedThreads.remove(taskID);
    // No command may reach a task whose thread is going away.
    disconnect(this, nullptr, task, nullptr);
    if (task)
        task->deleteLater();
    if (thread) {
        thread->quit();
        // This prunes entries whose threads have already deleted themselves, so the list does not
        // grow with every task.
        m_releasedThreads.removeAll(nullptr);
        m_releasedThreads.append(thread);
    }
}

// The task was never moved, so it is deleted directly here; the null pointers that unknown ids
// give do nothing.
void NetworkActivity::releaseUnstartedTask(int taskID)
{
    QObject *task = m_tasks.take(taskID).task;
    QThread *thread = m_deviceTaskThreads.take(taskID);
    delete task;
    delete thread;
}

void NetworkActivity::stopDeviceControlTask(int taskID)
{
    m_pausedTasks.remove(taskID);
    // The addresses are taken before the release, so the resume below still knows which addresses
    // the task used.
    const QStringList addresses = m_taskAddresses.take(taskID);
    if (m_immediateTasks.contains(taskID)) {
        releaseTask(taskID);
        m_immediateTasks.remove(taskID);
        resumeDeviceControl(addresses);
    } else if (m_wholeNetworkTasks.contains(taskID)) {
        releaseTask(taskID);
        m_wholeNetworkTasks.remove(taskID);
        m_wholeNetworkQueue.removeAll(taskID);
        // Example: the queue holds [7, 9] and task 5 ends. Task 7 pauses the others and starts,
        // and 9 keeps waiting.
        if (!m_wholeNetworkQueue.isEmpty()) {
            const int next = m_wholeNetworkQueue.takeFirst();
            // Its turn: it pauses the others now, as it would have on arrival.
            Q_EMIT signalPauseDeviceControl(m_tasks.value(next).addresses);
            startDeviceControlTask(next);
        } else {
            resumeDeviceControl(addresses);
        }
    }
    // An id found in neither map, for example one already released, only loses its flag and still
    // reports an end.
    m_discoveryFlags.remove(taskID);
    Q_EMIT signalDeviceControlTaskEnded();
}

// Paused tasks are tried from the highest id down; each one whose addresses clash with no running
// recorded task is resumed. Example: paused {3:[a], 4:[b]} while task 6 uses [a]: 4 resumes and 3
// waits. If none can resume and several are paused, only the highest id resumes. With exactly one
// left, the ended task's addresses are broadcast instead.
void NetworkActivity::resumeDeviceControl(const QStringList &ipAddressList)
{
    if (m_pausedTasks.isEmpty())
        return;
    bool resumedAny = false;
    const QList<int> ids = m_pausedTasks.keys();
    for (auto it = ids.crbegin(); it != ids.crend(); ++it) {
        const int id = *it;
        if (isIPListInConfict(m_pausedTasks.value(id)))
            continue;
        qCInfo(lcTaskBus).noquote() << kResumedLine + QString::number(id);
        m_pausedTasks.remove(id);
        Q_EMIT signalResumeTask(id);
        resumedAny = true;
    }
    if (resumedAny)
        return;
    if (m_pausedTasks.size() > 1) {
        const int id = m_pausedTasks.lastKey();
        m_pausedTasks.remove(id);
        Q_EMIT signalResumeTask(id);
        qCInfo(lcTaskBus).noquote() << kResumedAfterBcLine + QString::number(id);
        return;
    }
    // Exactly one task is paused here, so firstKey is its id.
    qCDebug(lcTaskBus).noquote() << kResumedBySignalLine + QString::number(m_pausedTasks.firstKey());
    Q_EMIT signalResumeDeviceControl(ipAddressList);
}

// This is true when any running (not paused) recorded task shares at least one address with the
// list. An empty list never clashes.
bool NetworkActivity::isIPListInConfict(const QStringList &ipList) const
{
    for (auto it = m_taskAddresses.cbegin(); it != m_taskAddresses.cend(); ++it) {
        if (m_pausedTasks.contains(it.key()))
            continue;
        for (const QString &address : ipList) {
            if (it.value().contains(address))
                return true;
        }
    }
    return false;
}

void NetworkActivity::stopLightControlTask(const QStringList &ipAddressList)
{
    // The light task's stop notice ends up here and changes nothing.
    Q_UNUSED(ipAddressList)
}

void NetworkActivity::handleSignalReadDeviceEnd(const QString &serialNumber)
{
    Q_EMIT signalDeviceReadEnd(serialNumber, kDeviceTaskEnded);
}

// A device that answered nothing goes back to "not read": what the window
// shows of it was read before.
void NetworkActivity::handleSignalReadDeviceNoReply(const QString &serialNumber)
{
    Q_EMIT signalDeviceReadEnd(serialNumber, kDeviceNotRead);
}

void NetworkActivity::handleSignalWriteDeviceEnd(const QString &serialNumber)
{
    // Write ends are reported with the fixed state 2.
    Q_EMIT signalDeviceWriteEnd(serialNumber, 2);
}

void NetworkActivity::handleReadingStarted(int deviceControlTaskId)
{
    // From now on isAddressInActiveTask no longer counts this task as using its addresses.
    m_discoveryFlags.insert(deviceControlTaskId, false);
}

void NetworkActivity::handleSignalPauseConfirmation(int id)
{
    // A task counts as paused only once it confirms. A kind without recorded addresses is stored
    // with an empty list, which never clashes.
    m_pausedTasks.insert(id, m_taskAddresses.value(id));
}

void NetworkActivity::relayFirmwareTaskState(VyrexFirmwareUpdateInterface::FirmwareUpdateState state,
                                             const QStringList &serialNumbers)
{
    // Queued from the task's thread, ahead of its end: the task is still held.
    const QObject *task = sender();
    for (auto it = m_tasks.cbegin(); it != m_tasks.cend(); ++it) {
        if (it.value().task == task) {
            Q_EMIT signalFirmwareTaskState(it.key(), state, serialNumbers);
            return;
        }
    }
}

void NetworkActivity::handleFirmwareUpdateTaks(int taskID, bool isSuccess)
{
    Q_EMIT signalFirmwareTaskEnded(taskID, isSuccess);
    // One failed update drops every waiting one. Each is reported, deleted (it still lives in this
    // thread), removed from the immediate set and reported as failed.
    if (!isSuccess) {
        const QList<int> dropped = m_pendingFirmwareTasks;
        m_pendingFirmwareTasks.clear();
        for (int id : dropped) {
            Q_EMIT signalFirmwareUpdateStatus(
                kPendingUpdateDroppedStatus.arg(id).arg(m_tasks.value(id).addresses.join(QStringLiteral(", "))));
            releaseUnstartedTask(id);
            m_immediateTasks.remove(id);
            Q_EMIT signalFirmwareTaskEnded(id, false);
        }
    }
    // Only a task that is still held and has been started is released and counted down here.
    if (m_immediateTasks.contains(taskID) && m_startedThreads.contains(taskID)) {
        releaseTask(taskID);
        m_immediateTasks.remove(taskID);
        if (m_runningFirmwareUpdates > 0)
            --m_runningFirmwareUpdates;
    }
    // New updates start only after every running one has ended, so the waiting ones start in
    // batches. Example: limit 2, two running, three waiting. The first end leaves 1 and returns;
    // the second leaves 0 and starts two of the three.
    if (m_runningFirmwareUpdates != 0)
        return;
    Q_EMIT signalFirmwareUpdateStatus(kPendingUpdatesStatus.arg(m_pendingFirmwareTasks.size()));
    while (m_runningFirmwareUpdates < kMaxParallelFirmwareUpdates && !m_pendingFirmwareTasks.isEmpty()) {
        const int id = m_pendingFirmwareTasks.takeFirst();
        startTaskThread(id);
        ++m_runningFirmwareUpdates;
    }
}

// The same taskID is passed to every waiting and every running task, not only to the matching one.
void NetworkActivity::cancelTask(int taskID)
{
    // A firmware update that waits for a slot has no running thread: it is
    // told directly, in this thread, where it still lives.
    for (int id : std::as_const(m_pendingFirmwareTasks)) {
        if (QObject *task = m_tasks.value(id).task)
            QMetaObject::invokeMethod(task, "cancelTask", Qt::DirectConnection, Q_ARG(int, taskID));
    }
    // A running task may be busy in a synchronous USB job: its abort flag
    // stops that job at its next exchange, and the cancel itself reaches the
    // task queued, in its own thread. The GUI thread never waits for it.
    for (int id : std::as_const(m_startedThreads)) {
        if (QObject *task = m_tasks.value(id).task)
            invokeAbort(task, "abortTask", taskID);
    }
    Q_EMIT signalCancelTask(taskID);
}

void NetworkActivity::pauseTask(int taskID)
{
    // Sent as a broadcast: each connected task receives it directly, in this thread.
    Q_EMIT signalPauseTask(taskID);
}

void NetworkActivity::resumeTask(int taskID)
{
    Q_EMIT signalResumeTask(taskID);
}

void NetworkActivity::toggleLightOutput(bool onOff)
{
    // The flag is stored before the signal, which reaches the light task queued, in its thread.
    m_lightOutputOn = onOff;
    Q_EMIT signalToggleLightOutput(onOff);
}

// True if any recorded task still in discovery covers the address, or has an empty list, which
// covers every address. Example: a discovery over [] makes every address count as in use. A
// missing flag counts as false.
bool NetworkActivity::isAddressInActiveTask(const QString &address) const
{
    for (auto it = m_taskAddresses.cbegin(); it != m_taskAddresses.cend(); ++it) {
        if (!m_discoveryFlags.value(it.key(), false))
            continue;
        if (it.value().isEmpty() || it.value().contains(address))
            return true;
    }
    return false;
}

QList<int> NetworkActivity::waitingWholeNetworkTasks() const
{
    // This returns a copy, in the order the tasks will start.
    return m_wholeNetworkQueue;
}

bool NetworkActivity::isTaskStarted(int taskID) const
{
    return m_startedThreads.contains(taskID);
}

bool NetworkActivity::hasTask(int taskID) const
{
    return m_tasks.contains(taskID);
}

QThread *NetworkActivity::lightControlThread() const
{
    // The thread is found by the light task's own id; without a light task the result is null.
    return m_lightControlTask ? m_lightTaskThreads.value(m_lightControlTask->getTaskId()) : nullptr;
}

void NetworkActivity::addLightControlTask()
{
    // There is at most one light-control task; a second call does nothing.
    if (m_lightControlTask)
        return;
    m_lightControlTask = m_lightSender ? new LightControlTask(LightControlTask::SEND_LIGHT_DATA, m_lightSender)
                                       : new LightControlTask(LightControlTask::SEND_LIGHT_DATA);
    connect(this, &NetworkActivity::signalToggleLightOutput, m_lightControlTask,
            &LightControlTask::handleToggleLightOutput);
    startLightControlTask();
}

void NetworkActivity::startLightControlTask()
{
    LightControlTask *task = m_lightControlTask;
    auto *thread = new QThread;
    m_lightTaskThreads.insert(task->getTaskId(), thread);
    // The task moves before it is connected. Its handlers then run queued, in its thread, except
    // for the pause and resume links, which are direct.
    task->moveToThread(thread);

    connect(thread, &QThread::started, task, &LightControlTask::start);
    connect(this, &NetworkActivity::signalPauseLightControl, task,
            qOverload<const QStringList &>(&LightControlTask::pause), Qt::DirectConnection);
    connect(this, &NetworkActivity::signalResumeLightControl, task,
            qOverload<const QStringList &>(&LightControlTask::resume), Qt::DirectConnection);
    connect(this, &NetworkActivity::forwardActivePageIndex, task, &LightControlTask::handleActivePageIndex);
    connect(this, &NetworkActivity::forwardOutputInterfaceForLightOutput, task,
            &LightControlTask::handleOutputInterfaceForLightOutput);
    connect(this, &NetworkActivity::forwardSelectedFixturesForLightOutput, task,
            &LightControlTask::handleSelectedFixturesForLightOutput);
    connect(this, &NetworkActivity::forwardDeselectedFixturesForLightOutput, task,
            &LightControlTask::handleDeselectedFixturesForLightOutput);
    connect(this, &NetworkActivity::forwardFrameDataForLightOutput, task,
            &LightControlTask::handleFrameDataForLightOutput);
    connect(this, &NetworkActivity::forwardSendDmxFrame, task, &LightControlTask::handleSendDmxFrame);
    connect(this, &NetworkActivity::forwardSendPortOut, task, &LightControlTask::handleSendPortOut);
    connect(this, &NetworkActivity::forwardSendBufferByUSBPortIndex, task,
            &LightControlTask::handleSendBufferByUSBPortIndex);
    connect(task, &LightControlTask::signalStart, this, &NetworkActivity::signalLightControlTaskStart);
    connect(task, &LightControlTask::signalLog, this, &NetworkActivity::signalLog);
    connect(task, &LightControlTask::signalTaskStatus, this, &NetworkActivity::signalTaskStatus);
    connect(task, &LightControlTask::signalStop, this, &NetworkActivity::stopLightControlTask);
    thread->start(QThread::InheritPriority);
}

// Stops the light task's timers and sending, and waits for its thread within one shared deadline.
// An absent or finished thread makes this do nothing.
void NetworkActivity::shutdownLightOutput()
{
    LightControlTask *task = m_lightControlTask;
    QThread *thread = lightControlThread();
    if (!task || !thread || thread->isFinished())
        return;
    // The deadline is shared by both waits below: stopSending gets what remains of it, and the
    // thread wait gets the rest.
    const QDeadlineTimer deadline(kLightShutdownWaitMs);
    // Timers belong to the task's thread: they are stopped there, and the
    // thread leaves its event loop right after.
    QMetaObject::invokeMethod(
        task,
        [task] {
            task->stopTimers();
            QThread::currentThread()->quit();
        },
        Qt::QueuedConnection);
    // Nothing is sent from here on, even if the thread does not finish in time.
    if (!task->stopSending(int(deadline.remainingTime())))
        qCWarning(lcTaskBus) << "NetworkActivity: a light-output send still runs at shutdown";
    // This also quits from here, in case the queued lambda has not run yet.
    thread->quit();
    if (!thread->wait(deadline))
        qCWarning(lcTaskBus) << "NetworkActivity: the light-control thread did not finish within"
                             << kLightShutdownWaitMs << "ms";
}
