#pragma once

#include "vyrexdiscoveryreplytexts.h"
#include "vyrexheader.h"

// A device's answer to a discovery request (protocol versions 1 and 2): its
// address, MAC address, protocol version, 32-bit serial number, universe,
// then two zero-terminated texts, the firmware description and the
// user-defined name. Only ever received, so it has a parse form only.
class VyrexDiscoveryReply : public VyrexHeader
{
public:
    // The fixed fields; the two texts are not counted.
    static constexpr qint64 kBodySize = 20;

    explicit VyrexDiscoveryReply(const QByteArray &datagram);

    QJsonObject toJson() const override;
    void writeBody(QDataStream &stream) const override;
    void readBody(QDataStream &stream) override;
    qint64 bodySize() const override;
    QString bodyToString() const override;

    QString getIpAddress() const;
    QString getMacAddress() const;
    QString getVyrexVersion() const;
    QString getSerialNumber() const;
    QString getUniverse() const;
    QString getVersionString() const { return m_texts.versionString(); }
    QString getIdString() const { return m_texts.idString(); }

protected:
    // Version 3 replies carry the serial number in 64 bits and may name the
    // boot-loader version in the firmware description; the rest is shared.
    enum class Layout { Serial32, Serial64WithBootloader };
    VyrexDiscoveryReply(const QByteArray &datagram, Layout layout);

private:
    VyrexDiscoveryReplyForms::LabelledValues labelledValues() const;

    Layout m_layout = Layout::Serial32;

    quint32 m_ipAddress = 0;
    quint8 m_macAddress[6] = {};
    quint16 m_vyrexVersion = 0;
    quint64 m_serialNumber = 0;
    quint32 m_universe = 0;
    VyrexDiscoveryReplyTexts m_texts;
};
