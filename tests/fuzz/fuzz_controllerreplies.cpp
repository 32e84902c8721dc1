// Feeds arbitrary bytes to the readers of Pharos and Qmt controller answers.
#include "pharosdiscover.h"
#include "pharosdiscoverreply.h"
#include "pharosheader.h"
#include "qmtdiscoverreply.h"

#include <QByteArray>

#include <cstddef>
#include <cstdint>

// Each input is handed whole, as one datagram, to all four readers; results are thrown away, so
// only crashes and sanitizer reports count, and 0 is always returned.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray datagram(reinterpret_cast<const char *>(data), static_cast<qsizetype>(size));
    (void)PharosHeader(datagram).messageType();
    (void)PharosDiscover(datagram).discoverCode();
    // Kept in a variable so its properties and its written-back bytes come from one parse.
    const PharosDiscoverReply reply(datagram);
    (void)reply.properties();
    (void)reply.toByteArray();
    const QmtDiscoverReply qmtReply(datagram);
    (void)qmtReply.address();
    (void)qmtReply.port();
    return 0;
}
