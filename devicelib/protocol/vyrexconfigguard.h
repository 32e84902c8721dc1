#pragma once

#include <QtGlobal>

namespace Vyrex {
// The fixed word that opens the body of the three configuration writes (new
// IP address, device name, universe). A device ignores such a write without
// it, so a stray datagram cannot reconfigure it.
constexpr quint32 kConfigGuardWord = 0x5AC3E17B;
} // namespace Vyrex
