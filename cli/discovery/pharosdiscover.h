#pragma once

#include "pharosheader.h"

// The discover datagram multicast to the Pharos group: type 0x0101, total
// length 6, discover code 0x00F8 (01 01 00 06 00 F8).
class PharosDiscover : public PharosHeader
{
public:
    PharosDiscover();
    explicit PharosDiscover(const QByteArray &datagram);

    quint16 length() const { return m_length; }
    quint16 discoverCode() const { return m_discoverCode; }

    void writeBody(QDataStream &stream) const override;
    void readBody(QDataStream &stream) override;
    int bodySize() const override;

private:
    quint16 m_length = 0;
    quint16 m_discoverCode = 0;
};
