/*
 * Checks the Vyrex command frames. Each frame is built from constructor arguments and compared
 * with golden bytes, and its size must match that byte count. Its text and JSON forms are checked
 * too. Every frame begins with one command header whose version varies by row. The three boot
 * loader frames are 286 bytes, ending in a 16-bit checksum that counts bytes as signed. The EEPROM
 * write carries a one-byte checksum built from the bias.
 */
#include "vyrexadvancedmode.h"
#include "vyrexadvsave.h"
#include "vyrexbootloaderdone.h"
#include "vyrexbootloaderinit.h"
#include "vyrexbootloaderwrite.h"
#include "vyrexeehighlight.h"
#include "vyrexeewrite.h"
#include "vyrexframeconstants.h"
#include "vyrexresetfixture.h"

#include <QJsonObject>
#include <QTest>

#include <memory>

// The guard values are this implementation's own; the golden bytes below
// spell them out, so a change must be made here on purpose.
static_assert(VyrexFrame::kCommandChecksumBias == 0xA5);
// The advanced-mode row below expects exactly these six bytes after start code 7a.
static_assert(VyrexFrame::kAdvancedModeEntryPayload
              == std::array<quint8, 6>{0x41, 0x44, 0x56, 0x4D, 0x4F, 0x44});

namespace {
// Header of a command frame: magic, the given version, type 0x0101, sequence 0x21.
QByteArray commandHeader(const char *versionHex)
{
    // The version arrives as raw hex, so each row can spell the value its frame writes: 01 00 by
    // default, or 02 00 or 04 00 where a constructor takes a version.
    return QByteArray::fromHex("04 01 dc 4a") + QByteArray::fromHex(versionHex)
        + QByteArray::fromHex("01 01 21 00 00 00");
}
} // namespace

