#pragma once

#include <QByteArray>
#include <QMutex>
#include <QMutexLocker>
#include <QString>
#include <QStringList>

#include <functional>

// The record of the recording transport: every datagram handed over (and,
// interleaved, any pause a test notes by hand with pause()), each described
// in a short text read from the protocol's wire tables (header, then the
// body of its type), independent of the message classes. Thread-safe, so
// that several writing threads may share one.
class SentDatagrams
{
public:
    struct Entry
    {
        QString address;
        QByteArray datagram; // empty for a pause
        int pauseMs = -1;
        int protocol = 0;  // DeviceTransport::Protocol; 0 is the device protocol
        qint64 atMs = -1;  // the clock's time of the send, when one is kept
    };

    // Whether the next send succeeds; by default every send does.
    std::function<bool(const QByteArray &)> accept = [](const QByteArray &) { return true; };

    bool send(const QString &address, const QByteArray &datagram)
    {
        return record({address, datagram, -1});
    }
    // Records one entry as it is (a datagram, with its protocol and time);
    // returns whether the send succeeds.
    bool record(const Entry &entry)
    {
        QMutexLocker locker(&m_lock);
        m_entries.append(entry);
        return accept(entry.datagram);
    }
    void pause(int milliseconds)
    {
        QMutexLocker locker(&m_lock);
        m_entries.append({QString(), QByteArray(), milliseconds});
    }
    QList<Entry> entries() const
    {
        QMutexLocker locker(&m_lock);
        return m_entries;
    }
    QList<QByteArray> datagrams() const
    {
        QList<QByteArray> list;
        for (const Entry &e : entries()) {
            if (e.pauseMs < 0)
                list.append(e.datagram);
        }
        return list;
    }
    // "address: description" per datagram and "pause N" per pause.
    QStringList describe(bool withAddress = false) const
    {
        QStringList lines;
        for (const Entry &e : entries()) {
            if (e.pauseMs >= 0)
                lines.append(QStringLiteral("pause %1").arg(e.pauseMs));
            else
                lines.append(withAddress ? e.address + QStringLiteral(": ") + describeDatagram(e.datagram)
                                         : describeDatagram(e.datagram));
        }
        return lines;
    }
    void clear()
    {
        QMutexLocker locker(&m_lock);
        m_entries.clear();
    }

    static quint32 le32(const QByteArray &d, int at)
    {
        return quint32(quint8(d.at(at))) | quint32(quint8(d.at(at + 1))) << 8
               | quint32(quint8(d.at(at + 2))) << 16 | quint32(quint8(d.at(at + 3))) << 24;
    }
    static quint16 le16(const QByteArray &d, int at)
    {
        return quint16(quint8(d.at(at)) | quint8(d.at(at + 1)) << 8);
    }
    static quint16 be16(const QByteArray &d, int at)
    {
        return quint16(quint8(d.at(at)) << 8 | quint8(d.at(at + 1)));
    }
    static quint32 be32(const QByteArray &d, int at)
    {
        return quint32(be16(d, at)) << 16 | be16(d, at + 2);
    }
    static quint16 typeOf(const QByteArray &d) { return d.size() >= 8 ? le16(d, 6) : 0; }
    static quint32 sequenceOf(const QByteArray &d) { return d.size() >= 12 ? le32(d, 8) : 0; }

