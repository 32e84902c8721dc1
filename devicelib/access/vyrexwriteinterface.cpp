#include "vyrexwriteinterface.h"

#include "devicedictionary.h"
#include "networkmanager.h"
#include "propertymapper.h"
#include "sequencenumbergenerator.h"
#include "vyrexidentifier.h"
#include "vyrexreadinterface.h"
#include "vyrexrequestbuilders.h"

#include <QDebug>
#include <QMutexLocker>
#include <QThread>

#include <algorithm>

namespace {

const QString kDeviceNameToken = QStringLiteral("DEVICE_NAME");
const QString kIpAddressToken = QStringLiteral("IPV4_IP_ADDRESS");
const QString kStartupChannel = QStringLiteral("Startup Channel ");
const QString kSacnUniverse = QStringLiteral("sACN Universe");
const QString kRangeKind = QStringLiteral("Range");
constexpr quint32 kUnscaledMax = 255;
constexpr quint32 kSacnUniverseOffset = 0x10000;
constexpr int kBytesPerWord = 8; // EEPROM bytes of one value before the shift wraps

// A number with a C-style base prefix ("0x" hex, leading "0" octal, else
// decimal), or false for a text that is not one.
bool parseCStyle(const QString &text, quint64 *value)
{
    const QString trimmed = text.trimmed();
    if (trimmed.isEmpty() || trimmed.startsWith(QLatin1Char('-')) || trimmed.startsWith(QLatin1Char('+')))
        return false;
    bool ok = false;
    *value = trimmed.toULongLong(&ok, 0);
    return ok;
}

bool parseDecimal(const QString &text, quint64 *value)
{
    const QString trimmed = text.trimmed();
    if (trimmed.isEmpty() || !std::all_of(trimmed.cbegin(), trimmed.cend(), [](QChar c) { return c.isDigit(); }))
        return false;
    bool ok = false;
    *value = trimmed.toULongLong(&ok, 10);
    return ok;
}

// "[a, b, ...]" or a single number: one byte each; an empty list part is 0.
bool parseByteList(const QString &text, QByteArray *bytes)
{
    QString list = text;
    if (list.contains(QLatin1Char('[')))
        list.remove(QLatin1Char('[')).remove(QLatin1Char(']'));
    const bool isList = text.contains(QLatin1Char('['));
    const QStringList parts = isList ? list.split(QLatin1Char(','), Qt::KeepEmptyParts) : QStringList{list};
    for (const QString &part : parts) {
        quint64 value = 0;
        if (isList && part.trimmed().isEmpty()) {
            bytes->append(char(0));
            continue;
        }
        if (!parseCStyle(part, &value) || value > VyrexWriteInterface::kByteMax)
            return false;
        bytes->append(char(value));
    }
    return true;
}

void refuseRawValue(const QString &value, const char *expected)
{
    qWarning().noquote() << "[writeRawValue] value" << ('"' + value + '"') << "refused: expected" << expected;
}

} // namespace

VyrexWriteInterface *VyrexWriteInterface::instance()
{
    static VyrexWriteInterface *const object =
        new VyrexWriteInterface(VyrexReadInterface::instance(), DeviceDictionary::instance(),
                                PropertyMapper::instance(), NetworkManager::instance());
    return object;
}

VyrexWriteInterface::VyrexWriteInterface(VyrexReadInterface *readInterface, DeviceDictionary *dictionary,
                                         PropertyMapper *propertyMapper, NetworkManager *networkManager,
                                         QObject *parent)
    : QObject(parent)
    , m_readInterface(readInterface)
    , m_deviceDictionary(dictionary)
    , m_propertyMapper(propertyMapper)
    , m_networkManager(networkManager)
{
}

VyrexWriteInterface::~VyrexWriteInterface() = default;

bool VyrexWriteInterface::send(const QString &address, const QByteArray &datagram)
{
    return !datagram.isEmpty() && m_networkManager->send(address, datagram, NetworkManager::VYREX);
}

bool VyrexWriteInterface::isHeld(const QString &address) const
{
    QMutexLocker locker(&m_lock);
    return m_heldAddresses.contains(address);
}

bool VyrexWriteInterface::enterAdvancedMode(const QString &address, quint32 sequenceNumber)
{
    if (isHeld(address))
        return true;
    if (sequenceNumber == 0)
        sequenceNumber = SequenceNumberGenerator::instance().next();
    const QByteArray datagram = buildAdvancedModeDatagram(sequenceNumber);
    for (int i = 0; i < kAdvancedModeRepeats; ++i) {
        if (!send(address, datagram))
            return false;
        QThread::msleep(kAdvancedModePauseMs);
    }
    return true;
}

bool VyrexWriteInterface::exitAdvancedMode(const QString &address, quint32 sequenceNumber)
{
    if (isHeld(address))
        return true;
    if (sequenceNumber == 0)
        sequenceNumber = SequenceNumberGenerator::instance().next();
    const bool sent = send(address, buildResetFixtureDatagram(sequenceNumber));
    QThread::msleep(kResetPauseMs);
    return sent;
}

