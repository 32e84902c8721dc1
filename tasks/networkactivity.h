#pragma once

#include "devicecontroltask.h"
#include "lightcontroltask.h"

#include <QHash>
#include <QList>
#include <QMap>
#include <QMetaType>
#include <QObject>
#include <QPointer>
#include <QThread>
#include <QSet>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>

class DataSupply;
class Light;
class QThread;

// Port number -> port value, as the discovery of a supply's ports reports it.
using IntMap = QMap<quint8, quint8>;
using LightList = QList<Light *>;

// The desktop program's task bus (one per process, main thread). Every device
// job the user interface asks for is handed to addDeviceControlTask; the bus
// gives each task a thread of its own and decides when it runs:
//   - a task on given addresses (or a supply name, address or universe write)
//     starts at once and pauses running discover and read tasks on those
//     addresses; when it ends, paused tasks it no longer conflicts with resume;
//   - whole-network tasks run one at a time, the waiting ones in arrival order.
//     A whole-network task that only queues pauses nothing (the running one
//     would otherwise wait for a resume that only its own end brings);
//   - firmware updates run at most five at once; waiting ones start only when
//     the whole running batch has ended, and one failure drops every waiting
//     update (with a status line each).
// Every task signal is relayed through the bus's own signals. The bus also
// owns the one light-control task and its thread and forwards the pages'
// live-output requests to it.
//
// All tables are touched in the main thread only: task signals arrive queued,
// pause and resume reach the tasks by direct calls. A cancel never waits for
// a task: it sets the abort flag of the task it names (a direct, thread-safe
// call, which stops a synchronous USB job at its next exchange) and reaches
// the task's own thread as a queued call. Quitting aborts every task and
// waits until each task thread has really ended, so nothing a task uses
// (the USB interface and its devices) is deleted under it.
class NetworkActivity : public QObject
{
    Q_OBJECT
    Q_DISABLE_COPY(NetworkActivity)

public:
    static constexpr int kMaxParallelFirmwareUpdates = 5;
    // Device states that signalDeviceReadEnd carries: not read (a device
    // that answered nothing), and its task ended.
    static constexpr int kDeviceNotRead = 0;
    static constexpr int kDeviceTaskEnded = 2;
    // How long shutdownLightOutput waits for the light thread to finish.
    static constexpr int kLightShutdownWaitMs = 2000;
    // While quitting waits for an aborted task's thread, a warning this often.
    static constexpr int kTaskShutdownWarnMs = 2000;
    // The id addDeviceControlTask gives when it starts no task.
    static constexpr int kNoTask = -1;

    static inline const QString kPendingUpdatesStatus =
        QStringLiteral("Status: Check for pending updates. Count of pending devices: %1");
    // Status line of a waiting update dropped because another one failed: %1 its task id,
    // %2 its devices.
    static inline const QString kPendingUpdateDroppedStatus =
        QStringLiteral("Status: Pending update cancelled after a failed update. Task ID : %1, devices: %2");
    static inline const QString kResumedLine = QStringLiteral("Read Task resumed. Task ID : ");
    static inline const QString kResumedAfterBcLine = QStringLiteral("Read Task resumed after BC. Task ID : ");
    static inline const QString kResumedBySignalLine =
        QStringLiteral("Read Task resumed after all with signal resume IP. Task ID : ");

    // A task made by the factory: the object (with the device-control task's
    // signals and slots, by name) and its id.
    struct CreatedTask
    {
        QObject *task = nullptr;
        int taskId = -1;
    };
    using DeviceControlTaskFactory = std::function<CreatedTask(
        const QHash<QString, QStringList> &addresses, DeviceControlTask::DeviceType deviceType,
        DeviceControlTask::DeviceControlType controlType, const QStringList &categories, int propertyListId,
        const QHash<QString, QString> &properties, const QString &text)>;

    // The bus of the process, created (and the meta-types registered) on first use.
    static NetworkActivity *instance();
    // Registers the meta-types of every type that crosses a thread here.
    static void registerMetaTypes();

    // A bus of its own (tests); the program uses instance().
    explicit NetworkActivity(QObject *parent = nullptr);
    ~NetworkActivity() override;

