#pragma once

#include "devicecontroltask.h"
#include "networkactivity.h"

#include <QList>
#include <QMutex>
#include <QObject>
#include <QPointer>
#include <QStringList>
#include <QThread>

#include <atomic>

class DataSupply;
class Light;

// A stand-in for a device-control task with the same signals and slots, for
// scheduling tests of the task bus. It does no work: the test makes it end,
// fail or report through its signals. Discover and read kinds confirm every
// pause, as the real task does. A busy task stands for a synchronous USB job:
// its start() does not return until it is aborted (or a long safety bound).
class FakeDeviceTask : public QObject
{
    Q_OBJECT

public:
    FakeDeviceTask(int taskId, DeviceControlTask::DeviceControlType type, const QStringList &addresses);

    int taskId() const { return m_taskId; }
    DeviceControlTask::DeviceControlType type() const { return m_type; }
    bool started() const { return m_started.load(); }
    QThread *startThread() const { return m_startThread.load(); }
    // Pause lists received (direct calls, in the caller's thread).
    QList<QStringList> pauses() const;
    QList<QStringList> resumes() const;
    // Cancels received, with the thread each one ran in.
    QList<QThread *> cancelThreads() const;
    int firmwareCancels() const { return m_firmwareCancels.load(); }
    // Ids of abortTask calls, and whether abortJob was called.
    QList<int> abortRequests() const;
    bool aborted() const { return m_aborted.load(); }
    // True while a busy start() runs.
    bool busy() const { return m_busyNow.load(); }
    void setBusy(bool busy) { m_busy = busy; }

public Q_SLOTS:
    void start();
    void pause(const QStringList &ipAddressList = QStringList());
    void pauseTask(int taskID);
    void resume(const QStringList &ipAddressList = QStringList());
    void resumeTask(int taskID);
    void cancelTask(int taskID);
    void abortTask(int taskID);
    void abortJob();
    void handleCancelFirmwareUpdate();

Q_SIGNALS:
    void signalStart(int taskID, DeviceControlTask::DeviceControlType taskType, DeviceControlTask::DeviceType deviceType);
    void signalLog(int taskID, const QString &log);
    void signalMetrics(int taskID, int totalDevices, int remainingDevices, int totalProperties, int remainingProperties);
    void signalTaskStatus(int id, const QString &status);
    void signalEnd(int taskID);
    void signalReadDevicesStart(int taskID);
    void signalReadDeviceEnd(const QString &serialNumber);
    void signalReadDeviceNoReply(const QString &serialNumber);
    void signalWriteDeviceEnd(const QString &serialNumber);
    void signalPauseConfirmation(int taskID);
    void signalDiscoveredNVU(DataSupply *dataSupply);
    void signalDiscoveredNVUPorts(const QString &ipAddress, const QMap<quint8, quint8> &portCount);
    void signalDiscoveredFixtures(const QString &ipAddress, const QList<Light *> &fixtures);
    void signalDiscoveredUSBFixtures(quint64 uid, quint8 port, const QList<Light *> &fixtures);
    void signalReadReply(const QString &ipAddress, const QString &serialNumber, const QString &propertyName,
                         const QString &propertyValue);
    void signalUSBReadReply(quint64 serialNumber, const QString &propertyName, const QString &propertyValue);
    void signalDataSupplyNameChanged(const QString &ipAddress, const QString &name);
    void signalDataSupplyUniverseChanged(const QString &ipAddress, const QString &universe);
    void signalDataSupplyIPChanged(const QString &ipAddress, const QString &newAddress);
    void signalFirmwareUpdateStatus(const QString &status);
    void signalFirmwareUpdateComplete();
    void signalUpdateFirmwareState(VyrexFirmwareUpdateInterface::FirmwareUpdateState state,
                                   const QStringList &serialNumbers);
    void signalUpdateEnd(int id, bool status);

private:
    bool isScanKind() const;

    const int m_taskId;
    const DeviceControlTask::DeviceControlType m_type;
    const QStringList m_addresses;
    std::atomic<bool> m_started{false};
    std::atomic<QThread *> m_startThread{nullptr};
    std::atomic<int> m_firmwareCancels{0};
    std::atomic<bool> m_aborted{false};
    std::atomic<bool> m_busyNow{false};
    bool m_busy = false;
    QList<int> m_abortRequests;
    mutable QMutex m_lock;
    QList<QStringList> m_pauses;
    QList<QStringList> m_resumes;
    QList<QThread *> m_cancelThreads;
};

// Makes fake tasks for a bus and keeps track of them by id.
class FakeTaskFactory
{
public:
    explicit FakeTaskFactory(int firstId = 1) : m_nextId(firstId) {}
    NetworkActivity::DeviceControlTaskFactory factory();
    // Tasks made from now on are busy (see FakeDeviceTask).
    void setBusyTasks(bool busy) { m_busy = busy; }
    // Null once the bus released it.
    FakeDeviceTask *task(int id) const { return m_tasks.value(id); }

private:
    int m_nextId;
    bool m_busy = false;
    QHash<int, QPointer<FakeDeviceTask>> m_tasks;
};
