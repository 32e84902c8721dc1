#pragma once

#include "vyrexheader.h"

// Switches the identify highlight of one fixture on or off. Sent as DMX data
// (type 0x0101) to universe 0xFFFFFFFF: start code 0xDE, then the fixture's
// serial (big-endian), FF FF FF FF, 00, FF for on or 00 for off, 00 00 00 00.
class VyrexEEHighlight : public VyrexHeader
{
public:
    VyrexEEHighlight(quint32 sequence, quint32 serial, bool on);

    QJsonObject toJson() const override;
    void writeBody(QDataStream &stream) const override;
    void readBody(QDataStream &) override {}
    qint64 bodySize() const override;
    QString bodyToString() const override;

    const QByteArray &getPayload() const { return m_payload; }

private:
    quint32 m_tempIp;
    quint32 m_universe;
    quint8 m_startCode;
    QByteArray m_payload;
};
