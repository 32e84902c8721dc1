/*
 * Implements the USBDevice base. A fixed table of token and display-name pairs drives property
 * lookup in both directions. readProperties emits signalPropertyRead for each table entry the
 * subclass exposes as a Qt property. writeNamedProperty checks the meta-object first and then
 * hands the write to writePropertyValue. Configuration messages are built by the static helpers
 * registerMessage and levelsMessage, then sent through the subclass's sendBufferByPortIndex under
 * the device's recursive exchange mutex. Address-register writes are meant to run between
 * enterAddressMode and leaveAddressMode, and writePlayerFixtureProperties brackets them that way.
 * The remaining fixture and RDM operations are defaults that return false, -1 or empty values.
 */
#include "usbdevice.h"

#include "usbconstants.h"
#include "usbsleeper.h"

#include <QMetaProperty>
#include <QVariant>

using namespace UsbConstants;

namespace {

// One table row: token is the Qt property name a device subclass exposes, and displayName is the
// name callers pass in and signals carry.
struct PropertyName
{
    const char *token;
    const char *displayName;
};

// Row order is the order in which readProperties emits values. Lookups scan this array in both
// directions and return the first match.
constexpr PropertyName kPropertyNames[] = {
    {"date_time", "Date and Time"},
    {"latitude", "Latitude"},
    {"longitude", "Longitude"},
    {"time_zone", "Time Zone"},
    {"active_show", "Active Show"},
    {"memory_info", "Memory"},
    {"product_string", "Product Name"},
    {"production_date", "Production Date"},
    {"firmware_version", " Firmware Version"},
    {"driver_version", "Driver Version"},
};

// Appends the low 32 bits of the serial, most significant byte first; higher bits are dropped. For
// example, 0x12345678 appends 12 34 56 78.
void appendSerial32(QByteArray *message, quint64 fixture)
{
    for (int shift = 24; shift >= 0; shift -= 8)
        message->append(char((fixture >> shift) & 0xFF));
}

} // namespace

USBDevice::USBDevice(int kind)
    : m_kind(kind)
    , m_name(kindName(kind))
{
}

USBDevice::~USBDevice() = default;

// Kinds not listed fall back to a generic name. The constructor stores the result in m_name.
QString USBDevice::kindName(int kind)
{
    switch (kind) {
    case kKindTessor: return QStringLiteral("Tessor 3");
    case kKindWidget: return QStringLiteral("Dravik Pro");
    case kKindBrivo: return QStringLiteral("Brivo Player");
    default: return QStringLiteral("Unknown Device");
    }
}

const QHash<QString, QString> &USBDevice::propertyNames()
{
    // Built once on the first call (C++ static initialisation is thread-safe), so the returned
    // reference stays valid for the rest of the program.
    static const QHash<QString, QString> table = [] {
        QHash<QString, QString> names;
        for (const PropertyName &entry : kPropertyNames)
            names.insert(QLatin1String(entry.token), QLatin1String(entry.displayName));
        return names;
    }();
    return table;
}

QString USBDevice::usbPropertyToken(const QString &displayName)
{
    // Linear scan with an exact, case-sensitive comparison. An unknown display name gives an empty
    // string, which writeNamedProperty treats as a refusal.
    for (const PropertyName &entry : kPropertyNames) {
        if (displayName == QLatin1String(entry.displayName))
            return QLatin1String(entry.token);
    }
    return QString();
}

bool USBDevice::writeNamedProperty(QObject *device, const QString &displayName, const QString &value)
{
    // A null device and an unknown display name both return false before the meta-object is
    // touched.
    const QString token = usbPropertyToken(displayName);
    if (!device || token.isEmpty())
        return false;
    const QByteArray name = token.toLatin1();
    // setProperty on an unknown name would add a dynamic property and
    // report false; a read-only property also reports false.
    const int index = device->metaObject()->indexOfProperty(name.constData());
    if (index < 0 || !device->metaObject()->property(index).isWritable())
        return false;
    // A device's setter says whether the device took the value; a plain
    // QObject's property write can only say that the property exists.
    if (auto *usbDevice = qobject_cast<USBDevice *>(device))
        return usbDevice->writePropertyValue(name, value);
    return device->setProperty(name.constData(), QVariant(value));
}

