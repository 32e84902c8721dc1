/*
 * Builds the DiscoverDrivers request: the constructor passes the fixed header fields to
 * CorvoHeader and fills the shared request body, and writeBody writes that body after the header.
 */
#include "discoverdrivers.h"

#include "corvoconstants.h"

DiscoverDrivers::DiscoverDrivers(quint8 headerByte6, quint16 boxNumber, quint8 firstChannel,
                                 quint8 lastChannel, quint8 subcommand)
    : CorvoHeader(Corvo::kHeaderByte1, Corvo::kDiscoverDriversType, headerByte6, boxNumber)
{
    // The body's reserved byte is never set here, so it is written as its default 0.
    m_body.command = Corvo::kDiscoverCommand;
    m_body.subcommand = subcommand;
    m_body.firstChannel = firstChannel;
    m_body.lastChannel = lastChannel;
}

void DiscoverDrivers::writeBody(QDataStream &stream)
{
    m_body.write(stream);
}

void DiscoverDrivers::readBody(QDataStream &)
{
    // A request is only ever sent.
}
