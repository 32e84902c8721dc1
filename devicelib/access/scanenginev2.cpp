/*
 * Runs a device scan as a Qt state machine of four phases: Ethernet discovery, light discovery
 * behind each Ethernet device, property reading and a final summary. Each entry point clears the
 * per-scan inputs, adds the transitions its route needs and starts the machine in its first state.
 * Discovery replies arrive as read-access signals, each matched to an outstanding request by its
 * sequence number; a single-shot clock timer ends a request that nothing completes. Property reads
 * run as one task per address on a thread of its own, at most kMaxRunningReaders at once, the rest
 * queued. Every ending goes through resetScan, which bumps the scan generation and forgets timers,
 * transitions and reader states, so late light replies, time-outs and reader ends or metrics from
 * an ended scan are ignored.
 */
#include "scanenginev2.h"

#include "clocktimer.h"
#include "deviceclock.h"
#include "devicedictionary.h"
#include "scanreadaccess.h"
#include "vyrexethernettask.h"
#include "vyrexidentifier.h"

#include <QFinalState>
#include <QMetaType>
#include <QSignalTransition>
#include <QState>
#include <QStateMachine>
#include <QThread>

#include <numeric>

namespace {
// Key under which a discovery reply's protocol version is kept in the device's properties;
// discoverLightsOf reads it back to choose between a blink scan and a light discovery.
const QString kProtocolVersion = QStringLiteral("Protocol Version");

// Adds up every value; an empty hash gives 0.
int sumOf(const QHash<QString, int> &values)
{
    return std::accumulate(values.cbegin(), values.cend(), 0);
}

// Types whose discovery reply, during the Ethernet phase, is followed by a port discovery of the
// same address.
bool getsPortDiscovery(int deviceType)
{
    switch (deviceType) {
    case DeviceDictionary::ETHERNET_FIXTURE:
    case DeviceDictionary::NVU:
    case DeviceDictionary::RDM_NVU:
    case DeviceDictionary::WVK_DEVICE:
        return true;
    default:
        return false;
    }
}

// Used by readDevices to file a device as an Ethernet device; a type matching neither this nor
// isLightType is dropped there.
bool isEthernetDeviceType(int deviceType)
{
    switch (deviceType) {
    case DeviceDictionary::ETHERNET_FIXTURE:
    case DeviceDictionary::NVU:
    case DeviceDictionary::ETHERNET:
    case DeviceDictionary::RDM_NVU:
    case DeviceDictionary::KEYPAD:
        return true;
    default:
        return false;
    }
}

// Light types go into m_lights; WVK_DEVICE is a light here yet also gets port discovery when found
// as an Ethernet reply.
bool isLightType(int deviceType)
{
    return deviceType == DeviceDictionary::FIXTURE || deviceType == DeviceDictionary::RDM_FIXTURE
           || deviceType == DeviceDictionary::WVK_DEVICE;
}
} // namespace

// Joins the reader's thread before anything it runs is destroyed, so the task is never deleted
// while its thread can still use it.
ScanEngineV2::Reader::~Reader()
{
    if (thread) {
        thread->quit();
        thread->wait();
        // The acquire load pairs with the release store made by the QThread::finished handler in
        // startReader, so whatever the thread wrote is visible here before the task is reset.
        finished.load(std::memory_order_acquire);
    }
    // The thread has finished: nothing else touches the task any more.
    task.reset();
    // The task goes first, the thread after it; with no thread only the pointers are released.
    thread.reset();
}

