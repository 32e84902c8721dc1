#pragma once

#include "vyrexheader.h"

// Asks a data supply for one byte of the EEPROM of a fixture it drives,
// addressed by the fixture's serial number. The answer is a VyrexEEReadReply.
class VyrexEERead : public VyrexHeader
{
public:
    VyrexEERead(quint32 sequence, quint32 serial, quint16 address);
    explicit VyrexEERead(const QByteArray &datagram);

    QJsonObject toJson() const override;
    void writeBody(QDataStream &stream) const override;
    void readBody(QDataStream &stream) override;
    qint64 bodySize() const override { return kBodySize; }
    QString bodyToString() const override;

    quint32 getSerial() const { return m_serial; }
    quint16 getAddress() const { return m_address; }

    static constexpr qint64 kBodySize = 8;

private:
    QString serialText() const { return QString::number(m_serial, 16).toUpper(); }

    quint32 m_serial = 0;
    quint16 m_address = 0;
    quint16 m_pad = 0;
};
