// Feeds arbitrary bytes to the two replies of the building-control TCP protocol.
#include "discoverdriverreply.h"
#include "driverstatusreadreply.h"

#include <QByteArray>

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray datagram(reinterpret_cast<const char *>(data), static_cast<qsizetype>(size));
    const DiscoverDriverReply discoverReply(datagram);
    (void)discoverReply.addressMap();
    (void)discoverReply.serialNumbers();
    const DriverStatusReadReply statusReply(datagram);
    (void)statusReply.driverStatus();
    return 0;
}
