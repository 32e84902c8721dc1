/*
 * Makes an RDM get request by handing the RdmGet message type and the RDM get command class to the
 * shared RDM message base; the datagram constructor parses into the base's empty packet.
 */
#include "vyrexrdmget.h"

#include "rdmconstants.h"

VyrexRdmGet::VyrexRdmGet(quint32 sequence, const QString &destinationUid, quint16 pid,
                         const QByteArray &data, quint8 portId)
    : VyrexRdmMessage(Vyrex::typeValue(VyrexMessageType::RdmGet), sequence, Rdm::kGetCommand,
                      destinationUid, pid, data, portId)
{
}

VyrexRdmGet::VyrexRdmGet(const QByteArray &datagram)
{
    fromDatagram(datagram);
}