    // Creates and schedules one device-control task; returns its id.
    int addDeviceControlTask(const QHash<QString, QStringList> &addresses, DeviceControlTask::DeviceType deviceType,
                             DeviceControlTask::DeviceControlType controlType, const QStringList &categories,
                             int propertyListId, const QHash<QString, QString> &properties, const QString &text);
    // Creates the light-control task on its own thread and starts it; a second call does nothing.
    void addLightControlTask();
    void cancelTask(int taskID);
    void pauseTask(int taskID);
    void resumeTask(int taskID);
    void toggleLightOutput(bool onOff);
    // Whether light output is on: the last state toggleLightOutput asked for
    // (on at start). Pages use it to tell the user that nothing is sent.
    bool isLightOutputOn() const { return m_lightOutputOn; }
    bool isAddressInActiveTask(const QString &address) const;
    // Stops the light task's timers in its thread, quits the thread and waits
    // at most kLightShutdownWaitMs; afterwards nothing is sent from it. The
    // main window calls it on close, before the USB interface is deleted.
    void shutdownLightOutput();
    // Ends every device task on quitting: each running task's job is aborted,
    // its thread asked to quit (the task is deleted as it finishes) and
    // waited for until it has ended; the abort bounds that wait (a warning is
    // logged every kTaskShutdownWarnMs it goes on). Tasks that never started
    // are deleted at once. Afterwards the bus holds no task and no thread,
    // and what the ended tasks handed over (supplies, lights) has been
    // delivered to its receivers; a task they ask for meanwhile is not
    // started (addDeviceControlTask gives kNoTask).
    void shutdownDeviceControl();

    // Seams (set before the first task is added).
    void setDeviceControlTaskFactory(DeviceControlTaskFactory factory);
    void setLightOutputSender(std::shared_ptr<LightOutputSender> sender);

    // State for the activity views and tests.
    LightControlTask *lightControlTask() const { return m_lightControlTask; }
    QThread *lightControlThread() const;
    int runningFirmwareUpdates() const { return m_runningFirmwareUpdates; }
    QList<int> pendingFirmwareTasks() const { return m_pendingFirmwareTasks; }
    QList<int> pausedTaskIds() const { return m_pausedTasks.keys(); }
    QList<int> waitingWholeNetworkTasks() const;
    bool isTaskStarted(int taskID) const;
    bool hasTask(int taskID) const;

public Q_SLOTS:
    void resumeDeviceControl(const QStringList &ipAddressList = QStringList());
    void stopDeviceControlTask(int taskID);
    void stopLightControlTask(const QStringList &ipAddressList);
    void handleSignalReadDeviceEnd(const QString &serialNumber);
    void handleSignalReadDeviceNoReply(const QString &serialNumber);
    void handleSignalWriteDeviceEnd(const QString &serialNumber);
    void handleReadingStarted(int deviceControlTaskId);
    void handleSignalPauseConfirmation(int id);
    bool isIPListInConfict(const QStringList &ipList) const;
    void handleFirmwareUpdateTaks(int taskID, bool isSuccess);

Q_SIGNALS:
    // Relays of the device-control tasks.
    void signalDiscoveredNVU(DataSupply *dataSupply);
    void signalDiscoveredNVUPorts(const QString &ipAddress, const QMap<quint8, quint8> &portCount);
    void signalDiscoveredFixtures(const QString &ipAddress, const QList<Light *> &fixtures);
    void signalDiscoveredUSBFixtures(quint64 uid, quint8 port, const QList<Light *> &fixtures);
    void signalReadReply(const QString &ipAddress, const QString &serialNumber, const QString &propertyName,
                         const QString &propertyValue);
    void signalUSBReadReply(quint64 serialNumber, const QString &propertyName, const QString &propertyValue);
    void signalDeviceControlTaskStart(int taskID, DeviceControlTask::DeviceControlType taskType,
                                      DeviceControlTask::DeviceType deviceType);
    void signalLog(int taskID, const QString &log);
    void signalTaskMetrics(int taskID, int totalDevices, int remainingDevices, int totalProperties,
                           int remainingProperties);
    void signalTaskStatus(int id, const QString &status);
    void signalDataSupplyNameChanged(const QString &ipAddress, const QString &name);
    void signalDataSupplyUniverseChanged(const QString &ipAddress, const QString &universe);
    void signalDataSupplyIPChanged(const QString &ipAddress, const QString &newAddress);
    void signalFirmwareUpdateStatus(const QString &status);
    void signalFirmwareUpdateComplete();
    void signalUpdateFirmwareState(VyrexFirmwareUpdateInterface::FirmwareUpdateState state,
                                   const QStringList &serialNumbers);
    void signalLightControlTaskStart(LightControlTask::LightControlType taskType, const QStringList &ipAddressList);
    // The firmware relays with the id of the task they come from, so that a
    // window can follow the tasks it started: each state report, and each
    // firmware task's end with its own result (also for a waiting update
    // dropped after a failure, with false).
    void signalFirmwareTaskState(int taskID, VyrexFirmwareUpdateInterface::FirmwareUpdateState state,
                                 const QStringList &serialNumbers);
    void signalFirmwareTaskEnded(int taskID, bool success);

