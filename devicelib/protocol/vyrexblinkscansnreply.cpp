/*
 * Parses a version-1 blink-scan reply carrying one 32-bit serial number. JSON and text both show
 * it through getSerialNumber, as upper-case hexadecimal.
 */
#include "vyrexblinkscansnreply.h"

VyrexBlinkScanSNReply::VyrexBlinkScanSNReply(const QByteArray &datagram)
{
    fromDatagram(datagram);
}

QJsonObject VyrexBlinkScanSNReply::toJson() const
{
    QJsonObject json = VyrexHeader::toJson();
    json.insert(QStringLiteral("Serial Number"), getSerialNumber());
    return json;
}

void VyrexBlinkScanSNReply::writeBody(QDataStream &stream) const
{
    stream << m_serialNumber;
}

void VyrexBlinkScanSNReply::readBody(QDataStream &stream)
{
    stream >> m_serialNumber;
}

QString VyrexBlinkScanSNReply::bodyToString() const
{
    return QStringLiteral("Serial Number: %1\r\n").arg(getSerialNumber());
}

QString VyrexBlinkScanSNReply::getSerialNumber() const
{
    // For example, 0x00ABCDEF prints as "ABCDEF", without its leading zeros.
    return QString::number(m_serialNumber, 16).toUpper();
}
