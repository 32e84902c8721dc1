/*
 * Builds an outgoing EEPROM-write command frame and renders it as bytes, text and JSON; readBody
 * is empty, so nothing is parsed back. The constructor fixes every field, the checksum included,
 * so address, serial and value cannot change without the checksum going stale.
 */
#include "vyrexeewrite.h"

#include "vyrexframeconstants.h"

// The count is always kEEWriteCount and goes into both eeWriteChecksum and m_count, so the
// checksum covers exactly the bytes that are written.
VyrexEEWrite::VyrexEEWrite(quint32 sequence, quint32 serial, quint16 address, quint8 value)
    : VyrexHeader(Vyrex::kMagic, Vyrex::kHeaderVersion, Vyrex::typeValue(VyrexMessageType::DmxOut),
                  sequence),
      m_tempIp(VyrexFrame::kCommandTempIp), m_universe(VyrexFrame::kCommandUniverse),
      m_startCode(VyrexFrame::kStartCodeEEWrite), m_paramCode(VyrexFrame::kEEWriteParamCode),
      m_checksum(VyrexFrame::eeWriteChecksum(address, VyrexFrame::kEEWriteCount, serial, value)),
      m_address(address), m_count(VyrexFrame::kEEWriteCount), m_serial(serial), m_value(value)
{
}

QJsonObject VyrexEEWrite::toJson() const
{
    QJsonObject json = VyrexHeader::toJson();
    json.insert(QStringLiteral("Temp IP : "), QString::number(m_tempIp));
    json.insert(QStringLiteral("DMX Uni : "), QString::number(m_universe));
    json.insert(QStringLiteral("Start Code : "), m_startCode);
    json.insert(QStringLiteral("Param Code : "), m_paramCode);
    json.insert(QStringLiteral("Checksum : "), m_checksum);
    json.insert(QStringLiteral("Token Address : "), m_address);
    json.insert(QStringLiteral("Serial Number : "), QString::number(m_serial, 16).toUpper());
    json.insert(QStringLiteral("Write Data : "), m_value);
    return json;
}

void VyrexEEWrite::writeBody(QDataStream &stream) const
{
    // The header before this body goes out little-endian, but this body is big-endian throughout.
    // The stream's order is put back afterwards so the caller's stream is left as it came.
    const QDataStream::ByteOrder order = stream.byteOrder();
    stream.setByteOrder(QDataStream::BigEndian);
    VyrexFrame::writeCommandHead(stream, m_tempIp, m_universe, m_startCode);
    // The 9-byte head plus 1+1+1+2+2+4+1 = 11 bytes here gives the 20 of kBodySize. The checksum
    // is written before the nine bytes it covers.
    stream << m_paramCode << m_checksum << m_address << m_count << m_serial << m_value;
    stream.setByteOrder(order);
}

qint64 VyrexEEWrite::bodySize() const
{
    return kBodySize;
}

QString VyrexEEWrite::bodyToString() const
{
    using VyrexFrame::labelLine;
    // Start code, parameter code, checksum and value print as the character with that code, not as
    // a number. labelLine adds its own ": " after these " : " labels.
    return labelLine(QStringLiteral("Temp IP : "), QString::number(m_tempIp))
        + labelLine(QStringLiteral("DMX Uni : "), QString::number(m_universe))
        + labelLine(QStringLiteral("Start Code : "), QString(QChar(m_startCode)))
        + labelLine(QStringLiteral("Param Code : "), QString(QChar(m_paramCode)))
        + labelLine(QStringLiteral("Checksum : "), QString(QChar(m_checksum)))
        + labelLine(QStringLiteral("Token Address : "), QString::number(m_address, 16).toUpper())
        + labelLine(QStringLiteral("Serial Number : "), QString::number(m_serial, 16).toUpper())
        + labelLine(QStringLiteral("Write Data : "), QString(QChar(m_value)));
}
