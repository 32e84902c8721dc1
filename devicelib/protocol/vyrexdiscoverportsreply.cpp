/*
 * Parses a port-discovery reply into its count, two reserved fields and a list of port entries,
 * and presents that list as text, as maps keyed by port number and as readable type names.
 * readBody fills the entry list, and every getter and bodyToString walk that list rather than the
 * raw datagram.
 */
#include "vyrexdiscoverportsreply.h"

VyrexDiscoverPortsReply::VyrexDiscoverPortsReply(const QByteArray &datagram)
{
    fromDatagram(datagram);
}

void VyrexDiscoverPortsReply::writeBody(QDataStream &stream) const
{
    // Writes m_portCount rather than the list length; after readBody the two agree, because
    // exactly that many entries are read.
    stream << m_portCount << m_reserved8 << m_reserved16;
    for (const auto &entry : m_entries)
        stream << entry.portNumber << entry.portType << entry.reserved16 << entry.reserved32;
}

void VyrexDiscoverPortsReply::readBody(QDataStream &stream)
{
    stream >> m_portCount >> m_reserved8 >> m_reserved16;
    // Exactly portCount entries (at most 255): entries the datagram does not
    // hold read as zeros, like every other missing field.
    m_entries.clear();
    m_entries.reserve(m_portCount);
    for (int i = 0; i < m_portCount; ++i) {
        VyrexDiscoverPortsReplyEntry entry;
        stream >> entry.portNumber >> entry.portType >> entry.reserved16 >> entry.reserved32;
        m_entries.append(entry);
    }
}

QString VyrexDiscoverPortsReply::bodyToString() const
{
    QString text = QStringLiteral("Port Count : %1\r\n").arg(uint(m_portCount));
    for (const auto &entry : m_entries) {
        text += QStringLiteral("  Port Number : %1 - Port Type : %2\r\n")
                    .arg(uint(entry.portNumber))
                    .arg(uint(entry.portType));
    }
    return text;
}

QMap<quint8, quint8> VyrexDiscoverPortsReply::getPortTypeCodes() const
{
    QMap<quint8, quint8> codes;
    // QMap::insert overwrites, so for two entries with port 3 the code of the later entry is kept.
    for (const auto &entry : m_entries)
        codes.insert(entry.portNumber, entry.portType);
    return codes;
}

IntToStringMap VyrexDiscoverPortsReply::getPortTypes() const
{
    IntToStringMap names;
    for (const auto &entry : m_entries)
        names.insert(entry.portNumber, portTypeName(entry.portType));
    return names;
}

QString VyrexDiscoverPortsReply::portTypeName(quint8 code)
{
    switch (code) {
    case DmxOutBlinkscan:
        return QStringLiteral("DMX Out Blinkscan");
    case DmxOut:
        return QStringLiteral("DMX Out");
    case CaOut:
        return QStringLiteral("CA Out");
    case Wvk:
        return QStringLiteral("WVK");
    case Rdm:
        return QStringLiteral("RDM");
    // Any code outside 1 to 5, including the 0 that a short datagram leaves, gets this name.
    default:
        return QStringLiteral("Null");
    }
}
