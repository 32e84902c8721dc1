/*
 * Runs one device-control job for a hash of addresses, each mapped to serial lists: a discovery, a
 * read, a property or supply write, or a firmware update. Progress is reported through signals
 * that carry the task's id. The constructor records the current network interface and connects the
 * shared read interface. start() runs in the worker thread: it records that thread, creates the
 * scan engine, connects the USB interface for USB jobs and dispatches by control type. Discovery
 * replies become DataSupply and Light objects moved to the main thread. Scan-kind jobs finish in
 * endJob, which runs once and turns a read with silent devices into an error. Pause, resume, abort
 * and cancel act only on scan-kind jobs.
 */
#include "devicecontroltask.h"

#include "datasupply.h"
#include "devicedictionary.h"
#include "jobabort.h"
#include "light.h"
#include "networkmanager.h"
#include "scanenginev2.h"
#include "taskslog.h"
#include "usbinterface.h"
#include "usersettings.h"
#include "vyrexidentifier.h"
#include "vyrexreadinterface.h"

#include <QCoreApplication>
#include <QHostAddress>
#include <QMetaEnum>
#include <QThread>
#include <QtDebug>

#include <algorithm>

namespace {

// Ids are taken in the main thread; the counter is atomic all the same.
std::atomic<int> g_taskCounter{0};

// Supply modes of the model: network unicast and USB.
constexpr int kNetworkSupplyMode = 2;
constexpr int kUsbSupplyMode = 8;
// Lights of one discover-lights reply get channels three apart.
constexpr int kChannelsPerLight = 3;
// Placeholder uids: (port + 1) * 256 + light number.
constexpr quint64 kPlaceholderPortStride = 256;
// A reply's light count comes from the wire; more lights than this behind
// one port is refused as a damaged reply rather than allocated.
constexpr quint32 kMaxLightsPerReply = 4096;
// USB port counts by family; every other family has two ports.
constexpr int kDefaultUsbPortCount = 2;
// Every USB supply gets this network name, and its port property is set to "1".
const QString kUsbNetworkName = QStringLiteral("USB Devices");
const QString kUsbPortProperty = QStringLiteral("Port");

// %1 is the task id, %2 the control type name and %3 the device type name, filled in by lineFor().
// The two "for" lines add the address list as %4.
const QString kStartedLine = QStringLiteral("[APP-TASK] %1, %2, %3 Started");
const QString kPausedLine = QStringLiteral("[APP-TASK] %1, %2, %3 Paused");
const QString kResumedLine = QStringLiteral("[APP-TASK] %1, %2, %3 Resumed");
const QString kCancelledLine = QStringLiteral("[APP-TASK] %1, %2, %3 Cancelled");
const QString kPausedForLine = QStringLiteral("[INTERNAL][APP-TASK] %1, %2, %3 Paused for IP Addresses [ %4 ]");
const QString kResumedForLine = QStringLiteral("[INTERNAL][APP-TASK] %1, %2, %3 Resumed for IP Addresses [ %4 ]");
// Filled in the order sequence number, address, serial, property name, property address, value.
const QString kReadFailedLine =
    QStringLiteral("[ERROR] Property Read Failed. Seq: %1 IP Address: %2 SN: %3 Property Info: %4 %5 %6");

// The family is compared case-insensitively with each table entry, so a family spelt in another
// case still matches. A family not in the table gets two ports.
int usbPortCountForFamily(const QString &family)
{
    static const QList<QPair<QString, int>> kPortCounts = {
        {QStringLiteral("Dravik Pro"), 1},
        {QStringLiteral("Tessor 3"), 2},
        {QStringLiteral("Brivo Player"), 1},
    };
    for (const auto &entry : kPortCounts) {
        if (family.compare(entry.first, Qt::CaseInsensitive) == 0)
            return entry.second;
    }
    return kDefaultUsbPortCount;
}

// Each address is followed by a space, so the text has a trailing space: {"a","b"} gives "a b ".
// An empty list gives an empty string.
QString addressListText(const QStringList &addresses)
{
    QString text;
    for (const QString &address : addresses)
        text += address + QLatin1Char(' ');
    return text;
}

void registerTaskTypes()
{
    // A function-local static is initialised once, even across threads, so the types are
    // registered once however many tasks are built. Registration is needed for queued connections
    // and cross-thread signals that carry these types.
    static const bool registered = [] {
        qRegisterMetaType<DeviceControlTask::DeviceControlType>();
        qRegisterMetaType<DeviceControlTask::DeviceType>();
        qRegisterMetaType<QMap<quint8, quint8>>();
        qRegisterMetaType<QList<Light *>>();
        qRegisterMetaType<QList<quint64>>();
        qRegisterMetaType<DataSupply *>();
        qRegisterMetaType<VyrexFirmwareUpdateInterface::FirmwareUpdateState>();
        return true;
    }();
    Q_UNUSED(registered);
}

} // namespace