ScanEngineV2::ScanEngineV2(bool limitedBroadcast, ScanReadAccess *readAccess,
                           DeviceDictionary *dictionary, PropertyMapper *propertyMapper)
    : m_readAccess(readAccess)
    , m_deviceDictionary(dictionary)
    , m_propertyMapper(propertyMapper)
    , m_stateMachine(new QStateMachine(this))
    , m_ethernetDevicesState(new QState(m_stateMachine))
    , m_lightsState(new QState(m_stateMachine))
    , m_readPropertiesState(new QState(m_stateMachine))
    , m_summaryState(new QFinalState(m_stateMachine))
    , m_limitedBroadcast(limitedBroadcast)
{
    // The port map of signalDiscoverPortsReply must be a registered type to travel through a
    // queued connection.
    qRegisterMetaType<QMap<quint8, QString>>();
    connect(m_readAccess, &ScanReadAccess::signalDiscoverReply, this,
            &ScanEngineV2::handleDiscoverReply);
    connect(m_readAccess, &ScanReadAccess::signalDiscoverPortsReply, this,
            &ScanEngineV2::handleDiscoverPortsReply);
    connect(m_readAccess, &ScanReadAccess::signalDiscoverLightsReply, this,
            &ScanEngineV2::handleDiscoverLightsReply);
    connect(m_readAccess, &ScanReadAccess::signalDiscoverLightsComplete, this,
            &ScanEngineV2::handleDiscoverLightsComplete);

    // Each state starts its phase on entry; transitions between states are not made here but added
    // by each entry point, so the route depends on which one was called.
    connect(m_ethernetDevicesState, &QState::entered, this,
            &ScanEngineV2::startEthernetDevicesDiscovery);
    connect(m_lightsState, &QState::entered, this, &ScanEngineV2::startLightsDiscovery);
    connect(m_readPropertiesState, &QState::entered, this, &ScanEngineV2::startReadProperties);
    connect(m_summaryState, &QState::entered, this, &ScanEngineV2::startScanSummary);
}

ScanEngineV2::~ScanEngineV2()
{
    // Joins every reader thread; the readers' queued signals to this engine
    // die with it.
    m_readers.clear();
    // Timers are released after the readers are joined; a light discovery trigger still set is
    // stopped so it does not outlive the engine.
    releaseAllTimers();
    if (m_lightDiscoveryTriggerSet)
        m_readAccess->stopLightDiscoveryTrigger();
}

QStringList ScanEngineV2::defaultCategories()
{
    return {QStringLiteral("address"), QStringLiteral("output"), QStringLiteral("settings"),
            QStringLiteral("information"), QStringLiteral("statistics")};
}

// ---------------------------------------------------------------------------
// Entry points

void ScanEngineV2::prepareEntryPoint(const QStringList &categories, int propertyListID)
{
    // Only these inputs are reset here; timers, transitions and reader bookkeeping were already
    // cleared by the resetScan of the previous scan's ending.
    m_categories = categories;
    m_propertyListId = propertyListID;
    m_ethernetDevices.clear();
    m_awaitingDirectedReplies = false;
}

void ScanEngineV2::addTransition(QState *from, void (ScanEngineV2::*signal)(), QAbstractState *to)
{
    // Every added transition is kept so that resetScan can remove it; without that, a later scan
    // taking another route would still follow this one.
    m_transitions.append(from->addTransition(this, signal, to));
}

void ScanEngineV2::startMachine(QState *initialState)
{
    // The machine may start in any of its states: scanLights starts it in the lights state and
    // readDevices in the read state, skipping discovery.
    m_stateMachine->setInitialState(initialState);
    m_stateMachine->start();
}

void ScanEngineV2::scan(const QStringList &categories, int propertyListID)
{
    prepareEntryPoint(categories, propertyListID);
    // Full route: Ethernet discovery, then lights (whose own transition to reading is added when
    // that phase starts), then reading, then summary.
    addTransition(m_ethernetDevicesState, &ScanEngineV2::signalDiscoverEthernetDevicesEnd,
                  m_lightsState);
    startMachine(m_ethernetDevicesState);
}

void ScanEngineV2::scanEthernetDevices(const QStringList &categories, int propertyListID)
{
    prepareEntryPoint(categories, propertyListID);
    // Skips light discovery: the Ethernet phase leads straight to reading the devices it found.
    addTransition(m_ethernetDevicesState, &ScanEngineV2::signalDiscoverEthernetDevicesEnd,
                  m_readPropertiesState);
    startMachine(m_ethernetDevicesState);
}

