#pragma once

#include "vyrexdiscoveryreplytexts.h"
#include "vyrexheader.h"

// The discovery answer of devices of protocol version 3: the same fields as
// the plain discovery reply, but with a 64-bit serial number, and a firmware
// description that may also carry the boot-loader version. Only ever
// received, so it has a parse form only.
class VyrexDiscoveryReplyV3 : public VyrexHeader
{
public:
    // The fixed fields; the two texts are not counted.
    static constexpr qint64 kBodySize = 24;

    explicit VyrexDiscoveryReplyV3(const QByteArray &datagram);

    QJsonObject toJson() const override;
    void writeBody(QDataStream &stream) const override;
    void readBody(QDataStream &stream) override;
    qint64 bodySize() const override { return kBodySize; }
    QString bodyToString() const override;

    QString getIpAddress() const;
    QString getMacAddress() const;
    QString getVyrexVersion() const;
    QString getSerialNumber() const;
    QString getUniverse() const;
    QString getVersionString() const { return m_texts.versionString(); }
    QString getIdString() const { return m_texts.idString(); }

private:
    VyrexDiscoveryReplyForms::LabelledValues labelledValues() const;

    quint32 m_ipAddress = 0;
    quint8 m_macAddress[6] = {};
    quint16 m_vyrexVersion = 0;
    quint64 m_serialNumber = 0;
    quint32 m_universe = 0;
    VyrexDiscoveryReplyTexts m_texts;
};
