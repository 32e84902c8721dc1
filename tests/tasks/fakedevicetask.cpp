/*
 * Implements a device task that records what a network activity asks of it: the thread that
 * started it, pause and resume address lists (scan kinds only), abort ids, cancelling threads and
 * firmware cancels. The lists are read from other threads, so they are guarded by m_lock and
 * accessors return copies. start emits signalStart and, when busy, blocks until it is aborted or
 * the safety time passes. FakeTaskFactory hands out tasks with increasing ids and keeps each in
 * m_tasks.
 */
#include "fakedevicetask.h"

#include <QDeadlineTimer>
#include <QMutexLocker>

namespace {

// A busy task gives up after this long even when nobody aborts it, so a
// failing test does not hang.
constexpr int kBusySafetyMs = 30000;
// An abort is seen within about 5 ms of being set.
constexpr int kBusyPollMs = 5;

} // namespace

FakeDeviceTask::FakeDeviceTask(int taskId, DeviceControlTask::DeviceControlType type, const QStringList &addresses)
    : m_taskId(taskId)
    , m_type(type)
    , m_addresses(addresses)
{
}

bool FakeDeviceTask::isScanKind() const
{
    // Only discover, discover-and-read and read count as scans.
    return m_type == DeviceControlTask::DISCOVER || m_type == DeviceControlTask::DISCOVER_AND_READ
           || m_type == DeviceControlTask::READ;
}

QList<QStringList> FakeDeviceTask::pauses() const
{
    const QMutexLocker lock(&m_lock);
    // A copy is taken under the lock, so a test can read while the task's thread appends.
    return m_pauses;
}

QList<QStringList> FakeDeviceTask::resumes() const
{
    const QMutexLocker lock(&m_lock);
    return m_resumes;
}

QList<QThread *> FakeDeviceTask::cancelThreads() const
{
    const QMutexLocker lock(&m_lock);
    return m_cancelThreads;
}

void FakeDeviceTask::start()
{
    m_startThread = QThread::currentThread();
    m_started = true;
    // The signal goes out before the busy loop, so listeners see the start while start() still
    // blocks.
    Q_EMIT signalStart(m_taskId, m_type, DeviceControlTask::ALL);
    if (!m_busy)
        return;
    m_busyNow = true;
    const QDeadlineTimer safety(kBusySafetyMs);
    // The loop ends on abortJob, on abortTask with this task's id, or after 30 s.
    while (!m_aborted.load() && !safety.hasExpired())
        QThread::msleep(kBusyPollMs);
    m_busyNow = false;
}

QList<int> FakeDeviceTask::abortRequests() const
{
    const QMutexLocker lock(&m_lock);
    return m_abortRequests;
}

void FakeDeviceTask::abortTask(int taskID)
{
    {
        const QMutexLocker lock(&m_lock);
        m_abortRequests.append(taskID);
    }
    // Every id is recorded, but only this task's own id stops it.
    if (taskID == m_taskId)
        m_aborted = true;
}

void FakeDeviceTask::abortJob()
{
    m_aborted = true;
}

void FakeDeviceTask::pause(const QStringList &ipAddressList)
{
    // Pauses of other kinds are ignored and get no confirmation.
    if (!isScanKind())
        return;
    {
        const QMutexLocker lock(&m_lock);
        m_pauses.append(ipAddressList);
    }
    // The confirmation is emitted after the lock is released.
    Q_EMIT signalPauseConfirmation(m_taskId);
}

void FakeDeviceTask::pauseTask(int taskID)
{
    // Ids of other tasks are ignored.
    if (taskID == m_taskId)
        pause();
}

void FakeDeviceTask::resume(const QStringList &ipAddressList)
{
    if (!isScanKind())
        return;
    const QMutexLocker lock(&m_lock);
    m_resumes.append(ipAddressList);
}

void FakeDeviceTask::resumeTask(int taskID)
{
    if (taskID == m_taskId)
        resume();
}

void FakeDeviceTask::cancelTask(int taskID)
{
    Q_UNUSED(taskID)
    const QMutexLocker lock(&m_lock);
    // The thread is recorded whatever the id, so tests can check which thread delivered the
    // cancel.
    m_cancelThreads.append(QThread::currentThread());
}

void FakeDeviceTask::handleCancelFirmwareUpdate()
{
    ++m_firmwareCancels;
}

NetworkActivity::DeviceControlTaskFactory FakeTaskFactory::factory()
{
    return [this](const QHash<QString, QStringList> &addresses, DeviceControlTask::DeviceType,
                  DeviceControlTask::DeviceControlType controlType, const QStringList &, int,
                  const QHash<QString, QString> &, const QString &) {
        // Each task takes the next id, one higher than the last.
        const int id = m_nextId++;
        // Only the address keys reach the task; the other arguments are ignored.
        auto *task = new FakeDeviceTask(id, controlType, addresses.keys());
        task->setBusy(m_busy);
        m_tasks.insert(id, task);
        return NetworkActivity::CreatedTask{task, id};
    };
}
