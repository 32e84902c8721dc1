#include "vyrexdiscovery.h"

#include <QHostAddress>
#include <QtEndian>

namespace {

quint32 networkOrderWord(const QString &address)
{
    const QHostAddress host(address);
    if (host.protocol() != QAbstractSocket::IPv4Protocol)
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
