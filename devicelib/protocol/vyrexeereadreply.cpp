/*
 * Reads, writes and prints the eight-byte body of an EEPROM-read reply: 32-bit serial, 16-bit
 * address, one value byte and one reserved byte, in the same order both ways and in the byte order
 * of the stream it is given.
 */
#include "vyrexeereadreply.h"

VyrexEEReadReply::VyrexEEReadReply(const QByteArray &datagram)
{
    fromDatagram(datagram);
}

void VyrexEEReadReply::writeBody(QDataStream &stream) const
{
    stream << m_serialNumber << m_address << m_value << m_reserved;
}

void VyrexEEReadReply::readBody(QDataStream &stream)
{
    // A field only partly present reads as 0 (QDataStream zeroes it).
    stream >> m_serialNumber >> m_address >> m_value >> m_reserved;
}

QString VyrexEEReadReply::bodyToString() const
{
    // The serial prints as upper-case hex but the address and value print as decimal, so a serial
    // of 0x1A2B at address 16 shows as 1A2B and 16.
    return QStringLiteral("Serial Number: %1\r\nProperty Address: %2\r\nProperty Value: %3\r\n")
        .arg(getSerialNumber())
        .arg(m_address)
        .arg(getValue());
}

QJsonObject VyrexEEReadReply::toJson() const
{
    QJsonObject json = VyrexHeader::toJson();
    json.insert(QStringLiteral("Serial Number"), getSerialNumber());
    json.insert(QStringLiteral("Property Address"), m_address);
    json.insert(QStringLiteral("Property Value"), getValue());
    return json;
}
