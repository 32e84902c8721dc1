#pragma once

#include <QtGlobal>

// The 16-bit message type of the Vyrex header. Requests are what the system
// sends, replies what devices send back. Type 0x0101 is shared by DMX-out and
// every command frame; a received 0x0101 is always parsed as DMX-out.
enum class VyrexMessageType : quint16 {
    Discovery = 0x0001,
    DiscoveryReply = 0x0002,
    SetIp = 0x0003,
    SetUniverse = 0x0005,
    SetIdString = 0x0006,
    DiscoverPorts = 0x000A,
    DiscoverPortsReply = 0x000B,
    DiscoveryReplyV3 = 0x000F,
    DmxOut = 0x0101,
    Ack = 0x0102,
    Set = 0x0103,
    Get = 0x0105,
    GetReply = 0x0106,
    PortOut = 0x0108,
    PortOutSync = 0x0109,
    BlinkScan = 0x0201,
    BlinkScanSNReply = 0x0202,
    EERead = 0x0203,
    EEReadReply = 0x0204,
    BlinkScanCAReply = 0x0206,
    BlinkScan2 = 0x0207,
    BlinkScan2Reply = 0x0208,
    RdmGet = 0x0303,
    RdmGetReply = 0x0304,
    RdmSet = 0x0305,
    RdmSetReply = 0x0306,
};

namespace Vyrex {
// Fixed values of the Vyrex header.
constexpr quint32 kMagic = 0x4ADC0104;
constexpr quint16 kHeaderVersion = 1;     // most messages
constexpr quint16 kRdmHeaderVersion = 3;  // the RDM get and set messages
constexpr qint64 kHeaderSize = 12;
constexpr quint16 kUdpPort = 6038;

constexpr quint16 typeValue(VyrexMessageType type) { return static_cast<quint16>(type); }
} // namespace Vyrex
