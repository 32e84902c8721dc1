#pragma once

#include "vyrexrdmreply.h"

// The fixture's response to a VyrexRdmGet, relayed by its data supply
// with the request's sequence number; the body is the RDM response packet.
class VyrexRdmGetReply : public VyrexRdmReply
{
public:
    explicit VyrexRdmGetReply(const QByteArray &datagram);
};