// Delegates with the process-wide services; tests use the other constructor.
DeviceControlTask::DeviceControlTask(const QHash<QString, QStringList> &addresses, const QString &text,
                                     DeviceType deviceType, DeviceControlType controlType,
                                     const QStringList &categories, int propertyListId,
                                     const QHash<QString, QString> &properties)
    : DeviceControlTask(addresses, text, deviceType, controlType, categories, propertyListId, properties,
                        DeviceControlServices::processWide())
{
}

// Ids start at 1 and grow by one per task. The interface address, name and mask are captured here,
// so supplies found later carry the interface that was current when the task was made. Without a
// network manager they stay empty, and an unknown interface gives a default-constructed entry
// whose lookups return empty strings.
DeviceControlTask::DeviceControlTask(const QHash<QString, QStringList> &addresses, const QString &text,
                                     DeviceType deviceType, DeviceControlType controlType,
                                     const QStringList &categories, int propertyListId,
                                     const QHash<QString, QString> &properties, const DeviceControlServices &services)
    : m_addresses(addresses)
    , m_text(text)
    , m_deviceType(deviceType)
    , m_controlType(controlType)
    , m_categories(categories)
    , m_propertyListId(propertyListId)
    , m_properties(properties)
    , m_services(services)
    , m_taskId(++g_taskCounter)
{
    // Registration runs before any connection is made, so queued deliveries of these types already
    // work.
    registerTaskTypes();
    if (m_services.networkManager) {
        m_interfaceAddress = m_services.networkManager->getCurrentNetworkInterface();
        const auto entry = m_services.networkManager->getNetworkInterfaces().value(m_interfaceAddress);
        m_interfaceName = entry.value(QStringLiteral("name"));
        m_subnetMask = entry.value(QStringLiteral("sub_mask"));
    }
    connectReadInterface();
}

// exchange() takes the scan engine out of the atomic before it is deleted. The DataSupply and
// Light objects handed over are not deleted here, because the receiver owns them.
DeviceControlTask::~DeviceControlTask()
{
    delete m_scanEngine.exchange(nullptr);
    delete m_firmwareEngine;
}

// valueToKey() returns null for a value that is not a key of the Q_ENUM, which gives an empty
// name.
QString DeviceControlTask::controlTypeName(DeviceControlType type)
{
    return QString::fromLatin1(QMetaEnum::fromType<DeviceControlType>().valueToKey(type));
}

QString DeviceControlTask::deviceTypeName(DeviceType type)
{
    return QString::fromLatin1(QMetaEnum::fromType<DeviceType>().valueToKey(type));
}

// For task 7, a discovery of all devices fills kStartedLine as "[APP-TASK] 7, DISCOVER, ALL
// Started".
QString DeviceControlTask::lineFor(const QString &templateText) const
{
    return templateText.arg(QString::number(m_taskId), controlTypeName(m_controlType), deviceTypeName(m_deviceType));
}

void DeviceControlTask::logLine(const QString &templateText)
{
    writeLog(lineFor(templateText));
}

// The multi-argument arg() substitutes in one pass, so a '%' inside the address list is not
// expanded again.
void DeviceControlTask::logLine(const QString &templateText, const QString &extra)
{
    writeLog(templateText.arg(QString::number(m_taskId), controlTypeName(m_controlType), deviceTypeName(m_deviceType),
                              extra));
}

// Each line goes both to the tasks logging category and to listeners through signalLog.
void DeviceControlTask::writeLog(const QString &line)
{
    qCInfo(lcTasks).noquote() << line;
    Q_EMIT signalLog(m_taskId, line);
}

// moveToThread() is called from the thread the object was created in (the worker), which Qt
// allows. Without an application object, as in a bare test, the object stays where it is.
template<typename T>
T *DeviceControlTask::handOver(T *object) const
{
    // The receiver (the map builder) lives in the main thread and owns it.
    if (QCoreApplication::instance())
        object->moveToThread(QCoreApplication::instance()->thread());
    return object;
}

