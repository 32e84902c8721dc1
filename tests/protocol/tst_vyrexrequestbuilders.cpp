/*
 * Pins each Vyrex request builder to exact bytes through one data-driven table, checks that equal
 * arguments give equal bytes, and checks the one-universe limit on light data. Expected bytes are
 * composed from helpers: header gives the 12-byte lead with sequence 0x2A, rdmDatagram wraps one
 * RDM packet with a fixed source UID and transaction number, and guard gives the configuration
 * guard word. RDM builders read a process-wide transaction counter, so each is run through
 * withTransactionNumber, which resets that counter just before the build.
 */
#include "vyrexrequestbuilders.h"

#include "rdmconstants.h"
#include "rdmmsg.h"
#include "vyrexconfigguard.h"

#include <QRegularExpression>
#include <QTest>

#include <functional>

// The guard values below belong to the message classes; the golden bytes
// spell them out, so changing one must be done here on purpose too.
static_assert(Vyrex::kConfigGuardWord == 0x5AC3E17B);
// The boot-load entry row expects exactly four data bytes and a parameter data length of 04.
static_assert(Rdm::kWvkBootloadEntryWordLength == 4);

namespace {
// Appears in every expected header as 2a 00 00 00, the sequence in little-endian order.
constexpr quint32 kSequence = 0x2A;
// Written as the byte 20 after the source UID in each rdmDatagram result.
constexpr quint8 kTransactionNumber = 0x20;
// Twelve hex digits with no separator; it becomes the destination bytes 00 01 00 00 00 02.
const QString kUid = QStringLiteral("000100000002");

QByteArray hex(const char *text)
{
    // fromHex skips characters that are not hex digits, so the blanks in the expected strings only
    // aid reading.
    return QByteArray::fromHex(text);
}

// Header: magic, version, type, sequence 0x2A.
QByteArray header(const char *versionHex, const char *typeHex)
{
    // Version and type are passed as two bytes each, low byte first; the sequence is fixed here,
    // so every row must build with kSequence.
    return hex("04 01 dc 4a") + hex(versionHex) + hex(typeHex) + hex("2a 00 00 00");
}

// A Vyrex RDM datagram (header version 3) carrying one RDM packet to UID
// 0001:00000002 from the controller, with transaction number 0x20. The
// checksums were computed independently from the E1.20 layout.
QByteArray rdmDatagram(const char *typeHex, const char *lengthHex, const char *portHex,
                       const char *commandClassHex, const char *pidHex, const char *pdlHex,
                       const char *dataHex, const char *checksumHex)
{
    // Nothing is computed here: the caller must give a length of 24 plus the data bytes (0x1a for
    // two bytes) and a checksum that matches the whole packet.
    return header("03 00", typeHex)
        + hex("cc 01")                // start code, sub-start code
        + hex(lengthHex)              // message length: 24 + data
        + hex("00 01 00 00 00 02")    // destination UID
        + hex("7a 51 00 00 53 57")    // source UID: the controller
        + hex("20")                   // transaction number
        + hex(portHex)                // port id
        + hex("00")                   // message count
        + hex("00 00")                // sub-device
        + hex(commandClassHex)        // command class
        + hex(pidHex)                 // parameter id
        + hex(pdlHex)                 // parameter data length
        + hex(dataHex)                // parameter data
        + hex(checksumHex);           // checksum
}

QByteArray guard()
{
    return hex("7b e1 c3 5a");        // configuration guard word
}

// Builders of RDM requests take a transaction number from the process-wide
// counter; fix it so that their bytes can be compared.
QByteArray withTransactionNumber(const std::function<QByteArray()> &build)
{
    // Setting the counter inside this wrapper, just before build runs, gives each call the same
    // transaction number even when several are made in a row.
    RDMMsg::setNextTransactionNumber(kTransactionNumber);
    return build();
}
} // namespace

