/*
 * Tests RDMMsg, the RDM packet class, against hand-built golden byte strings. It covers packing a
 * GET request, writing it to a QDataStream, its text form, UID parsing, and unpacking received
 * responses. Each RDMMsg constructed here, default-constructed ones included, draws from one
 * process-wide transaction counter, so tests that check transaction numbers first reset it with
 * setNextTransactionNumber and then count every packet they build. MessageCapture records the Qt
 * log messages emitted within its scope, so tests can assert exactly which warnings or critical
 * messages appear. Received packets are checked for checksum failure, 16-bit wraparound,
 * truncation and trailing bytes.
 */
#include "messagecapture.h"
#include "rdmmsg.h"

#include <QDataStream>
#include <QTest>
#include <QThread>

#include <array>
#include <memory>
#include <vector>

namespace {

// A GET of DMX_START_ADDRESS from 0003:00000004 to 0001:00000002, port 1,
// transaction 0: the first packet a process builds.
const QByteArray kFirstPacket = QByteArray::fromHex(
    "cc"                 // start code
    "01"                 // sub-start code
    "18"                 // message length: 24 + 0
    "0001 00000002"      // destination UID
    "0003 00000004"      // source UID
    "00"                 // transaction number
    "01"                 // port id
    "00"                 // message count
    "0000"               // sub-device
    "20"                 // command class: GET_COMMAND
    "00f0"               // parameter id: DMX_START_ADDRESS
    "00"                 // parameter data length
    "0200");             // checksum: 16-bit sum of the bytes above

// An ACK to a SET of parameter 0xF003 with three data bytes.
const QByteArray kSetResponse = QByteArray::fromHex(
    "cc 01"              // start code, sub-start code
    "1b"                 // message length: 24 + 3
    "0001 00000002"      // destination UID
    "7a51 00005357"      // source UID
    "05"                 // transaction number
    "00"                 // response type: ACK
    "00"                 // message count
    "0000"               // sub-device
    "31"                 // command class: SET_COMMAND_RESPONSE
    "f003"               // parameter id
    "03"                 // parameter data length
    "0a ff 00"           // parameter data
    "0495");             // checksum

// Adds the bytes as unsigned values and keeps the low 16 bits, the rule the RDM checksum follows;
// the quint8 cast stops bytes above 0x7F from counting as negative chars.
quint16 byteSum(const QByteArray &bytes)
{
    // A 32-bit accumulator cannot overflow for these buffers: even 300 bytes of 0xFF sum to only
    // 76500 before the mask.
    quint32 sum = 0;
    for (const char byte : bytes)
        sum += quint8(byte);
    return quint16(sum & 0xFFFF);
}

} // namespace