// A directed discovery of each address, a wait long enough for their replies,
// then lights, properties and summary. A discovery that cannot be sent has
// already ended the scan as failed: nothing more is sent and no completion
// can follow. The wait is a single-shot on the engine's clock, so the
// engine's thread records the replies as they come and an abort meanwhile
// (or the engine's end) cancels the rest of the scan. Every reply within the
// whole wait counts: each discovery keeps its entry past its own time-out
// until the wait ends.
void ScanEngineV2::scanLights(const QStringList &ipAddressList,
                              const QStringList &listOfcategory, int propertyListID)
{
    prepareEntryPoint(listOfcategory, propertyListID);
    m_awaitingDirectedReplies = true;
    for (const QString &address : ipAddressList) {
        // A failed send has already called terminateScan, which bumped the generation and emitted
        // the failure.
        if (!discoverEthernetDevices(address))
            return;
    }
    // The wait is tied to this scan: an abort or an ending bumps m_scanGeneration, and the lambda
    // then returns without starting the lights phase.
    const quint64 generation = m_scanGeneration;
    // The ethernet state is never entered here, so the replies gathered meanwhile start no port
    // discovery.
    clock()->singleShot(m_ethernetDiscoveryTimeoutMs + kDirectedDiscoveryExtraWaitMs, this, [this, generation] {
        if (generation != m_scanGeneration)
            return;
        m_awaitingDirectedReplies = false;
        releaseTimers(m_ethernetDiscoveryTimers);
        startMachine(m_lightsState);
    });
}

void ScanEngineV2::readDevices(const QList<std::pair<QString, QString>> &devices,
                               const QStringList &categories, int propertyListID)
{
    prepareEntryPoint(categories, propertyListID);
    // No discovery is sent: each address and serial is filed by its dictionary type, and the
    // machine starts straight in the read phase.
    for (const auto &[address, serial] : devices) {
        const int type = m_deviceDictionary->getDeviceType(serialNumberFromString(serial));
        // An Ethernet device replaces any earlier entry for the same address, while lights
        // accumulate in a list per address.
        if (isEthernetDeviceType(type))
            m_ethernetDevices.insert(address, {serial, {}});
        else if (isLightType(type))
            m_lights[address].append({serial, {}});
    }
    startMachine(m_readPropertiesState);
}

void ScanEngineV2::abort()
{
    terminateScan();
}

QStringList ScanEngineV2::readerAddresses() const
{
    // Copied under its mutex, since the list is also changed by startReader and resetScan.
    const std::lock_guard<std::mutex> lock(m_readerAddressesMutex);
    return m_readerAddresses;
}

void ScanEngineV2::pause(const QStringList &ipAddressList)
{
    // An empty list means every address that has had a reader in this scan; each connected task
    // receives the list through a queued call.
    Q_EMIT signalPause(ipAddressList.isEmpty() ? readerAddresses() : ipAddressList);
}

void ScanEngineV2::resume(const QStringList &ipAddressList)
{
    Q_EMIT signalResume(ipAddressList.isEmpty() ? readerAddresses() : ipAddressList);
}

// ---------------------------------------------------------------------------
// Ethernet devices

bool ScanEngineV2::discoverEthernetDevices(const QString &address)
{
    Q_EMIT signalLog(QStringLiteral("[INTERNAL] Discovering Ethernet Devices"));
    // A sequence number of 0 means the discovery could not be sent, and the whole scan then ends
    // as failed.
    const quint32 sequenceNumber = m_readAccess->discover(address, m_limitedBroadcast);
    if (sequenceNumber == 0) {
        terminateScan();
        return false;
    }
    // The timer stands for the outstanding discovery; handleDiscoverReply accepts a reply only
    // while the timer of its sequence number exists.
    createDiscoveryTimer(m_ethernetDiscoveryTimers, sequenceNumber, m_ethernetDiscoveryTimeoutMs,
                         &ScanEngineV2::handleDiscoverEthernetDevicesTimeout);
    return true;
}

