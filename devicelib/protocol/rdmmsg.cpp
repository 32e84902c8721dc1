/*
 * Builds, packs, parses and prints one RDM packet. The constructor reads two UID texts into 16-bit
 * maker and 32-bit device ids and takes the next number of a process-wide transaction counter;
 * setParameterData keeps the data and both length fields in step. pack() writes the fields
 * big-endian, appends a 16-bit byte sum high byte first, and gives nothing for a refused packet.
 * readFrom() reads as many bytes as the length field announces, and unpack() fills every field
 * back, noting whether the checksum was reached.
 */
#include "rdmmsg.h"

#include "bigendianreader.h"
#include "protocollog.h"
#include "rdmconstants.h"

#include <QIODevice>
#include <atomic>

namespace {

// Shared by every packet in the process; relaxed order is used since nothing else is ordered by
// the counter.
std::atomic<quint8> g_nextTransactionNumber{0};

constexpr int kManufacturerDigits = 4;
constexpr int kDeviceDigits = 8;
constexpr int kUidDigits = kManufacturerDigits + kDeviceDigits;

// Accepts only ASCII hex digits in either case; an empty text is rejected.
bool isHexText(const QString &text)
{
    for (const QChar c : text) {
        const char16_t u = c.unicode();
        const bool hex = (u >= '0' && u <= '9') || (u >= 'a' && u <= 'f') || (u >= 'A' && u <= 'F');
        if (!hex)
            return false;
    }
    return !text.isEmpty();
}

// Cleans a UID text (trim, drop every ":") and reads its two parts when it
// has twelve characters. A part that is not hexadecimal reads as 0.
QString parseUid(const QString &text, const char *warning, quint16 &manufacturerId,
                 quint32 &deviceId)
{
    QString cleaned = text.trimmed();
    cleaned.remove(QLatin1Char(':'));
    manufacturerId = 0;
    deviceId = 0;
    // E.g. 11 characters after cleaning: the warning is logged and both ids stay 0.
    if (cleaned.size() != kUidDigits) {
        qCWarning(lcProtocol, "%s", warning);
        return cleaned;
    }
    // E.g. "0001000000FF" splits into 0x0001 and 0xFF; each part is checked alone, so one bad part
    // zeroes only its own id.
    const QString manufacturer = cleaned.left(kManufacturerDigits);
    const QString device = cleaned.mid(kManufacturerDigits);
    if (isHexText(manufacturer))
        manufacturerId = manufacturer.toUShort(nullptr, 16);
    if (isHexText(device))
        deviceId = device.toUInt(nullptr, 16);
    return cleaned;
}

QString hex(quint32 value)
{
    return QString::number(value, 16);
}

} // namespace

// The port id goes into the field that a response uses for its response type.
RDMMsg::RDMMsg(const QString &sourceUid, const QString &destinationUid, quint8 commandClass,
               quint16 parameterId, const QByteArray &parameterData, quint8 portId)
    : m_startCode(Rdm::kStartCode),
      m_subStartCode(Rdm::kSubStartCode),
      m_transactionNumber(takeTransactionNumber()),
      m_portIdResponseType(portId),
      m_commandClass(commandClass),
      m_parameterId(parameterId)
{
    m_sourceUidText = parseUid(sourceUid, "Not a valid sourceUid", m_sourceManufacturerId,
                               m_sourceDeviceId);
    m_destinationUidText = parseUid(destinationUid, "Not a valid destinationUid",
                                    m_destinationManufacturerId, m_destinationDeviceId);
    // Refused data leaves the packet invalid: it packs to nothing.
    m_valid = setParameterData(parameterData);
}

// For unpack() and readFrom(); it still takes a transaction number, which unpack overwrites.
RDMMsg::RDMMsg()
    : m_startCode(Rdm::kStartCode),
      m_subStartCode(Rdm::kSubStartCode),
      m_transactionNumber(takeTransactionNumber())
{
}

quint8 RDMMsg::takeTransactionNumber()
{
    // fetch_add on an 8-bit atomic wraps from 255 to 0 by itself.
    return g_nextTransactionNumber.fetch_add(1, std::memory_order_relaxed);
}

// E.g. after setNextTransactionNumber(255) the next two packets get 255 and 0.
void RDMMsg::setNextTransactionNumber(quint8 value)
{
    g_nextTransactionNumber.store(value, std::memory_order_relaxed);
}

