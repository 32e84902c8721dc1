#include "vyrexblinkscan2reply.h"

namespace {

// A 48-bit serial made of its 32-bit low and 16-bit high parts.
quint64 serial48(quint32 low, quint16 high)
{
    return (quint64(high) << 32) | low;
}

} // namespace

VyrexBlinkScan2Reply::VyrexBlinkScan2Reply(const QByteArray &datagram)
{
    fromDatagram(datagram);
}

QJsonObject VyrexBlinkScan2Reply::toJson() const
{
    QJsonObject json = VyrexHeader::toJson();
    json.insert(QStringLiteral("Entries"), m_entryCount);
    json.insert(QStringLiteral("More"), m_moreReplies);
    return json;
}

void VyrexBlinkScan2Reply::readBody(QDataStream &stream)
{
    stream >> m_entryCount >> m_moreReplies >> m_reserved;
    readHead(stream, m_firstHead);
    Head head = m_firstHead;
    // At most 255 items; whatever the datagram lacks reads as 0.
    m_entries.clear();
    for (int i = 0; i < m_entryCount; ++i) {
        VyrexBlinkScan2ReplyEntry entry;
        if (readItem(stream, i, head, entry))
            m_entries.append(entry);
    }
}

// Reads item i by the type of the most recent head; false for a type that
// has no items (nothing is read then).
bool VyrexBlinkScan2Reply::readItem(QDataStream &stream, int index, Head &head,
                                    VyrexBlinkScan2ReplyEntry &entry)
{
    quint16 location = 0;
    quint64 serial = 0;
    quint32 nodeCount = 1;
    switch (head.type) {
    case VyrexBlinkScan2ReplyEntry::Serial: {
        quint32 value = 0;
        stream >> value;
        serial = value;
        break;
    }
    case VyrexBlinkScan2ReplyEntry::CA:
        if (index > 0)
            readHead(stream, head);
        stream >> nodeCount;
        break;
    case VyrexBlinkScan2ReplyEntry::WVK: {
        quint32 low = 0;
        quint16 high = 0;
        stream >> location >> low >> high;
        serial = serial48(low, high);
        break;
    }
    case VyrexBlinkScan2ReplyEntry::RDM: {
        quint32 low = 0;
        quint16 high = 0;
        stream >> low >> high;
        serial = serial48(low, high);
        break;
    }
    default:
        return false;
    }
    entry = VyrexBlinkScan2ReplyEntry(head.portNumber, head.type, head.length, location, serial, nodeCount);
    return true;
}

void VyrexBlinkScan2Reply::readHead(QDataStream &stream, Head &head)
{
    stream >> head.portNumber >> head.type >> head.length >> head.reserved;
}

void VyrexBlinkScan2Reply::writeHead(QDataStream &stream, const Head &head)
{
    stream << head.portNumber << head.type << head.length << head.reserved;
}

// Writes back the layout readBody reads: the first head, then one item per
// entry, a count item after the first with a head of its own.
void VyrexBlinkScan2Reply::writeBody(QDataStream &stream) const
{
    stream << m_entryCount << m_moreReplies << m_reserved;
    writeHead(stream, m_firstHead);
    for (int i = 0; i < m_entries.size(); ++i)
        writeItem(stream, i, m_entries.at(i));
}

void VyrexBlinkScan2Reply::writeItem(QDataStream &stream, int index, const VyrexBlinkScan2ReplyEntry &entry)
{
    const quint32 low = quint32(entry.getSerialValue());
    const quint16 high = quint16(entry.getSerialValue() >> 32);
    switch (entry.getType()) {
    case VyrexBlinkScan2ReplyEntry::Serial:
        stream << low;
        break;
    case VyrexBlinkScan2ReplyEntry::CA:
        if (index > 0)
            writeHead(stream, Head{entry.getPortNumber(), entry.getType(), entry.getLength(), 0});
        stream << entry.getNodeCount();
        break;
    case VyrexBlinkScan2ReplyEntry::WVK:
        stream << entry.getEntryValue() << low << high;
        break;
    case VyrexBlinkScan2ReplyEntry::RDM:
        stream << low << high;
        break;
    default:
        break;
    }
}

QString VyrexBlinkScan2Reply::bodyToString() const
{
    QString text = QStringLiteral("Entries: %1\r\nMore: %2\r\n").arg(uint(m_entryCount)).arg(uint(m_moreReplies));
    for (int i = 0; i < m_entries.size(); ++i)
        text += QStringLiteral("Count : %1\n%2\n").arg(i + 1).arg(m_entries.at(i).toString());
    return text;
}
