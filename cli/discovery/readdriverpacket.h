#pragma once

#include "corvoheader.h"
#include "corvorequestbody.h"

// Request 0x82: asks a building-control device for the status byte of the
// driver on a channel (first and last channel are the same). Answered by a
// DriverStatusReadReply.
class ReadDriverPacket : public CorvoHeader
{
    Q_OBJECT
    Q_DISABLE_COPY(ReadDriverPacket)

public:
    ReadDriverPacket(quint8 headerByte6, quint16 boxNumber, quint8 firstChannel, quint8 lastChannel);

    quint8 command() const { return m_body.command; }
    quint8 subcommand() const { return m_body.subcommand; }
    quint8 firstChannel() const { return m_body.firstChannel; }
    quint8 lastChannel() const { return m_body.lastChannel; }

protected:
    void writeBody(QDataStream &stream) override;
    void readBody(QDataStream &stream) override;

private:
    CorvoRequestBody m_body;
};
