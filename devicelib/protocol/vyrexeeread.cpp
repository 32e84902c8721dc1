/*
 * Builds and parses the EEPROM read request, whose eight-byte body holds the fixture serial, the
 * property address and a two-byte pad.
 */
#include "vyrexeeread.h"

VyrexEERead::VyrexEERead(quint32 sequence, quint32 serial, quint16 address)
    : VyrexHeader(Vyrex::kMagic, Vyrex::kHeaderVersion,
                  Vyrex::typeValue(VyrexMessageType::EERead), sequence),
      m_serial(serial),
      m_address(address)
{
}

VyrexEERead::VyrexEERead(const QByteArray &datagram)
{
    fromDatagram(datagram);
}

void VyrexEERead::writeBody(QDataStream &stream) const
{
    // The pad fills the body out to kBodySize; after parsing, it holds whatever the datagram
    // carried in those two bytes.
    stream << m_serial << m_address << m_pad;
}

void VyrexEERead::readBody(QDataStream &stream)
{
    stream >> m_serial >> m_address >> m_pad;
}

QString VyrexEERead::bodyToString() const
{
    return QStringLiteral("Serial Number: %1\r\nProperty Address: %2\r\n")
        .arg(serialText())
        .arg(m_address);
}

QJsonObject VyrexEERead::toJson() const
{
    QJsonObject json = VyrexHeader::toJson();
    json.insert(QStringLiteral("Serial Number"), serialText());
    json.insert(QStringLiteral("Property Address"), QString::number(m_address));
    return json;
}
