#pragma once

#include "vyrexheader.h"

// Asks a device for the value of one property, by token. The device answers
// with a VyrexGetReply carrying the same sequence number.
class VyrexGet : public VyrexHeader
{
public:
    VyrexGet(quint32 sequence, quint16 token);
    explicit VyrexGet(const QByteArray &datagram);

    QJsonObject toJson() const override;
    void writeBody(QDataStream &stream) const override;
    void readBody(QDataStream &stream) override;
    qint64 bodySize() const override { return kBodySize; }
    QString bodyToString() const override;

    quint16 getToken() const { return m_token; }

    static constexpr qint64 kBodySize = 4;

private:
    quint16 m_token = 0;
    quint16 m_pad = 0;
};
