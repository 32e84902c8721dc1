#pragma once

#include "vyrexheader.h"

// Resets the fixtures behind a node so that they leave advanced mode and load
// what was saved. Sent as DMX data (type 0x0101) to universe 0xFFFFFFFF:
// start code 0x82, then 0x00 and the command checksum bias byte.
class VyrexResetFixture : public VyrexHeader
{
public:
    explicit VyrexResetFixture(quint32 sequence);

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