bool DeviceControlTask::isOwnThread() const
{
    // Asked from other tasks' threads too (the USB interface's emissions
    // reach every task): the thread start() runs in, kept in an atomic.
    return QThread::currentThread() == m_ownThread.load();
}

// These two device types run their jobs through the USB interface, synchronously in the task's
// thread.
bool DeviceControlTask::isUsbJob() const
{
    return m_deviceType == CONTROLLER || m_deviceType == USB_FIXTURE;
}

// Only these jobs accept pause, resume, abort and cancel by task id.
bool DeviceControlTask::isScanKind() const
{
    return m_controlType == DISCOVER || m_controlType == DISCOVER_AND_READ || m_controlType == READ;
}

// Without a read interface, network replies never reach this task. The read reply and failure
// handlers are connected directly, so they run in the emitting thread; that is why the answered
// and failed sets are guarded by m_answersMutex.
void DeviceControlTask::connectReadInterface()
{
    VyrexReadInterface *read = m_services.readInterface;
    if (!read)
        return;
    connect(read, &VyrexReadInterface::signalDiscoverReply, this, &DeviceControlTask::handleDiscoverReply);
    connect(read,
            qOverload<quint32, const QString &, const QMap<quint8, quint8> &>(
                &VyrexReadInterface::signalDiscoverPortsReply),
            this, &DeviceControlTask::handleDiscoverPortsReply);
    connect(read, &VyrexReadInterface::signalDiscoverLightsReply, this, &DeviceControlTask::handleDiscoverLightsReply);
    connect(read, &VyrexReadInterface::signalReadReply, this, &DeviceControlTask::handleReadReply,
            Qt::DirectConnection);
    connect(read, &VyrexReadInterface::signalReadFailed, this, &DeviceControlTask::handleReadFailed,
            Qt::DirectConnection);
}

// Completion and log lines are queued, so they run in this task's thread after the slot that
// emitted them has returned. The string form of completion carries the scan id set in start(),
// which handleScanComplete(id) compares with the task id.
void DeviceControlTask::connectScanEngine()
{
    ScanEngineV2 *engine = m_scanEngine;
    connect(engine, qOverload<>(&ScanEngineV2::signalScanComplete), this,
            qOverload<>(&DeviceControlTask::handleScanComplete), Qt::QueuedConnection);
    connect(engine, qOverload<const QString &>(&ScanEngineV2::signalScanComplete), this,
            qOverload<const QString &>(&DeviceControlTask::handleScanComplete), Qt::QueuedConnection);
    connect(engine, qOverload<>(&ScanEngineV2::signalScanFailed), this, &DeviceControlTask::handleScanFailed);
    connect(engine, qOverload<const QString &>(&ScanEngineV2::signalScanFailed), this,
            &DeviceControlTask::handleScanFailed);
    connect(engine, &ScanEngineV2::signalLog, this, &DeviceControlTask::handleLog, Qt::QueuedConnection);
    connect(engine, &ScanEngineV2::signalMetrics, this, &DeviceControlTask::handleMetrics);
    connect(engine, &ScanEngineV2::signalReadPropertiesStarted, this, &DeviceControlTask::handleReadDevicesStart);
    connect(engine, &ScanEngineV2::signalReadDeviceEnd, this, &DeviceControlTask::signalReadDeviceEnd);
}

