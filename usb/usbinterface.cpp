/*
 * Keeps the process-wide table of USB devices keyed by serial number and runs scans, property
 * reads and writes over them. Long jobs look devices up under m_tableMutex, then work outside it
 * while each device call takes that device's exchange mutex. These jobs check UsbAbort between
 * steps, and most of them end by emitting signalScanComplete. Light output and identify requests
 * use only try-locks, so a busy device skips a frame rather than waiting. An identify that cannot
 * run is kept per serial and sent when a lock is next won, or when a job's KeptIdentifySender goes
 * out of scope.
 */
#include "usbinterface.h"

#include "brpdevice.h"
#include "brpengine.h"
#include "enttecdevice.h"
#include "ftdiengine.h"
#include "tsrdevice.h"
#include "usbabort.h"
#include "usbconstants.h"
#include "usbdevice.h"
#include "usblog.h"
#include "usbsleeper.h"
#include "vyrexidentifier.h"

#include <QDebug>

using namespace UsbConstants;

// Sends the identifies kept while a job held its device, once the job
// (and with it every device lock it took) is over.
class KeptIdentifySender
{
public:
    explicit KeptIdentifySender(USBInterface *usb) : m_usb(usb) {}
    // Sending from the destructor means it runs on every exit path, including early returns on
    // abort or on a missing device.
    ~KeptIdentifySender() { m_usb->sendKeptIdentifies(); }
    KeptIdentifySender(const KeptIdentifySender &) = delete;
    KeptIdentifySender &operator=(const KeptIdentifySender &) = delete;

private:
    USBInterface *m_usb;
};

namespace {

// Guards only the creation and clearing of g_instance, not use of the object it points to.
std::mutex g_instanceMutex;
USBInterface *g_instance = nullptr;

// The fixture properties readFixture asks for, in this order; each name is passed to
// readFixtureProperty unchanged.
const char *const kFixturePropertyNames[] = {"DMX Address", "Device Model Description", "Dimming Curve",
                                            "DMX Personality", "LED Chemistry", "Firmware Version"};

} // namespace

// Created lazily on the first call. The destructor clears g_instance, so a later call makes a new
// interface.
USBInterface *USBInterface::instance()
{
    const std::lock_guard<std::mutex> lock(g_instanceMutex);
    if (!g_instance)
        g_instance = new USBInterface;
    return g_instance;
}

USBInterface::USBInterface()
    : m_ftdiEngine(FTDIEngine::instance())
{
}

// The table owns its devices, so they are all deleted here under the table lock.
USBInterface::~USBInterface()
{
    {
        const std::lock_guard<std::mutex> lock(g_instanceMutex);
        if (g_instance == this)
            g_instance = nullptr;
    }
    const std::lock_guard<std::mutex> lock(m_tableMutex);
    qDeleteAll(m_devices);
    m_devices.clear();
    m_connected.clear();
    m_ftdiEngine = nullptr;
}

// Takes ownership of device. If another object already holds that serial, it is replaced: it is
// removed from m_connected and deleted after the table lock is released. Registering the same
// pointer twice returns early, so its relay is never connected twice.
void USBInterface::registerDevice(USBDevice *device)
{
    USBDevice *replaced = nullptr;
    {
        const std::lock_guard<std::mutex> lock(m_tableMutex);
        replaced = m_devices.value(device->serialMember());
        if (replaced == device)
            return;
        m_devices.insert(device->serialMember(), device);
        m_connected.remove(replaced);
    }
    // Relays run in the emitting thread, so the caller sees its own results.
    connect(device, &USBDevice::signalPropertyRead, this, &USBInterface::signalPropertyRead, Qt::DirectConnection);
    delete replaced;   // closes its handle rather than leaking it
}

QList<quint64> USBInterface::deviceKeys()
{
    const std::lock_guard<std::mutex> lock(m_tableMutex);
    return m_devices.keys();
}

QList<USBDevice *> USBInterface::devices()
{
    const std::lock_guard<std::mutex> lock(m_tableMutex);
    return m_devices.values();
}

USBDevice *USBInterface::findDevice(quint64 serialNumber)
{
    const std::lock_guard<std::mutex> lock(m_tableMutex);
    return m_devices.value(serialNumber);
}

