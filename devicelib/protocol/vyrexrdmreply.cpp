/*
 * Answers questions about a received RDM reply by delegating to its packet, with a neutral result
 * when there is none: 0, an empty string or byte array, or false. readBody lets the packet read
 * itself from the stream, replacing the base's read of the rest of the device.
 */
#include "vyrexrdmreply.h"

#include "rdmconstants.h"
#include "rdmvaluedecoder.h"

void VyrexRdmReply::readBody(QDataStream &stream)
{
    // Without a packet nothing is read and the stream stays where it is.
    if (RDMMsg *rdm = mutablePacket())
        rdm->readFrom(stream);
}

quint16 VyrexRdmReply::getParameterId() const
{
    return hasPacket() ? packet()->getParameterId() : 0;
}

QString VyrexRdmReply::getSourceUid() const
{
    return hasPacket() ? packet()->getSourceUid() : QString();
}

QByteArray VyrexRdmReply::getParameterData() const
{
    return hasPacket() ? packet()->getParameterData() : QByteArray();
}

bool VyrexRdmReply::hasResponseType(quint8 type) const
{
    return hasPacket() && packet()->getResponseType() == type;
}

bool VyrexRdmReply::isAck() const
{
    return hasResponseType(Rdm::kResponseAck);
}

bool VyrexRdmReply::isAckTimer() const
{
    return hasResponseType(Rdm::kResponseAckTimer);
}

bool VyrexRdmReply::isNackReason() const
{
    return hasResponseType(Rdm::kResponseNackReason);
}

bool VyrexRdmReply::isNotAck() const
{
    // True for any response type other than ACK, including ACK_TIMER and NACK_REASON; without a
    // packet both isAck and isNotAck are false.
    return hasPacket() && packet()->getResponseType() != Rdm::kResponseAck;
}

bool VyrexRdmReply::isChecksumValid() const
{
    return hasPacket() && packet()->isChecksumValid();
}

QString VyrexRdmReply::getValueString() const
{
    if (!hasPacket())
        return {};
    // The parameter id chooses how the data bytes are decoded into text.
    return RdmValueDecoder::decode(packet()->getParameterId(), packet()->getParameterData());
}
