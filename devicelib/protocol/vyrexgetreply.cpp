/*
 * Reads, writes and prints a property-read reply body in the stream's byte order: a 16-bit token,
 * a 16-bit reserved word and a 32-bit value, eight bytes in all.
 */
#include "vyrexgetreply.h"

VyrexGetReply::VyrexGetReply(const QByteArray &datagram)
{
    fromDatagram(datagram);
}

void VyrexGetReply::writeBody(QDataStream &stream) const
{
    stream << m_token << m_reserved << m_value;
}

void VyrexGetReply::readBody(QDataStream &stream)
{
    // A field only partly present reads as 0 (QDataStream zeroes it).
    stream >> m_token >> m_reserved >> m_value;
}

QString VyrexGetReply::bodyToString() const
{
    // Token and value both print as decimal; the reserved word appears in neither the text nor the
    // JSON form.
    return QStringLiteral("Property Address: %1\r\nProperty Value: %2\r\n")
        .arg(m_token)
        .arg(m_value);
}

QJsonObject VyrexGetReply::toJson() const
{
    QJsonObject json = VyrexHeader::toJson();
    json.insert(QStringLiteral("Property Address"), m_token);
    json.insert(QStringLiteral("Property Value"), getValue());
    return json;
}