bool VyrexWriteInterface::writeProperty(const QString &address, const QString &serialNumber,
                                        const QString &propertyName, const QString &value)
{
    const quint32 sequence = SequenceNumberGenerator::instance().next();
    const quint64 serial = serialNumberFromString(serialNumber);
    if (serial == 0)
        return false;
    const QStringList candidates =
        m_deviceDictionary->getTokenNames(serial) + m_deviceDictionary->getAllVariantTokenNames(serial);
    const QString token = m_propertyMapper->getTokenName(propertyName, candidates);
    const quint32 deviceValue = m_propertyMapper->toDeviceValueByToken(token, value);
    const QList<quint16> writeAddresses = m_deviceDictionary->getWriteAddresses(serial, token);
    const int type = m_deviceDictionary->getDeviceType(serial);
    const bool rdm = m_propertyMapper->isRdmToken(token);

    switch (type) {
    case DeviceDictionary::FIXTURE:
        return writeFixtureProperty(address, sequence, serial, writeAddresses, deviceValue);
    case DeviceDictionary::NVU:
    case DeviceDictionary::ETHERNET_FIXTURE:
    case DeviceDictionary::ETHERNET:
    case DeviceDictionary::KEYPAD:
        return writeSupplyProperty(address, sequence, token, writeAddresses, deviceValue, value);
    case DeviceDictionary::RDM_NVU:
        if (!rdm)
            return writeSupplyProperty(address, sequence, token, writeAddresses, deviceValue, value);
        return writeRdmProperty(address, sequence, serialNumber, type, propertyName, token, writeAddresses,
                                deviceValue);
    case DeviceDictionary::RDM_FIXTURE:
    case DeviceDictionary::WVK_DEVICE:
        return writeRdmProperty(address, sequence, serialNumber, type, propertyName, token, writeAddresses,
                                deviceValue);
    default:
        return false;
    }
}

bool VyrexWriteInterface::writeFixtureProperty(const QString &address, quint32 sequence, quint64 serial,
                                               QList<quint16> writeAddresses, quint32 deviceValue)
{
    bool ok = enterAdvancedMode(address, sequence);
    std::sort(writeAddresses.begin(), writeAddresses.end());
    for (qsizetype i = 0; i < writeAddresses.size(); ++i) {
        // A repeated address takes the byte of its first position.
        const qsizetype position = writeAddresses.indexOf(writeAddresses.at(i));
        const quint8 byte = quint8((quint64(deviceValue) >> (8 * (position % kBytesPerWord))) & 0xFF);
        ok = send(address, buildEEWriteDatagram(sequence, quint32(serial), writeAddresses.at(i), byte)) && ok;
        QThread::msleep(kEepromWritePauseMs);
    }
    return exitAdvancedMode(address, sequence) && ok;
}

bool VyrexWriteInterface::writeSupplyProperty(const QString &address, quint32 sequence, const QString &token,
                                              QList<quint16> writeAddresses, quint32 deviceValue,
                                              const QString &value)
{
    if (!writeAddresses.isEmpty()) {
        std::sort(writeAddresses.begin(), writeAddresses.end());
        return send(address, buildSetDatagram(sequence, writeAddresses.first(), deviceValue));
    }
    if (token == kDeviceNameToken)
        return send(address, buildSetIdStringDatagram(SequenceNumberGenerator::instance().next(), value));
    if (token == kIpAddressToken)
        return requestIpAddressChange(address, value) != 0;
    return false;
}

bool VyrexWriteInterface::writeRdmProperty(const QString &address, quint32 sequence, const QString &serialNumber,
                                           int type, const QString &propertyName, const QString &token,
                                           QList<quint16> writeAddresses, quint32 deviceValue)
{
    if (writeAddresses.isEmpty())
        return false;
    if (propertyName.contains(kStartupChannel, Qt::CaseInsensitive)
        && m_propertyMapper->getValueKindByToken(token).compare(kRangeKind, Qt::CaseInsensitive) == 0) {
        const quint32 max = m_propertyMapper->getValuesByToken(token).value(QStringLiteral("max")).toUInt();
        if (max != kUnscaledMax)
            deviceValue = quint32(double(deviceValue) / double(kUnscaledMax) * double(max));
    } else if (propertyName.contains(kSacnUniverse, Qt::CaseInsensitive)) {
        deviceValue -= kSacnUniverseOffset;
    }
    const int size = m_propertyMapper->getPayloadSizeBytes(propertyName);
    QByteArray payload;
    for (int k = size - 1; k >= 0; --k)
        payload.append(char((quint64(deviceValue) >> (8 * k)) & 0xFF));
    std::sort(writeAddresses.begin(), writeAddresses.end());
    const bool ok = send(address, buildRdmSetDatagram(sequence, serialNumber, writeAddresses.first(), payload));
    QThread::msleep(type == DeviceDictionary::RDM_FIXTURE ? kRdmFixturePauseMs : kWvkPauseMs);
    return ok;
}

quint32 VyrexWriteInterface::setUniverse(const QString &address, const QString &universe)
{
    const quint32 sequence = SequenceNumberGenerator::instance().next();
    return send(address, buildSetUniverseDatagram(sequence, universe.toUInt())) ? sequence : 0;
}

