/*
 * Makes an RDM set request by handing the RdmSet message type and the RDM set command class to the
 * shared RDM message base; the datagram constructor parses into the base's empty packet.
 */
#include "vyrexrdmset.h"

#include "rdmconstants.h"

VyrexRdmSet::VyrexRdmSet(quint32 sequence, const QString &destinationUid, quint16 pid,
                         const QByteArray &data, quint8 portId)
    : VyrexRdmMessage(Vyrex::typeValue(VyrexMessageType::RdmSet), sequence, Rdm::kSetCommand,
                      destinationUid, pid, data, portId)
{
}

VyrexRdmSet::VyrexRdmSet(const QByteArray &datagram)
{
    fromDatagram(datagram);
}
