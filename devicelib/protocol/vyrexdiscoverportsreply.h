#pragma once

#include "porttypemap.h"
#include "vyrexdiscoverportsreplyentry.h"
#include "vyrexheader.h"

#include <QList>
#include <QMap>
#include <QString>

// A data supply's or controller's answer to a port-discovery request: a
// counted list of its output ports with the kind of output each drives.
// Only ever received, so it has a parse form only.
class VyrexDiscoverPortsReply : public VyrexHeader
{
public:
    // Port type codes of the entries.
    enum PortTypeCode : quint8 {
        DmxOutBlinkscan = 1,
        DmxOut = 2,
        CaOut = 3,
        Wvk = 4,
        Rdm = 5,
    };

    explicit VyrexDiscoverPortsReply(const QByteArray &datagram);

    void writeBody(QDataStream &stream) const override;
    void readBody(QDataStream &stream) override;
    // This reply reports no body size, so size() is the header's.
    qint64 bodySize() const override { return 0; }
    QString bodyToString() const override;

    // Port number to type code / type name; a later entry for the same port
    // replaces an earlier one.
    QMap<quint8, quint8> getPortTypeCodes() const;
    IntToStringMap getPortTypes() const;
    QList<VyrexDiscoverPortsReplyEntry> getEntries() const { return m_entries; }
    quint8 getPortCount() const { return m_portCount; }

    // "DMX Out", "RDM", … and "Null" for a code without a name.
    static QString portTypeName(quint8 code);

private:
    quint8 m_portCount = 0;
    quint8 m_reserved8 = 0;
    quint16 m_reserved16 = 0;
    QList<VyrexDiscoverPortsReplyEntry> m_entries;
};
