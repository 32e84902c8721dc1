/*
 * Reads and writes the 16-bit message type that starts every Pharos datagram; headerSize gives its
 * 2 bytes.
 */
#include "pharosheader.h"

#include "pharosconstants.h"

#include <QDataStream>

PharosHeader::PharosHeader(const QByteArray &datagram)
{
    // Called in PharosHeader's own constructor, so virtual calls reach only this class's
    // overrides.
    fromDatagram(datagram);
}

void PharosHeader::writeHeader(QDataStream &stream) const
{
    stream << m_messageType;
}

void PharosHeader::readHeader(QDataStream &stream)
{
    stream >> m_messageType;
}

int PharosHeader::headerSize() const
{
    return Pharos::kHeaderSize;
}
