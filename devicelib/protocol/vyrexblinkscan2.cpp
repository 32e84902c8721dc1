/*
 * Builds or parses a blink-scan-2 request whose body is port, scan type and a 16-bit pad, read in
 * the same order they are written. Built requests use the default header version and leave the pad
 * at 0.
 */
#include "vyrexblinkscan2.h"

VyrexBlinkScan2::VyrexBlinkScan2(quint32 sequence, quint8 port, quint8 type)
    : VyrexHeader(Vyrex::kMagic, Vyrex::kHeaderVersion, Vyrex::typeValue(VyrexMessageType::BlinkScan2), sequence),
      m_port(port), m_type(type)
{
}

VyrexBlinkScan2::VyrexBlinkScan2(const QByteArray &datagram)
{
    fromDatagram(datagram);
}

QJsonObject VyrexBlinkScan2::toJson() const
{
    QJsonObject json = VyrexHeader::toJson();
    json.insert(QStringLiteral("Port:"), m_port);
    // The scan type goes into JSON as text, while the port stays a number.
    json.insert(QStringLiteral("Type:"), QString::number(m_type));
    return json;
}

void VyrexBlinkScan2::writeBody(QDataStream &stream) const
{
    stream << m_port << m_type << m_pad;
}

void VyrexBlinkScan2::readBody(QDataStream &stream)
{
    stream >> m_port >> m_type >> m_pad;
}

QString VyrexBlinkScan2::bodyToString() const
{
    return QStringLiteral("Port: %1\r\nType: %2\r\n").arg(uint(m_port)).arg(uint(m_type));
}
