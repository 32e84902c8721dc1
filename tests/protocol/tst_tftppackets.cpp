/*
 * Tests the TFTP packet classes: serialising write requests, data packets and bare headers to
 * exact bytes, parsing received datagrams into an opcode and an optional block number, and their
 * text forms. A local PcapWriter wraps the built packets in Ethernet, IPv4 and UDP headers inside
 * a classic pcap file. tshark then reads that file, so an independent TFTP dissector confirms the
 * opcodes, file name, mode and block numbers. The tshark test fails, rather than skips, when the
 * tool is not found.
 */
#include "tftpdatapacket.h"
#include "tftpheader.h"
#include "tftpwriterequest.h"

#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <QtEndian>

#include <memory>

namespace {
// A classic pcap file of Ethernet/IPv4/UDP records, written by hand so that
// an independent decoder (tshark) can check the packets we build.
class PcapWriter
{
public:
    static constexpr quint16 kClientPort = 50000;

    // The 24-byte global header is written little-endian; readers use the byte order of the magic
    // value to decide how to read every other field.
    PcapWriter()
    {
        appendLe32(0xA1B2C3D4);            // magic: microsecond time stamps
        appendLe16(2);                     // version 2.4
        appendLe16(4);
        appendLe32(0);                     // time zone
        appendLe32(0);                     // accuracy
        appendLe32(65535);                 // snap length
        appendLe32(1);                     // link type: Ethernet
    }

    // One UDP datagram from the client (198.18.0.1) to the device's port 69,
    // or back when toDevice is false.
    void addUdp(const QByteArray &payload, bool toDevice)
    {
        // Headers are built from the inside out, because each outer header needs the size of what
        // it carries: UDP around the payload, IPv4 around the segment, then the Ethernet frame.
        const QByteArray frame = ethernet(ipv4(udp(payload, toDevice), toDevice), toDevice);
        // Record times are 1, 2, 3… seconds, which keeps the packets in the order they were added.
        appendLe32(quint32(++m_count));    // seconds
        appendLe32(0);                     // microseconds
        // Whole frames are stored, so the captured and original lengths are equal.
        appendLe32(quint32(frame.size())); // captured length
        appendLe32(quint32(frame.size())); // original length
        m_bytes += frame;
    }

    const QByteArray &bytes() const { return m_bytes; }

private:
    static QByteArray be16(quint16 v) { QByteArray b(2, 0); qToBigEndian(v, b.data()); return b; }

    static QByteArray udp(const QByteArray &payload, bool toDevice)
    {
        const quint16 device = TFTP::kPort;
        // The UDP length counts the 8-byte header plus the payload; a checksum of 0 means none was
        // computed, which IPv4 allows.
        return be16(toDevice ? kClientPort : device) + be16(toDevice ? device : kClientPort)
            + be16(quint16(8 + payload.size())) + be16(0) // length, no checksum
            + payload;
    }

    static QByteArray ipv4(const QByteArray &segment, bool toDevice)
    {
        const QByteArray client = QByteArray::fromHex("c6 12 00 01"); // 198.18.0.1
        const QByteArray device = QByteArray::fromHex("c6 12 00 02"); // 198.18.0.2
        // 0x45 is version 4 with a 5-word, 20-byte header, and the total length adds the UDP
        // segment. The checksum field starts as zero so it can be summed.
        QByteArray header = QByteArray::fromHex("45 00") + be16(quint16(20 + segment.size()))
            + QByteArray::fromHex("00 00 40 00 40 11 00 00") // id, DF, TTL 64, UDP, checksum
            + (toDevice ? client + device : device + client);
        // Standard Internet checksum: the ten big-endian words are summed, carries are folded back
        // into 16 bits, and the complement is stored at offset 10. The header has an even size of
        // 20, so i + 1 always stays inside it.
        quint32 sum = 0;
        for (int i = 0; i < header.size(); i += 2)
            sum += (quint8(header.at(i)) << 8) | quint8(header.at(i + 1));
        while (sum >> 16)
            sum = (sum & 0xFFFF) + (sum >> 16);
        qToBigEndian(quint16(~sum), header.data() + 10);
        return header + segment;
    }

    static QByteArray ethernet(const QByteArray &packet, bool toDevice)
    {
        const QByteArray client = QByteArray::fromHex("02 00 00 00 00 01");
        const QByteArray device = QByteArray::fromHex("02 00 00 00 00 02");
        // Destination MAC first, then source, then EtherType 0x0800 for IPv4.
        return (toDevice ? device + client : client + device) + QByteArray::fromHex("08 00")
            + packet;
    }

