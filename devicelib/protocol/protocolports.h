#pragma once

#include <QtGlobal>

// Ports, multicast groups and broadcast addresses of every protocol the
// program's sockets speak. The device protocol's own port is Vyrex::kUdpPort.
namespace ProtocolPort {
constexpr quint16 kSacn = 5568;
constexpr quint16 kArtNet = 6454;
constexpr quint16 kPharos = 38007;
constexpr quint16 kQmtListen = 8081;      // controllers' port the controller socket binds
constexpr quint16 kQmtBroadcast = 6775;   // controller discovery broadcasts go here
constexpr quint16 kTftp = 69;
constexpr quint16 kMdns = 5353;
constexpr quint16 kAnyPort = 0;           // the operating system picks the port

constexpr const char *kPharosGroup = "239.192.38.7";
constexpr const char *kMdnsGroup = "224.0.0.251";
constexpr const char *kLimitedBroadcast = "255.255.255.255";
} // namespace ProtocolPort