void DeviceControlTask::connectUsbInterface()
{
    // The USB interface is one object whose signals carry no task id. It
    // emits in the thread that made the call, so each connection is direct
    // and acts only when that thread is this task's own. Only a USB job's
    // task calls it: the others need no connection (one would be run, and
    // ignored, in every USB job's thread).
    USBInterface *usb = m_services.usbInterface;
    if (!usb || !isUsbJob())
        return;
    // own() wraps an action in a lambda that forwards its arguments only when it runs in this
    // task's thread. An emission made while another USB job's thread is calling the interface is
    // therefore dropped here.
    const auto own = [this](auto action) {
        return [this, action](auto &&...args) {
            if (isOwnThread())
                action(args...);
        };
    };
    connect(usb, &USBInterface::signalScanComplete, this, own([this] {
                // Queued, as the scan engine's completion is, so that the
                // job's own status line comes first.
                QMetaObject::invokeMethod(this, qOverload<>(&DeviceControlTask::handleScanComplete),
                                          Qt::QueuedConnection);
            }),
            Qt::DirectConnection);
    connect(usb, &USBInterface::signalReadPropertiesStarted, this, own([this] { handleReadDevicesStart(); }),
            Qt::DirectConnection);
    connect(usb, &USBInterface::signalReadDeviceEnd, this,
            own([this](const QString &serial) { Q_EMIT signalReadDeviceEnd(serial); }), Qt::DirectConnection);
    connect(usb, &USBInterface::signalMetrics, this, own([this](int td, int rd, int tp, int rp) {
                handleMetrics(td, rd, tp, rp);
            }),
            Qt::DirectConnection);
    connect(usb, &USBInterface::createdUsbDevice, this,
            own([this](const QString &name, quint64 sn) { handleUSBDiscoverReply(name, sn); }), Qt::DirectConnection);
    connect(usb, &USBInterface::signalDiscoverEnd, this, own([this] { handleUSBDiscoveryComplete(); }),
            Qt::DirectConnection);
    connect(usb, &USBInterface::signalPropertyRead, this,
            own([this](quint64 sn, const QString &name, const QString &value) {
                Q_EMIT signalUSBReadReply(sn, name, value);
            }),
            Qt::DirectConnection);
    connect(usb, &USBInterface::signalDiscoveredUSBFixtures, this,
            own([this](quint64 uid, quint8 port, const QList<quint64> &list) {
                handleUSBFixturesDiscovered(uid, port, list);
            }),
            Qt::DirectConnection);
    connect(usb, &USBInterface::signalDiscoverUSBFixturesEnd, this,
            own([this] { handleUSBFixturesDiscoveryComplete(); }), Qt::DirectConnection);
    // USB read replies share the network handler, so they also pass through the answer check.
    connect(usb, &USBInterface::signalReadReply, this,
            own([this](quint32 seq, const QString &ip, const QString &sn, const QString &name, const QString &address,
                       const QString &value) { handleReadReply(seq, ip, sn, name, address, value); }),
            Qt::DirectConnection);
}

// Must be called in the thread the job should run in. The thread is stored first, because the USB
// filters connected below compare against it. A scan engine is made for every job when a factory
// exists, using the broadcast mode read from settings now.
void DeviceControlTask::start()
{
    m_ownThread.store(QThread::currentThread());
    if (m_services.createScanEngine) {
        ScanEngineV2 *engine = m_services.createScanEngine(UserSettings().getLimitedBroadcastMode());
        if (engine) {
            engine->setScanId(QString::number(m_taskId));
            m_scanEngine = engine;
            connectScanEngine();
        }
    }
    connectUsbInterface();

    // signalStart goes out before the start log line, so listeners know the task before its first
    // log entry.
    Q_EMIT signalStart(m_taskId, m_controlType, m_deviceType);
    logLine(kStartedLine);

    // The USB jobs and network writes below run synchronously; this thread's
    // USB calls and writes stop at their next exchange or pause once the flag
    // is set.
    const JobAbort::Scope abortScope(&m_abort);
    switch (m_controlType) {
    case DISCOVER:
    case DISCOVER_AND_READ:
        discoverDevices();
        break;
    case READ:
        readDevices();
        break;
    case WRITE:
        writeProperties();
        break;
    case WRITE_DATASUPPLY_NAME:
        writeDataSupplyNames();
        break;
    case WRITE_DATASUPPLY_IPADDRESS:
        writeDataSupplyIpAddresses();
        break;
    case WRITE_DATASUPPLY_UNIVERSE:
        writeDataSupplyUniverses();
        break;
    case WRITE_DMX_ADDRESS:
        // No job: end at once so the task gives its thread back.
        endJob(true);
        break;
    case FIRMWARE_UPDATE: {
        // Takes the key at the hash's start, or an empty address when there are none, and that
        // key's serials, empty when there are none. The task text serves as the product code and
        // the first category as the file name, which is empty without categories.
        const QString address = m_addresses.isEmpty() ? QString() : m_addresses.constBegin().key();
        const QStringList serials = m_addresses.value(address);
        updateFirmware(address, serials, m_text, m_categories.value(0));
        break;
    }
    }
}

