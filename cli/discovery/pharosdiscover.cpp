/*
 * Builds and parses the Pharos discover datagram: the type goes through PharosHeader, and the body
 * holds two 16-bit fields.
 */
#include "pharosdiscover.h"

#include "pharosconstants.h"

#include <QDataStream>

PharosDiscover::PharosDiscover()
    : PharosHeader(Pharos::kDiscoverType), m_length(Pharos::kDiscoverLength), m_discoverCode(Pharos::kDiscoverCode)
{
}

PharosDiscover::PharosDiscover(const QByteArray &datagram)
{
    fromDatagram(datagram);
}

void PharosDiscover::writeBody(QDataStream &stream) const
{
    // Length and then code; the two quint16 fields make up the 4 bytes that bodySize reports.
    stream << m_length << m_discoverCode;
}

void PharosDiscover::readBody(QDataStream &stream)
{
    stream >> m_length >> m_discoverCode;
}

int PharosDiscover::bodySize() const
{
    return Pharos::kBodySize;
}
