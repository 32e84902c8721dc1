#pragma once

#include "vyrexheader.h"

// Slot values for one output port of a device (type 0x0108). Body: universe
// (u32), port (u8), pad (u8), flags (u16), length (u16), start code (u16),
// then `length` data bytes. The parse form holds at most 512 data bytes: a
// length field beyond 512 or beyond the received bytes is clamped to what was
// actually read, so nothing is read past the datagram.
class VyrexPortOut : public VyrexHeader
{
public:
    VyrexPortOut(quint32 sequence, quint32 universe, quint8 port, quint16 flags, quint16 startCode,
                 const QByteArray &data);
    explicit VyrexPortOut(const QByteArray &datagram);

    void writeBody(QDataStream &stream) const override;
    void readBody(QDataStream &stream) override;
    qint64 bodySize() const override;
    QString bodyToString() const override;

    quint32 getUniverse() const { return m_universe; }
    quint8 getPort() const { return m_port; }
    quint16 getFlags() const { return m_flags; }
    quint16 getLength() const { return m_length; }
    quint16 getStartCode() const { return m_startCode; }
    const QByteArray &getData() const { return m_data; }

private:
    quint32 m_universe = 0;
    quint8 m_port = 0;
    quint8 m_pad = 0;
    quint16 m_flags = 0;
    quint16 m_length = 0;
    quint16 m_startCode = 0;
    QByteArray m_data;
};
