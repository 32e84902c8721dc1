#pragma once

#include "vyrexheader.h"

// One light found by a protocol-version-1 blink scan: its serial number.
// A supply sends one of these per light. Parse form only.
class VyrexBlinkScanSNReply : public VyrexHeader
{
public:
    static constexpr qint64 kBodySize = 4;

    explicit VyrexBlinkScanSNReply(const QByteArray &datagram);

    QJsonObject toJson() const override;
    void writeBody(QDataStream &stream) const override;
    void readBody(QDataStream &stream) override;
    qint64 bodySize() const override { return kBodySize; }
    QString bodyToString() const override;

    // Upper-case hexadecimal without leading zeros.
    QString getSerialNumber() const;
    quint32 getSerialValue() const { return m_serialNumber; }

private:
    quint32 m_serialNumber = 0;
};
