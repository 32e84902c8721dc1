#pragma once

#include "vyrexheader.h"

// Tells the fixtures in advanced mode to save what was written. Sent as DMX
// data (type 0x0101, caller-given header version) to universe 0xFFFFFFFF:
// start code 0x83, command type 0x0A, 0x00, sector 0x00.
class VyrexAdvSave : public VyrexHeader
{
public:
    VyrexAdvSave(quint32 sequence, quint16 version);

    QJsonObject toJson() const override;
    void writeBody(QDataStream &stream) const override;
    void readBody(QDataStream &) override {}
    qint64 bodySize() const override;
    QString bodyToString() const override { return {}; }

private:
    static constexpr qint64 kBodySize = 12;

    quint32 m_tempIp;
    quint32 m_universe;
    quint8 m_startCode;
    quint8 m_commandType;
    quint8 m_reserved = 0;
    quint8 m_sector;
};
