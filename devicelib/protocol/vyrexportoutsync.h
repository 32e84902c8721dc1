#pragma once

#include "vyrexheader.h"

// Synchronises port output (type 0x0109): the header and four zero bytes.
// The read interface sends a burst of these before each discovery.
class VyrexPortOutSync : public VyrexHeader
{
public:
    explicit VyrexPortOutSync(quint32 sequence);
    explicit VyrexPortOutSync(const QByteArray &datagram);

    void writeBody(QDataStream &stream) const override;
    void readBody(QDataStream &stream) override;
    qint64 bodySize() const override;
    QString bodyToString() const override;

    quint32 getPad() const { return m_pad; }

private:
    quint32 m_pad = 0;
};
