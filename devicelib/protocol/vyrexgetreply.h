#pragma once

#include "vyrexheader.h"

// A device's answer to a VyrexGet: the property token echoed from the
// request and the property's 32-bit value. The read interface matches it to
// its pending read by the header's sequence number.
class VyrexGetReply : public VyrexHeader
{
public:
    explicit VyrexGetReply(const QByteArray &datagram);

    QJsonObject toJson() const override;
    void writeBody(QDataStream &stream) const override;
    void readBody(QDataStream &stream) override;
    qint64 bodySize() const override { return kBodySize; }
    QString bodyToString() const override;

    quint16 getToken() const { return m_token; }
    // The value as an unsigned decimal number.
    QString getValue() const { return QString::number(m_value); }

    static constexpr qint64 kBodySize = 8;

private:
    quint16 m_token = 0;
    quint16 m_reserved = 0; // not interpreted; kept and written back
    quint32 m_value = 0;
};
