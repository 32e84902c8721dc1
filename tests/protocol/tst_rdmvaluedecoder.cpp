/*
 * Table-driven tests for RdmValueDecoder::decode, which turns a parameter id and its raw data
 * bytes into display text. The first table gives one or more examples per decoding rule, including
 * short, odd-length and empty data. The second feeds the same four bytes to every parameter
 * decoded as an 8-, 16- or 32-bit number and checks that neighbouring ids fall back to a hex dump.
 * Multi-byte values are read big-endian throughout.
 */
#include "rdmvaluedecoder.h"

#include <QTest>

class TestRdmValueDecoder : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void decodesByParameter_data()
    {
        QTest::addColumn<quint16>("pid");
        QTest::addColumn<QByteArray>("data");
        QTest::addColumn<QString>("text");

        // Model id and product category are read from offsets 2 and 4 and shown as four hex
        // digits; the DMX footprint at offset 10 is shown as four decimal digits.
        QTest::newRow("device info: product code")
            << quint16(0x0060)
            << QByteArray::fromHex("0100"       // RDM protocol version
                                   "0123"       // device model id
                                   "0101"       // product category
                                   "00000001"   // software version id
                                   "0003"       // DMX footprint
                                   "01 02"      // personality, personality count
                                   "0001"       // DMX start address
                                   "0000"       // sub-device count
                                   "00")        // sensor count
            << "D.0123-P.0101-F.0003";
        // A footprint of 0x0200 is shown zero-padded in decimal as 0512, while the hex fields keep
        // their lower-case digits.
        QTest::newRow("device info: hex digits lower case, footprint decimal")
            << quint16(0x0060) << QByteArray::fromHex("0100 abcd 7f01 00000000 0200")
            << "D.abcd-P.7f01-F.0512";
        // With only four bytes, the category and footprint lie past the end and read as zeros
        // rather than failing.
        QTest::newRow("device info cut short reads zeros")
            << quint16(0x0060) << QByteArray::fromHex("0100 0123") << "D.0123-P.0000-F.0000";
        // The text stops at the first zero byte, and blanks at both ends are then trimmed.
        QTest::newRow("model description up to the zero byte, trimmed")
            << quint16(0x0080) << QByteArray("  Spot\0junk", 11) << "Spot";
        QTest::newRow("software version label without zero byte")
            << quint16(0x00C0) << QByteArray("v1.2.3 ") << "v1.2.3";
        // Only the low word counts: 00 2a gives 42, and the high word 0001 is ignored.
        QTest::newRow("boot software version: low word")
            << quint16(0x00C1) << QByteArray::fromHex("0001 002a") << "42";
        QTest::newRow("personality: current of two bytes")
            << quint16(0x00E0) << QByteArray::fromHex("03 05") << "3";
        QTest::newRow("DMX start address")
            << quint16(0x00F0) << QByteArray::fromHex("0100") << "256";
        QTest::newRow("0x0343: first of two bytes")
            << quint16(0x0343) << QByteArray::fromHex("07 09") << "7";
        QTest::newRow("16-bit value") << quint16(0x8011) << QByteArray::fromHex("ffff") << "65535";
        QTest::newRow("8-bit value") << quint16(0x9F06) << QByteArray::fromHex("c8") << "200";
        QTest::newRow("32-bit value")
            << quint16(0x8401) << QByteArray::fromHex("ffffffff") << "4294967295";
        // A 32-bit field with fewer than four bytes decodes as 0, not as a partial value.
        QTest::newRow("32-bit value with too little data reads 0")
            << quint16(0x803A) << QByteArray::fromHex("0102") << "0";
        // The two UTF-8 bytes c3 a9 are both outside ASCII and are dropped; the zero byte ends the
        // text.
        QTest::newRow("ASCII label drops non-ASCII characters")
            << quint16(0x8072) << QByteArray("Caf\xc3\xa9 1\0", 8) << "Caf 1";
        // Each value is followed by a colon, including the last.
        QTest::newRow("16-bit list: one value per two bytes")
            << quint16(0x8090) << QByteArray::fromHex("0001 0002") << "1:2:";
        QTest::newRow("16-bit list: odd last byte is no value")
            << quint16(0x8090) << QByteArray::fromHex("0001 00") << "1:";
        QTest::newRow("16-bit list: values read unsigned")
            << quint16(0x8090) << QByteArray::fromHex("ffff 8000") << "65535:32768:";
        QTest::newRow("16-bit list: empty") << quint16(0x8090) << QByteArray() << "";
        // 130 zero bytes give 65 entries, so a length above 127 is still counted in full.
        QTest::newRow("16-bit list: length over 127 is not negative")
            << quint16(0x8090) << QByteArray(130, '\0') << QString("0:").repeated(65);
        // 0x04d2 = 1234 is padded to six decimal digits, and the two single bytes to two digits
        // each.
        QTest::newRow("SFT number")
            << quint16(0x80C0) << QByteArray::fromHex("04d2 05 07") << "SFT-001234-05 V07";
        // Padding only widens: 65535 becomes 065535, and 0x64 = 100 and 0xc8 = 200 keep all three
        // digits.
        QTest::newRow("SFT number wider than six digits stays whole")
            << quint16(0x80C0) << QByteArray::fromHex("ffff 64 c8") << "SFT-065535-100 V200";
        QTest::newRow("0x8903: second word")
            << quint16(0x8903) << QByteArray::fromHex("0001 0100") << "256";
        QTest::newRow("extended count, high byte 1 counts 1")
            << quint16(0x9040) << QByteArray::fromHex("01 1234") << "65537";
        // The single byte is the high part: 2 × 65536 + 0x1234 = 131072 + 4660 = 135732.
        QTest::newRow("extended count, high byte 2")
            << quint16(0x9040) << QByteArray::fromHex("02 1234") << "135732";
        QTest::newRow("extended count, high byte 255 counts 1")
            << quint16(0x9040) << QByteArray::fromHex("ff 0000") << "16711681";
        // The fields are a byte, a word, a byte and a word, so the third field is the byte 07 at
        // offset 3.
        QTest::newRow("0x9041: third field")
            << quint16(0x9041) << QByteArray::fromHex("01 0002 07 0003") << "7";
        QTest::newRow("upload parameter: one byte") << quint16(0xA00C) << QByteArray::fromHex("05") << "5";
        // Four bytes print as "0x" and eight lower-case hex digits, one byte prints in decimal,
        // and any other length gives empty text.
        QTest::newRow("upload parameter: word in hex")
            << quint16(0xA00C) << QByteArray::fromHex("0000010f") << "0x0000010f";
        QTest::newRow("upload parameter: other length") << quint16(0xA00C) << QByteArray::fromHex("0001") << "";
        // Unknown ids fall back to "0x" followed by upper-case hex; with no data only the prefix
        // remains.
        QTest::newRow("unknown parameter: hex dump")
            << quint16(0x1234) << QByteArray::fromHex("0aff") << "0x0AFF";
        QTest::newRow("unknown parameter without data") << quint16(0x1234) << QByteArray() << "0x";
    }

    void decodesByParameter()
    {
        QFETCH(quint16, pid);
        QFETCH(QByteArray, data);
        QFETCH(QString, text);
        QCOMPARE(RdmValueDecoder::decode(pid, data), text);
    }

    // Bytes 01 02 03 04 give 1 as 8 bits, 0x0102 = 258 as 16 bits and 0x01020304 = 16909060 as 32
    // bits. An id that is not listed prints the upper-case hex dump instead.
    void everyFixedWidthParameter_data()
    {
        QTest::addColumn<quint16>("pid");
        QTest::addColumn<QString>("text");
        // The same four data bytes 01 02 03 04 read as 8, 16 or 32 bits.
        const QList<quint16> eightBit = {0x00E0, 0x0343, 0x8030, 0x8204, 0x8600, 0x8602, 0x8604,
                                         0x8606, 0x860C, 0x860D, 0x860F, 0x9C4A, 0x9F02, 0x9F04,
                                         0x9F05, 0x9F06, 0x9F07, 0x9F08, 0xA040, 0xA051, 0xA052};
        const QList<quint16> sixteenBit = {0x00F0, 0x8011, 0x809A, 0x80D1, 0x8209, 0x8220, 0x8610,
                                           0x8611, 0x8612, 0x8613, 0x8614, 0xA042};
        const QList<quint16> thirtyTwoBit = {0x803A, 0x8211, 0x8213, 0x8400, 0x8401, 0x8402,
                                             0x8406, 0xA021};
        // addRow formats the id into each row name, so every row is named and reported on its own.
        for (const quint16 pid : eightBit)
            QTest::addRow("8 bit %04x", pid) << pid << "1";
        for (const quint16 pid : sixteenBit)
            QTest::addRow("16 bit %04x", pid) << pid << "258";
        for (const quint16 pid : thirtyTwoBit)
            QTest::addRow("32 bit %04x", pid) << pid << "16909060";
        // Neighbours of the ranges are not decoded as numbers.
        for (const quint16 pid : {quint16(0x860E), quint16(0x8615), quint16(0x9F03), quint16(0x8403)})
            QTest::addRow("not listed %04x", pid) << pid << "0x01020304";
    }

    void everyFixedWidthParameter()
    {
        QFETCH(quint16, pid);
        QFETCH(QString, text);
        QCOMPARE(RdmValueDecoder::decode(pid, QByteArray::fromHex("01020304")), text);
    }
};

QTEST_APPLESS_MAIN(TestRdmValueDecoder)
#include "tst_rdmvaluedecoder.moc"
