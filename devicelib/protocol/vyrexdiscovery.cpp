#include "vyrexdiscovery.h"

#include <QHostAddress>
#include <QtEndian>

namespace {

quint32 networkOrderWord(const QString &address)
{
    // Only the plain dotted-quad form counts: QHostAddress also reads short
    // forms ("10.1") and octal parts ("010.0.0.1" is 8.0.0.1), which would
    // put a different address on the wire than the text says.
    const QString text = address.trimmed();
    const QHostAddress host(text);
    if (host.protocol() != QAbstractSocket::IPv4Protocol || host.toString() != text)
        return 0;
    // Written little-endian, the swapped word puts the first octet first.
    return qbswap(host.toIPv4Address());
}

} // namespace

VyrexDiscovery::VyrexDiscovery(const QString &address, quint32 sequence)
    : VyrexHeader(Vyrex::kMagic, Vyrex::kHeaderVersion, Vyrex::typeValue(VyrexMessageType::Discovery), sequence),
      m_tempIp(networkOrderWord(address))
{
}

VyrexDiscovery::VyrexDiscovery(const QByteArray &datagram)
{
    fromDatagram(datagram);
}

QJsonObject VyrexDiscovery::toJson() const
{
    QJsonObject json = VyrexHeader::toJson();
    json.insert(QStringLiteral("Temp Ip"), tempIpText());
    return json;
}

void VyrexDiscovery::writeBody(QDataStream &stream) const
{
    stream << m_tempIp;
}

void VyrexDiscovery::readBody(QDataStream &stream)
{
    stream >> m_tempIp;
}

QString VyrexDiscovery::bodyToString() const
{
    return QStringLiteral("Temp Ip: %1\r\n").arg(tempIpText());
}

QString VyrexDiscovery::tempIpText() const
{
    return QString::number(m_tempIp, 16).toUpper();
}
