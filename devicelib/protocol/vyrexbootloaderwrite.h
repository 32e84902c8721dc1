#pragma once

#include "vyrexheader.h"

// One page of a secure DMX firmware update, written blind (no answer).
// Sent as DMX data (type 0x0101, caller-given header version) to universe
// 0xFFFFFFFF with the frame words 01 00 00 00: start code 0x66, serial
// (big-endian), command 2, page number (big-endian), the page zero-padded to
// 256 bytes and a checksum over the padded page only (big-endian).
class VyrexBootloaderWrite : public VyrexHeader
{
public:
    VyrexBootloaderWrite(quint32 sequence, quint32 serial, quint16 page, const QByteArray &data,
                         quint16 version);

    QJsonObject toJson() const override;
    void writeBody(QDataStream &stream) const override;
    void readBody(QDataStream &) override {}
    qint64 bodySize() const override;
    QString bodyToString() const override { return {}; }

    // The padded page with its checksum in the last two bytes.
    const QByteArray &getPayload() const { return m_payload; }

private:
    // Serial, command byte and page number written in front of the payload.
    static constexpr qint64 kPageHeadSize = 7;

    quint32 m_tempIp;
    quint32 m_universe;
    quint8 m_startCode;
    quint32 m_serial;
    quint8 m_command;
    quint16 m_page;
    QByteArray m_payload;
};