// QTest runs each private slot as a test function; a slot ending in _data supplies the rows that
// its namesake reads with QFETCH.
class TestRdmMsg : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // The checksum 0x0200 is the plain byte sum of the header: cc+01+18 = 229, plus the UID bytes
    // 01,02,03,04 = 239, plus 20 = 271, plus f0 = 511, plus the port id 01 = 512. The source is
    // given as twelve plain digits and the destination in colon form, so both spellings must pack
    // to the same bytes.
    void firstPacketPacksToGoldenBytes()
    {
        // The golden bytes carry transaction number 0, so the counter is reset before the packet
        // is built.
        RDMMsg::setNextTransactionNumber(0);
        RDMMsg packet(QStringLiteral("000300000004"), QStringLiteral("0001:00000002"), 0x20, 0x00F0,
                      QByteArray(), 1);
        QCOMPARE(packet.getTransactionNumber(), quint8(0));
        QCOMPARE(packet.calculateChecksum(), quint16(0x0200));
        QCOMPARE(packet.pack(), kFirstPacket);
        // After pack, the stored checksum field holds the same value calculateChecksum gives.
        QCOMPARE(packet.getChecksum(), quint16(0x0200));
        // Size 26 is the message length 24 plus the two checksum bytes.
        QCOMPARE(packet.size(), qint64(26));
        QVERIFY(packet.isChecksumValid());
    }

    // The stream is switched to little-endian on purpose: writeTo must still emit the parameter
    // id, sub-device, UIDs and checksum big-endian, or f0 00 would appear where the golden bytes
    // have 00 f0.
    void writeToKeepsBigEndianInLittleEndianStream()
    {
        RDMMsg::setNextTransactionNumber(0);
        RDMMsg packet(QStringLiteral("000300000004"), QStringLiteral("000100000002"), 0x20, 0x00F0,
                      QByteArray(), 1);
        QByteArray bytes;
        QDataStream stream(&bytes, QIODevice::WriteOnly);
        stream.setByteOrder(QDataStream::LittleEndian);
        packet.writeTo(stream);
        QCOMPARE(bytes, kFirstPacket);
    }

    // The text form puts one field per line, each ending in CRLF. Start code, command class,
    // parameter id and checksum appear as unpadded hex, and the lengths and counts as decimal.
    void textForm()
    {
        RDMMsg::setNextTransactionNumber(0);
        RDMMsg packet(QStringLiteral("000300000004"), QStringLiteral("0001:00000002"), 0x20, 0x00F0,
                      QByteArray(), 1);
        // toString is compared only after pack, so the Checksum line reads 200, the value pack is
        // shown to store above.
        packet.pack();
        QCOMPARE(packet.toString(),
                 QStringLiteral("Start Code: cc\r\n"
                                "Sub-Start Code: 1\r\n"
                                "Message Length: 24\r\n"
                                "Destination Uid: 000100000002\r\n"
                                "Source Uid: 000300000004\r\n"
                                "Transaction Number: 0\r\n"
                                "Port Id: 1\r\n"
                                "Message Count: 0\r\n"
                                "Sub Device: 0\r\n"
                                "Command Class: 20\r\n"
                                "Parameter ID: DMX Start Address (f0)\r\n"
                                "Parameter Data Length: 0\r\n"
                                "Checksum: 200\r\n"));

        // In a response the byte that holds the port id in a request prints as Response Type. The
        // source UID prints as upper-case hex, and the data bytes print as unpadded lower-case
        // hex, each followed by a space.
        RDMMsg response;
        response.unpack(kSetResponse);
        QCOMPARE(response.toString(),
                 QStringLiteral("Start Code: cc\r\n"
                                "Sub-Start Code: 1\r\n"
                                "Message Length: 27\r\n"
                                "Destination Uid: 000100000002\r\n"
                                "Source Uid: 7A5100005357\r\n"
                                "Transaction Number: 5\r\n"
                                "Response Type: 0\r\n"
                                "Message Count: 0\r\n"
                                "Sub Device: 0\r\n"
                                "Command Class: 31\r\n"
                                "Parameter ID: Bootloader Image Info (f003)\r\n"
                                "Parameter Data Length: 3\r\n"
                                "Parameter Data: a ff 0 \r\n"
                                "Checksum: 495\r\n"));
    }

    // Two different ids, 0x6789 and 0x789A, map to the same name, and an id without an entry gives
    // the fixed text "Translation not mapped".
    void parameterNames_data()
    {
        QTest::addColumn<quint16>("pid");
        QTest::addColumn<QString>("name");
        QTest::newRow("start address") << quint16(0x00F0) << "DMX Start Address";
        QTest::newRow("bank") << quint16(0x6789) << "Bootloader Bank";
        QTest::newRow("bank, other id") << quint16(0x789A) << "Bootloader Bank";
        QTest::newRow("serial list") << quint16(0xF000) << "Bootloader Serial Number List";
        QTest::newRow("image info") << quint16(0xF003) << "Bootloader Image Info";
        QTest::newRow("image file") << quint16(0xF004) << "Bootloader Image File";
        QTest::newRow("status") << quint16(0xF007) << "Bootloader Status";
        QTest::newRow("entry") << quint16(0xF008) << "Bootloader Entry";
        QTest::newRow("device info is not mapped") << quint16(0x0060) << "Translation not mapped";
    }

    void parameterNames()
    {
        QFETCH(quint16, pid);
        QFETCH(QString, name);
        QCOMPARE(RDMMsg::parameterName(pid), name);
    }

    // cleaned is the input with blanks and colons removed and its case kept. uid is the 4-digit
    // manufacturer half and the 8-digit device half, each read as hex and printed in upper case,
    // with a half that is not plain hex reading as 0. valid depends only on the cleaned text
    // having exactly 12 characters.
    void uidTexts_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("cleaned");
        QTest::addColumn<QString>("uid");
        QTest::addColumn<bool>("valid");

        QTest::newRow("plain twelve digits") << "000300000004" << "000300000004" << "000300000004" << true;
        QTest::newRow("colon form") << "0001:00000002" << "000100000002" << "000100000002" << true;
        QTest::newRow("blanks and colons everywhere")
            << " 12:34:56:78:9A:BC " << "123456789ABC" << "123456789ABC" << true;
        QTest::newRow("lower case comes back upper")
            << "7a51:0000beef" << "7a510000beef" << "7A510000BEEF" << true;
        // Twelve characters pass the length check, so no warning is logged even though the
        // manufacturer half cannot be read.
        QTest::newRow("manufacturer not hex reads as 0")
            << "ZZZZ00000001" << "ZZZZ00000001" << "000000000001" << true;
        QTest::newRow("device not hex reads as 0")
            << "0001-0000002" << "0001-0000002" << "000100000000" << true;
        // The device half "0x000002" is not accepted with a prefix, so it reads as 0 rather than
        // 2.
        QTest::newRow("0x prefix is not hex here")
            << "00010x000002" << "00010x000002" << "000100000000" << true;
        // With a wrong length the whole UID reads as zero and exactly one warning is logged.
        QTest::newRow("eleven characters") << "00010000000" << "00010000000" << "000000000000" << false;
        QTest::newRow("thirteen characters") << "0001000000023" << "0001000000023" << "000000000000" << false;
        QTest::newRow("empty") << "" << "" << "000000000000" << false;
    }

    // Each text is tried once as source and once as destination, each in its own capture scope so
    // a warning from one case cannot count toward the other; capture.size also proves no other
    // message was logged.
    void uidTexts()
    {
        QFETCH(QString, text);
        QFETCH(QString, cleaned);
        QFETCH(QString, uid);
        QFETCH(bool, valid);

        {
            MessageCapture capture;
            const RDMMsg asSource(text, QStringLiteral("000100000002"), 0x20, 0x00F0, {}, 1);
            QCOMPARE(asSource.getSourceUid(), uid);
            QCOMPARE(asSource.getSourceUidText(), cleaned);
            QCOMPARE(capture.count(QtWarningMsg, QStringLiteral("Not a valid sourceUid")), valid ? 0 : 1);
            QCOMPARE(capture.size(), valid ? 0 : 1);
        }
        {
            MessageCapture capture;
            const RDMMsg asDestination(QStringLiteral("000100000002"), text, 0x20, 0x00F0, {}, 1);
            QCOMPARE(asDestination.getDestinationUid(), uid);
            QCOMPARE(asDestination.getDestinationUidText(), cleaned);
            QCOMPARE(capture.count(QtWarningMsg, QStringLiteral("Not a valid destinationUid")),
                     valid ? 0 : 1);
            QCOMPARE(capture.size(), valid ? 0 : 1);
        }
    }

    // An unreadable destination UID only logs a warning: the packet stays valid, packs to 24 + 2
    // data + 2 checksum = 28 bytes, and its destination bytes at offsets 3 to 8 are all zero.
    void invalidUidStillBuildsPacket()
    {
        MessageCapture capture;
        RDMMsg packet(QStringLiteral("000300000004"), QStringLiteral("12345"), 0x30, 0x00F0,
                      QByteArray::fromHex("0001"), 1);
        QVERIFY(packet.isValid());
        const QByteArray bytes = packet.pack();
        QCOMPARE(bytes.size(), 28);
        QCOMPARE(bytes.mid(3, 6), QByteArray(6, '\0'));
    }

    // 256 packets take numbers 0 to 255, and the 257th wraps back to 0 because the number is a
    // single byte.
    void transactionCounterWraps()
    {
        RDMMsg::setNextTransactionNumber(0);
        for (int expected = 0; expected < 256; ++expected) {
            const RDMMsg packet(QStringLiteral("000300000004"), QStringLiteral("000100000002"), 0x20,
                                0x00F0, {}, 1);
            QCOMPARE(int(packet.getTransactionNumber()), expected);
        }
        const RDMMsg wrapped(QStringLiteral("000300000004"), QStringLiteral("000100000002"), 0x20,
                             0x00F0, {}, 1);
        QCOMPARE(wrapped.getTransactionNumber(), quint8(0));
        // An empty packet for a received reply takes a number as well, and
        // the number read from the wire then replaces it.
        RDMMsg received;
        QCOMPARE(received.getTransactionNumber(), quint8(1));
        received.unpack(kSetResponse);
        QCOMPARE(received.getTransactionNumber(), quint8(5));
        const RDMMsg next;
        QCOMPARE(next.getTransactionNumber(), quint8(2));
    }

    // 4 × 256 = 1024 constructions starting from 0 cover the 256 numbers exactly four times each,
    // but only if every increment of the shared counter is atomic.
    void transactionCounterIsSharedAcrossThreads()
    {
        // Four threads build 256 packets each: every number must come out
        // exactly four times, none lost to a race.
        constexpr int kThreads = 4;
        constexpr int kPerThread = 256;
        RDMMsg::setNextTransactionNumber(0);
        // Each thread counts into its own 256-slot array indexed by the quint8 transaction number,
        // so the threads share no test memory, only the counter under test.
        std::vector<std::array<int, 256>> seen(kThreads);
        std::vector<std::unique_ptr<QThread>> threads;
        for (int t = 0; t < kThreads; ++t) {
            seen[t].fill(0);
            // The lambda captures seen by reference; this is sound because every thread is joined
            // below before seen goes out of scope.
            threads.emplace_back(QThread::create([&seen, t] {
                for (int i = 0; i < kPerThread; ++i)
                    ++seen[t][RDMMsg().getTransactionNumber()];
            }));
            threads.back()->start();
        }
        // All threads must finish before the counts are read, or the totals could miss increments
        // still in progress.
        for (auto &thread : threads)
            QVERIFY(thread->wait());
        for (int number = 0; number < 256; ++number) {
            int total = 0;
            for (int t = 0; t < kThreads; ++t)
                total += seen[t][number];
            QCOMPARE(total, kThreads);
        }
    }

    // Message length is 24 + data length, and size adds the 2 checksum bytes. 231 is the largest
    // data length whose message length, 255, still fits the one-byte field.
    void lengthsFollowData_data()
    {
        QTest::addColumn<int>("dataLength");
        QTest::addColumn<int>("messageLength");
        QTest::addColumn<qint64>("size");
        QTest::newRow("no data") << 0 << 24 << qint64(26);
        QTest::newRow("three bytes") << 3 << 27 << qint64(29);
        QTest::newRow("E1.20 maximum") << 231 << 255 << qint64(257);
    }

    void lengthsFollowData()
    {
        QFETCH(int, dataLength);
        QFETCH(int, messageLength);
        QFETCH(qint64, size);
        RDMMsg packet(QStringLiteral("000300000004"), QStringLiteral("000100000002"), 0x30, 0x8000,
                      QByteArray(dataLength, '\x5a'), 1);
        QVERIFY(packet.isValid());
        QCOMPARE(int(packet.getMessageLength()), messageLength);
        QCOMPARE(int(packet.getParameterDataLength()), dataLength);
        QCOMPARE(packet.size(), size);
        const QByteArray bytes = packet.pack();
        QCOMPARE(qint64(bytes.size()), size);
        // In the packed bytes, offset 2 holds the message length and offset 23 the parameter data
        // length.
        QCOMPARE(quint8(bytes.at(2)), quint8(messageLength));
        QCOMPARE(quint8(bytes.at(23)), quint8(dataLength));
    }

    // Data over the one-byte limit is refused: the packet is invalid, packs to nothing, reports
    // size 0 and logs exactly one warning that names the refused byte count.
    void oversizedDataIsRefused()
    {
        MessageCapture capture;
        RDMMsg packet(QStringLiteral("000300000004"), QStringLiteral("000100000002"), 0x30, 0x8000,
                      QByteArray(300, '\x01'), 1);
        QVERIFY(!packet.isValid());
        QCOMPARE(packet.pack(), QByteArray());
        QCOMPARE(packet.size(), qint64(0));
        QCOMPARE(capture.size(), 1);
        QCOMPARE(capture.entries().first().type, QtWarningMsg);
        QVERIFY(capture.entries().first().text.contains(QStringLiteral("300 bytes refused")));

        RDMMsg limit(QStringLiteral("000300000004"), QStringLiteral("000100000002"), 0x30, 0x8000,
                     QByteArray(231, '\x01'), 1);
        // A refused setParameterData returns false and leaves both the old data and the old
        // message length unchanged; a later accepted call updates both lengths, so 2 bytes give 24
        // + 2 = 26.
        QVERIFY(!limit.setParameterData(QByteArray(232, '\x02')));
        QCOMPARE(limit.getParameterData(), QByteArray(231, '\x01'));
        QCOMPARE(int(limit.getMessageLength()), 255);
        QVERIFY(limit.setParameterData(QByteArray::fromHex("0102")));
        QCOMPARE(int(limit.getParameterDataLength()), 2);
        QCOMPARE(int(limit.getMessageLength()), 26);
    }

    // A valid unpack logs nothing, and packing the result reproduces the input exactly, 27 + 2 =
    // 29 bytes.
    void unpackRoundTrip()
    {
        RDMMsg packet;
        MessageCapture capture;
        packet.unpack(kSetResponse);
        QCOMPARE(capture.size(), 0);
        QVERIFY(packet.isChecksumValid());
        QCOMPARE(packet.getSourceUid(), QStringLiteral("7A5100005357"));
        QCOMPARE(packet.getDestinationUid(), QStringLiteral("000100000002"));
        QCOMPARE(packet.getCommandClass(), quint8(0x31));
        QCOMPARE(packet.getParameterId(), quint16(0xF003));
        QCOMPARE(packet.getResponseType(), quint8(0));
        QCOMPARE(packet.getParameterData(), QByteArray::fromHex("0aff00"));
        QCOMPARE(packet.size(), qint64(29));
        QCOMPARE(packet.pack(), kSetResponse);
    }

    void changedByteFailsChecksum()
    {
        QByteArray bytes = kSetResponse;
        // The 24 header bytes occupy offsets 0 to 23, so offset 25 is the second data byte.
        // Changing ff to fe lowers the byte sum by one, so the calculated checksum becomes 0x0494
        // against the stored 0x0495.
        bytes[25] = char(0xFE); // second data byte
        RDMMsg packet;
        MessageCapture capture;
        packet.unpack(bytes);
        QVERIFY(!packet.isChecksumValid());
        QCOMPARE(capture.count(QtCriticalMsg, QStringLiteral("Unpacked RDM Message with bad checksum")), 1);
        QCOMPARE(capture.size(), 1);
        // The fields keep what was read.
        QCOMPARE(packet.getParameterData(), QByteArray::fromHex("0afe00"));
        QCOMPARE(packet.getChecksum(), quint16(0x0495));
    }

    // The bytes sum to 204+1+255 for the first three, 20 × 255 for the 0xFF header bytes, 0x21 for
    // the command class and 255 × 255 for the data, a total of 70618. Although the message length
    // byte says 255, unpack must read all 255 data bytes named by the data length byte for the
    // checksum to match.
    void checksumWrapsAtSixteenBits()
    {
        // A received packet may announce 255 data bytes; its byte sum then
        // exceeds 16 bits and the checksum is the sum modulo 65536.
        QByteArray bytes = QByteArray::fromHex(
            "cc 01 ff"                     // start code, sub-start code, message length
            "ffff ffffffff ffff ffffffff"  // destination and source UID
            "ff ff ff ffff"                // transaction, response type, count, sub-device
            "21 ffff ff");                 // command class, parameter id, data length
        bytes.append(QByteArray(255, '\xff'));
        const quint16 expected = byteSum(bytes);
        QCOMPARE(expected, quint16(0x13DA)); // 70618 modulo 65536
        // The checksum is appended high byte first, matching the big-endian layout of the golden
        // packets.
        bytes.append(char(expected >> 8)).append(char(expected & 0xFF));
        RDMMsg packet;
        MessageCapture capture;
        packet.unpack(bytes);
        QCOMPARE(capture.size(), 0);
        QCOMPARE(packet.calculateChecksum(), expected);
        QVERIFY(packet.isChecksumValid());
    }

    // Fields lying past the end of the buffer read as 0. A data length larger than the bytes
    // present pads the data with zeros up to the stated length, half a checksum reads as 0 rather
    // than as a partial value, and bytes after a complete packet are ignored.
    void unpackStaysInsideBuffer_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<int>("dataLength");
        QTest::addColumn<QByteArray>("data");
        QTest::addColumn<quint16>("parameterId");
        QTest::addColumn<quint16>("checksum");

        QTest::newRow("empty") << QByteArray() << 0 << QByteArray() << quint16(0) << quint16(0);
        QTest::newRow("three bytes claiming 255")
            << QByteArray::fromHex("cc 01 ff") << 0 << QByteArray() << quint16(0) << quint16(0);
        QTest::newRow("cut inside the parameter id")
            << kSetResponse.left(22) << 0 << QByteArray() << quint16(0) << quint16(0);
        QTest::newRow("data length 200, three bytes there")
            << kSetResponse.left(23) + QByteArray::fromHex("c8 0a ff 00")
            << 200 << QByteArray::fromHex("0aff00") + QByteArray(197, '\0') << quint16(0xF003)
            << quint16(0);
        QTest::newRow("checksum cut in half")
            << kSetResponse.left(28) << 3 << QByteArray::fromHex("0aff00") << quint16(0xF003)
            << quint16(0);
        QTest::newRow("trailing bytes ignored")
            << kSetResponse + QByteArray::fromHex("deadbeef") << 3 << QByteArray::fromHex("0aff00")
            << quint16(0xF003) << quint16(0x0495);
    }

    // The bad-checksum critical message is expected exactly when the unpacked packet fails its
    // checksum, and is absent otherwise.
    void unpackStaysInsideBuffer()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(int, dataLength);
        QFETCH(QByteArray, data);
        QFETCH(quint16, parameterId);
        QFETCH(quint16, checksum);
        // A copy of exactly the given size, so AddressSanitizer sees any
        // read past its end.
        const QByteArray exact(bytes.constData(), bytes.size());
        RDMMsg packet;
        MessageCapture capture;
        packet.unpack(exact);
        QCOMPARE(int(packet.getParameterDataLength()), dataLength);
        QCOMPARE(packet.getParameterData(), data);
        QCOMPARE(packet.getParameterId(), parameterId);
        QCOMPARE(packet.getChecksum(), checksum);
        QCOMPARE(capture.count(QtCriticalMsg, QStringLiteral("Unpacked RDM Message with bad checksum")),
                 packet.isChecksumValid() ? 0 : 1);
    }

    // Here the stored checksum and the sum over nothing are both 0, so equality alone would pass;
    // isComplete makes the difference. Unpacking a full packet into the same object afterwards
    // makes it complete and valid again.
    void truncatedPacketNeverPassesChecksum()
    {
        // Nothing at all: every field and the checksum read as 0, and the
        // sum of nothing is 0 too; the packet must still not pass.
        RDMMsg packet;
        MessageCapture capture;
        packet.unpack(QByteArray());
        QVERIFY(!packet.isComplete());
        QCOMPARE(packet.getChecksum(), packet.calculateChecksum());
        QVERIFY(!packet.isChecksumValid());
        QCOMPARE(capture.count(QtCriticalMsg, QStringLiteral("Unpacked RDM Message with bad checksum")), 1);
        packet.unpack(kSetResponse);
        QVERIFY(packet.isComplete());
        QVERIFY(packet.isChecksumValid());
    }

    // left is the number of bytes readFrom leaves unread in the stream.
    void readFromFollowsMessageLength_data()
    {
        QTest::addColumn<QByteArray>("stream");
        QTest::addColumn<QByteArray>("data");
        QTest::addColumn<bool>("checksumValid");
        QTest::addColumn<int>("left");

        QTest::newRow("exact packet") << kSetResponse << QByteArray::fromHex("0aff00") << true << 0;
        // 3 + L bytes are taken: one more than the packet needs.
        QTest::newRow("packet and more") << kSetResponse + QByteArray::fromHex("1122")
                                         << QByteArray::fromHex("0aff00") << true << 1;
        // The length byte ff asks for 258 bytes but only 5 exist: readFrom consumes them all,
        // yields no data, and the packet fails its checksum.
        QTest::newRow("message length beyond the datagram")
            << QByteArray::fromHex("cc 01 ff 0001") << QByteArray() << false << 0;
        QTest::newRow("two bytes only") << QByteArray::fromHex("cc 01") << QByteArray() << false << 0;
    }

    void readFromFollowsMessageLength()
    {
        QFETCH(QByteArray, stream);
        QFETCH(QByteArray, data);
        QFETCH(bool, checksumValid);
        QFETCH(int, left);
        // QDataStream over a const QByteArray reads from a read-only buffer, so bytesAvailable
        // afterwards shows exactly what readFrom did not consume.
        const QByteArray exact(stream.constData(), stream.size());
        QDataStream in(exact);
        RDMMsg packet;
        MessageCapture capture;
        packet.readFrom(in);
        QCOMPARE(packet.getParameterData(), data);
        QCOMPARE(packet.isChecksumValid(), checksumValid);
        QCOMPARE(int(in.device()->bytesAvailable()), left);
    }
};

// Runs every test slot without creating any application object.
QTEST_APPLESS_MAIN(TestRdmMsg)
#include "tst_rdmmsg.moc"