void USBInterface::discoverDevices()
{
    // FTDI entries of any other kind are ignored.
    const QList<QPair<quint64, int>> listed = m_ftdiEngine->listDevices();
    for (const QPair<quint64, int> &entry : listed) {
        if (UsbAbort::requested())
            break;
        if (entry.second == kFtdiKindWidget)
            registerDevice(new EnttecDevice(entry.first, m_ftdiEngine));
        else if (entry.second == kFtdiKindTessor)
            registerDevice(new TsrDevice(entry.first, m_ftdiEngine));
    }
    // A port a registered player holds is not opened a second time.
    QStringList held;
    for (USBDevice *device : devices()) {
        if (auto *player = qobject_cast<BrpDevice *>(device))
            held.append(player->portName());
    }
    // An abort skips port listing entirely. Ports held by registered players are skipped, and a
    // port that fails to open has its BrpDevice deleted.
    const QStringList ports = UsbAbort::requested() ? QStringList() : BrpEngine::instance()->listPorts();
    for (const QString &port : ports) {
        if (held.contains(port))
            continue;
        auto *player = new BrpDevice(port);
        if (player->isOpen()) {
            registerDevice(player);
            // Stops at the first port that opens, so each scan adds at most one new player.
            break;
        }
        delete player;
    }
    // Every device, new or old, is announced with createdUsbDevice on every scan. m_connected
    // makes sure the discovery relay is connected only once per device object.
    const QList<USBDevice *> all = devices();
    for (USBDevice *device : all) {
        bool first = false;
        {
            const std::lock_guard<std::mutex> lock(m_tableMutex);
            if (!m_connected.contains(device)) {
                m_connected.insert(device);
                first = true;
            }
        }
        if (first)
            connect(device, &USBDevice::signalDiscoveredUSBFixtures, this, &USBInterface::handleDiscoveredUSBFixtures, Qt::DirectConnection);
        Q_EMIT createdUsbDevice(device->name(), device->serialMember());
    }
    // Runs even after an abort, since readDeviceProperties checks the abort flag before each
    // device.
    readDeviceProperties(deviceKeys());
    Q_EMIT signalDiscoverEnd();
    Q_EMIT signalScanComplete();
}

void USBInterface::discoverFixtures()
{
    const KeptIdentifySender keptIdentifies(this);
    // Every device is asked in turn (each reports while it is asked), so the
    // discovery is complete once the last one returned, whatever each found:
    // responders, none, or no RDM at all.
    const QList<USBDevice *> all = devices();
    for (USBDevice *device : all) {
        if (UsbAbort::requested())
            break;
        device->identifyFixture(0, 0, false);
        device->discoverFixtures();
    }
    Q_EMIT signalScanComplete();
}

void USBInterface::handleDiscoveredUSBFixtures(quint64 uid, quint8 port, QList<quint64> snList)
{
    // Every report emits the end signal, but only non-empty lists are forwarded.
    Q_EMIT signalDiscoverUSBFixturesEnd();
    if (!snList.isEmpty())
        Q_EMIT signalDiscoveredUSBFixtures(uid, port, snList);
}

void USBInterface::readDeviceProperties(const QList<quint64> &serialNumbers)
{
    const KeptIdentifySender keptIdentifies(this);
    Q_EMIT signalReadPropertiesStarted();
    const int total = int(serialNumbers.size());
    const int properties = int(USBDevice::propertyNames().size());
    // signalMetrics reports how many devices remain. With 3 serials it sends (3, 2, …) after the
    // first and (3, 0, …) after the last. A serial with no device still counts toward progress but
    // gets no signalReadDeviceEnd.
    for (int i = 0; i < total && !UsbAbort::requested(); ++i) {
        if (USBDevice *device = findDevice(serialNumbers.at(i))) {
            device->readProperties();
            Q_EMIT signalReadDeviceEnd(serialNumberToString(serialNumbers.at(i)));
        }
        Q_EMIT signalMetrics(total, total - 1 - i, properties, 0);
    }
    Q_EMIT signalScanComplete();
}

