/*
 * Parses the four-count answer of a version-1 blink scan. All four counts are read in order and
 * kept, though only the first two have getters. JSON and text show all four.
 */
#include "vyrexblinkscancareply.h"

VyrexBlinkScanCAReply::VyrexBlinkScanCAReply(const QByteArray &datagram)
{
    fromDatagram(datagram);
}

QJsonObject VyrexBlinkScanCAReply::toJson() const
{
    QJsonObject json = VyrexHeader::toJson();
    json.insert(QStringLiteral("Count 1"), m_count1);
    json.insert(QStringLiteral("Count 2"), m_count2);
    json.insert(QStringLiteral("Count 3"), m_count3);
    json.insert(QStringLiteral("Count 4"), m_count4);
    return json;
}

void VyrexBlinkScanCAReply::writeBody(QDataStream &stream) const
{
    stream << m_count1 << m_count2 << m_count3 << m_count4;
}

void VyrexBlinkScanCAReply::readBody(QDataStream &stream)
{
    // Each count is one byte, so the four exactly fill the 4-byte body.
    stream >> m_count1 >> m_count2 >> m_count3 >> m_count4;
}

QString VyrexBlinkScanCAReply::bodyToString() const
{
    return QStringLiteral("Count 1: %1\r\nCount 2: %2\r\nCount 3: %3\r\nCount 4: %4\r\n")
        .arg(uint(m_count1))
        .arg(uint(m_count2))
        .arg(uint(m_count3))
        .arg(uint(m_count4));
}
