/*
 * Reads a device's discovery reply in either layout and presents it as labelled text and JSON. The
 * constructor fixes the layout before fromDatagram runs readBody. readBody reads the fixed fields
 * with the stream, then hands the raw datagram to VyrexDiscoveryReplyTexts for the two trailing
 * texts. labelledValues is the single list behind both bodyToString and toJson, so a label added
 * there appears in both.
 */
#include "vyrexdiscoveryreply.h"

#include <QJsonObject>

VyrexDiscoveryReply::VyrexDiscoveryReply(const QByteArray &datagram)
    : VyrexDiscoveryReply(datagram, Layout::Serial32)
{
}

VyrexDiscoveryReply::VyrexDiscoveryReply(const QByteArray &datagram, Layout layout)
    : m_layout(layout)
{
    // The layout is known before the body is read; derived classes add no
    // fields, so this class's readBody is the one that runs.
    fromDatagram(datagram);
}

qint64 VyrexDiscoveryReply::bodySize() const
{
    // The 64-bit serial adds four bytes: 20 for Serial32 and 24 for the other layout, matching the
    // two kBodySize constants.
    return m_layout == Layout::Serial32 ? kBodySize : kBodySize + qint64(sizeof(quint32));
}

QJsonObject VyrexDiscoveryReply::toJson() const
{
    QJsonObject json = VyrexHeader::toJson();
    for (const auto &[label, value] : labelledValues())
        json.insert(label, value);
    return json;
}

void VyrexDiscoveryReply::writeBody(QDataStream &stream) const
{
    stream << m_ipAddress;
    for (const quint8 byte : m_macAddress)
        stream << byte;
    stream << m_vyrexVersion;
    // In the 32-bit layout only the low 32 bits of the serial are written, so the body keeps its
    // 20-byte form.
    if (m_layout == Layout::Serial32)
        stream << quint32(m_serialNumber);
    else
        stream << m_serialNumber;
    stream << m_universe;
    m_texts.write(stream);
}

void VyrexDiscoveryReply::readBody(QDataStream &stream)
{
    stream >> m_ipAddress;
    for (quint8 &byte : m_macAddress)
        stream >> byte;
    stream >> m_vyrexVersion;
    if (m_layout == Layout::Serial32) {
        // Read into a 32-bit word first so the stream consumes four bytes, not eight, and then
        // widened.
        quint32 serial = 0;
        stream >> serial;
        m_serialNumber = serial;
    } else {
        stream >> m_serialNumber;
    }
    stream >> m_universe;
    // The texts begin at offset size(), just after the fixed fields, and are read from the raw
    // bytes rather than the stream.
    m_texts.read(rawData(), size());
}

QString VyrexDiscoveryReply::bodyToString() const
{
    return VyrexDiscoveryReplyForms::toText(labelledValues());
}

QString VyrexDiscoveryReply::getIpAddress() const
{
    return VyrexDiscoveryReplyForms::ipAddressText(m_ipAddress);
}

QString VyrexDiscoveryReply::getMacAddress() const
{
    return VyrexDiscoveryReplyForms::macAddressText(m_macAddress);
}

QString VyrexDiscoveryReply::getVyrexVersion() const
{
    return QString::number(m_vyrexVersion);
}

QString VyrexDiscoveryReply::getSerialNumber() const
{
    return QString::number(m_serialNumber, 16).toUpper();
}

QString VyrexDiscoveryReply::getUniverse() const
{
    return QString::number(m_universe);
}

VyrexDiscoveryReplyForms::LabelledValues VyrexDiscoveryReply::labelledValues() const
{
    // Only the version 3 layout looks for an 'A' firmware line and appends the boot-loader row at
    // the end.
    const bool withBootloader = m_layout == Layout::Serial64WithBootloader;
    const auto fields = m_texts.decode(withBootloader);
    VyrexDiscoveryReplyForms::LabelledValues values{
        {QStringLiteral("User Defined Name"), getIdString()},
        {QStringLiteral("IP Address"), getIpAddress()},
        {QStringLiteral("MAC Address"), getMacAddress()},
        {QStringLiteral("Serial Number"), getSerialNumber()},
        {QStringLiteral("Vyrex Version"), getVyrexVersion()},
        {QStringLiteral("Vyrex Universe"), getUniverse()},
        {QStringLiteral("Manufacture"), fields.manufacture},
        {QStringLiteral("Description"), fields.description},
        {QStringLiteral("SFT Number"), fields.sftNumber},
        {QStringLiteral("Firmware Version"), fields.firmwareVersion},
    };
    if (withBootloader)
        values.push_back({QStringLiteral("Bootloader Version"), fields.bootloaderVersion});
    return values;
}