QString USBDevice::dottedVersion(quint64 version)
{
    // Each field is printed as a decimal byte. For example, 0x010203 gives "1.2.3"; bits above 23
    // are ignored.
    return tr("%1.%2.%3").arg((version >> 16) & 0xFF).arg((version >> 8) & 0xFF).arg(version & 0xFF);
}

quint64 USBDevice::serialNumber()
{
    return m_serial;
}

bool USBDevice::enterAddressMode(int port)
{
    // The mutex is recursive, so callers that already hold it, such as
    // writePlayerFixtureProperties, can call this. The wait after the send runs even when the send
    // failed, and the result reports only the send.
    const ExchangeLock lock(m_exchange);
    const bool sent = sendBufferByPortIndex(port, kAddressModeStartCode, kAddressModeUnlock.data(), int(kAddressModeUnlock.size()));
    UsbSleeper::sleep(kConfigurationWaitMs);
    return sent;
}

bool USBDevice::leaveAddressMode(int port)
{
    // Same pattern as enterAddressMode: the wait always runs, and only the send's result is
    // returned.
    const ExchangeLock lock(m_exchange);
    const bool sent = sendBufferByPortIndex(port, kLeaveAddressModeStartCode, kLeaveAddressModePattern.data(), int(kLeaveAddressModePattern.size()));
    UsbSleeper::sleep(kConfigurationWaitMs);
    return sent;
}

QByteArray USBDevice::registerMessage(quint64 fixture, quint16 reg, uchar value)
{
    // The layout is 11 bytes: tag, check byte, register high, register low, 0x00, 0x01, four
    // serial bytes, value.
    QByteArray message;
    message.append(char(kRegisterMessageTag));
    message.append(char(0));                        // check byte, filled below
    message.append(char(reg >> 8));
    message.append(char(reg & 0xFF));
    message.append(char(0x00));
    message.append(char(0x01));
    appendSerial32(&message, fixture);
    message.append(char(value));
    // The sum is taken while byte 1 is still zero. The check byte is then chosen so that all 11
    // bytes, summed modulo 256, equal the low byte of kRegisterCheckValue.
    uint sum = 0;
    for (char byte : message)
        sum += uchar(byte);
    message[1] = char((kRegisterCheckValue - sum) & 0xFF);
    return message;
}

// Takes no lock itself; writeDmxAddress, its caller in this class, holds the exchange lock around
// both register writes.
bool USBDevice::writeRegister(int port, quint64 fixture, quint16 reg, uchar value)
{
    const QByteArray message = registerMessage(fixture, reg, value);
    const bool sent = sendBufferByPortIndex(port, kRegisterWriteStartCode,
                                            reinterpret_cast<const uchar *>(message.constData()), int(message.size()));
    UsbSleeper::sleep(kConfigurationWaitMs);
    return sent;
}

bool USBDevice::writeDmxAddress(int port, quint64 fixture, int address)
{
    const ExchangeLock lock(m_exchange);
    // DMX addresses are 1-based, but the registers hold a 0-based offset. For example, address 300
    // gives offset 299 = 0x012B, so the high byte is 0x01 and the low byte is 0x2B. The high
    // register is written first and its result is ignored; only the low write decides the return
    // value.
    const int offset = address - 1;
    writeRegister(port, fixture, kRegisterDmxAddressHigh, uchar((offset >> 8) & 0xFF));
    return writeRegister(port, fixture, kRegisterDmxAddressLow, uchar(offset & 0xFF));
}

QByteArray USBDevice::levelsMessage(quint64 fixture, uchar first, uchar second, uchar third, int fourth, int fifth)
{
    // Layout: four serial bytes, four 0xFF bytes, three levels, then the optional two. Those last
    // two are appended only when neither is -1, and only their low byte is kept, so 300 becomes
    // 0x2C.
    QByteArray message;
    appendSerial32(&message, fixture);
    message.append(4, char(0xFF));
    message.append(char(first));
    message.append(char(second));
    message.append(char(third));
    if (fourth != -1 && fifth != -1) {
        message.append(char(fourth & 0xFF));
        message.append(char(fifth & 0xFF));
    }
    return message;
}

