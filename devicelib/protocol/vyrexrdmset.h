#pragma once

#include "vyrexrdmmessage.h"

// An RDM SET_COMMAND for one fixture, sent through the data supply that
// drives it. The fixture acknowledges with a VyrexRdmSetReply carrying the
// same sequence number. The fixed-parameter sets derive from it.
class VyrexRdmSet : public VyrexRdmMessage
{
public:
    VyrexRdmSet(quint32 sequence, const QString &destinationUid, quint16 pid,
                const QByteArray &data, quint8 portId);
    explicit VyrexRdmSet(const QByteArray &datagram);
};
