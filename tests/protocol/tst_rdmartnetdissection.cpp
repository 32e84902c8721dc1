// Independent check of the RDM packet layout: packets built by RDMMsg are
// wrapped by hand in Art-Net ArtRdm packets, written to a pcap file and
// dissected by tshark, whose RDM decoder must agree on command class,
// parameter id and checksum. Nothing is sent on any network.
#include "rdmmsg.h"

#include <QDataStream>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

namespace {

constexpr quint16 kArtNetPort = 6454;
// tshark can take a long time to start, so this limit is generous.
constexpr int kTsharkTimeoutMs = 60000;

// ArtRdm: the Art-Net header, then the RDM packet without its start code.
QByteArray artRdm(const QByteArray &rdmPacket)
{
    // The length 8 keeps the string literal's terminating zero as the eighth byte.
    QByteArray art("Art-Net", 8);                        // id, zero-terminated
    art += QByteArray::fromHex("0083");                  // opcode 0x8300, little-endian
    art += QByteArray::fromHex("000e");                  // protocol version 14
    art += QByteArray::fromHex("01");                    // RDM version: E1.20-2010
    art += QByteArray::fromHex("00");                    // filler
    art += QByteArray(7, '\0');                          // spare
    art += QByteArray::fromHex("00");                    // net
    art += QByteArray::fromHex("00");                    // command: ArProcess
    art += QByteArray::fromHex("00");                    // address
    // The start code is dropped because ArtRdm carries the RDM packet starting from its sub-start
    // code.
    art += rdmPacket.mid(1);                             // RDM packet, start code removed
    return art;
}

// This is the one's-complement sum of big-endian 16-bit words, taken over the header with its
// checksum field still zero. Carries fold back, e.g. 0x1A2B3 becomes 0xA2B3 + 0x1 = 0xA2B4, and
// the result is inverted to 0x5D4B. A trailing odd byte is skipped, which never happens for a
// 20-byte header.
quint16 ipv4HeaderChecksum(const QByteArray &header)
{
    quint32 sum = 0;
    for (int i = 0; i + 1 < header.size(); i += 2)
        sum += (quint8(header.at(i)) << 8) | quint8(header.at(i + 1));
    while (sum >> 16)
        sum = (sum & 0xFFFF) + (sum >> 16);
    return quint16(~sum);
}

// One Ethernet frame carrying a UDP datagram from 198.18.0.1 to 198.18.0.2,
// both on the Art-Net port.
QByteArray ethernetFrame(const QByteArray &payload)
{
    QByteArray udp;
    QDataStream u(&udp, QIODevice::WriteOnly);
    // QDataStream writes big-endian by default, which is network order. The UDP length is 8 header
    // bytes plus the payload, and a zero checksum means none under IPv4.
    u << kArtNetPort << kArtNetPort << quint16(8 + payload.size()) << quint16(0); // no checksum
    udp += payload;

    QByteArray ip;
    QDataStream i(&ip, QIODevice::WriteOnly);
    i << quint8(0x45) << quint8(0) << quint16(20 + udp.size()) // version/IHL, TOS, total length
      << quint16(0) << quint16(0)                               // id, flags/fragment
      << quint8(64) << quint8(17) << quint16(0)                 // TTL, UDP, checksum (below)
      << quint8(198) << quint8(18) << quint8(0) << quint8(1)   // source
      << quint8(198) << quint8(18) << quint8(0) << quint8(2);  // destination
    // The checksum is written big-endian into bytes 10 and 11, which held zero while it was
    // computed.
    const quint16 checksum = ipv4HeaderChecksum(ip);
    ip[10] = char(checksum >> 8);
    ip[11] = char(checksum & 0xFF);

    // Both MACs have the locally administered bit set. The 14-byte Ethernet header is followed by
    // the IP header and the UDP datagram.
    return QByteArray::fromHex("020000000002")   // destination MAC
        + QByteArray::fromHex("020000000001")    // source MAC
        + QByteArray::fromHex("0800")            // IPv4
        + ip + udp;
}

// Classic pcap: global header, then one record per frame (little-endian).
QByteArray pcapFile(const QList<QByteArray> &frames)
{
    QByteArray file;
    QDataStream s(&file, QIODevice::WriteOnly);
    // With little-endian order the magic is stored as D4 C3 B2 A1, from which readers infer the
    // byte order of the remaining fields.
    s.setByteOrder(QDataStream::LittleEndian);
    s << quint32(0xA1B2C3D4) << quint16(2) << quint16(4) // magic, version 2.4
      << qint32(0) << quint32(0)                         // time zone, accuracy
      << quint32(65535) << quint32(1);                   // snap length, Ethernet
    // Frames are stamped 0, 1, 2, ... seconds apart, and the captured and original lengths are
    // equal because nothing is truncated.
    quint32 second = 0;
    for (const QByteArray &frame : frames) {
        s << second++ << quint32(0) << quint32(frame.size()) << quint32(frame.size());
        // writeRawData is used because operator<< on a QByteArray would add a length prefix and
        // corrupt the record.
        s.writeRawData(frame.constData(), int(frame.size()));
    }
    return file;
}

} // namespace

