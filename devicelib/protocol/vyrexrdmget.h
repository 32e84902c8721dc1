#pragma once

#include "vyrexrdmmessage.h"

// An RDM GET_COMMAND for one fixture, sent through the data supply that
// drives it. The fixture's answer comes back as a VyrexRdmGetReply with the
// same sequence number.
class VyrexRdmGet : public VyrexRdmMessage
{
public:
    VyrexRdmGet(quint32 sequence, const QString &destinationUid, quint16 pid,
                const QByteArray &data, quint8 portId);
    explicit VyrexRdmGet(const QByteArray &datagram);
};