    // Events of the bus itself.
    void signalDeviceReadEnd(const QString &serialNumber, int state);
    void signalDeviceWriteEnd(const QString &serialNumber, int state);
    void signalDeviceControlTaskEnded();
    void signalPropertiesChangedCompleted();

    // Commands to the tasks.
    void signalPauseDeviceControl(const QStringList &ipAddressList = QStringList());
    void signalResumeDeviceControl(const QStringList &ipAddressList = QStringList());
    void signalPauseLightControl(const QStringList &ipAddressList = QStringList());
    void signalResumeLightControl(const QStringList &ipAddressList = QStringList());
    void signalPauseTask(int taskID);
    void signalResumeTask(int taskID);
    void signalCancelTask(int taskID);
    void signalCancelFirmwareUpdate();
    void signalToggleLightOutput(bool onOff);

    // Forwarded to the light-control task (emitted by the pages).
    void forwardActivePageIndex(int activePageIndex);
    void forwardOutputInterfaceForLightOutput(const QList<LightControlTask::OutputInterface> &outputInterfaceList);
    void forwardSelectedFixturesForLightOutput(const QList<quint64> &fixtureList);
    void forwardDeselectedFixturesForLightOutput(const QHash<QString, QList<quint64>> &fixtureList);
    void forwardFrameDataForLightOutput(const QByteArray &lightData);
    void forwardSendDmxFrame(const QString &ip, quint16 startCode, quint16 timerVal, const QByteArray &dmxData);
    void forwardSendPortOut(const QString &ip, quint32 universe, quint8 port, quint16 flags, quint16 startCode,
                            const QByteArray &dmxData);
    void forwardSendBufferByUSBPortIndex(quint64 serialNumber, int port, const QByteArray &dmxData);

private Q_SLOTS:
    // Relays a firmware task's state report with the id of its sender.
    void relayFirmwareTaskState(VyrexFirmwareUpdateInterface::FirmwareUpdateState state,
                                const QStringList &serialNumbers);

private:
    struct TaskRecord
    {
        QObject *task = nullptr;
        DeviceControlTask::DeviceControlType controlType = DeviceControlTask::DISCOVER;
        QStringList addresses;
    };

    void startDeviceControlTask(int taskID);
    void connectTask(int taskID, QObject *task, QThread *thread);
    void connectFirmwareTask(QObject *task);
    void startTaskThread(int taskID);
    // Quits the thread, cuts the bus's commands to the task and releases both.
    void releaseTask(int taskID);
    // The same for a task whose thread never ran: both are deleted here.
    void releaseUnstartedTask(int taskID);
    // Waits until the thread has finished (see shutdownDeviceControl).
    static void waitForTaskThread(QThread *thread);
    void deliverEndedTasksHandOvers();
    // A direct call of a task's thread-safe abort slot by signature.
    static void invokeAbort(QObject *task, const char *method, int taskID = -1);
    void startLightControlTask();
    static bool isRecordedKind(DeviceControlTask::DeviceControlType type);
    static bool startsImmediately(const QHash<QString, QStringList> &addresses,
                                  DeviceControlTask::DeviceControlType type);

    DeviceControlTaskFactory m_taskFactory;
    std::shared_ptr<LightOutputSender> m_lightSender;
    bool m_lightOutputOn = true;

    QHash<int, TaskRecord> m_tasks;                 // every task the bus holds
    QHash<int, QObject *> m_wholeNetworkTasks;
    QList<int> m_wholeNetworkQueue;                 // waiting whole-network tasks, in arrival order
    QHash<int, QObject *> m_immediateTasks;
    QHash<int, QThread *> m_deviceTaskThreads;
    QSet<int> m_startedThreads;
    QList<QPointer<QThread>> m_releasedThreads;    // ended tasks' threads, finishing
    bool m_refusingTasks = false;                  // while the ended tasks' hand-overs are delivered
    QHash<int, QThread *> m_lightTaskThreads;
    QHash<int, bool> m_discoveryFlags;
    QHash<int, QStringList> m_taskAddresses;
    QMap<int, QStringList> m_pausedTasks;
    QList<int> m_pendingFirmwareTasks;
    int m_runningFirmwareUpdates = 0;
    LightControlTask *m_lightControlTask = nullptr;
};


