#pragma once

#include "vyrexheader.h"

// First step of a secure DMX firmware update: tells the fixture with the
// given serial to enter its boot loader. Sent as DMX data (type 0x0101,
// caller-given header version) to universe 0xFFFFFFFF with the frame words
// 01 00 00 00: start code 0x66, then 265 payload bytes: serial (big-endian),
// command 1, 258 zeros and a checksum over the payload (big-endian).
// The page writes and the done frame follow.
class VyrexBootloaderInit : public VyrexHeader
{
public:
    VyrexBootloaderInit(quint32 sequence, quint32 serial, quint16 version);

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
    quint32 m_serial;
    quint8 m_command;
    QByteArray m_payload;
};
