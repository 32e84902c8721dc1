#pragma once

#include <QtGlobal>

// Numbers of the Pharos controller discovery.
namespace Pharos {
constexpr quint16 kDiscoverType = 0x0101;
constexpr quint16 kDiscoverReplyType = 0x0102;
constexpr quint16 kDiscoverLength = 6;
constexpr quint16 kDiscoverCode = 0x00F8;
constexpr int kHeaderSize = 2;
constexpr int kBodySize = 4;
constexpr int kReplyLeadingBytes = 4;   // type and length, counted in the reply's length

constexpr const char *kSystemPath = "/api/system";
constexpr int kHttpTimeoutMs = 5000;    // every HTTP request ends by then
} // namespace Pharos
