#include "vyrexdiscoveryreply.h"

#include <QJsonObject>

VyrexDiscoveryReply::VyrexDiscoveryReply(const QByteArray &datagram)
{
    fromDatagram(datagram);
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
    stream << m_vyrexVersion << m_serialNumber << m_universe;
    m_texts.write(stream);
}

void VyrexDiscoveryReply::readBody(QDataStream &stream)
{
    stream >> m_ipAddress;
    for (quint8 &byte : m_macAddress)
        stream >> byte;
    stream >> m_vyrexVersion >> m_serialNumber >> m_universe;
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
    const auto fields = m_texts.decode(false);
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
    };
}