void USBInterface::readFixture(USBDevice *device, quint64 fixture)
{
    const int port = device->portNumber();
    const QString serial = serialNumberToString(fixture);
    for (const char *name : kFixturePropertyNames) {
        if (UsbAbort::requested())
            return;
        const QString value = device->readFixtureProperty(port, fixture, QLatin1String(name));
        // toInt gives 0 for non-numeric text, so only replies that parse as -1 are dropped, and a
        // text reply such as a model description is always emitted.
        if (value.toInt() != -1)
            Q_EMIT signalReadReply(0, QString(), serial, QLatin1String(name), QString(), value);
    }
    const QByteArray startup = device->readFixtureStartupChannels(port, fixture);
    // Emits one reply per startup byte, numbered from 1, with the byte as an unsigned decimal.
    for (int k = 1; k <= startup.size(); ++k)
        Q_EMIT signalReadReply(0, QString(), serial, QStringLiteral("Startup Channel %1").arg(k), QString(),
                             QString::number(uchar(startup.at(k - 1))));
    Q_EMIT signalReadDeviceEnd(serial);
}

void USBInterface::readFixtureProperties(const FixturePairs &pairs)
{
    const KeptIdentifySender keptIdentifies(this);
    Q_EMIT signalReadPropertiesStarted();
    // Each pair is (device serial, fixture serial). Pairs whose device is not in the table are
    // skipped without a failure.
    for (const QPair<quint64, quint64> &pair : pairs) {
        if (UsbAbort::requested())
            break;
        if (USBDevice *device = findDevice(pair.first))
            readFixture(device, pair.second);
    }
    Q_EMIT signalScanComplete();
}

bool USBInterface::writeDeviceProperties(quint64 serialNumber, const QHash<QString, QString> &properties)
{
    const KeptIdentifySender keptIdentifies(this);
    // A write to a device that is not connected did not happen: it is reported
    // as a failure, never as success.
    USBDevice *device = findDevice(serialNumber);
    if (!device)
        return false;
    // Holding the device lock across the loop keeps all writes in one exchange, away from light
    // output, which only try-locks. A failing property does not stop the rest. An abort returns
    // false even if earlier writes already went out.
    const std::lock_guard<std::recursive_mutex> lock(device->exchangeMutex());
    bool result = true;
    for (auto it = properties.cbegin(); it != properties.cend(); ++it) {
        if (UsbAbort::requested())
            return false;
        result = USBDevice::writeNamedProperty(device, it.key(), it.value()) && result;
    }
    return result;
}

bool USBInterface::writeFixtureProperties(const FixturePairs &pairs, const QHash<QString, QString> &properties)
{
    const KeptIdentifySender keptIdentifies(this);
    bool result = true;
    for (const QPair<quint64, quint64> &pair : pairs) {
        if (UsbAbort::requested())
            return false;   // an aborted write did not happen
        USBDevice *device = findDevice(pair.first);
        if (!device) {
            result = false;   // the fixture's device is not connected
            continue;
        }
        result = device->writeFixtureProperties(pair.second, properties) && result;
        // The wait follows every fixture that was written, including the last one.
        UsbSleeper::sleep(kFixtureWriteWaitMs);
    }
    return result;
}

bool USBInterface::writeFixtureDmxAddresses(quint64 serialNumber, const QHash<QString, QString> &addresses)
{
    const KeptIdentifySender keptIdentifies(this);
    USBDevice *device = findDevice(serialNumber);
    if (!device)
        return false;
    const int port = device->portNumber();
    bool result = true;
    bool first = true;
    // Keys are fixture serials as strings and values are DMX addresses, visited in hash order. The
    // wait sits between writes, never before the first. No lock is held across writes here,
    // because each writeDmxAddress takes the device lock itself.
    for (auto it = addresses.cbegin(); it != addresses.cend(); ++it) {
        if (!first)
            UsbSleeper::sleep(kFixtureWriteWaitMs);
        if (UsbAbort::requested())
            return false;
        first = false;
        result = device->writeDmxAddress(port, serialNumberFromString(it.key()), it.value().toInt()) && result;
    }
    return result;
}