bool RDMMsg::setParameterData(const QByteArray &parameterData)
{
    // E.g. 232 bytes are refused and the old data and lengths stay; 231 bytes give a message
    // length of 24 + 231 = 255, the top of the 8-bit field.
    if (parameterData.size() > Rdm::kMaxParameterDataLength) {
        qCWarning(lcProtocol, "[INTERNAL][WARNING] RDM parameter data of %lld bytes refused, at most %d allowed",
                 static_cast<long long>(parameterData.size()), Rdm::kMaxParameterDataLength);
        return false;
    }
    m_parameterData = parameterData;
    m_parameterDataLength = quint8(parameterData.size());
    m_messageLength = quint8(Rdm::kFixedLength + parameterData.size());
    return true;
}

QByteArray RDMMsg::packWithoutChecksum() const
{
    QByteArray bytes;
    bytes.reserve(Rdm::kFixedLength + m_parameterDataLength);
    QDataStream stream(&bytes, QIODevice::WriteOnly);
    stream.setByteOrder(QDataStream::BigEndian);
    // Field order matches unpack(), whose reads add up to the 24 bytes of Rdm::kFixedLength.
    stream << m_startCode << m_subStartCode << m_messageLength
           << m_destinationManufacturerId << m_destinationDeviceId
           << m_sourceManufacturerId << m_sourceDeviceId
           << m_transactionNumber << m_portIdResponseType << m_messageCount << m_subDevice
           << m_commandClass << m_parameterId << m_parameterDataLength;
    // Exactly the announced number of data bytes; unpack zero-fills the data
    // to that length, so it is never shorter.
    const int count = int(qMin<qsizetype>(m_parameterDataLength, m_parameterData.size()));
    stream.writeRawData(m_parameterData.constData(), count);
    return bytes;
}

quint16 RDMMsg::calculateChecksum() const
{
    quint16 sum = 0;
    // Sums every byte before the checksum, start code included, wrapping at 16 bits; e.g. 0xCC,
    // 0x01, 0x18 give 0x00E5 so far.
    for (const char byte : packWithoutChecksum())
        sum = quint16(sum + quint8(byte));
    return sum;
}

QByteArray RDMMsg::pack()
{
    if (!m_valid)
        return {};
    m_checksum = calculateChecksum();
    QByteArray bytes = packWithoutChecksum();
    // E.g. a checksum of 0x0ABC appends 0x0A, then 0xBC.
    bytes.append(char(m_checksum >> 8));
    bytes.append(char(m_checksum & 0xFF));
    return bytes;
}

void RDMMsg::writeTo(QDataStream &stream)
{
    const QByteArray bytes = pack();
    stream.writeRawData(bytes.constData(), int(bytes.size()));
}

void RDMMsg::readFrom(QDataStream &stream)
{
    constexpr int kLeadLength = 3; // start code, sub-start code, message length
    QByteArray bytes(kLeadLength, '\0');
    const int leadRead = stream.readRawData(bytes.data(), kLeadLength);
    // Fewer than three bytes are still unpacked as far as they go, and the packet ends up marked
    // incomplete.
    if (leadRead < kLeadLength) {
        bytes.truncate(qMax(leadRead, 0));
        unpack(bytes);
        return;
    }
    // The packet needs L - 1 more bytes; the one extra byte read here is
    // ignored. A byte the stream cannot supply stays 0.
    const int remaining = quint8(bytes.at(2));
    bytes.resize(kLeadLength + remaining, '\0');
    if (remaining > 0)
        stream.readRawData(bytes.data() + kLeadLength, remaining);
    unpack(bytes);
}

void RDMMsg::unpack(const QByteArray &bytes)
{
    BigEndianReader reader(bytes);
    m_startCode = reader.u8();
    m_subStartCode = reader.u8();
    m_messageLength = reader.u8();
    m_destinationManufacturerId = reader.u16();
    m_destinationDeviceId = reader.u32();
    m_sourceManufacturerId = reader.u16();
    m_sourceDeviceId = reader.u32();
    m_transactionNumber = reader.u8();
    m_portIdResponseType = reader.u8();
    m_messageCount = reader.u8();
    m_subDevice = reader.u16();
    m_commandClass = reader.u8();
    m_parameterId = reader.u16();
    m_parameterDataLength = reader.u8();
    // The length field, not the buffer size, decides how many data bytes are taken, so the
    // checksum is read right after them.
    m_parameterData = reader.bytes(m_parameterDataLength);
    m_checksum = reader.u16();
    // Any unpacked bytes count as valid, so pack() and size() work on them; complete needs 24 +
    // data length + 2 bytes, e.g. 27 for one data byte.
    m_valid = true;
    m_complete = bytes.size() >= Rdm::kFixedLength + m_parameterDataLength + Rdm::kChecksumLength;
    if (!isChecksumValid())
        qCCritical(lcProtocol, "Unpacked RDM Message with bad checksum");
}

