#pragma once

#include "vyrexheader.h"

// The acknowledgement a device may send back after a request: one status
// word. Only ever received, so it has a parse form only.
class VyrexAck : public VyrexHeader
{
public:
    static constexpr qint64 kBodySize = 4;

    explicit VyrexAck(const QByteArray &datagram);

    void writeBody(QDataStream &stream) const override;
    void readBody(QDataStream &stream) override;
    qint64 bodySize() const override { return kBodySize; }
    QString bodyToString() const override;

    quint32 getStatus() const { return m_status; }

private:
    quint32 m_status = 0;
};
