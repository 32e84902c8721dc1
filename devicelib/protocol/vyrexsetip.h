#pragma once

#include "vyrexheader.h"

#include <array>

// Gives a device a new IPv4 address. The device is named by its MAC address,
// because after the change it may no longer be reachable by its old address;
// the body opens with the configuration guard word.
class VyrexSetIp : public VyrexHeader
{
public:
    static constexpr int kMacLength = 6;

    VyrexSetIp(quint32 sequence, const QString &newIp, const QString &mac);
    explicit VyrexSetIp(const QByteArray &datagram);

    void writeBody(QDataStream &stream) const override;
    void readBody(QDataStream &stream) override;
    qint64 bodySize() const override { return kBodySize; }
    QString bodyToString() const override;

    quint32 getGuard() const { return m_guard; }
    std::array<quint8, kMacLength> getMac() const { return m_mac; }
    // The new address as dotted text.
    QString getNewIp() const;

    static constexpr qint64 kBodySize = 16;

private:
    static quint32 swappedIpv4(const QString &address);
    static std::array<quint8, kMacLength> parseMac(const QString &mac);

    quint32 m_guard = 0;
    std::array<quint8, kMacLength> m_mac{};
    quint16 m_pad = 0;
    quint32 m_newIp = 0; // byte-swapped, so the octets go out in network order
};
