#pragma once

#include "vyrexheader.h"

// One universe of DMX data for one output port of a device (type 0x0101).
// Body: port (u8), flags (u8), timer (u16), universe (u32), then the data up
// to the end of the datagram. The command frames share this type, so every
// received 0x0101 datagram is read as this class.
class VyrexDMXOut : public VyrexHeader
{
public:
    VyrexDMXOut(quint32 sequence, quint8 port, quint8 flags, quint16 timer, quint32 universe,
                const QByteArray &data);
    explicit VyrexDMXOut(const QByteArray &datagram);

    QJsonObject toJson() const override;
    void writeBody(QDataStream &stream) const override;
    void readBody(QDataStream &stream) override;
    // The fixed part only: the data is whatever follows size() bytes.
    qint64 bodySize() const override;
    QString bodyToString() const override;

    quint8 getPort() const { return m_port; }
    quint8 getFlags() const { return m_flags; }
    quint16 getTimer() const { return m_timer; }
    quint32 getUniverse() const { return m_universe; }
    const QByteArray &getData() const { return m_data; }

private:
    quint8 m_port = 0;
    quint8 m_flags = 0;
    quint16 m_timer = 0;
    quint32 m_universe = 0;
    QByteArray m_data;
};
