/*
 * Serializes the four-byte property-read request body, a 16-bit token and a 16-bit pad, and prints
 * the token as decimal.
 */
#include "vyrexget.h"

VyrexGet::VyrexGet(quint32 sequence, quint16 token)
    : VyrexHeader(Vyrex::kMagic, Vyrex::kHeaderVersion, Vyrex::typeValue(VyrexMessageType::Get),
                  sequence),
      m_token(token)
{
}

VyrexGet::VyrexGet(const QByteArray &datagram)
{
    fromDatagram(datagram);
}

void VyrexGet::writeBody(QDataStream &stream) const
{
    // The pad keeps the body at kBodySize. A pad read from a datagram is written back unchanged.
    stream << m_token << m_pad;
}

void VyrexGet::readBody(QDataStream &stream)
{
    stream >> m_token >> m_pad;
}

QString VyrexGet::bodyToString() const
{
    return QStringLiteral("Property Name: %1\r\n").arg(m_token);
}

QJsonObject VyrexGet::toJson() const
{
    QJsonObject json = VyrexHeader::toJson();
    json.insert(QStringLiteral("Property Name"), QString::number(m_token));
    return json;
}