void ScanEngineV2::startEthernetDevicesDiscovery()
{
    // The scan's single discovery, sent with an empty address; its time-out alone ends the
    // Ethernet phase.
    discoverEthernetDevices(QString());
}

void ScanEngineV2::handleDiscoverReply(quint32 seqNum, const QString &ipAddress,
                                       const QString &serialNumber, const QString &,
                                       const QString &vyrexVersion, const QString &,
                                       const QString &, const QString &idString)
{
    // Sequence number 0 is always accepted; any other must belong to a discovery still
    // outstanding, so replies after its time-out are dropped. Replies do not stop the timer, so
    // one discovery may collect many devices.
    if (seqNum != 0 && !m_ethernetDiscoveryTimers.contains(seqNum))
        return;
    // A later reply from the same address replaces the earlier entry and its version.
    m_ethernetDevices.insert(ipAddress, {serialNumber, {{kProtocolVersion, vyrexVersion}}});
    const int type = m_deviceDictionary->getDeviceType(serialNumberFromString(serialNumber));
    // Ports are only asked during the Ethernet phase; in scanLights' wait the machine is not
    // running, so no port discovery is sent.
    if (m_ethernetDevicesState->active() && getsPortDiscovery(type)) {
        Q_EMIT signalLog(
            QStringLiteral("[INTERNAL] Discovering Ports on Ethernet Device %1").arg(ipAddress));
        // A failed port discovery is only logged; it does not end the scan or hold back the phase.
        if (m_readAccess->discoverPorts(ipAddress) == 0) {
            Q_EMIT signalLog(
                QStringLiteral("[INTERNAL][WARNING] Failed to discover ports on Ethernet Device %1")
                    .arg(ipAddress));
        }
    }
    Q_EMIT signalLog(QStringLiteral("[NW-PKT] %1, Discovered, %2, %3, %4, %5")
                         .arg(seqNum)
                         .arg(ipAddress, serialNumber,
                              DeviceDictionary::deviceTypeToString(type), idString));
}

void ScanEngineV2::handleDiscoverPortsReply(quint32 sequenceNumber, const QString &ipAddress,
                                            const QMap<quint8, QString> &portTypes)
{
    // Example: ports {1: "A", 2: "B"} give " (1-A)  (2-B) ".
    QString ports;
    for (auto it = portTypes.cbegin(); it != portTypes.cend(); ++it)
        ports += QStringLiteral(" (%1-%2) ").arg(it.key()).arg(it.value());
    Q_EMIT signalLog(QStringLiteral("[NW-PKT] %1, Discovered Ports, %2, Ports: %3")
                         .arg(sequenceNumber)
                         .arg(ipAddress, ports));
}

void ScanEngineV2::handleDiscoverEthernetDevicesTimeout(quint32 sequenceNumber)
{
    // scanLights' wait for its directed discoveries ends them all.
    if (m_awaitingDirectedReplies)
        return;
    releaseTimer(m_ethernetDiscoveryTimers, sequenceNumber);
    // The phase ends only when its last discovery has timed out, and only while its state is
    // active.
    if (m_ethernetDiscoveryTimers.isEmpty() && m_ethernetDevicesState->active())
        Q_EMIT signalDiscoverEthernetDevicesEnd();
}

// ---------------------------------------------------------------------------
// Lights

