#pragma once

#include "vyrexheader.h"

// A data supply's answer to a VyrexEERead: the fixture serial number and
// EEPROM address echoed from the request, and the one byte read there.
class VyrexEEReadReply : public VyrexHeader
{
public:
    explicit VyrexEEReadReply(const QByteArray &datagram);

    QJsonObject toJson() const override;
    void writeBody(QDataStream &stream) const override;
    void readBody(QDataStream &stream) override;
    qint64 bodySize() const override { return kBodySize; }
    QString bodyToString() const override;

    // Upper-case hexadecimal without leading zeros.
    QString getSerialNumber() const { return QString::number(m_serialNumber, 16).toUpper(); }
    quint16 getAddress() const { return m_address; }
    QString getValue() const { return QString::number(m_value); }

    static constexpr qint64 kBodySize = 8;

private:
    quint32 m_serialNumber = 0;
    quint16 m_address = 0;
    quint8 m_value = 0;
    quint8 m_reserved = 0; // not interpreted; kept and written back
};