    // Header: magic(4) version(2) type(2) sequence(4); bodies from offset 12.
    static QString describeDatagram(const QByteArray &d)
    {
        if (d.size() < kHeader)
            return QStringLiteral("short %1").arg(QString::fromLatin1(d.toHex(' ')));
        const QByteArray body = d.mid(kHeader);
        switch (typeOf(d)) {
        case 0x0101:
            return describeDmxFamily(body);
        case 0x0103: // Set: token(2) pad(2) value(4)
            return QStringLiteral("Set %1=%2").arg(le16(body, 0)).arg(le32(body, 4));
        case 0x0108: // PortOut: universe(4) port pad flags(2) length(2) startCode(2) data
            return QStringLiteral("PortOut universe=%1 port=%2 flags=%3 length=%4 start=%5")
                .arg(hex32(le32(body, 0)))
                .arg(quint8(body.at(4)))
                .arg(hex16(le16(body, 6)))
                .arg(le16(body, 8))
                .arg(hex16(le16(body, 10)));
        case 0x0003: // SetIp: guard(4) mac(6) pad(2) address(4, network order)
            return QStringLiteral("SetIp mac=%1 ip=%2.%3.%4.%5")
                .arg(QString::fromLatin1(body.mid(4, 6).toHex(':')))
                .arg(quint8(body.at(12)))
                .arg(quint8(body.at(13)))
                .arg(quint8(body.at(14)))
                .arg(quint8(body.at(15)));
        case 0x0005: // SetUniverse: guard(4) universe(4)
            return QStringLiteral("SetUniverse %1").arg(le32(body, 4));
        case 0x0006: // SetIdString: guard(4) name(512, zero-filled)
            return QStringLiteral("SetIdString %1").arg(QString::fromLatin1(body.mid(4).constData()));
        case 0x0303:
        case 0x0305:
            return describeRdm(typeOf(d) == 0x0303 ? "RdmGet" : "RdmSet", body);
        default:
            return QStringLiteral("type %1").arg(hex16(typeOf(d)));
        }
    }

private:
    static constexpr int kHeader = 12;

    static QString hex16(quint16 v) { return QStringLiteral("0x%1").arg(v, 4, 16, QLatin1Char('0')); }
    static QString hexSerial(quint32 v)
    {
        return QString::number(v, 16).toUpper().rightJustified(8, QLatin1Char('0'));
    }
    static QString hex32(quint32 v) { return QStringLiteral("0x%1").arg(v, 8, 16, QLatin1Char('0')); }

    // DMXOut: port flags timer(2) universe(4) data; command frames put their
    // start code in the first data byte and universe 0xFFFFFFFF.
    static QString describeDmxFamily(const QByteArray &body)
    {
        const quint8 startCode = body.size() > 8 ? quint8(body.at(8)) : 0;
        const bool command = body.size() > 8 && le32(body, 4) == 0xFFFFFFFF;
        if (command && startCode == 0x7A)
            return QStringLiteral("AdvancedMode");
        if (command && startCode == 0x82)
            return QStringLiteral("Reset");
        if (command && startCode == 0x8B && body.size() >= 20) // EEWrite, big-endian
            return QStringLiteral("EEWrite %1 %2=0x%3")
                .arg(hexSerial(be32(body, 15)))
                .arg(be16(body, 11))
                .arg(quint8(body.at(19)), 2, 16, QLatin1Char('0'));
        if (command && startCode == 0xDE && body.size() >= 23) // EEHighlight
            return QStringLiteral("EEHighlight %1 %2")
                .arg(hexSerial(be32(body, 9)))
                .arg(quint8(body.at(18)) == 0xFF ? QStringLiteral("on") : QStringLiteral("off"));
        return QStringLiteral("DMXOut port=%1 flags=%2 timer=%3 universe=%4 data=%5")
            .arg(quint8(body.at(0)))
            .arg(quint8(body.at(1)))
            .arg(le16(body, 2))
            .arg(hex32(le32(body, 4)))
            .arg(body.size() - 8);
    }

    // RDM packet: CC 01 length dst(6) src(6) tn port mc subdev(2) cc pid(2) pdl data checksum.
    static QString describeRdm(const char *name, const QByteArray &p)
    {
        if (p.size() < 26)
            return QStringLiteral("%1 short").arg(QLatin1String(name));
        const int pdl = quint8(p.at(23));
        return QStringLiteral("%1 %2 pid=%3 data=%4")
            .arg(QLatin1String(name))
            .arg(QString::fromLatin1(p.mid(3, 6).toHex()).toUpper())
            .arg(hex16(be16(p, 21)))
            .arg(QString::fromLatin1(p.mid(24, pdl).toHex(' ')));
    }

    mutable QMutex m_lock;
    QList<Entry> m_entries;
};
