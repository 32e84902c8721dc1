// Feeds arbitrary bytes to the parse forms of the property replies and
// requests (get, set, EEPROM read, set-IP, set-id-string, set-universe) and
// their text and JSON forms; each must write back exactly its own size.
#include "vyrexeeread.h"
#include "vyrexeereadreply.h"
#include "vyrexget.h"
#include "vyrexgetreply.h"
#include "vyrexset.h"
#include "vyrexsetidstring.h"
#include "vyrexsetip.h"
#include "vyrexsetuniverse.h"

#include <QByteArray>

#include <cstddef>
#include <cstdint>

namespace {

template <typename Message>
void exercise(const QByteArray &datagram)
{
    const Message message(datagram);
    (void)message.bodyToString();
    (void)message.toJson();
    if (message.toByteArray().size() != message.size())
        __builtin_trap();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray datagram(reinterpret_cast<const char *>(data), static_cast<qsizetype>(size));
    exercise<VyrexGetReply>(datagram);
    exercise<VyrexEEReadReply>(datagram);
    exercise<VyrexGet>(datagram);
    exercise<VyrexSet>(datagram);
    exercise<VyrexEERead>(datagram);
    exercise<VyrexSetIp>(datagram);
    exercise<VyrexSetIdString>(datagram);
    exercise<VyrexSetUniverse>(datagram);
    return 0;
}