class TestRdmArtNetDissection : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase()
    {
        // findExecutable searches PATH and returns an empty string when tshark is absent.
        m_tshark = QStandardPaths::findExecutable(QStringLiteral("tshark"));
        QVERIFY2(!m_tshark.isEmpty(), "tshark is missing: scripts/setup.sh installs it");
        QVERIFY(m_dir.isValid());
    }

    void tsharkDecodesPackets()
    {
        // The RDM checksum covers the transaction number, so the counter is reset to make the
        // literal 0x0200 in the first expected line hold.
        RDMMsg::setNextTransactionNumber(0);
        // The three UID spellings used here must all pack to the same six bytes; tshark shows
        // 123456789abc for both the "12:34:..." form and the plain hex form.
        RDMMsg get(QStringLiteral("000300000004"), QStringLiteral("0001:00000002"), 0x20, 0x00F0,
                   QByteArray(), 1);
        RDMMsg set(QStringLiteral("7A5100005357"), QStringLiteral("12:34:56:78:9A:BC"), 0x30, 0x1000,
                   QByteArray::fromHex("01"), 0);
        RDMMsg startAddress(QStringLiteral("7A5100005357"), QStringLiteral("123456789ABC"), 0x30,
                            0x00F0, QByteArray::fromHex("0102"), 1);
        QByteArray corrupted = startAddress.pack();
        // This flips the lowest bit of the last byte, the checksum's low byte, so tshark must
        // report checksum ^ 0x01 with status 0.
        corrupted[corrupted.size() - 1] = char(corrupted.at(corrupted.size() - 1) ^ 0x01);

        const QString path = m_dir.filePath(QStringLiteral("rdm.pcap"));
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        // tshark prints one line per frame in file order, which must match the order of the
        // expected list.
        file.write(pcapFile({ethernetFrame(artRdm(get.pack())), ethernetFrame(artRdm(set.pack())),
                             ethernetFrame(artRdm(startAddress.pack())),
                             ethernetFrame(artRdm(corrupted))}));
        file.close();

        const QStringList lines = runTshark({QStringLiteral("-r"), path, QStringLiteral("-T"),
                                             QStringLiteral("fields"), QStringLiteral("-E"),
                                             QStringLiteral("separator=,"), QStringLiteral("-e"),
                                             QStringLiteral("rdm.cc"), QStringLiteral("-e"),
                                             QStringLiteral("rdm.pid"), QStringLiteral("-e"),
                                             QStringLiteral("rdm.checksum"), QStringLiteral("-e"),
                                             QStringLiteral("rdm.checksum.status"),
                                             QStringLiteral("-e"), QStringLiteral("rdm.dst"),
                                             QStringLiteral("-e"), QStringLiteral("rdm.src")});
        // Checksum status 1 is good, 0 bad.
        const QStringList expected = {
            QStringLiteral("0x20,0x00f0,0x0200,1,000100000002,000300000004"),
            QStringLiteral("0x30,0x1000,%1,1,123456789abc,7a5100005357").arg(hex4(set.getChecksum())),
            QStringLiteral("0x30,0x00f0,%1,1,123456789abc,7a5100005357")
                .arg(hex4(startAddress.getChecksum())),
            QStringLiteral("0x30,0x00f0,%1,0,123456789abc,7a5100005357")
                .arg(hex4(startAddress.getChecksum() ^ 0x01)),
        };
        // If tshark fails, runTshark returns an empty list, and this comparison then fails as
        // well.
        QCOMPARE(lines, expected);
    }

    void tsharkShowsCorrectChecksumText()
    {
        // The counter is reset again because the previous test advanced it, and the checksum
        // 0x0200 checked below depends on it.
        RDMMsg::setNextTransactionNumber(0);
        RDMMsg get(QStringLiteral("000300000004"), QStringLiteral("0001:00000002"), 0x20, 0x00F0,
                   QByteArray(), 1);
        const QString path = m_dir.filePath(QStringLiteral("first.pcap"));
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(pcapFile({ethernetFrame(artRdm(get.pack()))}));
        file.close();

        const QString text = runTshark({QStringLiteral("-r"), path, QStringLiteral("-V")}).join('\n');
        QVERIFY2(text.contains(QStringLiteral("Opcode: ArtRdm (0x8300)")), qPrintable(text));
        QVERIFY2(text.contains(QStringLiteral("Command class: Get Command (0x20)")), qPrintable(text));
        QVERIFY2(text.contains(QStringLiteral("Parameter ID: DMX Start Address (0x00f0)")), qPrintable(text));
        // 24 is the RDM header from start code to parameter data length, because this GET carries
        // no parameter data.
        QVERIFY2(text.contains(QStringLiteral("Message length: 24")), qPrintable(text));
        QVERIFY2(text.contains(QStringLiteral("Checksum: 0x0200 [correct]")), qPrintable(text));
    }

private:
    // The value is zero-padded to four lowercase hex digits, e.g. 240 gives 0x00f0, as tshark
    // prints it.
    static QString hex4(quint16 value) { return QStringLiteral("0x%1").arg(value, 4, 16, QLatin1Char('0')); }

    QStringList runTshark(const QStringList &arguments)
    {
        QProcess tshark;
        // A fresh configuration folder keeps user preferences out of the check.
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("WIRESHARK_CONFIG_DIR"), m_dir.filePath(QStringLiteral("config")));
        tshark.setProcessEnvironment(env);
        tshark.start(m_tshark, arguments);
        // A timeout or non-zero exit logs stderr and returns an empty list, which makes the
        // caller's comparisons fail.
        if (!tshark.waitForFinished(kTsharkTimeoutMs) || tshark.exitCode() != 0) {
            qWarning("tshark failed: %s", tshark.readAllStandardError().constData());
            return {};
        }
        // SkipEmptyParts drops the empty piece after the final newline.
        return QString::fromUtf8(tshark.readAllStandardOutput()).split('\n', Qt::SkipEmptyParts);
    }

    QString m_tshark;
    // The temporary directory holds the pcap files and the tshark configuration, and it is removed
    // together with the test object.
    QTemporaryDir m_dir;
};

QTEST_GUILESS_MAIN(TestRdmArtNetDissection)
#include "tst_rdmartnetdissection.moc"