// Network discoveries start the scan engine and return at once, and their end arrives later
// through the engine's completion. USB discoveries run to their end inside the call, so an abort
// set meanwhile is checked right after it. The Discovering status is emitted even when no engine
// or interface was available.
void DeviceControlTask::discoverDevices()
{
    ScanEngineV2 *engine = m_scanEngine;
    USBInterface *usb = m_services.usbInterface;
    switch (m_deviceType) {
    case ALL:
        if (engine)
            engine->scan(m_categories, m_propertyListId);
        break;
    case CONTROLLER:
        if (usb)
            usb->discoverDevices();
        break;
    case NVU:
        if (engine)
            engine->scanEthernetDevices(m_categories, m_propertyListId);
        break;
    case FIXTURE:
        if (engine)
            engine->scanLights(m_addresses.keys(), m_categories, m_propertyListId);
        break;
    case USB_FIXTURE:
        if (usb)
            usb->discoverFixtures();
        break;
    }
    // An aborted USB job has now ended as cancelled, and a Discovering status would follow its
    // end.
    if (endAbortedUsbJob())
        return;
    Q_EMIT signalTaskStatus(m_taskId, kStatusDiscovering);
}

// Each device type parses its serials differently: controllers as hex, USB fixtures as decimal
// keys with hex fixture serials, and network devices keep text without colons. Only the network
// reads end later through the scan engine.
void DeviceControlTask::readDevices()
{
    switch (m_deviceType) {
    case CONTROLLER: {
        QList<quint64> serials;
        for (const QString &entry : m_addresses.value(kUsbDeviceKey)) {
            bool ok = false;
            // Hex parsing: "1A" gives 26. Entries that do not parse are skipped, so the USB
            // interface may get an empty list.
            const quint64 serial = entry.toULongLong(&ok, 16);
            if (ok)
                serials.append(serial);
        }
        if (m_services.usbInterface)
            m_services.usbInterface->readDeviceProperties(serials);
        endAbortedUsbJob();
        break;
    }
    case USB_FIXTURE: {
        USBInterface::FixturePairs pairs;
        for (auto it = m_addresses.constBegin(); it != m_addresses.constEnd(); ++it) {
            // The key is read as decimal with no error check, so a key that does not parse gives
            // device 0.
            const quint64 device = it.key().toULongLong(nullptr, 10);
            for (QString serial : it.value()) {
                bool ok = false;
                // Colons are removed before parsing, so "00:1F" becomes "001F", that is 31.
                const quint64 fixture = serial.remove(QLatin1Char(':')).toULongLong(&ok, 16);
                if (ok)
                    pairs.append({device, fixture});
            }
        }
        if (m_services.usbInterface)
            m_services.usbInterface->readFixtureProperties(pairs);
        endAbortedUsbJob();
        break;
    }
    case ALL:
    case NVU:
    case FIXTURE: {
        QList<std::pair<QString, QString>> pairs;
        for (auto it = m_addresses.constBegin(); it != m_addresses.constEnd(); ++it) {
            for (QString serial : it.value())
                pairs.append({it.key(), serial.remove(QLatin1Char(':'))});
        }
        if (ScanEngineV2 *engine = m_scanEngine)
            engine->readDevices(pairs, m_categories, m_propertyListId);
        break;
    }
    }
}

// Builds one network supply per discovery reply, ignoring the sequence number, so each connected
// task reacts to each reply. The family comes from the dictionary, or the unknown-device name
// without a dictionary. Each supply has one port, numbered 1.
void DeviceControlTask::handleDiscoverReply(quint32 seqNum, const QString &ipAddress, const QString &serialNumber,
                                            const QString &macAddress, const QString &vyrexVersion,
                                            const QString &universe, const QString &versionString,
                                            const QString &idString)
{
    Q_UNUSED(seqNum);
    const quint64 serial = serialNumberFromString(serialNumber);
    auto *supply = new DataSupply(kNetworkSupplyMode);
    supply->setName(idString);
    supply->setFamily(m_services.dictionary ? m_services.dictionary->getDeviceName(serial)
                                            : DeviceDictionary::kUnknownDevice);
    supply->setUid(serial);
    supply->setSerialNumber(serial);
    // A universe that is not a number gives 0, and so does a version that is not a number or does
    // not fit in 16 bits.
    supply->setUniverse(static_cast<int>(universe.toUInt()));
    supply->setIpAddress(QHostAddress(ipAddress));
    supply->setPortCount(1);
    supply->setPortNumber(0, 1);
    supply->setMacAddress(macAddress);
    supply->setVersion(vyrexVersion.toUShort());
    supply->setVersionString(versionString);
    supply->setInterfaceAddress(m_interfaceAddress);
    supply->setNetworkName(m_interfaceName);
    supply->setNetworkLabel(m_subnetMask);
    Q_EMIT signalDiscoveredNVU(handOver(supply));
}