bool USBDevice::setFixtureLevels(int port, quint64 fixture, uchar first, uchar second, uchar third, int fourth, int fifth)
{
    const ExchangeLock lock(m_exchange);
    const QByteArray message = levelsMessage(fixture, first, second, third, fourth, fifth);
    return sendBufferByPortIndex(port, kFixtureLevelsStartCode,
                                 reinterpret_cast<const uchar *>(message.constData()), int(message.size()));
}

bool USBDevice::identifyFixture(int port, quint64 fixture, bool on)
{
    // Identify is a short 11-byte levels message with only the second level set, to 255 when on
    // and 0 when off.
    return setFixtureLevels(port, fixture, 0, on ? 255 : 0, 0, -1, -1);
}

// The default sends nothing and reports success for any properties.
bool USBDevice::writeFixtureProperties(quint64, QHash<QString, QString>)
{
    return true;
}

bool USBDevice::writePlayerFixtureProperties(quint64 fixture, QHash<QString, QString> properties)
{
    const ExchangeLock lock(m_exchange);
    // take removes "Port" so the loop never sees it. A missing or non-numeric port gives port 0.
    const int port = properties.take(QStringLiteral("Port")).toInt();
    bool result = true;
    // Address writes are attempted only when entering address mode succeeded, but leaveAddressMode
    // always runs. A failure to leave also makes the result false.
    if (enterAddressMode(port)) {
        for (auto it = properties.cbegin(); it != properties.cend(); ++it) {
            // writeDmxAddress is evaluated before result, so every matching entry is written even
            // after an earlier failure.
            if (it.key().compare(QLatin1String("DMX Address"), Qt::CaseInsensitive) == 0)
                result = writeDmxAddress(port, fixture, it.value().toInt()) && result;
        }
    }
    return leaveAddressMode(port) && result;
}

void USBDevice::readProperties()
{
    const ExchangeLock lock(m_exchange);
    // The lock is held across the whole loop so every value comes from one exchange session.
    // Entries whose token is not a Qt property of this subclass are skipped, so each device
    // reports only what it exposes, tagged with m_serial.
    for (const PropertyName &entry : kPropertyNames) {
        const QString displayName = QLatin1String(entry.displayName);
        const QByteArray token = usbPropertyToken(displayName).toLatin1();
        if (metaObject()->indexOfProperty(token.constData()) < 0)
            continue;
        Q_EMIT signalPropertyRead(m_serial, displayName, property(token.constData()).toString());
    }
}

bool USBDevice::sendRdmPacket(const uchar *, int) { return false; }
bool USBDevice::sendRdmDiscoveryPacket(const uchar *, int) { return false; }

int USBDevice::receivePacket(uchar *, ushort *length)
{
    *length = 0;
    return 2;
}

void USBDevice::discoverFixtures() {}

// Sets the address to 0 so callers never read an unset value, then reports failure.
bool USBDevice::readFixtureDmxAddress(int, quint64, short *address)
{
    *address = 0;
    return false;
}

QString USBDevice::readFixtureModelDescription(int, quint64) { return QString(); }
// -1 is the "not available" result of the int reads here. readFixture in USBInterface drops
// replies whose value parses as -1.
int USBDevice::readFixturePersonality(int, quint64) { return -1; }
bool USBDevice::writeFixturePersonality(int, quint64, int) { return false; }
QString USBDevice::readFixtureSoftwareVersion(int, quint64) { return QString(); }
int USBDevice::readFixtureCurve(int, quint64) { return -1; }
bool USBDevice::writeFixtureCurve(int, quint64, int) { return false; }
QByteArray USBDevice::readFixtureStartupChannels(int, quint64) { return QByteArray(); }
bool USBDevice::writeFixtureStartupChannels(int, quint64, QByteArray) { return false; }
int USBDevice::readFixtureLedChemistry(int, quint64) { return -1; }
int USBDevice::portNumber() { return m_port; }
QString USBDevice::readFixtureProperty(int, quint64, QString) { return QString(); }
bool USBDevice::writePropertyValue(const QByteArray &, const QString &) { return false; }
