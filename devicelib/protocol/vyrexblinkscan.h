#pragma once

#include "vyrexheader.h"

// Blink-scan request for devices of protocol version 1: the supply answers
// with one serial-number reply per light found, or a count reply for nodes
// that cannot report serial numbers. The body is one zero word.
class VyrexBlinkScan : public VyrexHeader
{
public:
    static constexpr qint64 kBodySize = 4;

    explicit VyrexBlinkScan(quint32 sequence);
    explicit VyrexBlinkScan(const QByteArray &datagram);

    void writeBody(QDataStream &stream) const override;
    void readBody(QDataStream &stream) override;
    qint64 bodySize() const override { return kBodySize; }
    QString bodyToString() const override { return {}; }

    quint32 getPad() const { return m_pad; }

private:
    quint32 m_pad = 0;
};
