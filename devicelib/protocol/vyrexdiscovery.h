#pragma once

#include "vyrexheader.h"

// Discovery request, broadcast to find every device on the network; each
// device answers with a discovery reply (version 1 or 3 form). The body is
// one IPv4 address, stored byte-swapped so that its octets go out in
// network order.
class VyrexDiscovery : public VyrexHeader
{
public:
    static constexpr qint64 kBodySize = 4;

    // Text that is not an IPv4 address gives the address 0.
    VyrexDiscovery(const QString &address, quint32 sequence);
    explicit VyrexDiscovery(const QByteArray &datagram);

    QJsonObject toJson() const override;
    void writeBody(QDataStream &stream) const override;
    void readBody(QDataStream &stream) override;
    qint64 bodySize() const override { return kBodySize; }
    QString bodyToString() const override;

    // The stored (byte-swapped) word: 10.0.0.1 is 0x0100000A.
    quint32 getTempIp() const { return m_tempIp; }

private:
    QString tempIpText() const;

    quint32 m_tempIp = 0;
};