quint32 VyrexWriteInterface::setIpAddress(const QString &address, const QString &newAddress,
                                          const QString &macAddress)
{
    const quint32 sequence = SequenceNumberGenerator::instance().next();
    if (isInKnownSubnet(newAddress))
        return 0;
    return send(address, buildSetIpDatagram(sequence, newAddress, macAddress)) ? sequence : 0;
}

quint32 VyrexWriteInterface::setIdString(const QString &address, const QString &name)
{
    const quint32 sequence = SequenceNumberGenerator::instance().next();
    return send(address, buildSetIdStringDatagram(sequence, name)) ? sequence : 0;
}

quint32 VyrexWriteInterface::requestIpAddressChange(const QString &address, const QString &newAddress)
{
    {
        QMutexLocker locker(&m_lock);
        if (!m_ipChangeConnection) {
            m_ipChangeConnection = connect(m_readInterface, &VyrexReadInterface::signalDiscoverReply, this,
                                           &VyrexWriteInterface::triggerSetIPAddress);
        }
        m_pendingIpChanges.insert(address, newAddress);
    }
    const quint32 sequence = m_readInterface->discover(address, true);
    if (sequence == 0) {
        QMutexLocker locker(&m_lock);
        m_pendingIpChanges.remove(address);
        if (m_pendingIpChanges.isEmpty())
            disconnect(m_ipChangeConnection);
    }
    return sequence;
}

void VyrexWriteInterface::triggerSetIPAddress(quint32 seqNum, const QString &ipAddress, const QString &serialNumber,
                                              const QString &macAddress, const QString &vyrexVersion,
                                              const QString &universe, const QString &versionString,
                                              const QString &idString)
{
    Q_UNUSED(seqNum)
    Q_UNUSED(serialNumber)
    Q_UNUSED(vyrexVersion)
    Q_UNUSED(universe)
    Q_UNUSED(versionString)
    Q_UNUSED(idString)
    QString newAddress;
    {
        QMutexLocker locker(&m_lock);
        newAddress = m_pendingIpChanges.take(ipAddress);
        if (m_pendingIpChanges.isEmpty())
            disconnect(m_ipChangeConnection);
    }
    if (newAddress.isEmpty())
        return;
    const quint32 sequence = SequenceNumberGenerator::instance().next();
    if (!isInKnownSubnet(newAddress))
        send(ipAddress, buildSetIpDatagram(sequence, newAddress, macAddress));
}

bool VyrexWriteInterface::writeRawValue(const QString &address, const QString &serialNumber, int opcode,
                                        const QString &value)
{
    const quint32 sequence = SequenceNumberGenerator::instance().next();
    const quint64 serial = serialNumberFromString(serialNumber);
    if (serial == 0)
        return false;
    const quint16 location = quint16(opcode & 0xFFFF);
    const int type = m_deviceDictionary->getDeviceType(serial);
    switch (type) {
    case DeviceDictionary::FIXTURE:
        return writeRawFixture(address, sequence, serial, location, value);
    case DeviceDictionary::NVU:
    case DeviceDictionary::ETHERNET:
    case DeviceDictionary::ETHERNET_FIXTURE:
    case DeviceDictionary::KEYPAD:
        return writeRawSet(address, sequence, location, value);
    case DeviceDictionary::RDM_FIXTURE:
    case DeviceDictionary::WVK_DEVICE:
        return writeRawRdm(address, sequence, serialNumber, type, location, value);
    default:
        return false;
    }
}

bool VyrexWriteInterface::writeRawFixture(const QString &address, quint32 sequence, quint64 serial,
                                          quint16 location, const QString &value)
{
    quint64 byte = 0;
    if (!parseDecimal(value, &byte) || byte > kByteMax) {
        refuseRawValue(value, "a decimal byte value (0 to 255) for a fixture");
        return false;
    }
    bool ok = enterAdvancedMode(address);
    ok = send(address, buildEEWriteDatagram(sequence, quint32(serial), location, quint8(byte))) && ok;
    QThread::msleep(kEepromWritePauseMs);
    return exitAdvancedMode(address) && ok;
}

bool VyrexWriteInterface::writeRawSet(const QString &address, quint32 sequence, quint16 location,
                                      const QString &value)
{
    quint64 number = 0;
    if (!parseCStyle(value, &number) || number > kWordMax) {
        refuseRawValue(value, "an unsigned 32-bit number");
        return false;
    }
    return send(address, buildSetDatagram(sequence, location, quint32(number)));
}

bool VyrexWriteInterface::writeRawRdm(const QString &address, quint32 sequence, const QString &serialNumber,
                                      int type, quint16 location, const QString &value)
{
    QByteArray bytes;
    if (!parseByteList(value, &bytes)) {
        refuseRawValue(value, "a byte value (0 to 255) or a [..] list of them");
        return false;
    }
    const bool ok = send(address, buildRdmSetDatagram(sequence, serialNumber, location, bytes));
    QThread::msleep(type == DeviceDictionary::RDM_FIXTURE ? kRdmFixturePauseMs : kWvkPauseMs);
    return ok;
}
