#pragma once

#include <QByteArray>
#include <QDataStream>
#include <QHostAddress>
#include <QList>
#include <QString>

// Device replies built byte by byte from the protocol's wire tables (the
// same tables the simulated devices in tests/peers use), for in-process
// tests that answer an engine through the recording transport. Everything
// is little-endian after the 12-byte header: magic, version, type, sequence.
namespace VyrexReplies {

constexpr quint32 kMagic = 0x4ADC0104;
constexpr quint16 kHeaderVersion = 1;
constexpr quint16 kDiscoveryType = 0x0001;
constexpr quint16 kDiscoveryReplyType = 0x0002;
constexpr quint16 kBlinkScan2Type = 0x0207;
constexpr quint16 kBlinkScan2ReplyType = 0x0208;
constexpr quint8 kRdmItem = 4;
constexpr quint8 kRdmItemLength = 6;

inline QByteArray header(quint16 type, quint32 sequence)
{
    QByteArray bytes;
    QDataStream out(&bytes, QIODevice::WriteOnly);
    out.setByteOrder(QDataStream::LittleEndian);
    out << kMagic << kHeaderVersion << type << sequence;
    return bytes;
}

// A plain discovery reply: address, MAC, protocol version, 32-bit serial,
// universe, then the version text and the name, each ended by a zero byte.
inline QByteArray discoveryReply(quint32 sequence, const QString &address, quint32 serial,
                                 const QString &versionText, const QString &name, quint16 protocolVersion = 3)
{
    QByteArray bytes = header(kDiscoveryReplyType, sequence);
    QDataStream out(&bytes, QIODevice::Append);
    out.setByteOrder(QDataStream::LittleEndian);
    const quint32 ip = QHostAddress(address).toIPv4Address();
    out << quint8(ip >> 24) << quint8(ip >> 16) << quint8(ip >> 8) << quint8(ip);
    for (quint8 b : {0x00, 0x11, 0x22, 0x33, 0x44, 0x55})
        out << b;
    out << protocolVersion << serial << quint32(0);
    bytes += versionText.toLatin1() + '\0' + name.toLatin1() + '\0';
    return bytes;
}

// One page of a blink scan reply: the RDM lights (48-bit serials) of one
// port (counted from 1, as devices do); `more` says another page follows.
inline QByteArray blinkScan2Reply(quint32 sequence, bool more, quint8 port, const QList<quint64> &serials)
{
    QByteArray bytes = header(kBlinkScan2ReplyType, sequence);
    QDataStream out(&bytes, QIODevice::Append);
    out.setByteOrder(QDataStream::LittleEndian);
    out << quint8(serials.size()) << quint8(more ? 1 : 0) << quint16(0);
    out << port << kRdmItem << kRdmItemLength << quint8(0);
    for (quint64 serial : serials)
        out << quint32(serial & 0xFFFFFFFFu) << quint16(serial >> 32);
    return bytes;
}

// ---- Secure DMX: a fixture's EEPROM read, passed on by its node -------------

constexpr quint16 kEEReadType = 0x0203;
constexpr quint16 kEEReadReplyType = 0x0204;

// The node's answer to an EEPROM read of a fixture behind it: the fixture's
// 32-bit serial and the address echoed, the byte read there, one reserved
// byte.
inline QByteArray eeReadReply(quint32 sequence, quint32 serial, quint16 address, quint8 value)
{
    QByteArray bytes = header(kEEReadReplyType, sequence);
    QDataStream out(&bytes, QIODevice::Append);
    out.setByteOrder(QDataStream::LittleEndian);
    out << serial << address << value << quint8(0);
    return bytes;
}

} // namespace VyrexReplies
