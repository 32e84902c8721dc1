/*
 * Parses the driver status reply: the body fields are read in wire order, and the reserved byte is
 * read twice so the later fields line up.
 */
#include "driverstatusreadreply.h"

#include <QDataStream>

DriverStatusReadReply::DriverStatusReadReply(const QByteArray &datagram)
{
    fromDatagram(datagram);
}

void DriverStatusReadReply::writeBody(QDataStream &)
{
    // A reply is only ever received.
}

void DriverStatusReadReply::readBody(QDataStream &stream)
{
    stream >> m_status >> m_command >> m_subcommand >> m_reserved >> m_channel >> m_reserved >> m_lastChannel
        >> m_driverStatus;
}
