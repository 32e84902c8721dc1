#pragma once

#include "vyrexheader.h"

// Sets the DMX universe of a data supply: the configuration guard word, then
// the 32-bit universe number.
class VyrexSetUniverse : public VyrexHeader
{
public:
    VyrexSetUniverse(quint32 sequence, quint32 universe);
    explicit VyrexSetUniverse(const QByteArray &datagram);

    void writeBody(QDataStream &stream) const override;
    void readBody(QDataStream &stream) override;
    qint64 bodySize() const override { return kBodySize; }
    QString bodyToString() const override;

    quint32 getGuard() const { return m_guard; }
    quint32 getUniverse() const { return m_universe; }

    static constexpr qint64 kBodySize = 8;

private:
    quint32 m_guard = 0;
    quint32 m_universe = 0;
};