// The eight command frames that travel as DMX data: golden bytes of each,
// the two checksums, and the text and JSON forms.
class TestVyrexCommandFrames : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void serialises_data()
    {
        // Rows hold different VyrexMessage subclasses, so each is stored behind a shared_ptr to
        // the base, which QTest can copy from the table into the test body.
        QTest::addColumn<std::shared_ptr<VyrexMessage>>("message");
        QTest::addColumn<QByteArray>("expected");

        const QByteArray advancedHead = QByteArray::fromHex(
            "00 00 00 00"   // temp IP
            "ff ff ff ff"); // universe
        QTest::newRow("advanced mode")
            << std::shared_ptr<VyrexMessage>(new VyrexAdvancedMode(0x21))
            << commandHeader("01 00") + advancedHead + QByteArray::fromHex(
                   "7a"                    // start code
                   "41 44 56 4d 4f 44");   // entry payload
        QTest::newRow("reset fixture")
            << std::shared_ptr<VyrexMessage>(new VyrexResetFixture(0x21))
            << commandHeader("01 00") + advancedHead + QByteArray::fromHex(
                   "82"                    // start code
                   "00"                    // reset
                   "a5");                  // checksum bias
        // Highlight on and off differ only in one byte, ff for on and 00 for off; the serial is
        // written big-endian, unlike the little-endian header.
        QTest::newRow("highlight on")
            << std::shared_ptr<VyrexMessage>(new VyrexEEHighlight(0x21, 0x00A1B2C3, true))
            << commandHeader("01 00") + advancedHead + QByteArray::fromHex(
                   "de"                    // start code
                   "00 a1 b2 c3"           // serial, big-endian
                   "ff ff ff ff"           // mask
                   "00"
                   "ff"                    // on
                   "00 00 00 00");
        QTest::newRow("highlight off")
            << std::shared_ptr<VyrexMessage>(new VyrexEEHighlight(0x21, 0x00A1B2C3, false))
            << commandHeader("01 00") + advancedHead + QByteArray::fromHex(
                   "de 00 a1 b2 c3 ff ff ff ff 00"
                   "00"                    // off
                   "00 00 00 00");
        // Here 0x15D is the sum of the bytes after the checksum: 03 + 00 40 + 00 01 + 12 34 56 78
        // + 05. 0xA5 minus that, kept to one byte, is 0x48.
        QTest::newRow("EEPROM write")
            << std::shared_ptr<VyrexMessage>(new VyrexEEWrite(0x21, 0x12345678, 0x0040, 0x05))
            << commandHeader("01 00") + QByteArray::fromHex(
                   "00 00 00 00"           // temp IP (big-endian)
                   "ff ff ff ff"           // universe
                   "8b"                    // start code
                   "03"                    // parameter code
                   "48"                    // checksum: 0xA5 - 0x15D mod 256
                   "00 40"                 // token address
                   "00 01"                 // count
                   "12 34 56 78"           // serial
                   "05");                  // value
        // The second constructor argument is the frame version and lands in the header as 02 00.
        QTest::newRow("advanced save, version 2")
            << std::shared_ptr<VyrexMessage>(new VyrexAdvSave(0x21, 2))
            << commandHeader("02 00") + advancedHead + QByteArray::fromHex(
                   "83"                    // start code
                   "0a"                    // command type
                   "00"
                   "00");                  // sector
        // All three boot frames share this 9-byte head, followed by a serial, a command and a
        // 258-byte block.
        const QByteArray bootHead = QByteArray::fromHex(
            "01 00 00 00"   // temp IP: DMX port 1
            "ff ff ff ff"   // universe
            "66");          // start code
        // For init, the checksum covers the serial and the command: 01 + 01 is 2, so it is -2 in
        // 16 bits, ff fe, and the 258 zero bytes add nothing.
        QTest::newRow("boot loader init")
            << std::shared_ptr<VyrexMessage>(new VyrexBootloaderInit(0x21, 1, 4))
            << commandHeader("04 00") + bootHead + QByteArray::fromHex(
                   "00 00 00 01"           // serial
                   "01")                   // command: init
                   + QByteArray(258, '\0') + QByteArray::fromHex("ff fe"); // checksum -2
        // Serial byte 0x80 counts as -128 when summed, so with command 3 the sum is -125 and the
        // checksum is 125, written 00 7d.
        QTest::newRow("boot loader done")
            << std::shared_ptr<VyrexMessage>(new VyrexBootloaderDone(0x21, 0x80, 4))
            << commandHeader("04 00") + bootHead + QByteArray::fromHex(
                   "00 00 00 80"           // serial
                   "03")                   // command: done
                   + QByteArray(258, '\0') + QByteArray::fromHex("00 7d"); // -(-128 + 3)
        // Here only the page is summed: 100 bytes of 1 give 100, so the checksum is -100, written
        // ff 9c. The page is padded with 156 zeros to 256 bytes.
        QTest::newRow("boot loader write, short page")
            << std::shared_ptr<VyrexMessage>(
                   new VyrexBootloaderWrite(0x21, 0x01020304, 5, QByteArray(100, '\x01'), 2))
            << commandHeader("02 00") + bootHead + QByteArray::fromHex(
                   "01 02 03 04"           // serial
                   "02"                    // command: write
                   "00 05")                // page
                   + QByteArray(100, '\x01') + QByteArray(156, '\0') // page, padded
                   + QByteArray::fromHex("ff 9c");                    // checksum -100
        // Each ff byte counts as -1, so 256 of them sum to -256 and the checksum is 256, written
        // 01 00; page number 0x0102 is written big-endian.
        QTest::newRow("boot loader write, full page of FF")
            << std::shared_ptr<VyrexMessage>(
                   new VyrexBootloaderWrite(0x21, 7, 0x0102, QByteArray(256, '\xff'), 2))
            << commandHeader("02 00") + bootHead
                   + QByteArray::fromHex("00 00 00 07 02 01 02") + QByteArray(256, '\xff')
                   + QByteArray::fromHex("01 00"); // checksum: -(-256)
    }

    void serialises()
    {
        QFETCH(std::shared_ptr<VyrexMessage>, message);
        QFETCH(QByteArray, expected);
        QCOMPARE(message->toByteArray(), expected);
        // Size must equal the serialised length, which runs from 23 bytes for the reset to 286 for
        // the boot frames.
        QCOMPARE(message->size(), qint64(expected.size()));
    }

    // 12 header bytes, 9 of head and 5 of serial and command, plus 260 more, make 286, whether the
    // page is empty or full.
    void bootFramesAre286Bytes()
    {
        QCOMPARE(VyrexBootloaderInit(1, 2, 3).toByteArray().size(), 286);
        QCOMPARE(VyrexBootloaderDone(1, 2, 3).toByteArray().size(), 286);
        QCOMPARE(VyrexBootloaderWrite(1, 2, 3, QByteArray(), 3).toByteArray().size(), 286);
        QCOMPARE(VyrexBootloaderWrite(1, 2, 3, QByteArray(256, 'x'), 3).toByteArray().size(), 286);
    }

    void bootChecksumCountsBytesAsSigned_data()
    {
        QTest::addColumn<QByteArray>("page");
        QTest::addColumn<quint16>("checksum");
        QTest::newRow("empty page") << QByteArray() << quint16(0);
        QTest::newRow("one 0x7F") << QByteArray::fromHex("7f") << quint16(0xFF81);
        // As a signed byte 0x80 is -128, so its negation is 0x0080, not 0xFF80.
        QTest::newRow("one 0x80 counts -128") << QByteArray::fromHex("80") << quint16(0x0080);
        // 256 × 0x7F is 0x7F00; negated in 16 bits, it wraps to 0x8100.
        QTest::newRow("sum wraps in 16 bits")
            << QByteArray(256, '\x7f') << quint16(quint16(-(256 * 0x7f))); // 0x8100
    }

    void bootChecksumCountsBytesAsSigned()
    {
        QFETCH(QByteArray, page);
        QFETCH(quint16, checksum);
        const QByteArray payload = VyrexFrame::bootloaderPagePayload(page);
        QCOMPARE(payload.size(), 258);
        // The checksum is the last two of the 258 payload bytes, high byte first.
        QCOMPARE(quint16((quint8(payload.at(256)) << 8) | quint8(payload.at(257))), checksum);
    }

    void eeWriteTextAndJson()
    {
        const VyrexEEWrite message(1, 0x00ABCDEF, 0x01F0, 0x41);
        // The checksum is printed as a raw character, so the expected text takes it from
        // getChecksum rather than from a literal.
        const QString checksum(QChar(message.getChecksum()));
        QCOMPARE(message.bodyToString(),
                 QStringLiteral("Temp IP : : 0\r\nDMX Uni : : 4294967295\r\nStart Code : : \u008b\r\n"
                                "Param Code : : \u0003\r\nChecksum : : ")
                     + checksum
                     + QStringLiteral("\r\nToken Address : : 1F0\r\nSerial Number : : ABCDEF\r\n"
                                      "Write Data : : A\r\n"));
        const QJsonObject json = message.toJson();
        // Temp IP and universe come back as decimal strings and the serial as a hex string, while
        // the start code, parameter code, checksum, token address and write data are numbers.
        QCOMPARE(json.value("Temp IP : ").toString(), QStringLiteral("0"));
        QCOMPARE(json.value("DMX Uni : ").toString(), QStringLiteral("4294967295"));
        QCOMPARE(json.value("Start Code : ").toInt(), 0x8B);
        QCOMPARE(json.value("Param Code : ").toInt(), 3);
        QCOMPARE(json.value("Checksum : ").toInt(), int(message.getChecksum()));
        QCOMPARE(json.value("Token Address : ").toInt(), 0x1F0);
        QCOMPARE(json.value("Serial Number : ").toString(), QStringLiteral("ABCDEF"));
        QCOMPARE(json.value("Write Data : ").toInt(), 0x41);
        // There are twelve keys, of which the eight body entries above are checked.
        QCOMPARE(json.size(), 12);
    }

    void advancedModeTextAndJson()
    {
        const VyrexAdvancedMode message(1);
        QCOMPARE(message.bodyToString(),
                 QStringLiteral("Temp IP : : 0\r\nDMX Uni : : 4294967295\r\nStart Code : : z\r\n"
                                "Payload Data : : ADVMOD\r\n"));
        const QJsonObject json = message.toJson();
        QCOMPARE(json.value("Temp IP : ").toString(), QStringLiteral("0"));
        QCOMPARE(json.value("DMX Uni : ").toString(), QStringLiteral("4294967295"));
        QCOMPARE(json.value("Start Code : ").toInt(), 0x7A);
        QCOMPARE(json.size(), 7);
    }

    void highlightText()
    {
        const VyrexEEHighlight message(1, 0x41424344, false);
        // The first 39 characters are the start-code line (18) and the payload label with four
        // characters taken from the serial bytes (21).
        QCOMPARE(message.bodyToString().left(39),
                 QStringLiteral("Start Code : : \u00de\r\nPayload Data : : ABCD"));
        QCOMPARE(message.toJson().value("Start Code : ").toInt(), 0xDE);
    }

    void advSaveJson()
    {
        const VyrexAdvSave message(1, 5);
        // Advanced save has no body text; its fields appear only in the JSON.
        QCOMPARE(message.bodyToString(), QString());
        const QJsonObject json = message.toJson();
        QCOMPARE(json.value("Length : ").toInt(), 131);
        QCOMPARE(json.value("Advanced Mode command type : ").toInt(), 10);
        QCOMPARE(json.value("Sector : ").toInt(), 0);
        // The version given to the constructor, 5, comes back as a JSON string.
        QCOMPARE(json.value("Vyrex Message Version").toString(), QStringLiteral("5"));
    }

    void bootloaderTextAndJson()
    {
        const VyrexBootloaderInit init(1, 0x0A0B0C0D, 2);
        QVERIFY(init.bodyToString().startsWith(QStringLiteral("Payload: 0a 0b 0c 0d 01 00 ")));
        // Nine characters of label, plus three per byte (two hex digits and a space) for 265
        // payload bytes.
        QCOMPARE(init.bodyToString().size(), 9 + 265 * 3);
        QJsonObject json = init.toJson();
        QCOMPARE(json.value("Bootloader Mode Start Code : ").toInt(), 0x66);
        QCOMPARE(json.value("Serial number : ").toInteger(), 0x0A0B0C0D);
        QCOMPARE(json.value("Bootloader Mode command code : ").toInt(), 1);
        QCOMPARE(json.value("Payload DNC length: ").toInt(), 265);

        const VyrexBootloaderWrite write(1, 9, 12, QByteArray(10, 'a'), 2);
        QCOMPARE(write.bodyToString(), QString());
        json = write.toJson();
        QCOMPARE(json.value("Bootloader Mode command code : ").toInt(), 2);
        // Write reports 258 where init and done report 265, and its JSON gives the page number
        // under Sequence number.
        QCOMPARE(json.value("Payload DNC length: ").toInt(), 258);
        QCOMPARE(json.value("Sequence number : ").toInt(), 12);

        const VyrexBootloaderDone done(1, 9, 2);
        json = done.toJson();
        QCOMPARE(json.value("Payload DNC length: ").toInt(), 265);
        QCOMPARE(json.value("Serial number : ").toInteger(), 9);
        // Done carries command 3 in its bytes, but its JSON has no command-code key, unlike init
        // and write.
        QVERIFY(!json.contains("Bootloader Mode command code : "));
    }
};

QTEST_APPLESS_MAIN(TestVyrexCommandFrames)
#include "tst_vyrexcommandframes.moc"