// Every request builder: golden bytes with its arguments in the specified
// order, repeatability, and the refusal of light data beyond one universe.
class TestVyrexRequestBuilders : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void builds_data()
    {
        QTest::addColumn<QByteArray>("datagram");
        QTest::addColumn<QByteArray>("expected");
        // Short name used by rows that take no lambda; its value must stay kSequence to match
        // header().
        const quint32 s = kSequence;

        QTest::newRow("advanced mode") << buildAdvancedModeDatagram(s)
            << header("01 00", "01 01") + hex("00 00 00 00 ff ff ff ff 7a 41 44 56 4d 4f 44");
        QTest::newRow("blink scan 2, port 3") << buildBlinkScan2Datagram(s, 3)
            << header("01 00", "07 02") + hex("03"     // port
                                              "00"     // type: always 0
                                              "00 00");
        QTest::newRow("blink scan") << buildBlinkScanDatagram(s)
            << header("01 00", "01 02") + hex("00 00 00 00");
        // Arguments are sequence, port 1, flags 2, timer 0x0304 and universe 7; timer and universe
        // come out low byte first, and the data bytes follow unchanged.
        QTest::newRow("DMX out") << buildDmxOutDatagram(s, 1, 2, 0x0304, 7, hex("00 10 20"))
            << header("01 00", "01 01") + hex("01"            // port
                                              "02"            // flags
                                              "04 03"         // timer
                                              "07 00 00 00"   // universe
                                              "00 10 20");    // start code, slots
        QTest::newRow("discovery") << buildDiscoveryDatagram(s, QStringLiteral("10.0.0.1"))
            << header("01 00", "01 00") + hex("0a 00 00 01"); // temp IP, network order
        // Text that does not parse as an address yields four zero bytes rather than an empty
        // datagram.
        QTest::newRow("discovery, malformed address") << buildDiscoveryDatagram(s, QStringLiteral("x"))
            << header("01 00", "01 00") + hex("00 00 00 00");
        QTest::newRow("discover ports") << buildDiscoverPortsDatagram(s)
            << header("01 00", "0a 00") + hex("00");
        QTest::newRow("highlight on") << buildEEHighlightDatagram(s, 0x00A1B2C3, true)
            << header("01 00", "01 01")
                   + hex("00 00 00 00 ff ff ff ff de 00 a1 b2 c3 ff ff ff ff 00 ff 00 00 00 00");
        // The read row writes the serial low byte first, while the write row below carries the
        // same serial as 12 34 56 78.
        QTest::newRow("EEPROM read") << buildEEReadDatagram(s, 0x12345678, 0x0010)
            << header("01 00", "03 02") + hex("78 56 34 12"   // serial
                                              "10 00"         // address
                                              "00 00");       // pad
        QTest::newRow("EEPROM write") << buildEEWriteDatagram(s, 0x12345678, 0x0040, 0x05)
            << header("01 00", "01 01")
                   + hex("00 00 00 00 ff ff ff ff 8b 03 48 00 40 00 01 12 34 56 78 05");
        QTest::newRow("get") << buildGetDatagram(s, 0x0012)
            << header("01 00", "05 01") + hex("12 00"         // token
                                              "00 00");       // pad
        // Surrounding blanks and the colon must not change the destination: the bytes match those
        // built from kUid. Gets use port byte 01 and command class 20 here.
        QTest::newRow("RDM get, UID with colons and blanks")
            << withTransactionNumber([] { return buildRdmGetDatagram(kSequence, QStringLiteral(" 0001:00000002 "), 0x00F0, {}); })
            << rdmDatagram("03 03", "18", "01", "20", "00 f0", "00", "", "03 8e");
        // RDM fields are high byte first, so parameter id 0x1000 is 10 00; one data byte makes the
        // length 0x19.
        QTest::newRow("RDM identify on")
            << withTransactionNumber([] { return buildRdmIdentifyDatagram(kSequence, kUid, true); })
            << rdmDatagram("05 03", "19", "00", "30", "10 00", "01", "01", "02 c0");
        QTest::newRow("RDM set")
            << withTransactionNumber([] { return buildRdmSetDatagram(kSequence, kUid, 0x00F0, hex("00 05")); })
            << rdmDatagram("05 03", "1a", "01", "30", "00 f0", "02", "00 05", "03 a7");
        QTest::newRow("boot-load entry")
            << withTransactionNumber([] { return buildWvkBootloadEntryDatagram(kSequence, kUid); })
            << rdmDatagram("05 03", "1c", "00", "30", "f0 08", "04", "57 56 42 4c", "04 e8");
        // Block 3 is written as 00 03 and the length 2 as one byte, so there are 5 data bytes in
        // all.
        QTest::newRow("boot-load file transfer")
            << withTransactionNumber([] { return buildWvkBootloadFileTransferDatagram(kSequence, kUid, 3, 2, hex("aa bb")); })
            << rdmDatagram("05 03", "1d", "00", "30", "f0 04", "05",
                           "00 03"    // block
                           "02"       // length
                           "aa bb",   // bytes
                           "05 15");
        // Each of the four values fills eight bytes high byte first, giving 32 data bytes (0x20)
        // and a length of 0x38.
        QTest::newRow("boot-load image info")
            << withTransactionNumber([] { return buildWvkBootloadImageInfoDatagram(kSequence, kUid, 1, 2, 3, 4); })
            << rdmDatagram("05 03", "38", "00", "30", "f0 03", "20",
                           "00 00 00 00 00 00 00 01"   // first
                           "00 00 00 00 00 00 00 02"   // second
                           "00 00 00 00 00 00 00 03"   // third
                           "00 00 00 00 00 00 00 04",  // fourth
                           "03 ea");
        QTest::newRow("boot-load serial list")
            << withTransactionNumber([] { return buildWvkBootloadSNListDatagram(kSequence, kUid, 0, 2, {QStringLiteral("0000:00A1B2C3"), QStringLiteral("12345678")}); })
            << rdmDatagram("05 03", "26", "00", "30", "f0 00", "0e",
                           "00"                   // chunk
                           "02"                   // count
                           "00 00 00 a1 b2 c3"    // first serial
                           "00 00 12 34 56 78",   // second serial
                           "06 e5");
        QTest::newRow("firmware update begin")
            << withTransactionNumber([] { return buildWvkFirmwareUpdateBeginDatagram(kSequence, kUid); })
            << rdmDatagram("05 03", "18", "00", "30", "f0 06", "00", "", "03 a3");
        // Four guard bytes, then the text zero-padded so that text and padding fill 512 bytes: 4 +
        // 508.
        QTest::newRow("set id string") << buildSetIdStringDatagram(s, QStringLiteral("Spot"))
            << header("01 00", "06 00") + guard() + QByteArray("Spot") + QByteArray(508, '\0');
        QTest::newRow("set IP") << buildSetIpDatagram(s, QStringLiteral("10.1.2.3"), QStringLiteral("00:1a:2b:3c:4d:5e"))
            << header("01 00", "03 00") + guard() + hex("00 1a 2b 3c 4d 5e"   // MAC
                                                        "00 00"               // pad
                                                        "0a 01 02 03");       // new IP
        // Token 0x0102 comes out as 02 01 and the value 5 as four little-endian bytes.
        QTest::newRow("set") << buildSetDatagram(s, 0x0102, 5)
            << header("01 00", "03 01") + hex("02 01"          // token
                                              "00 00"          // pad
                                              "05 00 00 00");  // value
        QTest::newRow("set universe") << buildSetUniverseDatagram(s, 7)
            << header("01 00", "05 00") + guard() + hex("07 00 00 00");
        // This row and the boot-loader rows use header version 02 instead of 01.
        QTest::newRow("advanced save") << buildAdvSaveDatagram(s, 2)
            << header("02 00", "01 01") + hex("00 00 00 00 ff ff ff ff 83 0a 00 00");
        // Done and init differ only in the command byte (03 versus 01) and the final two bytes;
        // both pad with 258 zeros.
        QTest::newRow("boot loader done") << buildBootloaderDoneDatagram(s, 1, 2)
            << header("02 00", "01 01") + hex("01 00 00 00 ff ff ff ff 66 00 00 00 01 03")
                   + QByteArray(258, '\0') + hex("ff fc");
        QTest::newRow("boot loader init") << buildBootloaderInitDatagram(s, 1, 2)
            << header("02 00", "01 01") + hex("01 00 00 00 ff ff ff ff 66 00 00 00 01 01")
                   + QByteArray(258, '\0') + hex("ff fe");
        // Page and data take four bytes of the padded area, so 254 zeros remain instead of 258 and
        // the total length matches the done and init rows.
        QTest::newRow("boot loader write: page, data, serial, version")
            << buildBootloaderWriteDatagram(s, 5, hex("01 02"), 0x01020304, 2)
            << header("02 00", "01 01") + hex("01 00 00 00 ff ff ff ff 66"
                                              "01 02 03 04"    // serial
                                              "02"             // command: write
                                              "00 05"          // page
                                              "01 02")         // data
                   + QByteArray(254, '\0') + hex("ff fd");     // padding, checksum
        // The value is written before the parameter number, although the builder takes the
        // parameter first.
        QTest::newRow("RDM get upload parameter")
            << withTransactionNumber([] { return buildRdmGetManufacturerUploadParamDatagram(kSequence, kUid, 7, 0x0102); })
            << rdmDatagram("03 03", "1b", "01", "20", "a0 0c", "03",
                           "01 02"    // value
                           "07",      // parameter
                           "03 5a");
        QTest::newRow("RDM set upload parameter")
            << withTransactionNumber([] { return buildRdmSetManufacturerUploadParamDatagram(kSequence, kUid, 7, 0x0102); })
            << rdmDatagram("05 03", "1b", "01", "30", "a0 0c", "03", "01 02 07", "03 6a");
        // The length field 02 00 comes from the two data bytes; the start code 0xFFF0 is written
        // as two little-endian bytes.
        QTest::newRow("port out: only the low byte of flags")
            << buildPortOutDatagram(s, 2, 0x1234, 0xFFFFFFFF, 0xFFF0, hex("11 22"))
            << header("01 00", "08 01") + hex("ff ff ff ff"   // universe
                                              "02"            // port
                                              "00"            // pad
                                              "34 00"         // flags: low byte only
                                              "02 00"         // length
                                              "f0 ff"         // start code
                                              "11 22");       // data
        QTest::newRow("port out sync") << buildPortOutSyncDatagram(s)
            << header("01 00", "09 01") + hex("00 00 00 00");
        QTest::newRow("reset fixture") << buildResetFixtureDatagram(s)
            << header("01 00", "01 01") + hex("00 00 00 00 ff ff ff ff 82 00 a5");
    }

    void builds()
    {
        QFETCH(QByteArray, datagram);
        QFETCH(QByteArray, expected);
        // Comparing spaced hex strings makes a failure show which byte differs.
        QCOMPARE(datagram.toHex(' '), expected.toHex(' '));
    }

    void sameArgumentsSameBytes()
    {
        QCOMPARE(buildEEWriteDatagram(9, 1, 2, 3), buildEEWriteDatagram(9, 1, 2, 3));
        QCOMPARE(buildBootloaderWriteDatagram(9, 1, hex("ff"), 2, 3),
                 buildBootloaderWriteDatagram(9, 1, hex("ff"), 2, 3));
        // Without the counter reset in both calls, the transaction bytes would differ.
        QCOMPARE(withTransactionNumber([] { return buildRdmSetDatagram(9, kUid, 1, hex("01")); }),
                 withTransactionNumber([] { return buildRdmSetDatagram(9, kUid, 1, hex("01")); }));
    }

    // Light data must fit one universe: 512 slots (plus the start code for
    // DMX-out). Anything larger is refused instead of being sent.
    void lightDataLimits_data()
    {
        QTest::addColumn<bool>("dmx");
        QTest::addColumn<int>("size");
        QTest::addColumn<bool>("accepted");
        QTest::newRow("DMX out, start code and 512 slots") << true << 513 << true;
        QTest::newRow("DMX out, 514 bytes") << true << 514 << false;
        QTest::newRow("port out, 512 slots") << false << 512 << true;
        QTest::newRow("port out, 513 slots") << false << 513 << false;
    }

    void lightDataLimits()
    {
        QFETCH(bool, dmx);
        QFETCH(int, size);
        QFETCH(bool, accepted);
        // The expected warning must be registered before the builder logs it; the pattern includes
        // the refused size.
        if (!accepted)
            QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral(
                "^\\[INTERNAL\\]\\[WARNING\\] .* of %1 data bytes refused").arg(size)));
        const QByteArray data(size, '\x01');
        const QByteArray datagram = dmx ? buildDmxOutDatagram(1, 1, 0, 0, 0, data)
                                        : buildPortOutDatagram(1, 1, 0, 0, 0, data);
        // A refused build returns an empty datagram.
        QCOMPARE(datagram.isEmpty(), !accepted);
        if (accepted)
            QCOMPARE(datagram.size(), size + (dmx ? 20 : 24));
    }
};

QTEST_APPLESS_MAIN(TestVyrexRequestBuilders)
#include "tst_vyrexrequestbuilders.moc"
