#pragma once

#include "datasupply.h"
#include "devicecontrolservices.h"
#include "light.h"
#include "vyrexfirmwareupdateinterface.h"

#include <QHash>
#include <QList>
#include <QMap>
#include <QMutex>
#include <QObject>
#include <QSet>
#include <QString>
#include <QStringList>

#include <atomic>

class QThread;
class ScanEngineV2;

// One device job of the desktop program, run in a thread of its own that the
// task bus creates: discover, read, write or update firmware, on the whole
// network, on given supplies or their lights, or on USB devices. Every result
// leaves the task as a signal; supplies and lights are created here without
// parent, moved to the main thread and handed over (the receiver owns them).
//
// The read interface's replies are handled by every live task (they carry no
// task id). The USB interface's signals carry none either: the task connects
// them directly and acts only on emissions from its own thread, which is the
// thread that made the USB call, so one USB completion ends only the task
// that asked for it.
//
// USB jobs run synchronously in start(). They can be aborted from any thread
// (abortTask for a cancel, abortJob on quitting): the flag is checked by the
// USB layer between exchanges, and an aborted USB job ends at once as
// cancelled ("Ended ERROR"), its thread free again.
class DeviceControlTask : public QObject
{
    Q_OBJECT
    Q_DISABLE_COPY(DeviceControlTask)

public:
    enum DeviceControlType {
        DISCOVER = 0,
        DISCOVER_AND_READ = 1,
        READ = 2,
        WRITE = 3,
        WRITE_DATASUPPLY_NAME = 4,
        WRITE_DATASUPPLY_IPADDRESS = 5,
        WRITE_DATASUPPLY_UNIVERSE = 6,
        WRITE_DMX_ADDRESS = 7,
        FIRMWARE_UPDATE = 8
    };
    Q_ENUM(DeviceControlType)

    enum DeviceType { ALL = 0, CONTROLLER = 1, NVU = 2, FIXTURE = 3, USB_FIXTURE = 4 };
    Q_ENUM(DeviceType)

    // Status texts.
    static inline const QString kStatusDiscovering = QStringLiteral("Discovering Ethernet Devices");
    static inline const QString kStatusDiscoveredLights = QStringLiteral("Discovered Lights");
    static inline const QString kStatusUsbScanEnded = QStringLiteral("USB Scan Ended");
    static inline const QString kStatusRead = QStringLiteral("Read");
    static inline const QString kStatusEnded = QStringLiteral("Ended");
    static inline const QString kStatusEndedError = QStringLiteral("Ended ERROR");
    static inline const QString kStatusUnsupported = QStringLiteral("Unsupported type.");

    // Log templates of a job's end: %1 task id, %2 job kind, %3 device kind.
    static inline const QString kEndedLine = QStringLiteral("[APP-TASK] %1, %2, %3 Ended");
    static inline const QString kErrorEndedLine = QStringLiteral("[ERROR][APP-TASK] %1, %2, %3 Ended");
    // A device of a read that answered none of its property requests: %1
    // its address, %2 its serial number.
    static inline const QString kNoReplyLine = QStringLiteral("[ERROR] No Reply. IP Address: %1 SN: %2");

    // Address-table key of the USB device group.
    static inline const QString kUsbDeviceKey = QStringLiteral("USB_Device");
    // The placeholder serial of lights that reported none.
    static inline const QString kNoSerial = QStringLiteral("00000000");
    // Where the IP-address write goes when limited broadcast is on.
    static inline const QString kLimitedBroadcastAddress = QStringLiteral("255.255.255.255");

    // Built in the main thread: takes the next task id and the current
    // interface of the network manager, and connects the read interface.
    DeviceControlTask(const QHash<QString, QStringList> &addresses, const QString &text, DeviceType deviceType,
                      DeviceControlType controlType, const QStringList &categories, int propertyListId,
                      const QHash<QString, QString> &properties);
    // The same over the given services (tests).
    DeviceControlTask(const QHash<QString, QStringList> &addresses, const QString &text, DeviceType deviceType,
                      DeviceControlType controlType, const QStringList &categories, int propertyListId,
                      const QHash<QString, QString> &properties, const DeviceControlServices &services);
    ~DeviceControlTask() override;

    int getTaskId() const { return m_taskId; }
    DeviceControlType getDeviceControlType() const { return m_controlType; }
    DeviceType getDeviceType() const { return m_deviceType; }
    QString getInterfaceAddress() const { return m_interfaceAddress; }
    QString getInterfaceName() const { return m_interfaceName; }
    QString getSubnetMask() const { return m_subnetMask; }

