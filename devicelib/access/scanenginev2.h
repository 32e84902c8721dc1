#pragma once

#include "clockedobject.h"

#include <QHash>
#include <QList>
#include <QMap>
#include <QObject>
#include <QString>
#include <QStringList>

#include <atomic>
#include <map>
#include <memory>
#include <mutex>
#include <utility>

class ClockTimer;
class DeviceDictionary;
class PropertyMapper;
class QAbstractState;
class QFinalState;
class QSignalTransition;
class QState;
class QStateMachine;
class QThread;
class ScanReadAccess;
class VyrexEthernetTask;

// Runs one network scan as a state machine and reports it as log lines,
// metrics and signals tagged with the scan id.
//
// The scan goes:
//  1. Ethernet devices: one broadcast discovery; every reply within 6000 ms
//     is recorded, supplies and controllers with ports get a port discovery.
//  2. Lights: one light discovery (blink scan) per Ethernet device, 10 ms
//     apart; each light reply gives that device another 30000 ms, and the
//     phase ends when every device has completed or timed out.
//  3. Read properties: one VyrexEthernetTask per Ethernet device address on
//     a thread of its own, reading the device first and then its lights; at
//     most kMaxRunningReaders run at once, the others wait and start as
//     readers end.
//  4. Summary: "Scan Completed" and signalScanComplete.
// scan runs 1-4, scanEthernetDevices 1, 3, 4, scanLights a directed
// discovery of the given addresses then 2-4, readDevices 3-4. abort or a
// failed discovery send ends the scan with "Scan Failed" and signalScanFailed.
//
// Every time-out and wait of the engine runs on its clock: the discovery
// time-outs are timers on it, and scanLights waits for the directed
// discoveries' replies with a single-shot on it (abort ends that wait), taking
// every reply until that wait ends. The
// readers bound their own reads (see VyrexEthernetTask).
//
// The engine lives in the thread that creates it and needs an event loop
// there. Destroying it mid-scan stops and joins its reader threads and
// releases every timer.
class ScanEngineV2 : public QObject, public ClockedObject
{
    Q_OBJECT
    Q_DISABLE_COPY(ScanEngineV2)

public:
    static constexpr int kEthernetDiscoveryTimeoutMs = 6000;
    static constexpr int kLightDiscoveryTimeoutMs = 30000;
    // scanLights waits this much longer than a discovery listens.
    static constexpr int kDirectedDiscoveryExtraWaitMs = 1000;
    static constexpr int kLightDiscoveryPacingMs = 10;
    static constexpr int kMaxRunningReaders = 21;
    static constexpr int kReaderRunning = 2;
    static constexpr int kReaderEnded = 3;

    // Over the process's read interface, dictionary and property mapper.
    explicit ScanEngineV2(bool limitedBroadcast);
    // Over the given services (not owned; they outlive the engine).
    ScanEngineV2(bool limitedBroadcast, ScanReadAccess *readAccess, DeviceDictionary *dictionary,
                 PropertyMapper *propertyMapper);
    ~ScanEngineV2() override;

    // A process-wide engine with limited broadcast, created on first call.
    static ScanEngineV2 *instance();
    static QStringList defaultCategories();