void ScanEngineV2::startLightsDiscovery()
{
    // With no Ethernet device there is nothing to ask for lights or to read, so the scan completes
    // at once.
    if (m_ethernetDevices.isEmpty()) {
        completeScan();
        return;
    }
    addTransition(m_lightsState, &ScanEngineV2::signalDiscoverLightsEnd, m_readPropertiesState);
    // The pacing blocks without running the event loop: a light reply or
    // completion handled between two discoveries could end the phase before
    // the later devices were asked.
    const QStringList addresses = m_ethernetDevices.keys();
    for (const QString &address : addresses) {
        discoverLightsOf(address);
        clock()->sleep(kLightDiscoveryPacingMs);
    }
    // With no discovery under way nothing would ever end the phase.
    if (m_lightDiscoveryTimers.isEmpty())
        Q_EMIT signalDiscoverLightsEnd();
}

void ScanEngineV2::discoverLightsOf(const QString &address)
{
    Q_EMIT signalLog(
        QStringLiteral("[INTERNAL] Discovering Lights on Ethernet Device %1").arg(address));
    bool ok = false;
    quint32 version =
        m_ethernetDevices.value(address).properties.value(kProtocolVersion).toUInt(&ok);
    if (!ok)
        version = 0;
    quint32 sequenceNumber = 0;
    // A parsed version with non-zero low 16 bits takes a blink scan with those bits: "3" gives
    // blinkScan(address, 3, 0); an unparsable version, 0 or 65536 takes the light discovery, which
    // sets the trigger stopped when the phase ends.
    if ((version & 0xFFFF) != 0) {
        sequenceNumber = m_readAccess->blinkScan(address, quint16(version), 0);
    } else {
        sequenceNumber = m_readAccess->discoverLights(address);
        m_lightDiscoveryTriggerSet = true;
    }
    // No timer is made for a failed request, so it cannot hold the phase open.
    if (sequenceNumber == 0) {
        Q_EMIT signalLog(
            QStringLiteral("[INTERNAL][WARNING] Failed to discover lights on Ethernet Device %1")
                .arg(address));
        return;
    }
    createDiscoveryTimer(m_lightDiscoveryTimers, sequenceNumber, m_lightDiscoveryTimeoutMs,
                         &ScanEngineV2::handleDiscoverLightsTimeout);
}

void ScanEngineV2::handleDiscoverLightsReply(quint32 sequenceNumber, const QString &ipAddress,
                                             quint8 port, quint32 count,
                                             const QString &serialNumber,
                                             const QString &deviceName)
{
    // Replies without an outstanding discovery, including those after it ended, are dropped.
    ClockTimer *timer = m_lightDiscoveryTimers.value(sequenceNumber);
    if (!timer)
        return;
    timer->stop();
    // Lights are added in arrival order; collectPendingReads keeps that order for the reader.
    m_lights[ipAddress].append({serialNumber, {}});
    Q_EMIT signalLog(QStringLiteral("[NW-PKT] %1, Discovered Lights, %2, %3, Port: %4, Count: %5, %6")
                         .arg(sequenceNumber)
                         .arg(ipAddress, serialNumber)
                         .arg(port)
                         .arg(count)
                         .arg(deviceName));
    // Every light reply gives the device another full time-out.
    timer->start();
}

void ScanEngineV2::handleDiscoverLightsComplete(quint32 sequenceNumber, const QString &ipAddress)
{
    if (!m_lightDiscoveryTimers.contains(sequenceNumber))
        return;
    // A completion releases the timer, so later light replies for that sequence number are
    // ignored.
    releaseTimer(m_lightDiscoveryTimers, sequenceNumber);
    // Counted before the phase may end: the read phase takes the lights over.
    const qsizetype count = m_lights.value(ipAddress).size();
    // Only the completion of the last outstanding discovery stops the trigger and ends the phase.
    if (m_lightDiscoveryTimers.isEmpty() && m_lightsState->active()) {
        if (m_lightDiscoveryTriggerSet) {
            m_readAccess->stopLightDiscoveryTrigger();
            m_lightDiscoveryTriggerSet = false;
        }
        Q_EMIT signalDiscoverLightsEnd();
    }
    Q_EMIT signalLog(QStringLiteral("[NW-PKT] %1, Discovered Lights, %2, Count: %3, Status: Complete")
                         .arg(sequenceNumber)
                         .arg(ipAddress)
                         .arg(count));
}

