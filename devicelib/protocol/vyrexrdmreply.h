#pragma once

#include "vyrexrdmmessage.h"

// Common base of the two RDM replies: the fixture's response packet and the
// questions asked of it (which parameter, from which UID, acknowledged or
// not, checksum good or not, the value as display text). A reply whose
// checksum fails is still a reply: users test isChecksumValid themselves.
class VyrexRdmReply : public VyrexRdmMessage
{
public:
    // Reads the packet that follows in the stream, as long as its message
    // length says and no further than the datagram goes.
    void readBody(QDataStream &stream) override;

    quint16 getParameterId() const;
    QString getSourceUid() const;
    QByteArray getParameterData() const;
    bool isAck() const;
    bool isAckTimer() const;
    bool isNackReason() const;
    bool isNotAck() const;
    bool isChecksumValid() const;
    // The parameter data decoded by parameter id (RdmValueDecoder).
    QString getValueString() const;

protected:
    VyrexRdmReply() = default;

private:
    bool hasResponseType(quint8 type) const;
};