    // The pcap headers use little-endian fields to match the byte order of the magic.
    void appendLe32(quint32 v) { char b[4]; qToLittleEndian(v, b); m_bytes.append(b, 4); }
    void appendLe16(quint16 v) { char b[2]; qToLittleEndian(v, b); m_bytes.append(b, 2); }

    QByteArray m_bytes;
    int m_count = 0;
};

// The bytes count 0, 1, 2… and wrap after 255, so a shifted or cut payload fails the comparison.
QByteArray repeatedBytes(int count)
{
    QByteArray bytes(count, '\0');
    for (int i = 0; i < count; ++i)
        bytes[i] = char(i);
    return bytes;
}
} // namespace

// TFTP write request, data and received packets: golden bytes, the parse of
// acknowledgements, and a cross-check by tshark's TFTP dissector.
class TestTftpPackets : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // Rows hold packets through base-class shared pointers, so a single test body can serialise
    // every message kind.
    void serialises_data()
    {
        QTest::addColumn<std::shared_ptr<TFTPMessage>>("packet");
        QTest::addColumn<QByteArray>("expected");

        // The length 9 includes each string's terminating zero, which the protocol puts after the
        // file name and after the mode.
        QTest::newRow("write request")
            << std::shared_ptr<TFTPMessage>(new TFTPWriteRequest)
            << QByteArray::fromHex("00 02")             // opcode: write request
                   + QByteArray("firmware", 9)          // file name and its zero
                   + QByteArray("netascii", 9);         // mode and its zero
        QTest::newRow("data block 1, 512 bytes")
            << std::shared_ptr<TFTPMessage>(new TFTPDataPacket(1, repeatedBytes(512)))
            << QByteArray::fromHex(
                   "00 03"      // opcode: data
                   "00 01")     // block number
                   + repeatedBytes(512);
        QTest::newRow("data block 65535")
            << std::shared_ptr<TFTPMessage>(new TFTPDataPacket(65535, QByteArray::fromHex("aa")))
            << QByteArray::fromHex("00 03 ff ff aa");
        QTest::newRow("data, empty")
            << std::shared_ptr<TFTPMessage>(new TFTPDataPacket(7, QByteArray()))
            << QByteArray::fromHex("00 03 00 07");
        QTest::newRow("bare acknowledgement header")
            << std::shared_ptr<TFTPMessage>(new TFTPHeader(quint16(TFTP::Opcode::Ack)))
            << QByteArray::fromHex("00 04");
    }

    // Every kind reports a header size of 2, the opcode, and a body size of 0, even a data packet
    // carrying 512 bytes.
    void serialises()
    {
        QFETCH(std::shared_ptr<TFTPMessage>, packet);
        QFETCH(QByteArray, expected);
        QCOMPARE(packet->toByteArray(), expected);
        QCOMPARE(packet->bodySize(), qint64(0));
        QCOMPARE(packet->headerSize(), qint64(2));
    }

    // A blockNumber of -1 means receivedBlockNumber must return nothing. For an error packet, the
    // two bytes after the opcode still read as block number 2.
    void parses_data()
    {
        QTest::addColumn<QByteArray>("datagram");
        QTest::addColumn<quint16>("opcode");
        QTest::addColumn<int>("blockNumber"); // -1: not present

        QTest::newRow("acknowledgement 7") << QByteArray::fromHex("00 04 00 07") << quint16(4) << 7;
        QTest::newRow("acknowledgement 65535")
            << QByteArray::fromHex("00 04 ff ff") << quint16(4) << 65535;
        QTest::newRow("error packet")
            << QByteArray::fromHex("00 05 00 02") + QByteArray("denied", 7) << quint16(5) << 2;
        // One byte is too short for an opcode, so it reads as 0. With three bytes the opcode is
        // read, but a block number needs two more bytes.
        QTest::newRow("one byte") << QByteArray::fromHex("00") << quint16(0) << -1;
        QTest::newRow("empty") << QByteArray() << quint16(0) << -1;
        QTest::newRow("block number cut short")
            << QByteArray::fromHex("00 04 01") << quint16(4) << -1;
    }

    void parses()
    {
        QFETCH(QByteArray, datagram);
        QFETCH(quint16, opcode);
        QFETCH(int, blockNumber);
        const TFTPHeader packet(datagram);
        QCOMPARE(packet.getOpcode(), opcode);
        // rawData returns the received datagram unchanged, whatever its length.
        QCOMPARE(packet.rawData(), datagram);
        const std::optional<quint16> block = packet.receivedBlockNumber();
        QCOMPARE(block.has_value(), blockNumber >= 0);
        if (block)
            QCOMPARE(int(*block), blockNumber);
    }

    void textForms()
    {
        // A header prints as its opcode in decimal followed by CRLF; a write request has empty
        // body text and an empty JSON form.
        QCOMPARE(TFTPDataPacket(1, QByteArray()).headerToString(), QStringLiteral("Op Code: 3\r\n"));
        QCOMPARE(TFTPWriteRequest().bodyToString(), QString());
        QVERIFY(TFTPWriteRequest().toJson().isEmpty());
    }

    // tshark reads a capture of the exchange and must decode every packet as
    // TFTP with the fields we meant to send.
    void tsharkDecodesTheExchange()
    {
        const QString tshark = QStandardPaths::findExecutable(QStringLiteral("tshark"));
        QVERIFY2(!tshark.isEmpty(), "tshark is required (scripts/setup.sh installs it)");

        PcapWriter pcap;
        // The capture models a full exchange: write request, ack 0, a full 512-byte block 1, ack
        // 1, then a 100-byte block 2. The acks are written as raw bytes, the form a device would
        // send them in.
        pcap.addUdp(TFTPWriteRequest().toByteArray(), true);
        pcap.addUdp(QByteArray::fromHex("00 04 00 00"), false);
        pcap.addUdp(TFTPDataPacket(1, repeatedBytes(512)).toByteArray(), true);
        pcap.addUdp(QByteArray::fromHex("00 04 00 01"), false);
        pcap.addUdp(TFTPDataPacket(2, repeatedBytes(100)).toByteArray(), true);

        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        const QString path = dir.filePath(QStringLiteral("tftp.pcap"));
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        QCOMPARE(file.write(pcap.bytes()), qint64(pcap.bytes().size()));
        file.close();

        QProcess process;
        // -r reads the capture file and -V prints every field of every packet; the wait allows up
        // to 60 seconds.
        process.start(tshark, {QStringLiteral("-r"), path, QStringLiteral("-V")});
        QVERIFY(process.waitForFinished(60000));
        QCOMPARE(process.exitCode(), 0);
        const QString output = QString::fromUtf8(process.readAllStandardOutput());

        // The fields of every "Trivial File Transfer Protocol" section.
        QStringList tftpLines;
        // With -V, tshark starts each protocol heading in column 0 and indents its fields, so any
        // unindented line either opens a TFTP section or closes one.
        bool inTftp = false;
        for (const QString &line : output.split(QLatin1Char('\n'))) {
            if (!line.startsWith(QLatin1Char(' ')))
                inTftp = line.startsWith(QLatin1String("Trivial File Transfer Protocol"));
            const QString trimmed = line.trimmed();
            if (inTftp
                && (trimmed.startsWith(QLatin1String("Opcode:"))
                    || trimmed.startsWith(QLatin1String("Destination File:"))
                    || trimmed.startsWith(QLatin1String("Type:"))
                    || trimmed.startsWith(QLatin1String("Block:"))))
                tftpLines << trimmed;
        }
        const QStringList expected = {
            QStringLiteral("Opcode: Write Request (2)"),
            QStringLiteral("Destination File: firmware"),
            QStringLiteral("Type: netascii"),
            QStringLiteral("Opcode: Acknowledgement (4)"),
            QStringLiteral("Block: 0"),
            QStringLiteral("Opcode: Data Packet (3)"),
            QStringLiteral("Block: 1"),
            QStringLiteral("Opcode: Acknowledgement (4)"),
            QStringLiteral("Block: 1"),
            QStringLiteral("Opcode: Data Packet (3)"),
            QStringLiteral("Block: 2"),
        };
        // Joining both lists into one string makes a failure show both field sequences, and order
        // matters as well as content.
        QCOMPARE(tftpLines.join(QLatin1Char('|')), expected.join(QLatin1Char('|')));
        // Any "Malformed" in the output means a dissector rejected a packet; the full output is
        // printed on failure.
        QVERIFY2(!output.contains(QLatin1String("Malformed")), qPrintable(output));
    }
};

// Creates a QCoreApplication before running the slots, unlike the application-free mains of the
// two RDM test files.
QTEST_GUILESS_MAIN(TestTftpPackets)
#include "tst_tftppackets.moc"