// Try-locks so light output never waits on a running job: a busy device gives null and the frame
// is skipped. On success, identifies kept for this serial are sent first under the lock, and the
// lock stays with the caller through *lock.
USBDevice *USBInterface::lockIdleDevice(quint64 serialNumber, std::unique_lock<std::recursive_mutex> *lock)
{
    USBDevice *device = findDevice(serialNumber);
    if (!device)
        return nullptr;
    *lock = std::unique_lock<std::recursive_mutex>(device->exchangeMutex(), std::try_to_lock);
    if (!lock->owns_lock()) {
        qCDebug(lcUsb) << "USBInterface: device" << serialNumber << "busy, light output frame skipped";
        return nullptr;
    }
    sendKeptIdentifies(serialNumber, device);
    return device;
}

void USBInterface::keepIdentify(quint64 serialNumber, const PendingIdentify &identify)
{
    // Only the latest request per port and fixture is kept. For example, on then off for fixture 7
    // on port 1 leaves just the off.
    const std::lock_guard<std::mutex> lock(m_keptMutex);
    QList<PendingIdentify> &kept = m_keptIdentifies[serialNumber];
    kept.removeIf([&](const PendingIdentify &entry) {
        return entry.port == identify.port && entry.fixture == identify.fixture;
    });
    kept.append(identify);
}

void USBInterface::sendKeptIdentifies(quint64 serialNumber, USBDevice *device)
{
    // The list is taken out under m_keptMutex and sent after it is released, so keepIdentify never
    // waits on device I/O, and each kept identify is sent once. The caller must hold the device
    // lock.
    QList<PendingIdentify> kept;
    {
        const std::lock_guard<std::mutex> lock(m_keptMutex);
        kept = m_keptIdentifies.take(serialNumber);
    }
    for (const PendingIdentify &identify : std::as_const(kept))
        device->identifyFixture(identify.port, identify.fixture, identify.on);
}

void USBInterface::sendKeptIdentifies()
{
    QList<quint64> serials;
    {
        const std::lock_guard<std::mutex> lock(m_keptMutex);
        serials = m_keptIdentifies.keys();
    }
    // A device that is still busy, or a serial with no device, keeps its list for the next try.
    // Each device lock is released at the end of its iteration.
    for (quint64 serialNumber : std::as_const(serials)) {
        std::unique_lock<std::recursive_mutex> deviceLock;
        lockIdleDevice(serialNumber, &deviceLock);
    }
}

void USBInterface::identifyFixture(quint64 serialNumber, int port, quint64 fixture, bool on)
{
    std::unique_lock<std::recursive_mutex> lock;
    if (USBDevice *device = lockIdleDevice(serialNumber, &lock)) {
        device->identifyFixture(port, fixture, on);
        return;
    }
    // An identify for a serial with no device is dropped; for a busy device it is kept.
    if (!findDevice(serialNumber))
        return;
    keepIdentify(serialNumber, {port, fixture, on});
    // The job may have ended (and sent what was kept) between the two:
    // one more try sends it now.
    lockIdleDevice(serialNumber, &lock);
}

void USBInterface::sendPortData(quint64 serialNumber, quint8 port, const QByteArray &data, int length)
{
    std::unique_lock<std::recursive_mutex> lock;
    USBDevice *device = lockIdleDevice(serialNumber, &lock);
    if (!device)
        return;
    // The length check runs only after the device lock is won, and a refused length is only
    // logged.
    if (length < 0 || length > data.size()) {
        qCDebug(lcUsb) << "USBInterface::sendPortData: length" << length << "for" << data.size() << "bytes refused";
        return;
    }
    device->sendPortData(port, reinterpret_cast<const uchar *>(data.constData()), length);
}

void USBInterface::sendBufferByPortIndex(quint64 serialNumber, int port, uint startCode, const QByteArray &data, int length)
{
    std::unique_lock<std::recursive_mutex> lock;
    USBDevice *device = lockIdleDevice(serialNumber, &lock);
    if (!device)
        return;
    if (length < 0 || length > data.size()) {
        qCDebug(lcUsb) << "USBInterface::sendBufferByPortIndex: length" << length << "for" << data.size() << "bytes refused";
        return;
    }
    // Callers number ports from 1, while the device's sendBufferByPortIndex takes a 0-based index.
    device->sendBufferByPortIndex(port - 1, startCode, reinterpret_cast<const uchar *>(data.constData()), length);
}
