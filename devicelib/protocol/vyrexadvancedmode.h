#pragma once

#include "vyrexheader.h"

// Puts the fixtures behind a node into advanced mode, where they accept the
// EEPROM-write, save and reset commands. Sent as DMX data (type 0x0101) to
// universe 0xFFFFFFFF: start code 0x7A followed by the six-byte entry payload.
// The write interface sends it several times in a row before the commands.
class VyrexAdvancedMode : public VyrexHeader
{
public:
    explicit VyrexAdvancedMode(quint32 sequence);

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
