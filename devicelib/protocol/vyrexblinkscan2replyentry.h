#pragma once

#include <QString>
#include <QtGlobal>

// One light (or, for count items, one group of nodes) of a blink-scan-2
// reply, with the port number, item type and length of the head it was
// listed under.
class VyrexBlinkScan2ReplyEntry
{
public:
    // Item types of a blink-scan-2 head.
    enum ItemType : quint8 {
        Serial = 1,
        CA = 2,
        WVK = 3,
        RDM = 4,
    };

    VyrexBlinkScan2ReplyEntry() = default;
    VyrexBlinkScan2ReplyEntry(quint8 portNumber, quint8 type, quint8 length, quint16 locationIndex,
                              quint64 serialNumber, quint32 nodeCount);
    virtual ~VyrexBlinkScan2ReplyEntry() = default;
    VyrexBlinkScan2ReplyEntry(const VyrexBlinkScan2ReplyEntry &) = default;
    VyrexBlinkScan2ReplyEntry &operator=(const VyrexBlinkScan2ReplyEntry &) = default;

    // Devices count ports from 1.
    quint8 getPortNumber() const { return m_portNumber; }
    quint8 getType() const { return m_type; }
    quint8 getLength() const { return m_length; }
    // Upper-case hexadecimal without leading zeros.
    QString getSerialNumber() const;
    quint64 getSerialValue() const { return m_serialNumber; }
    // The light's location index (0 unless the item carried one).
    quint16 getEntryValue() const { return m_locationIndex; }
    quint32 getNodeCount() const { return m_nodeCount; }

    // Multi-line description; no line end after the last value.
    QString toString() const;
    // "Serial", "CA", "WVK", "RDM", or "None" for any other type.
    static QString typeName(quint8 type);

private:
    quint8 m_portNumber = 0;
    quint8 m_type = 0;
    quint8 m_length = 0;
    quint16 m_locationIndex = 0;
    quint64 m_serialNumber = 0;
    quint32 m_nodeCount = 0;
};