void DeviceControlTask::handleDiscoverPortsReply(quint32 seqNum, const QString &ipAddress,
                                                 const QMap<quint8, quint8> &portTypes)
{
    Q_UNUSED(seqNum);
    Q_EMIT signalDiscoveredNVUPorts(ipAddress, portTypes);
}

void DeviceControlTask::handleDiscoverLightsReply(quint32 sequenceNumber, const QString &ipAddress, quint8 port,
                                                  quint32 count, const QString &serialNumber,
                                                  const QString &deviceName, quint32 locationIndex)
{
    Q_UNUSED(sequenceNumber);
    // The count is checked before reserve() and the loop, so a damaged count never drives a large
    // allocation.
    if (count > kMaxLightsPerReply) {
        qCWarning(lcTasks).noquote() << QStringLiteral("Discover-lights reply from %1 port %2 refused: %3 lights")
                                    .arg(ipAddress)
                                    .arg(port)
                                    .arg(count);
        return;
    }
    // A placeholder reply gets uids from the port and the light number: port 2, light 3 gives (2 +
    // 1) * 256 + 3 = 771. A reply with a real serial gives each of its lights that same serial as
    // uid. Channels run 0, 3, 6, and so on, one step of three per light.
    const bool placeholder = serialNumber == kNoSerial;
    const quint64 serial = serialNumberFromString(serialNumber);
    QList<Light *> lights;
    lights.reserve(static_cast<qsizetype>(count));
    for (quint32 i = 1; i <= count; ++i) {
        const quint64 uid = placeholder ? (quint64(port) + 1) * kPlaceholderPortStride + i : serial;
        auto *light = new Light();
        light->setPortNumber(port);
        light->setName(deviceName);
        light->setUid(uid);
        light->setSerialNumber(uid);
        light->setLedChemistry(0);
        light->setChannel(static_cast<int>(kChannelsPerLight * (i - 1)));
        light->setLocationIndex(static_cast<int>(locationIndex));
        lights.append(handOver(light));
    }
    Q_EMIT signalTaskStatus(m_taskId, kStatusDiscoveredLights);
    Q_EMIT signalDiscoveredFixtures(ipAddress, lights);
}

// The USB device's own reported name stands in for the family whenever the dictionary answers with
// the unknown-device name (in any case). That family then picks the port count.
void DeviceControlTask::handleUSBDiscoverReply(const QString &name, quint64 sn)
{
    auto *supply = new DataSupply(kUsbSupplyMode);
    supply->setName(name);
    QString family = m_services.dictionary ? m_services.dictionary->getDeviceName(sn) : DeviceDictionary::kUnknownDevice;
    if (family.compare(DeviceDictionary::kUnknownDevice, Qt::CaseInsensitive) == 0)
        family = name;
    supply->setFamily(family);
    supply->setUid(sn);
    supply->setSerialNumber(sn);
    supply->setPortCount(usbPortCountForFamily(family));
    supply->setVersion(0);
    supply->setProperty(kUsbPortProperty, QStringLiteral("1"));
    supply->setNetworkName(kUsbNetworkName);
    Q_EMIT signalDiscoveredNVU(handOver(supply));
}

// One light per reported serial. Unlike network lights, they get no name, channel or location.
void DeviceControlTask::handleUSBFixturesDiscovered(quint64 uid, quint8 port, const QList<quint64> &snList)
{
    QList<Light *> lights;
    lights.reserve(snList.size());
    for (quint64 serial : snList) {
        auto *light = new Light();
        light->setPortNumber(port);
        light->setUid(serial);
        light->setSerialNumber(serial);
        light->setLedChemistry(0);
        lights.append(handOver(light));
    }
    Q_EMIT signalTaskStatus(m_taskId, kStatusDiscoveredLights);
    Q_EMIT signalDiscoveredUSBFixtures(uid, port, lights);
}

