/*
 * Builds and parses the port-out sync message, whose body is one 32-bit pad field; the sending
 * constructor leaves it at zero, and bodySize returns a fixed constant rather than measuring the
 * field.
 */
#include "vyrexportoutsync.h"

#include "vyrexframeconstants.h"

VyrexPortOutSync::VyrexPortOutSync(quint32 sequence)
    : VyrexHeader(Vyrex::kMagic, Vyrex::kHeaderVersion,
                  Vyrex::typeValue(VyrexMessageType::PortOutSync), sequence)
{
}

VyrexPortOutSync::VyrexPortOutSync(const QByteArray &datagram)
{
    fromDatagram(datagram);
}

void VyrexPortOutSync::writeBody(QDataStream &stream) const
{
    stream << m_pad;
}

void VyrexPortOutSync::readBody(QDataStream &stream)
{
    stream >> m_pad;
}

qint64 VyrexPortOutSync::bodySize() const
{
    return VyrexFrame::kPortOutSyncBodySize;
}

QString VyrexPortOutSync::bodyToString() const
{
    return QStringLiteral("Pad:") + QString::number(m_pad);
}
