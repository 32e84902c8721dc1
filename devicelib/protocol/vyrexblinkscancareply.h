#pragma once

#include "vyrexheader.h"

// The answer of a protocol-version-1 blink scan from nodes that cannot
// report serial numbers: four node counts. The read interface reports
// count 1 + count 2 nodes. Parse form only.
class VyrexBlinkScanCAReply : public VyrexHeader
{
public:
    static constexpr qint64 kBodySize = 4;

    explicit VyrexBlinkScanCAReply(const QByteArray &datagram);

    QJsonObject toJson() const override;
    void writeBody(QDataStream &stream) const override;
    void readBody(QDataStream &stream) override;
    qint64 bodySize() const override { return kBodySize; }
    QString bodyToString() const override;

    quint8 getCount1() const { return m_count1; }
    quint8 getCount2() const { return m_count2; }

private:
    quint8 m_count1 = 0;
    quint8 m_count2 = 0;
    quint8 m_count3 = 0;
    quint8 m_count4 = 0;
};