// Only a status: the job itself ends through the USB interface's scan-complete signal.
void DeviceControlTask::handleUSBDiscoveryComplete()
{
    Q_EMIT signalTaskStatus(m_taskId, kStatusUsbScanEnded);
}

void DeviceControlTask::handleUSBFixturesDiscoveryComplete()
{
    Q_EMIT signalTaskStatus(m_taskId, kStatusUsbScanEnded);
}

// Runs in the emitting thread. Only replies that isDeviceAnswer() accepts mark the device as
// answered, under the mutex. The listener gets the property address when the reply has no name.
void DeviceControlTask::handleReadReply(quint32 sequenceNumber, const QString &ipAddress, const QString &serialNumber,
                                        const QString &propertyName, const QString &propertyAddress,
                                        const QString &propertyValue)
{
    Q_UNUSED(sequenceNumber);
    if (isDeviceAnswer(serialNumber, propertyAddress)) {
        const QMutexLocker locker(&m_answersMutex);
        m_answeredDevices.insert(deviceKey(ipAddress, serialNumber));
    }
    Q_EMIT signalReadReply(ipAddress, serialNumber, propertyName.isEmpty() ? propertyAddress : propertyName,
                         propertyValue);
}

// Every failure marks the device. Whether it counts as silent depends on the answered set at the
// end.
void DeviceControlTask::handleReadFailed(quint32 sequenceNumber, const QString &ipAddress, const QString &serialNumber,
                                         const QString &propertyName, const QString &propertyAddress,
                                         const QString &propertyValue)
{
    {
        const QMutexLocker locker(&m_answersMutex);
        m_failedDevices.insert(deviceKey(ipAddress, serialNumber));
    }
    writeLog(kReadFailedLine.arg(QString::number(sequenceNumber), ipAddress, serialNumber, propertyName,
                                 propertyAddress, propertyValue));
}

bool DeviceControlTask::isDeviceAnswer(const QString &serialNumber, const QString &propertyAddress) const
{
    // Get, EEPROM and RDM replies name the property address they answer,
    // and an Ethernet device's discovery reply answers its name and address
    // reads. A value the device description holds comes without either: it
    // says nothing about whether the device is there.
    if (!propertyAddress.isEmpty() || !m_services.dictionary)
        return true;
    // With no property address, only the network device types listed count as an answer. Without a
    // dictionary, every reply counts.
    const int type = m_services.dictionary->getDeviceType(serialNumberFromString(serialNumber));
    return type == DeviceDictionary::NVU || type == DeviceDictionary::ETHERNET_FIXTURE
           || type == DeviceDictionary::ETHERNET || type == DeviceDictionary::KEYPAD;
}

// The key is the lower-cased address, a '/', and the serial's value in lower-case hex without
// leading zeros: address "Host" with a serial worth 171 gives "host/ab".
QString DeviceControlTask::deviceKey(const QString &address, const QString &serialNumber)
{
    // Serials compare by value: the reply's text may differ in case or
    // leading zeros from the one the read was given.
    return address.toLower() + QLatin1Char('/') + QString::number(serialNumberFromString(serialNumber), 16);
}

// Only read jobs can have silent devices, and the USB entry is skipped. A device is silent when it
// had at least one failure and no accepted answer: one failed and one answered property leave it
// not silent.
QList<QPair<QString, QString>> DeviceControlTask::silentDevices() const
{
    QList<QPair<QString, QString>> silent;
    if (m_controlType != READ)
        return silent;
    const QMutexLocker locker(&m_answersMutex);
    for (auto it = m_addresses.cbegin(); it != m_addresses.cend(); ++it) {
        if (it.key() == kUsbDeviceKey)
            continue;
        for (const QString &serial : it.value()) {
            const QString key = deviceKey(it.key(), serial);
            if (m_failedDevices.contains(key) && !m_answeredDevices.contains(key))
                silent.append({it.key(), serial});
        }
    }
    return silent;
}

// Returns true when no device was silent, so endJob keeps its success. Otherwise each silent
// device gets a log line and a no-reply signal.
bool DeviceControlTask::reportSilentDevices()
{
    const QList<QPair<QString, QString>> silent = silentDevices();
    for (const auto &device : silent) {
        writeLog(kNoReplyLine.arg(device.first, device.second));
        Q_EMIT signalReadDeviceNoReply(device.second);
    }
    return silent.isEmpty();
}

