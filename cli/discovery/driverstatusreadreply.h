#pragma once

#include "corvoheader.h"

// Reply 0x83 to a ReadDriverPacket: the channel that was read and its driver's
// status byte (bit 0 ballast failed, bit 1 lamp failure, bit 2 lamp on).
class DriverStatusReadReply : public CorvoHeader
{
    Q_OBJECT
    Q_DISABLE_COPY(DriverStatusReadReply)

public:
    explicit DriverStatusReadReply(const QByteArray &datagram);

    quint8 status() const { return m_status; }
    quint8 command() const { return m_command; }
    quint8 subcommand() const { return m_subcommand; }
    quint8 channel() const { return m_channel; }
    quint8 lastChannel() const { return m_lastChannel; }
    quint8 driverStatus() const { return m_driverStatus; }

protected:
    void writeBody(QDataStream &stream) override;
    void readBody(QDataStream &stream) override;

private:
    quint8 m_status = 0;
    quint8 m_command = 0;
    quint8 m_subcommand = 0;
    quint8 m_reserved = 0;
    quint8 m_channel = 0;
    quint8 m_lastChannel = 0;
    quint8 m_driverStatus = 0;
};
