/*
 * Parses a version 3 discovery reply with its own readBody and formatting. The serial number is
 * read as a full 64-bit value, and the description is decoded with the version 3 fields in every
 * case. Apart from that, the fixed fields, the reading of the texts and the labels follow the
 * plain discovery reply.
 */
#include "vyrexdiscoveryreplyv3.h"

#include <QJsonObject>

VyrexDiscoveryReplyV3::VyrexDiscoveryReplyV3(const QByteArray &datagram)
{
    fromDatagram(datagram);
}

QJsonObject VyrexDiscoveryReplyV3::toJson() const
{
    QJsonObject json = VyrexHeader::toJson();
    for (const auto &[label, value] : labelledValues())
        json.insert(label, value);
    return json;
}

void VyrexDiscoveryReplyV3::writeBody(QDataStream &stream) const
{
    stream << m_ipAddress;
    for (const quint8 byte : m_macAddress)
        stream << byte;
    stream << m_vyrexVersion << m_serialNumber << m_universe;
    m_texts.write(stream);
}

void VyrexDiscoveryReplyV3::readBody(QDataStream &stream)
{
    stream >> m_ipAddress;
    for (quint8 &byte : m_macAddress)
        stream >> byte;
    // All eight serial bytes are read straight into the 64-bit field, which makes the fixed body
    // four bytes longer than in the version 1 form.
    stream >> m_vyrexVersion >> m_serialNumber >> m_universe;
    // The texts start at offset size(), right after the fixed fields.
    m_texts.read(rawData(), size());
}

QString VyrexDiscoveryReplyV3::bodyToString() const
{
    return VyrexDiscoveryReplyForms::toText(labelledValues());
}

QString VyrexDiscoveryReplyV3::getIpAddress() const
{
    return VyrexDiscoveryReplyForms::ipAddressText(m_ipAddress);
}

QString VyrexDiscoveryReplyV3::getMacAddress() const
{
    return VyrexDiscoveryReplyForms::macAddressText(m_macAddress);
}

QString VyrexDiscoveryReplyV3::getVyrexVersion() const
{
    return QString::number(m_vyrexVersion);
}

QString VyrexDiscoveryReplyV3::getSerialNumber() const
{
    return QString::number(m_serialNumber, 16).toUpper();
}

QString VyrexDiscoveryReplyV3::getUniverse() const
{
    return QString::number(m_universe);
}

VyrexDiscoveryReplyForms::LabelledValues VyrexDiscoveryReplyV3::labelledValues() const
{
    // Passing true adds the 'A' firmware test and the boot-loader field. As a result, the list
    // ends with a Bootloader Version row even when no line passes the 'B' test, and that row then
    // holds an empty value.
    const auto fields = m_texts.decode(true);
    return {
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
        {QStringLiteral("Bootloader Version"), fields.bootloaderVersion},
    };
}
