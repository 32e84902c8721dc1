#pragma once

#include "corvoheader.h"

#include <QByteArray>
#include <QMap>

// Reply 0x86 to a DiscoverDrivers request. Its body repeats the request's
// subcommand and channel range and then carries, per channel of the range,
// either the DALI address of the driver on it (subcommand 4; 0xFF for an empty
// channel) or the driver's 64-bit serial number (subcommand 11). The channel
// of the i-th item is the first channel plus i, modulo 256.
class DiscoverDriverReply : public CorvoHeader
{
    Q_OBJECT
    Q_DISABLE_COPY(DiscoverDriverReply)

public:
    explicit DiscoverDriverReply(const QByteArray &datagram);

    quint8 status() const { return m_status; }
    quint8 command() const { return m_command; }
    quint8 subcommand() const { return m_subcommand; }
    quint8 firstChannel() const { return m_firstChannel; }
    quint8 lastChannel() const { return m_lastChannel; }
    QMap<quint8, quint8> addressMap() const { return m_addressMap; }
    QMap<quint8, qint64> serialNumbers() const { return m_serialNumbers; }
    QByteArray addressBytes() const { return m_addressBytes; }

protected:
    void writeBody(QDataStream &stream) override;
    void readBody(QDataStream &stream) override;

private:
    int channelCount() const;
    void readSerialNumbers(QDataStream &stream);
    void readAddressMap(QDataStream &stream);

    quint8 m_status = 0;
    quint8 m_command = 0;
    quint8 m_subcommand = 0;
    quint8 m_reserved = 0;
    quint8 m_firstChannel = 0;
    quint8 m_lastChannel = 0;
    QByteArray m_addressBytes;
    QMap<quint8, quint8> m_addressMap;
    QMap<quint8, qint64> m_serialNumbers;
};
