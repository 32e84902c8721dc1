#pragma once

#include "vyrexdiscoveryreply.h"

// The discovery answer of devices of protocol version 3: the same fields as
// the plain discovery reply, but with a 64-bit serial number, and a firmware
// description that may also carry the boot-loader version. Only ever
// received, so it has a parse form only.
class VyrexDiscoveryReplyV3 : public VyrexDiscoveryReply
{
public:
    // The fixed fields; the two texts are not counted.
    static constexpr qint64 kBodySize = VyrexDiscoveryReply::kBodySize + 4;

    explicit VyrexDiscoveryReplyV3(const QByteArray &datagram)
        : VyrexDiscoveryReply(datagram, Layout::Serial64WithBootloader)
    {
    }
};