void ScanEngineV2::handleDiscoverLightsTimeout(quint32 sequenceNumber)
{
    // A time-out ends the discovery exactly as a completion would, with no count logged.
    releaseTimer(m_lightDiscoveryTimers, sequenceNumber);
    if (m_lightDiscoveryTimers.isEmpty() && m_lightsState->active()) {
        if (m_lightDiscoveryTriggerSet) {
            m_readAccess->stopLightDiscoveryTrigger();
            m_lightDiscoveryTriggerSet = false;
        }
        Q_EMIT signalDiscoverLightsEnd();
    }
}

// ---------------------------------------------------------------------------
// Discovery timers

ClockTimer *ScanEngineV2::createDiscoveryTimer(QHash<quint32, ClockTimer *> &table,
                                               quint32 sequenceNumber, int timeoutMs,
                                               void (ScanEngineV2::*handler)(quint32))
{
    // At most one timer per sequence number: a reused number drops the older timer and its pending
    // time-out.
    releaseTimer(table, sequenceNumber);
    // The timer reads the engine's clock through this callback each time it is asked, and is owned
    // by the engine.
    auto *timer = new ClockTimer([this] { return clock(); }, this);
    timer->setSingleShot(true);
    timer->setInterval(timeoutMs);
    connect(timer, &ClockTimer::timeout, this,
            [this, handler, sequenceNumber] { (this->*handler)(sequenceNumber); });
    table.insert(sequenceNumber, timer);
    timer->start();
    return timer;
}

void ScanEngineV2::releaseTimer(QHash<quint32, ClockTimer *> &table, quint32 sequenceNumber)
{
    // Taking the entry first makes a second release of the same number do nothing.
    ClockTimer *timer = table.take(sequenceNumber);
    if (!timer)
        return;
    timer->stop();
    // Cuts the timer's connections to the engine, so a time-out already under way cannot reach a
    // handler again.
    timer->disconnect(this);
    // It may be the timer whose time-out is being handled.
    timer->deleteLater();
}

void ScanEngineV2::releaseTimers(QHash<quint32, ClockTimer *> &table)
{
    // The keys are copied first because each releaseTimer removes its entry from the table.
    const QList<quint32> keys = table.keys();
    for (quint32 key : keys)
        releaseTimer(table, key);
}

void ScanEngineV2::releaseAllTimers()
{
    releaseTimers(m_ethernetDiscoveryTimers);
    releaseTimers(m_lightDiscoveryTimers);
}

// ---------------------------------------------------------------------------
// Read properties

void ScanEngineV2::startReadProperties()
{
    Q_EMIT signalReadPropertiesStarted();
    // Added once per scan: resetScan removes it, and routes entering this state twice are not
    // expected.
    if (m_readPropertiesState->transitions().isEmpty())
        addTransition(m_readPropertiesState, &ScanEngineV2::signalReadPropertiesEnd,
                      m_summaryState);
    m_runningReaders = 0;
    collectPendingReads();
    // Nothing to read: the end signal moves straight to the summary, which completes the scan.
    if (m_pendingReads.isEmpty()) {
        Q_EMIT signalReadPropertiesEnd();
        return;
    }
    const QStringList addresses = m_pendingReads.keys();
    for (const QString &address : addresses) {
        // The devices now belong to the pending reads; their discovery entries are dropped so the
        // next scan does not read them again.
        m_ethernetDevices.remove(address);
        m_lights.remove(address);
        // Addresses beyond the limit stay in m_pendingReads until handleTaskEnd starts them one by
        // one.
        if (m_runningReaders < kMaxRunningReaders)
            startReader(address);
    }
    // The planned device count, taken from collectPendingReads; the readers later report their own
    // counts in handleTaskMetrics.
    m_totalDevices = sumOf(m_devicesPerAddress);
}

