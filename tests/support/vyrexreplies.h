#pragma once

#include <QByteArray>
#include <QDataStream>
#include <QHostAddress>
#include <QList>
#include <QString>

#include <utility>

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

// ---- RDM: a node passes each RDM get or set to the fixture behind it and the
// fixture's answer back, in a reply of header version 3 with the request's
// sequence number (the Wvk boot-load dialogue, the Tremik fixture steps). ----

constexpr quint16 kRdmGetType = 0x0303;
constexpr quint16 kRdmGetReplyType = 0x0304;
constexpr quint16 kRdmSetType = 0x0305;
constexpr quint16 kRdmSetReplyType = 0x0306;
constexpr quint16 kRdmHeaderVersion = 3;
constexpr quint8 kRdmAck = 0;
constexpr quint8 kRdmAckTimer = 1;
constexpr quint8 kRdmNackReason = 2;

// The E1.20 packet of an RDM get or set datagram (after the 12-byte header),
// every field big-endian: start code 0xCC, sub-start 0x01, length (24 + data
// length), destination UID (6), source UID (6), transaction, port or
// response type, message count, sub-device (2), command class, PID (2), data
// length, data, then the 16-bit sum of every byte before it.
struct RdmRequest
{
    quint32 sequence = 0;
    quint16 type = 0;
    quint64 destination = 0;
    quint64 source = 0;
    quint8 transaction = 0;
    quint16 subDevice = 0;
    quint8 commandClass = 0;
    quint16 pid = 0;
    QByteArray data;
    bool valid = false;
};

inline quint64 rdmUidAt(const QByteArray &packet, int at)
{
    quint64 uid = 0;
    for (int i = 0; i < 6; ++i)
        uid = uid << 8 | quint8(packet.at(at + i));
    return uid;
}

// Reads an RDM get or set datagram; valid is false for anything else.
inline RdmRequest rdmRequest(const QByteArray &datagram)
{
    constexpr int kHeaderSize = 12;
    constexpr int kFixedSize = 24;
    RdmRequest request;
    if (datagram.size() < kHeaderSize + kFixedSize + 2)
        return request;
    QDataStream in(datagram);
    in.setByteOrder(QDataStream::LittleEndian);
    quint32 magic = 0;
    quint16 version = 0;
    in >> magic >> version >> request.type >> request.sequence;
    const QByteArray packet = datagram.mid(kHeaderSize);
    const int length = quint8(packet.at(23));
    if ((request.type != kRdmGetType && request.type != kRdmSetType) || quint8(packet.at(0)) != 0xCC
        || packet.size() < kFixedSize + length + 2)
        return request;
    request.destination = rdmUidAt(packet, 3);
    request.source = rdmUidAt(packet, 9);
    request.transaction = quint8(packet.at(15));
    request.subDevice = quint16(quint8(packet.at(18)) << 8 | quint8(packet.at(19)));
    request.commandClass = quint8(packet.at(20));
    request.pid = quint16(quint8(packet.at(21)) << 8 | quint8(packet.at(22)));
    request.data = packet.mid(kFixedSize, length);
    request.valid = true;
    return request;
}

// An RDM reply datagram (header version 3, type 0x0304 or 0x0306) whose
// packet comes from `source` to `destination` with the given response type
// and data.
inline QByteArray rdmReply(quint16 type, quint32 sequence, quint64 source, quint64 destination,
                           quint8 transaction, quint16 subDevice, quint8 commandClass, quint16 pid,
                           quint8 responseType, const QByteArray &data, bool corruptChecksum = false)
{
    QByteArray packet;
    QDataStream out(&packet, QIODevice::WriteOnly);
    out.setByteOrder(QDataStream::BigEndian);
    out << quint8(0xCC) << quint8(0x01) << quint8(24 + data.size());
    out << quint16(destination >> 32) << quint32(destination) << quint16(source >> 32) << quint32(source);
    out << transaction << responseType << quint8(0) << subDevice << commandClass << pid << quint8(data.size());
    packet += data;
    quint16 sum = 0;
    for (const char byte : std::as_const(packet))
        sum = quint16(sum + quint8(byte));
    if (corruptChecksum)
        ++sum;
    packet += char(sum >> 8);
    packet += char(sum & 0xFF);

    QByteArray bytes;
    QDataStream head(&bytes, QIODevice::WriteOnly);
    head.setByteOrder(QDataStream::LittleEndian);
    head << kMagic << kRdmHeaderVersion << type << sequence;
    return bytes + packet;
}

// The device's answer to an RDM get or set: the same sequence number,
// transaction, sub-device and PID, the addresses swapped and the command
// class one higher. Each of `source` (the answering UID), `pid` and
// `sequence` replaces the request's when not 0; `corruptChecksum` spoils the
// packet's checksum.
inline QByteArray rdmReplyTo(const RdmRequest &request, quint8 responseType, const QByteArray &data,
                             quint64 source = 0, quint16 pid = 0, quint32 sequence = 0,
                             bool corruptChecksum = false)
{
    const quint16 type = request.type == kRdmGetType ? kRdmGetReplyType : kRdmSetReplyType;
    return rdmReply(type, sequence ? sequence : request.sequence, source ? source : request.destination,
                    request.source, request.transaction, request.subDevice, quint8(request.commandClass + 1),
                    pid ? pid : request.pid, responseType, data, corruptChecksum);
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
