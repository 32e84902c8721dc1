/*
 * Declares the Set message, built either from a sequence number, token and value for sending, or
 * from a received datagram.
 */
#pragma once

#include "vyrexheader.h"

// Writes a 32-bit value into one property of a device, by token.
class VyrexSet : public VyrexHeader
{
public:
    VyrexSet(quint32 sequence, quint16 token, quint32 value);
    explicit VyrexSet(const QByteArray &datagram);

    QJsonObject toJson() const override;
    void writeBody(QDataStream &stream) const override;
    void readBody(QDataStream &stream) override;
    qint64 bodySize() const override { return kBodySize; }
    QString bodyToString() const override;

    quint16 getToken() const { return m_token; }
    quint32 getValue() const { return m_value; }

    // 2 bytes of token, 2 of pad, 4 of value.
    static constexpr qint64 kBodySize = 8;

private:
    quint16 m_token = 0;
    // Keeps the value at body offset 4; zero when built, and written back as read.
    quint16 m_pad = 0;
    quint32 m_value = 0;
};