void DeviceControlTask::handleLog(const QString &status)
{
    Q_EMIT signalLog(m_taskId, status);
}

void DeviceControlTask::handleMetrics(int totalDevices, int remainingDevices, int totalProperties,
                                      int remainingProperties)
{
    Q_EMIT signalMetrics(m_taskId, totalDevices, remainingDevices, totalProperties, remainingProperties);
}

void DeviceControlTask::handleReadDevicesStart()
{
    Q_EMIT signalReadDevicesStart(m_taskId);
    Q_EMIT signalTaskStatus(m_taskId, kStatusRead);
}

// The engine's id is the task id as text, for example "7" for task 7. A non-numeric id fails the
// ok check and is ignored.
void DeviceControlTask::handleScanComplete(const QString &id)
{
    bool ok = false;
    if (id.toInt(&ok, 10) == m_taskId && ok)
        handleScanComplete();
}

// Both the scan engine's completion and the USB interface's completion end the job here.
void DeviceControlTask::handleScanComplete()
{
    endJob(true);
}

void DeviceControlTask::handleScanFailed()
{
    endJob(false);
}

// Applies only to USB jobs with the abort flag set that have not yet ended. The job then logs a
// cancellation and ends as an error, and true tells the caller to add nothing further.
bool DeviceControlTask::endAbortedUsbJob()
{
    if (!isUsbJob() || !m_abort.load() || m_jobEnded)
        return false;
    logLine(kCancelledLine);
    endJob(false);
    return true;
}

void DeviceControlTask::endJob(bool success)
{
    // A USB discovery reports completion after its property reads and again
    // at its end; the job ends once.
    if (m_jobEnded)
        return;
    m_jobEnded = true;
    // A read whose device never answered did not read it, although every
    // request ended: it ends as an error, so the user sees it.
    if (success)
        success = reportSilentDevices();
    // The order is log line, then status, then signalEnd, so listeners see the final status before
    // the end.
    logLine(success ? kEndedLine : kErrorEndedLine);
    Q_EMIT signalTaskStatus(m_taskId, success ? kStatusEnded : kStatusEndedError);
    Q_EMIT signalEnd(m_taskId);
}

// Passes the addresses to the engine and logs with the internal line. The confirmation is sent
// even when the task has no engine.
void DeviceControlTask::pause(const QStringList &ipAddressList)
{
    if (!isScanKind())
        return;
    if (ScanEngineV2 *engine = m_scanEngine)
        engine->pause(ipAddressList);
    logLine(kPausedForLine, addressListText(ipAddressList));
    Q_EMIT signalPauseConfirmation(m_taskId);
}

void DeviceControlTask::resume(const QStringList &ipAddressList)
{
    if (!isScanKind())
        return;
    if (ScanEngineV2 *engine = m_scanEngine)
        engine->resume(ipAddressList);
    logLine(kResumedForLine, addressListText(ipAddressList));
}

// Only this task's id is accepted. The engine gets an empty list, and the confirmation follows as
// in pause().
void DeviceControlTask::pauseTask(int taskID)
{
    if (!isScanKind() || taskID != m_taskId)
        return;
    if (ScanEngineV2 *engine = m_scanEngine)
        engine->pause(QStringList());
    logLine(kPausedLine);
    Q_EMIT signalPauseConfirmation(m_taskId);
}

void DeviceControlTask::resumeTask(int taskID)
{
    if (!isScanKind() || taskID != m_taskId)
        return;
    if (ScanEngineV2 *engine = m_scanEngine)
        engine->resume(QStringList());
    logLine(kResumedLine);
}

// Only sets the flag, for scan kinds with a matching id. A USB job sees it when its synchronous
// call returns, in endAbortedUsbJob().
void DeviceControlTask::abortTask(int taskID)
{
    if (isScanKind() && taskID == m_taskId)
        m_abort.store(true);
}

// Unlike abortTask(), this applies no kind or id check.
void DeviceControlTask::abortJob()
{
    m_abort.store(true);
}

void DeviceControlTask::cancelTask(int taskID)
{
    // An aborted USB job has already ended (and said so).
    if (!isScanKind() || taskID != m_taskId || m_jobEnded)
        return;
    // The cancellation is logged before the engine is told to abort; this method does not report
    // the job's end itself.
    logLine(kCancelledLine);
    if (ScanEngineV2 *engine = m_scanEngine)
        engine->abort();
}
