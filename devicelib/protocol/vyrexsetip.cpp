/*
 * Builds and parses the set-IP message, whose 16-byte body is the guard word, six MAC bytes, a
 * 16-bit pad and the new address. The constructor turns the address and MAC text into these
 * fields; getNewIp swaps the stored address back and prints it as dotted text.
 */
#include "vyrexsetip.h"

#include "vyrexconfigguard.h"

#include <QHostAddress>
#include <QStringList>
#include <QtEndian>

namespace {
constexpr int kIpv4Dots = 3;
}

VyrexSetIp::VyrexSetIp(quint32 sequence, const QString &newIp, const QString &mac)
    : VyrexHeader(Vyrex::kMagic, Vyrex::kHeaderVersion, Vyrex::typeValue(VyrexMessageType::SetIp),
                  sequence),
      m_guard(Vyrex::kConfigGuardWord),
      m_mac(parseMac(mac)),
      m_newIp(swappedIpv4(newIp))
{
}

VyrexSetIp::VyrexSetIp(const QByteArray &datagram)
{
    fromDatagram(datagram);
}

quint32 VyrexSetIp::swappedIpv4(const QString &address)
{
    // Only the full dotted form counts: short forms such as "10.1" that
    // QHostAddress would also take are not an address a user meant.
    const QString trimmed = address.trimmed();
    const QHostAddress host(trimmed);
    // Anything else, including an IPv6 address or text that does not parse, gives 0.
    if (trimmed.count(QLatin1Char('.')) != kIpv4Dots || host.protocol() != QAbstractSocket::IPv4Protocol)
        return 0;
    return qbswap(host.toIPv4Address());
}

std::array<quint8, VyrexSetIp::kMacLength> VyrexSetIp::parseMac(const QString &mac)
{
    std::array<quint8, kMacLength> bytes{};
    const QStringList parts = mac.split(QLatin1Char(':'));
    // Missing parts leave zero bytes, parts past the sixth are ignored, a part that is not hex
    // reads as 0 and only its low byte counts, so "00:1a:2b" gives 00 1A 2B 00 00 00.
    for (int i = 0; i < kMacLength && i < parts.size(); ++i)
        bytes[i] = quint8(parts.at(i).toUInt(nullptr, 16) & 0xFF);
    return bytes;
}

QString VyrexSetIp::getNewIp() const
{
    return QHostAddress(qbswap(m_newIp)).toString();
}

void VyrexSetIp::writeBody(QDataStream &stream) const
{
    stream << m_guard;
    for (const quint8 byte : m_mac)
        stream << byte;
    // The order must match readBody: 4 + 6 + 2 + 4 bytes, the kBodySize of 16.
    stream << m_pad << m_newIp;
}

void VyrexSetIp::readBody(QDataStream &stream)
{
    stream >> m_guard;
    for (quint8 &byte : m_mac)
        stream >> byte;
    stream >> m_pad >> m_newIp;
}

QString VyrexSetIp::bodyToString() const
{
    return QStringLiteral("IP Address : %1\r\n").arg(getNewIp());
}
