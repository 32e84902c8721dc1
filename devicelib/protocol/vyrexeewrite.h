#pragma once

#include "vyrexheader.h"

// Writes one EEPROM byte of one fixture in advanced mode. Sent as DMX data
// (type 0x0101) to universe 0xFFFFFFFF; unlike every other body this one is
// wholly big-endian: temp IP, universe, start code 0x8B, parameter code 0x03,
// checksum, token address, count 1, serial, value. The checksum is the
// command checksum bias minus the sum of the parameter code and the nine
// bytes after the checksum, modulo 256.
class VyrexEEWrite : public VyrexHeader
{
public:
    VyrexEEWrite(quint32 sequence, quint32 serial, quint16 address, quint8 value);

    QJsonObject toJson() const override;
    void writeBody(QDataStream &stream) const override;
    void readBody(QDataStream &) override {}
    qint64 bodySize() const override;
    QString bodyToString() const override;

    quint8 getChecksum() const { return m_checksum; }

private:
    static constexpr qint64 kBodySize = 20;

    quint32 m_tempIp;
    quint32 m_universe;
    quint8 m_startCode;
    quint8 m_paramCode;
    quint8 m_checksum;
    quint16 m_address;
    quint16 m_count;
    quint32 m_serial;
    quint8 m_value;
};
