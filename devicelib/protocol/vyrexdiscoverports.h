#pragma once

#include "vyrexheader.h"

// Port-discovery request: asks a data supply or controller for its output
// ports; it answers with a port-discovery reply. The body is one zero byte.
class VyrexDiscoverPorts : public VyrexHeader
{
public:
    static constexpr qint64 kBodySize = 1;

    explicit VyrexDiscoverPorts(quint32 sequence);
    explicit VyrexDiscoverPorts(const QByteArray &datagram);

    void writeBody(QDataStream &stream) const override;
    void readBody(QDataStream &stream) override;
    qint64 bodySize() const override { return kBodySize; }
    QString bodyToString() const override;

    quint8 getPad() const { return m_pad; }

private:
    quint8 m_pad = 0;
};
