/*
 * Builds a protocol-version-1 blink-scan request, or parses one from a datagram. Either way the
 * body is just the one pad word, written and read as it stands.
 */
#include "vyrexblinkscan.h"

VyrexBlinkScan::VyrexBlinkScan(quint32 sequence)
    : VyrexHeader(Vyrex::kMagic, Vyrex::kHeaderVersion, Vyrex::typeValue(VyrexMessageType::BlinkScan), sequence)
{
}

VyrexBlinkScan::VyrexBlinkScan(const QByteArray &datagram)
{
    fromDatagram(datagram);
}

void VyrexBlinkScan::writeBody(QDataStream &stream) const
{
    stream << m_pad;
}

void VyrexBlinkScan::readBody(QDataStream &stream)
{
    stream >> m_pad;
}
