#pragma once

#include "vyrexheader.h"

// Last step of a secure DMX firmware update: tells the fixture that every
// page was written. The frame of the init step with command 3.
class VyrexBootloaderDone : public VyrexHeader
{
public:
    VyrexBootloaderDone(quint32 sequence, quint32 serial, quint16 version);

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