qint64 RDMMsg::size() const
{
    if (!m_valid)
        return 0;
    // Counts the data held, e.g. 3 bytes give 3 + 24 + 2 = 29; a refused packet has size 0.
    return qint64(m_parameterData.size()) + Rdm::kFixedLength + Rdm::kChecksumLength;
}

QString RDMMsg::uidToString(quint16 manufacturerId, quint32 deviceId)
{
    // Zero-padded to 4 and 8 digits and upper-cased, e.g. 0x1 and 0xFF give 0001000000FF.
    return QStringLiteral("%1%2")
        .arg(manufacturerId, kManufacturerDigits, 16, QLatin1Char('0'))
        .arg(deviceId, kDeviceDigits, 16, QLatin1Char('0'))
        .toUpper();
}

QString RDMMsg::getSourceUid() const
{
    return uidToString(m_sourceManufacturerId, m_sourceDeviceId);
}

QString RDMMsg::getDestinationUid() const
{
    return uidToString(m_destinationManufacturerId, m_destinationDeviceId);
}

QString RDMMsg::parameterName(quint16 parameterId)
{
    // Only the start address and the boot-loader ids have names; the rest, the standard info ids
    // included, get the default text.
    switch (parameterId) {
    case Rdm::Pid::kDmxStartAddress:
        return QStringLiteral("DMX Start Address");
    case Rdm::Pid::kBootloaderBank:
    case Rdm::Pid::kBootloaderBankAlternate:
        return QStringLiteral("Bootloader Bank");
    case Rdm::Pid::kBootloaderSerialNumberList:
        return QStringLiteral("Bootloader Serial Number List");
    case Rdm::Pid::kBootloaderImageInfo:
        return QStringLiteral("Bootloader Image Info");
    case Rdm::Pid::kBootloaderImageFile:
        return QStringLiteral("Bootloader Image File");
    case Rdm::Pid::kBootloaderStatus:
        return QStringLiteral("Bootloader Status");
    case Rdm::Pid::kBootloaderEntry:
        return QStringLiteral("Bootloader Entry");
    default:
        return QStringLiteral("Translation not mapped");
    }
}

QString RDMMsg::toString() const
{
    // A response carries its response type where a request carries its port id, so the label
    // follows the command class.
    const bool isResponse = m_commandClass == Rdm::kGetCommandResponse
        || m_commandClass == Rdm::kSetCommandResponse;
    QString text;
    const auto line = [&text](const QString &label, const QString &value) {
        text += label + QStringLiteral(": ") + value + QStringLiteral("\r\n");
    };
    line(QStringLiteral("Start Code"), hex(m_startCode));
    line(QStringLiteral("Sub-Start Code"), hex(m_subStartCode));
    line(QStringLiteral("Message Length"), QString::number(m_messageLength));
    line(QStringLiteral("Destination Uid"), getDestinationUid());
    line(QStringLiteral("Source Uid"), getSourceUid());
    line(QStringLiteral("Transaction Number"), QString::number(m_transactionNumber));
    line(isResponse ? QStringLiteral("Response Type") : QStringLiteral("Port Id"),
         QString::number(m_portIdResponseType));
    line(QStringLiteral("Message Count"), QString::number(m_messageCount));
    line(QStringLiteral("Sub Device"), hex(m_subDevice));
    line(QStringLiteral("Command Class"), hex(m_commandClass));
    line(QStringLiteral("Parameter ID"),
         parameterName(m_parameterId) + QStringLiteral(" (") + hex(m_parameterId) + QLatin1Char(')'));
    line(QStringLiteral("Parameter Data Length"), QString::number(m_parameterDataLength));
    if (m_parameterDataLength != 0) {
        QString data;
        // Each byte prints as unpadded lowercase hex plus a space, e.g. 0x05 and 0xA0 give "5 a0
        // ".
        for (const char byte : m_parameterData)
            data += hex(quint8(byte)) + QLatin1Char(' ');
        line(QStringLiteral("Parameter Data"), data);
    }
    // Shows the checksum last computed by pack() or read by unpack().
    line(QStringLiteral("Checksum"), hex(m_checksum));
    return text;
}
