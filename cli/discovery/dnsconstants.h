#pragma once

#include <QtGlobal>

// Numbers of the multicast DNS exchange that finds building-control devices.
namespace Dns {
constexpr int kHeaderSize = 12;
constexpr quint16 kTypePtr = 12;
constexpr quint16 kClassIn = 1;
constexpr quint16 kAuthoritativeResponseFlags = 0x8400;   // response, authoritative answer
constexpr quint16 kServiceAnswerCount = 4;                // PTR, SRV, A, TXT in this order

constexpr quint8 kPointerMask = 0xC0;    // top bits of a compression pointer
constexpr quint8 kMaxLabelLength = 63;
constexpr int kMaxCompressionJumps = 16;
constexpr int kSrvFixedFieldsSize = 6;   // priority, weight, port
} // namespace Dns