    void setScanId(const QString &scanId) { m_scanId = scanId; }
    QString getScanId() const { return m_scanId; }
    // setClock, clock and setTimeScale (ClockedObject): the clock of every
    // time-out and pause of the scan.
    // Readers started and not yet ended.
    int getRunningReaders() const { return m_runningReaders; }

public Q_SLOTS:
    void scan(const QStringList &categories = defaultCategories(), int propertyListID = 0);
    void scanEthernetDevices(const QStringList &categories = defaultCategories(),
                             int propertyListID = 0);
    void scanLights(const QStringList &ipAddressList,
                    const QStringList &listOfcategory = defaultCategories(),
                    int propertyListID = 0);
    void readDevices(const QList<std::pair<QString, QString>> &devices,
                     const QStringList &categories = defaultCategories(), int propertyListID = 0);
    void abort();
    // Pause and resume may be called from any thread; an empty list means
    // every address that had a reader in this scan.
    void pause(const QStringList &ipAddressList);
    void resume(const QStringList &ipAddressList);
    // A copy of those addresses, taken under their lock.
    QStringList readerAddresses() const;

Q_SIGNALS:
    void signalLog(const QString &line);
    void signalMetrics(int totalDevices, int remainingDevices, int totalProperties,
                       int remainingProperties);
    void signalPause(const QStringList &ipAddresses);
    void signalResume(const QStringList &ipAddresses);
    void signalCancelTasks();
    void signalScanComplete();
    void signalScanComplete(const QString &scanId);
    void signalScanFailed();
    void signalScanFailed(const QString &scanId);
    void signalDiscoverEthernetDevicesEnd();
    void signalDiscoverLightsEnd();
    void signalReadPropertiesEnd();
    void signalReadDeviceEnd(const QString &serialNumber);
    // A property a reader could not read (failure, or no answer within its
    // bound); the reader has gone on.
    void signalPropertyReadFailed(const QString &serialNumber, const QString &propertyName);
    void signalReadPropertiesStarted();

private Q_SLOTS:
    void handleDiscoverReply(quint32 seqNum, const QString &ipAddress, const QString &serialNumber,
                             const QString &macAddress, const QString &vyrexVersion,
                             const QString &universe, const QString &versionString,
                             const QString &idString);
    void handleDiscoverPortsReply(quint32 sequenceNumber, const QString &ipAddress,
                                  const QMap<quint8, QString> &portTypes);
    void handleDiscoverLightsReply(quint32 sequenceNumber, const QString &ipAddress, quint8 port,
                                   quint32 count, const QString &serialNumber,
                                   const QString &deviceName);
    void handleDiscoverLightsComplete(quint32 sequenceNumber, const QString &ipAddress);
    void handleDiscoverEthernetDevicesTimeout(quint32 sequenceNumber);
    void handleDiscoverLightsTimeout(quint32 sequenceNumber);
    void handleTaskEnd(const QString &ipAddress);
    void handleTaskMetrics(const QString &ipAddress, int taskDevices, int taskProperties);
    void terminateScan();
    void completeScan();
    void startEthernetDevicesDiscovery();
    void startLightsDiscovery();
    void startReadProperties();
    void startScanSummary();

private:
    // A device found by (or handed to) this scan.
    struct DeviceEntry
    {
        QString serialNumber;
        QMap<QString, QString> properties;
    };
    // A reader and its thread; destroying it stops and joins the thread.
    struct Reader
    {
        Reader() = default;
        Reader(const Reader &) = delete;
        Reader &operator=(const Reader &) = delete;
        ~Reader();
        std::unique_ptr<QThread> thread;
        std::unique_ptr<VyrexEthernetTask> task;
        // Set by the reader's thread as it finishes, after the last thing it
        // did to the task, and read after the join: Qt joins inside its own
        // (uninstrumented) code, so this is what shows ThreadSanitizer that
        // the task's last use happened before its deletion.
        std::atomic<bool> finished{false};
    };

    void prepareEntryPoint(const QStringList &categories, int propertyListID);
    void addTransition(QState *from, void (ScanEngineV2::*signal)(), QAbstractState *to);
    void startMachine(QState *initialState);
    bool discoverEthernetDevices(const QString &address);
    void discoverLightsOf(const QString &address);
    ClockTimer *createDiscoveryTimer(QHash<quint32, ClockTimer *> &table, quint32 sequenceNumber,
                                     int timeoutMs, void (ScanEngineV2::*handler)(quint32));
    void releaseTimer(QHash<quint32, ClockTimer *> &table, quint32 sequenceNumber);
    void releaseTimers(QHash<quint32, ClockTimer *> &table);
    void releaseAllTimers();
    void collectPendingReads();
    void startReader(const QString &address);
    void connectReader(VyrexEthernetTask *task, QThread *thread);
    void resetScan();

    QString m_scanId;
    QHash<quint32, ClockTimer *> m_ethernetDiscoveryTimers;
    int m_ethernetDiscoveryTimeoutMs = kEthernetDiscoveryTimeoutMs;
    QHash<quint32, ClockTimer *> m_lightDiscoveryTimers;
    int m_lightDiscoveryTimeoutMs = kLightDiscoveryTimeoutMs;
    ScanReadAccess *m_readAccess;
    DeviceDictionary *m_deviceDictionary;
    PropertyMapper *m_propertyMapper;
    QHash<QString, DeviceEntry> m_ethernetDevices;
    QHash<QString, QList<DeviceEntry>> m_lights;
    int m_totalDevices = 0;
    int m_totalProperties = 0;
    QHash<QString, int> m_devicesPerAddress;
    QHash<QString, int> m_propertiesPerAddress;
    QStateMachine *m_stateMachine;
    QState *m_ethernetDevicesState;
    QState *m_lightsState;
    QState *m_readPropertiesState;
    QFinalState *m_summaryState;
    QList<QSignalTransition *> m_transitions;
    QStringList m_categories;
    int m_propertyListId = 0;
    int m_runningReaders = 0;
    // Every address that had a reader started in this scan. Pause and
    // resume read it from the caller's thread: guarded by its own lock.
    QStringList m_readerAddresses;
    mutable std::mutex m_readerAddressesMutex;
    QHash<QString, int> m_readerStates;
    QHash<QString, QStringList> m_pendingReads;
    bool m_limitedBroadcast;
    // Readers whose thread has not been joined yet, by address.
    std::map<QString, std::unique_ptr<Reader>> m_readers;
    // Light discovery asked the read interface to blink-scan on discovery
    // replies; that must be undone when the phase ends.
    bool m_lightDiscoveryTriggerSet = false;
    // Bumped by every reset of the scan: a wait scheduled before it (the
    // directed discoveries' one) is void.
    quint64 m_scanGeneration = 0;
    // scanLights is waiting for its directed discoveries' replies: they are
    // taken until the wait ends, past each discovery's own time-out.
    bool m_awaitingDirectedReplies = false;
};
