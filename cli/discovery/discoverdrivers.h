#pragma once

#include "corvoheader.h"
#include "corvorequestbody.h"

// Request 0x84: asks a building-control device about a range of its channels,
// either which of them hold a DALI driver and its address (subcommand 4) or
// the drivers' serial numbers (subcommand 11). Answered by a
// DiscoverDriverReply.
class DiscoverDrivers : public CorvoHeader
{
    Q_OBJECT
    Q_DISABLE_COPY(DiscoverDrivers)

public:
    DiscoverDrivers(quint8 headerByte6, quint16 boxNumber, quint8 firstChannel, quint8 lastChannel,
                    quint8 subcommand);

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
