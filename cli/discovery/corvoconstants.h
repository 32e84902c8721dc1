#pragma once

#include <QtGlobal>

// Numbers of the building-control (Corvo) driver protocol: the TCP packet
// layout, the channel ranges asked of a device and the time-outs of a
// discovery run.
namespace Corvo {

// Packet header.
constexpr quint8 kSync = 0xAC;
constexpr quint8 kHeaderByte1 = 4;
constexpr quint8 kFixedByte3 = 0xDA;
constexpr quint8 kFixedByte4 = 0x00;
constexpr quint8 kFixedByte5 = 0x01;
constexpr quint8 kRequestHeaderByte6 = 100;   // what every request of the discovery carries
constexpr int kHeaderSize = 9;
constexpr int kPacketTypeOffset = 2;

// Packet types.
constexpr quint8 kDiscoverDriversType = 0x84;
constexpr quint8 kReadDriverType = 0x82;
constexpr quint8 kDiscoverDriverReplyType = 0x86;
constexpr quint8 kDriverStatusReadReplyType = 0x83;

// Request bodies.
constexpr quint8 kDiscoverCommand = 0x17;
constexpr quint8 kReadDriverCommand = 0x01;
constexpr quint8 kReadDriverSubcommand = 0x03;
constexpr quint8 kAddressMapSubcommand = 4;
constexpr quint8 kSerialNumberSubcommand = 11;
constexpr int kRequestSize = 20;

// Replies.
constexpr quint8 kReplyStatusOk = 2;
constexpr quint8 kNoDriver = 0xFF;   // address-map byte of an empty channel
constexpr quint8 kBallastFailedBit = 0x01;
constexpr quint8 kLampFailureBit = 0x02;
constexpr quint8 kLampOnBit = 0x04;

// Channel ranges: at most 64 channels per request, up to channel 198.
constexpr quint8 kFirstChannel = 1;
constexpr quint8 kFirstRangeLastChannel = 64;
constexpr quint8 kChannelsPerRequest = 64;
constexpr quint8 kLastChannel = 198;

// Time-outs of one discovery run (milliseconds).
constexpr int kPhaseTimeoutMs = 2000;
constexpr int kConnectTimeoutMs = 2000;

} // namespace Corvo