// Each reader reads its Ethernet device first, then the lights behind it in
// discovery order.
void ScanEngineV2::collectPendingReads()
{
    for (auto it = m_ethernetDevices.cbegin(); it != m_ethernetDevices.cend(); ++it) {
        // Example: an address with its Ethernet device and 3 lights gets 4 serials, the device's
        // first, and a count of 4.
        m_pendingReads[it.key()].append(it.value().serialNumber);
        m_devicesPerAddress[it.key()] += 1;
    }
    for (auto it = m_lights.cbegin(); it != m_lights.cend(); ++it) {
        m_devicesPerAddress[it.key()] += int(it.value().size());
        QStringList &serials = m_pendingReads[it.key()];
        for (const DeviceEntry &light : it.value())
            serials.append(light.serialNumber);
    }
}

void ScanEngineV2::startReader(const QString &address)
{
    if (m_runningReaders >= kMaxRunningReaders)
        return;
    // Counted here so that the check above and the caller's loop both see the reader.
    ++m_runningReaders;
    // A reader of an earlier, ended scan at the same address is joined first.
    m_readers.erase(address);
    auto reader = std::make_unique<Reader>();
    reader->thread = std::make_unique<QThread>();
    reader->thread->setObjectName(QStringLiteral("Reader ") + address);
    // The task takes the address's serials out of the pending reads, so each address is started at
    // most once per scan.
    reader->task = std::make_unique<VyrexEthernetTask>(m_readAccess, m_propertyMapper, address,
                                                       m_pendingReads.take(address),
                                                       m_categories, m_propertyListId);
    m_totalProperties += reader->task->getTotalProperties();
    // The task must live on its thread before the thread starts, so the started signal runs start
    // there.
    reader->task->moveToThread(reader->thread.get());
    connectReader(reader->task.get(), reader->thread.get());
    m_readerStates.insert(address, kReaderRunning);
    {
        const std::lock_guard<std::mutex> lock(m_readerAddressesMutex);
        if (!m_readerAddresses.contains(address))
            m_readerAddresses.append(address);
    }
    QThread *thread = reader->thread.get();
    Reader *started = reader.get();
    // Direct connection: the store runs on the finishing thread itself, before the Reader's
    // destructor returns from wait.
    connect(thread, &QThread::finished, thread,
            [started] { started->finished.store(true, std::memory_order_release); }, Qt::DirectConnection);
    m_readers.emplace(address, std::move(reader));
    // The Reader is stored before its thread starts, so a quick end finds it in m_readers.
    thread->start(QThread::InheritPriority);
}

// Everything reaches the reader queued, in its own thread; cancelling waits
// until the reader has handled it, so no request follows a failed scan.
void ScanEngineV2::connectReader(VyrexEthernetTask *task, QThread *thread)
{
    // Task signals cross threads and reach the engine queued on its own thread, where the reader
    // state is kept.
    connect(thread, &QThread::started, task, &VyrexEthernetTask::start);
    connect(this, &ScanEngineV2::signalPause, task, &VyrexEthernetTask::pause,
            Qt::QueuedConnection);
    connect(this, &ScanEngineV2::signalResume, task, &VyrexEthernetTask::resume,
            Qt::QueuedConnection);
    connect(this, &ScanEngineV2::signalCancelTasks, task, &VyrexEthernetTask::cancel,
            Qt::BlockingQueuedConnection);
    connect(task, &VyrexEthernetTask::signalLog, this, &ScanEngineV2::signalLog);
    connect(task, &VyrexEthernetTask::signalMetrics, this, &ScanEngineV2::handleTaskMetrics);
    connect(task, &VyrexEthernetTask::signalReadDeviceEnd, this,
            &ScanEngineV2::signalReadDeviceEnd);
    connect(task, &VyrexEthernetTask::signalReadFailed, this,
            &ScanEngineV2::signalPropertyReadFailed);
    connect(task, &VyrexEthernetTask::signalEnd, this, &ScanEngineV2::handleTaskEnd);
}

