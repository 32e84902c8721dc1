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

} // namespace VyrexReplies

// ---- Tremik: the RDM answers of fixtures behind a supply ----------------------
// A supply relays each RDM request to its fixture and the fixture's response
// packet back, in a reply of header version 3 with the request's sequence
// number. The packet is ANSI E1.20, every field big-endian: start code 0xCC,
// sub-start 0x01, length, destination and source UIDs (6 bytes each),
// transaction, port id / response type, message count, sub-device (2),
// command class, PID (2), data length, data, checksum (2: the byte sum).
namespace VyrexReplies {

constexpr quint16 kRdmGetType = 0x0303;
constexpr quint16 kRdmGetReplyType = 0x0304;
constexpr quint16 kRdmSetType = 0x0305;
constexpr quint16 kRdmSetReplyType = 0x0306;
constexpr quint16 kRdmHeaderVersion = 3;
constexpr quint8 kRdmAck = 0;
constexpr quint8 kRdmAckTimer = 1;
constexpr quint8 kRdmNackReason = 2;

// What a controller's RDM request asks; `valid` is false for a datagram that
// is not a whole RDM get or set.
struct RdmRequest
{
    bool valid = false;
    quint16 type = 0;
    quint32 sequence = 0;
    quint64 destination = 0;
    quint64 source = 0;
    quint8 transaction = 0;
    quint16 subDevice = 0;
    quint8 commandClass = 0;
    quint16 pid = 0;
    QByteArray data;
};

inline RdmRequest parseRdmRequest(const QByteArray &datagram)
{
    constexpr int kHeader = 12;
    constexpr int kFixed = 24;
    RdmRequest request;
    if (datagram.size() < kHeader + kFixed)
        return request;
    QDataStream header(datagram);
    header.setByteOrder(QDataStream::LittleEndian);
    quint32 magic = 0;
    quint16 version = 0;
    header >> magic >> version >> request.type >> request.sequence;
    if (magic != kMagic || (request.type != kRdmGetType && request.type != kRdmSetType))
        return request;
    QDataStream packet(datagram.mid(kHeader));
    packet.setByteOrder(QDataStream::BigEndian);
    quint8 startCode = 0, subStartCode = 0, length = 0, portId = 0, messageCount = 0, dataLength = 0;
    quint16 high = 0;
    quint32 low = 0;
    packet >> startCode >> subStartCode >> length >> high >> low;
    request.destination = quint64(high) << 32 | low;
    packet >> high >> low;
    request.source = quint64(high) << 32 | low;
    packet >> request.transaction >> portId >> messageCount >> request.subDevice >> request.commandClass
        >> request.pid >> dataLength;
    request.data = datagram.mid(kHeader + kFixed, dataLength);
    request.valid = startCode == 0xCC && subStartCode == 0x01 && request.data.size() == dataLength;
    return request;
}

// The supply's reply carrying the fixture's response to `request`: addresses
// swapped, the same transaction and sub-device, command class + 1, the PID
// of the request unless `pid` names another, the reply's sequence number
// the request's unless `sequence` is given; `corruptChecksum` spoils the
// packet's checksum.
inline QByteArray rdmReply(const RdmRequest &request, quint64 responder, quint8 responseType,
                           const QByteArray &data, quint16 pid = 0, quint32 sequence = 0,
                           bool corruptChecksum = false)
{
    QByteArray packet;
    QDataStream out(&packet, QIODevice::WriteOnly);
    out.setByteOrder(QDataStream::BigEndian);
    out << quint8(0xCC) << quint8(0x01) << quint8(24 + data.size());
    out << quint16(request.source >> 32) << quint32(request.source);
    out << quint16(responder >> 32) << quint32(responder);
    out << request.transaction << responseType << quint8(0) << request.subDevice
        << quint8(request.commandClass + 1) << quint16(pid != 0 ? pid : request.pid) << quint8(data.size());
    packet += data;
    quint16 checksum = 0;
    for (const char byte : std::as_const(packet))
        checksum = quint16(checksum + quint8(byte));
    if (corruptChecksum)
        ++checksum;
    packet.append(char(checksum >> 8)).append(char(checksum & 0xFF));

    QByteArray bytes;
    QDataStream head(&bytes, QIODevice::WriteOnly);
    head.setByteOrder(QDataStream::LittleEndian);
    head << kMagic << kRdmHeaderVersion
         << quint16(request.type == kRdmGetType ? kRdmGetReplyType : kRdmSetReplyType)
         << (sequence != 0 ? sequence : request.sequence);
    return bytes + packet;
}

} // namespace VyrexReplies
