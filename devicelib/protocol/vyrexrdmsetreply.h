#pragma once

#include "vyrexrdmreply.h"

// The fixture's response to a VyrexRdmSet, relayed by its data supply
// with the request's sequence number; the body is the RDM response packet.
class VyrexRdmSetReply : public VyrexRdmReply
{
public:
    explicit VyrexRdmSetReply(const QByteArray &datagram);
};
