// Feeds arbitrary bytes to every message of the discovery family as the
// message processor would: the discovery, port-discovery and blink-scan
// replies, the acknowledgement, and the parse forms of the requests. Each is
// parsed, then shown in every text and JSON form and written back.
#include "vyrexack.h"
#include "vyrexblinkscan.h"
#include "vyrexblinkscan2.h"
#include "vyrexblinkscan2reply.h"
#include "vyrexblinkscancareply.h"
#include "vyrexblinkscansnreply.h"
#include "vyrexdiscoverports.h"
#include "vyrexdiscoverportsreply.h"
#include "vyrexdiscovery.h"
#include "vyrexdiscoveryreply.h"
#include "vyrexdiscoveryreplyv3.h"

#include <QByteArray>

#include <cstddef>
#include <cstdint>

namespace {

template <typename Message>
void exerciseAll(const QByteArray &datagram)
{
    const Message message(datagram);
    (void)message.toJson();
    (void)message.headerToString();
    (void)message.bodyToString();
    (void)message.toByteArray();
    (void)message.size();
}

void exerciseAccessors(const QByteArray &datagram)
{
    const VyrexDiscoveryReply reply(datagram);
    (void)reply.getIpAddress();
    (void)reply.getMacAddress();
    (void)reply.getSerialNumber();
    (void)reply.getVersionString();
    (void)reply.getIdString();

    const VyrexDiscoveryReplyV3 replyV3(datagram);
    (void)replyV3.getIpAddress();
    (void)replyV3.getVersionString();
    (void)replyV3.getIdString();

    const VyrexDiscoverPortsReply ports(datagram);
    (void)ports.getPortTypeCodes();
    (void)ports.getPortTypes();

    const VyrexBlinkScan2Reply scan(datagram);
    for (const auto &entry : scan.getEntries()) {
        (void)entry.toString();
        (void)entry.getSerialNumber();
    }
    (void)scan.hasMoreReplies();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray datagram(reinterpret_cast<const char *>(data), static_cast<qsizetype>(size));
    exerciseAll<VyrexDiscoveryReply>(datagram);
    exerciseAll<VyrexDiscoveryReplyV3>(datagram);
    exerciseAll<VyrexDiscoverPortsReply>(datagram);
    exerciseAll<VyrexBlinkScanSNReply>(datagram);
    exerciseAll<VyrexBlinkScanCAReply>(datagram);
    exerciseAll<VyrexBlinkScan2Reply>(datagram);
    exerciseAll<VyrexAck>(datagram);
    exerciseAll<VyrexDiscovery>(datagram);
    exerciseAll<VyrexDiscoverPorts>(datagram);
    exerciseAll<VyrexBlinkScan>(datagram);
    exerciseAll<VyrexBlinkScan2>(datagram);
    exerciseAccessors(datagram);
    return 0;
}
