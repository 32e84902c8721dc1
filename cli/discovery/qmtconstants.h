#pragma once

#include <QtGlobal>

// Numbers of the Qmt controller discovery line.
namespace Qmt {
constexpr quint32 kMarker = 0xBCBCBCBB;   // written in decimal: 3166485691
constexpr int kDiscoverCode = 1;
constexpr quint16 kListenPort = 8081;     // where controllers send their answers
constexpr int kReplyFieldCount = 4;
constexpr int kReplyAddressField = 2;
constexpr int kReplyPortField = 3;
} // namespace Qmt