void ScanEngineV2::handleTaskEnd(const QString &ipAddress)
{
    // The reader has emitted its last signal: its thread can be joined.
    m_readers.erase(ipAddress);
    // resetScan has cleared the states, so an end from a scan that already ended changes no count.
    if (m_readerStates.value(ipAddress) != kReaderRunning)
        return; // a reader of a scan that has already ended
    --m_runningReaders;
    m_readerStates.insert(ipAddress, kReaderEnded);
    // The freed slot goes to the next pending address, which is marked running before the check
    // below, so the phase cannot end early.
    if (!m_pendingReads.isEmpty())
        startReader(m_pendingReads.keys().constFirst());
    const bool allEnded = std::all_of(m_readerStates.cbegin(), m_readerStates.cend(),
                                      [](int state) { return state == kReaderEnded; });
    if (allEnded)
        Q_EMIT signalReadPropertiesEnd();
}

void ScanEngineV2::handleTaskMetrics(const QString &ipAddress, int taskDevices,
                                     int taskProperties)
{
    if (!m_readerStates.contains(ipAddress))
        return; // a reader of a scan that has already ended
    // The task's counts replace the planned ones for its address; the totals then compare the plan
    // with the progress.
    m_devicesPerAddress.insert(ipAddress, taskDevices);
    m_propertiesPerAddress.insert(ipAddress, taskProperties);
    Q_EMIT signalMetrics(m_totalDevices, sumOf(m_devicesPerAddress), m_totalProperties,
                         sumOf(m_propertiesPerAddress));
}

// ---------------------------------------------------------------------------
// Endings

void ScanEngineV2::startScanSummary()
{
    // The final state ends the scan as complete; every route with a read phase gets here after its
    // end.
    completeScan();
}

void ScanEngineV2::terminateScan()
{
    QString line = QStringLiteral("Scan Failed");
    if (!m_scanId.isEmpty())
        line += QStringLiteral(" scanId=") + m_scanId;
    Q_EMIT signalLog(line);
    // Sent before the reset, so every running task has cancelled before the bookkeeping is
    // cleared.
    Q_EMIT signalCancelTasks();
    // Reset before the failure signal, so a slot called directly finds the engine already reset.
    resetScan();
    if (m_scanId.isEmpty())
        Q_EMIT signalScanFailed();
    else
        Q_EMIT signalScanFailed(m_scanId);
}

void ScanEngineV2::completeScan()
{
    // No cancel is sent: a completing scan has no running reader, or never had one.
    Q_EMIT signalLog(QStringLiteral("Scan Completed"));
    resetScan();
    if (m_scanId.isEmpty())
        Q_EMIT signalScanComplete();
    else
        Q_EMIT signalScanComplete(m_scanId);
}

void ScanEngineV2::resetScan()
{
    // Invalidates scanLights' pending wait; discovery replies and time-outs are cut off by the
    // released timers.
    ++m_scanGeneration;
    m_awaitingDirectedReplies = false;
    releaseAllTimers();
    if (m_lightDiscoveryTriggerSet) {
        m_readAccess->stopLightDiscoveryTrigger();
        m_lightDiscoveryTriggerSet = false;
    }
    for (QSignalTransition *transition : std::as_const(m_transitions)) {
        if (QState *source = transition->sourceState())
            source->removeTransition(transition);
        // Deleted later, as the transition may be the one whose trigger is being handled.
        transition->deleteLater();
    }
    m_transitions.clear();
    m_stateMachine->stop();
    m_runningReaders = 0;
    // Readers still running stay in m_readers; their end and metrics are now ignored, and they are
    // joined at their end, at their address's next reader or with the engine.
    m_readerStates.clear();
    m_pendingReads.clear();
    const std::lock_guard<std::mutex> lock(m_readerAddressesMutex);
    m_readerAddresses.clear();
}
