/*
 * Builds and parses the port-discovery request, whose body is a single pad byte written on send
 * and read back on parse, while the header fields come from VyrexHeader.
 */
#include "vyrexdiscoverports.h"

VyrexDiscoverPorts::VyrexDiscoverPorts(quint32 sequence)
    : VyrexHeader(Vyrex::kMagic, Vyrex::kHeaderVersion, Vyrex::typeValue(VyrexMessageType::DiscoverPorts), sequence)
{
}

VyrexDiscoverPorts::VyrexDiscoverPorts(const QByteArray &datagram)
{
    fromDatagram(datagram);
}

void VyrexDiscoverPorts::writeBody(QDataStream &stream) const
{
    stream << m_pad;
}

void VyrexDiscoverPorts::readBody(QDataStream &stream)
{
    stream >> m_pad;
}

QString VyrexDiscoverPorts::bodyToString() const
{
    return QStringLiteral("Pad: %1").arg(uint(m_pad));
}