    static QString controlTypeName(DeviceControlType type);
    static QString deviceTypeName(DeviceType type);

public Q_SLOTS:
    void start();
    void pause(const QStringList &ipAddressList = QStringList());
    void pauseTask(int taskID);
    void resume(const QStringList &ipAddressList = QStringList());
    void resumeTask(int taskID);
    void cancelTask(int taskID);
    // Thread-safe, called directly from the bus's thread: sets the abort flag
    // of a discover or read task with that id (the queued cancelTask does the
    // rest in the task's thread).
    void abortTask(int taskID);
    // Thread-safe: sets the abort flag whatever the job (quitting).
    void abortJob();
    void handleCancelFirmwareUpdate();
    void handleFirmwareUpdateCompleted(bool success);

Q_SIGNALS:
    void signalStart(int taskID, DeviceControlTask::DeviceControlType taskType, DeviceControlTask::DeviceType deviceType);
    void signalLog(int taskID, const QString &log);
    void signalMetrics(int taskID, int totalDevices, int remainingDevices, int totalProperties, int remainingProperties);
    void signalTaskStatus(int id, const QString &status);
    void signalEnd(int taskID);
    void signalReadDevicesStart(int taskID);
    void signalReadDeviceEnd(const QString &serialNumber);
    // A device this read asked for answered none of its requests: its
    // properties were not read (the read ends as an error).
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

    // The reply handlers are private slots; tests reach them through
    // QMetaObject::invokeMethod, as the connections do.
private Q_SLOTS:
    void handleDiscoverReply(quint32 seqNum, const QString &ipAddress, const QString &serialNumber,
                             const QString &macAddress, const QString &vyrexVersion, const QString &universe,
                             const QString &versionString, const QString &idString);
    void handleDiscoverPortsReply(quint32 seqNum, const QString &ipAddress, const QMap<quint8, quint8> &portTypes);
    void handleDiscoverLightsReply(quint32 sequenceNumber, const QString &ipAddress, quint8 port, quint32 count,
                                   const QString &serialNumber, const QString &deviceName, quint32 locationIndex);
    void handleUSBDiscoverReply(const QString &name, quint64 sn);
    void handleUSBFixturesDiscovered(quint64 uid, quint8 port, const QList<quint64> &snList);
    void handleUSBDiscoveryComplete();
    void handleUSBFixturesDiscoveryComplete();
    void handleReadReply(quint32 sequenceNumber, const QString &ipAddress, const QString &serialNumber,
                         const QString &propertyName, const QString &propertyAddress, const QString &propertyValue);
    void handleReadFailed(quint32 sequenceNumber, const QString &ipAddress, const QString &serialNumber,
                          const QString &propertyName, const QString &propertyAddress, const QString &propertyValue);
    void handleLog(const QString &status);
    void handleMetrics(int totalDevices, int remainingDevices, int totalProperties, int remainingProperties);
    void handleReadDevicesStart();
    void handleScanComplete(const QString &id);
    void handleScanComplete();
    void handleScanFailed();

private:
    void connectReadInterface();
    void connectScanEngine();
    void connectUsbInterface();
    bool isOwnThread() const;
    void discoverDevices();
    void readDevices();
    void writeProperties();
    void writeDataSupplyNames();
    void writeDataSupplyIpAddresses();
    void writeDataSupplyUniverses();
    void updateFirmware(const QString &address, const QStringList &serials, const QString &productCode,
                        const QString &fileName);
    bool isUsbJob() const;     // a USB device or USB fixtures: the job calls the USB interface
    bool isScanKind() const;
    // Ends a USB job that its abort flag stopped; false when it was not aborted.
    bool endAbortedUsbJob();
    void endJob(bool success);
    // The devices of a read that failed every request they were sent, as
    // (address, serial) pairs; each is logged and reported.
    QList<QPair<QString, QString>> silentDevices() const;
    bool reportSilentDevices();
    static QString deviceKey(const QString &address, const QString &serialNumber);
    // Whether a read reply came from the device itself (not a value of its
    // description, which needs no answer).
    bool isDeviceAnswer(const QString &serialNumber, const QString &propertyAddress) const;
    void endWriteEntry(bool sent);
    void failFirmwareUpdate(const QString &reason);
    // Writes one task line to the application log and as signalLog.
    void logLine(const QString &templateText);
    // The same with %4 filled (the address-list lines).
    void logLine(const QString &templateText, const QString &extra);
    void writeLog(const QString &line);
    QString lineFor(const QString &templateText) const;
    template<typename T>
    T *handOver(T *object) const;

    QHash<QString, QStringList> m_addresses;
    QString m_text;
    DeviceType m_deviceType;
    DeviceControlType m_controlType;
    QStringList m_categories;
    int m_propertyListId;
    QHash<QString, QString> m_properties;
    QString m_interfaceAddress;
    QString m_interfaceName;
    QString m_subnetMask;
    DeviceControlServices m_services;
    VyrexFirmwareUpdateInterface *m_firmwareEngine = nullptr;
    // Set in the task thread by start(); read by pause and resume from the
    // caller's thread.
    std::atomic<ScanEngineV2 *> m_scanEngine{nullptr};
    int m_taskId;
    bool m_jobEnded = false;
    // Set from any thread; the USB layer checks it during this task's jobs.
    std::atomic<bool> m_abort{false};
    // The thread start() ran in.
    std::atomic<QThread *> m_ownThread{nullptr};
    // Devices that answered a property request, and devices a request failed
    // for, by address and serial value. Written in the thread that parses
    // replies, read at the job's end in the task's thread.
    mutable QMutex m_answersMutex;
    QSet<QString> m_answeredDevices;
    QSet<QString> m_failedDevices;
};

Q_DECLARE_METATYPE(DeviceControlTask::DeviceControlType)
Q_DECLARE_METATYPE(DeviceControlTask::DeviceType)
