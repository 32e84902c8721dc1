#include "vyrexrdmgetreply.h"

VyrexRdmGetReply::VyrexRdmGetReply(const QByteArray &datagram)
{
    // The empty packet (which takes a transaction number) exists before
    // parsing; fromDatagram must run here, where readBody is this class's.
    fromDatagram(datagram);
}
