/*
 * Parses a device's acknowledgement: the constructor runs the shared header parse, then readBody
 * takes the single status word.
 */
#include "vyrexack.h"

VyrexAck::VyrexAck(const QByteArray &datagram)
{
    fromDatagram(datagram);
}

void VyrexAck::writeBody(QDataStream &stream) const
{
    stream << m_status;
}

void VyrexAck::readBody(QDataStream &stream)
{
    stream >> m_status;
}

QString VyrexAck::bodyToString() const
{
    return QStringLiteral("Status: %1\r\n").arg(m_status);
}
