/*
 * Holds one blink-scan-2 item as plain values and renders it for logs. Serial numbers print in
 * upper-case hexadecimal, and item types map to fixed names.
 */
#include "vyrexblinkscan2replyentry.h"

VyrexBlinkScan2ReplyEntry::VyrexBlinkScan2ReplyEntry(quint8 portNumber, quint8 type, quint8 length,
                                                     quint16 locationIndex, quint64 serialNumber,
                                                     quint32 nodeCount)
    : m_portNumber(portNumber), m_type(type), m_length(length), m_locationIndex(locationIndex),
      m_serialNumber(serialNumber), m_nodeCount(nodeCount)
{
}

QString VyrexBlinkScan2ReplyEntry::getSerialNumber() const
{
    // For example, serial 0x1A2B3C4D5E becomes "1A2B3C4D5E", and a zero serial becomes "0".
    return QString::number(m_serialNumber, 16).toUpper();
}

QString VyrexBlinkScan2ReplyEntry::toString() const
{
    // The extra spaces after "Location :" are part of the text. Items without a location or serial
    // show 0 there.
    return QStringLiteral("Port Number : %1\nType : %2\nLength : %3\nLocation :    %4\nSerial : %5\nNode Count: %6")
        .arg(uint(m_portNumber))
        .arg(typeName(m_type))
        .arg(uint(m_length))
        .arg(uint(m_locationIndex))
        .arg(getSerialNumber())
        .arg(m_nodeCount);
}

QString VyrexBlinkScan2ReplyEntry::typeName(quint8 type)
{
    switch (type) {
    case Serial:
        return QStringLiteral("Serial");
    case CA:
        return QStringLiteral("CA");
    case WVK:
        return QStringLiteral("WVK");
    case RDM:
        return QStringLiteral("RDM");
    default:
        // Any type outside 1 to 4, including the 0 of a default-built entry, prints as None.
        return QStringLiteral("None");
    }
}
