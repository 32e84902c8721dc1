/*
 * Builds the read-driver request from the header fields and a body of command, subcommand and
 * channel range. Only writing is supported, since the request is never parsed back.
 */
#include "readdriverpacket.h"

#include "corvoconstants.h"

ReadDriverPacket::ReadDriverPacket(quint8 headerByte6, quint16 boxNumber, quint8 firstChannel,
                                   quint8 lastChannel)
    : CorvoHeader(Corvo::kHeaderByte1, Corvo::kReadDriverType, headerByte6, boxNumber)
{
    m_body.command = Corvo::kReadDriverCommand;
    m_body.subcommand = Corvo::kReadDriverSubcommand;
    m_body.firstChannel = firstChannel;
    m_body.lastChannel = lastChannel;
}

void ReadDriverPacket::writeBody(QDataStream &stream)
{
    // The shared request body serialises the four bytes set in the constructor.
    m_body.write(stream);
}

void ReadDriverPacket::readBody(QDataStream &)
{
    // A request is only ever sent.
}
