/*
 * Serialises a property write as an 8-byte body of a 16-bit token, a 16-bit pad and the 32-bit
 * value; the datagram constructor fills the same fields back through fromDatagram.
 */
#include "vyrexset.h"

VyrexSet::VyrexSet(quint32 sequence, quint16 token, quint32 value)
    : VyrexHeader(Vyrex::kMagic, Vyrex::kHeaderVersion, Vyrex::typeValue(VyrexMessageType::Set),
                  sequence),
      m_token(token),
      m_value(value)
{
}

VyrexSet::VyrexSet(const QByteArray &datagram)
{
    fromDatagram(datagram);
}

void VyrexSet::writeBody(QDataStream &stream) const
{
    // writeBody and readBody must keep this order and the pad, or token and value land at the
    // wrong offsets.
    stream << m_token << m_pad << m_value;
}

void VyrexSet::readBody(QDataStream &stream)
{
    stream >> m_token >> m_pad >> m_value;
}

QString VyrexSet::bodyToString() const
{
    return QStringLiteral("Property Name: %1\r\nProperty Value: %2\r\n").arg(m_token).arg(m_value);
}

QJsonObject VyrexSet::toJson() const
{
    QJsonObject json = VyrexHeader::toJson();
    json.insert(QStringLiteral("Property Name"), QString::number(m_token));
    json.insert(QStringLiteral("Property Value"), QString::number(m_value));
    return json;
}
