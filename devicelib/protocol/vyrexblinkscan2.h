#pragma once

#include "vyrexheader.h"

// Blink-scan request for devices of protocol versions 2 and 3: the supply
// answers with one or more blink-scan-2 replies, each listing several lights;
// the last one says that no further replies follow.
class VyrexBlinkScan2 : public VyrexHeader
{
public:
    static constexpr qint64 kBodySize = 4;

    VyrexBlinkScan2(quint32 sequence, quint8 port, quint8 type);
    explicit VyrexBlinkScan2(const QByteArray &datagram);

    QJsonObject toJson() const override;
    void writeBody(QDataStream &stream) const override;
    void readBody(QDataStream &stream) override;
    qint64 bodySize() const override { return kBodySize; }
    QString bodyToString() const override;

    quint8 getPort() const { return m_port; }
    // The body's scan type (the header's message type is getType()).
    quint8 getScanType() const { return m_type; }
    quint16 getPad() const { return m_pad; }

private:
    quint8 m_port = 0;
    quint8 m_type = 0;
    quint16 m_pad = 0;
};
