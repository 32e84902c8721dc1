/*
 * Checks the RDM request classes whose parameter id is fixed, comparing each against a hand-built
 * datagram and then parsing that datagram back. Each table row carries a Build functor that
 * constructs the message lazily, once the row is fetched. The row also holds the expected bytes
 * and the parameter id and port id that parsing must recover. The functor resets the shared
 * transaction counter immediately before construction, so every golden datagram holds transaction
 * 0 whatever ran earlier. The remaining slots cover single cases: identify off, the boot-load
 * entry word, the file-transfer size limit, serial-list encoding and a request with no data.
 */
#include "messagecapture.h"
#include "rdmconstants.h"
#include "vyrexrdmget.h"
#include "vyrexrdmgetmanufactureruploadparam.h"
#include "vyrexrdmset.h"
#include "vyrexrdmsetidentify.h"
#include "vyrexrdmsetmanufactureruploadparam.h"
#include "vyrexrdmsetwvkbootloadentry.h"
#include "vyrexrdmsetwvkbootloadfiletransfer.h"
#include "vyrexrdmsetwvkbootloadimageinfo.h"
#include "vyrexrdmsetwvkbootloadsnlist.h"
#include "vyrexrdmsetwvkfirmwareupdatebegin.h"

#include <QTest>

#include <functional>

// The RDM requests whose parameter id is fixed by their class: each builds
// one golden datagram and reads back as a plain RDM get or set.

namespace {

using Build = std::function<QByteArray()>;

// Every golden datagram below goes to node 1234:56789ABC with transaction 0.
QByteArray header(const char *typeAndSequence, const char *messageLength)
{
    // Returns the 12-byte datagram header followed by the first 16 packet bytes, up to and
    // including the transaction number. Type and sequence are little-endian: "05 03 0e 00 00 00"
    // is type 0x0305 and sequence 14. Each row appends the port id, message count, sub-device,
    // command class, parameter id, length, data and checksum.
    return QByteArray::fromHex("04 01 dc 4a"          // magic
                               "03 00")               // version 3
        + QByteArray::fromHex(typeAndSequence)        // type, sequence
        + QByteArray::fromHex("cc 01")                // start code, sub-start code
        + QByteArray::fromHex(messageLength)          // message length: 24 + data
        + QByteArray::fromHex("1234 56789abc"         // destination UID
                              "7a51 00005357"         // source UID: the controller
                              "00");                  // transaction number
}

// Captures the constructor arguments by value and defers construction to goldenDatagrams. That way
// the transaction reset and the construction happen together inside the test.
template <typename Message, typename... Args>
Build built(Args... args)
{
    return [=]() {
        // Construction draws its transaction number from a shared counter, which
        // parsingTakesATransactionNumber shows advancing. Without this reset, the transaction byte
        // would depend on test order.
        RDMMsg::setNextTransactionNumber(0);
        const Message message(args...);
        // A message that refused to build yields an empty array, which never equals a golden row.
        return message.hasPacket() ? message.toByteArray() : QByteArray();
    };
}

// The colon form of the destination UID; it becomes the bytes 1234 56789abc in the header.
const QString kNode = QStringLiteral("1234:56789ABC");

} // namespace

class TestVyrexRdmFixedPidRequests : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void goldenDatagrams_data();
    void goldenDatagrams();
    void identifyOffSendsZero();
    void bootloadEntryCarriesTheNamedWord();
    void fileTransferBlockSizes_data();
    void fileTransferBlockSizes();
    void snListSerialsKeepTheirHighBits_data();
    void snListSerialsKeepTheirHighBits();
    void snListThirtyEightSerialsFitOnePacket();
    void firmwareUpdateBeginHasNoData();
};

void TestVyrexRdmFixedPidRequests::goldenDatagrams_data()
{
    QTest::addColumn<Build>("build");
    QTest::addColumn<QByteArray>("golden");
    QTest::addColumn<quint16>("parameterId");
    QTest::addColumn<quint8>("portId");

    // The checksum is the 16-bit byte sum from cc through the data. Here that is
    // 204+1+25+18+52+86+120+154+188+122+81+83+87+48+16+1+1 = 1287 = 0x0507.
    QTest::newRow("identify on")
        << built<VyrexRdmSetIdentify>(14, kNode, true)
        << header("05 03  0e 00 00 00", "19")                // set, sequence 14; 24 + 1
               + QByteArray::fromHex("00 00 0000"            // port id, message count, sub-device
                                     "30 1000 01"            // set, IDENTIFY_DEVICE, 1 byte
                                     "01"                    // identify on
                                     "0507")                 // checksum
        << quint16(0x1000) << quint8(0);
    // Four data bytes make the message length 0x1c (28). bootloadEntryCarriesTheNamedWord ties
    // these bytes to the named constant.
    QTest::newRow("boot-load entry")
        << built<VyrexRdmSetWvkBootloadEntry>(9, kNode)
        << header("05 03  09 00 00 00", "1c")                // set, sequence 9; 24 + 4
               + QByteArray::fromHex("00 00 0000"
                                     "30 f008 04"
                                     "57 56 42 4c"           // boot-load entry word "WVBL"
                                     "072f")
        << quint16(0xF008) << quint8(0);
    // The arguments are sequence, node, block number, byte count and data. On the wire the block
    // number is big-endian, followed by the count byte and the raw bytes, for 2 + 1 + 3 = 6 bytes.
    QTest::newRow("boot-load file transfer")
        << built<VyrexRdmSetWvkBootloadFileTransfer>(12, kNode, 0x0102, 3, QByteArray("abc"))
        << header("05 03  0c 00 00 00", "1e")                // set, sequence 12; 24 + 6
               + QByteArray::fromHex("00 00 0000"
                                     "30 f004 06"
                                     "0102"                  // block 258
                                     "03"                    // bytes in the block
                                     "616263"                // "abc"
                                     "0720")
        << quint16(0xF004) << quint8(0);
    // The four numeric arguments appear in argument order, each as an 8-byte big-endian field, so
    // the data is 4 × 8 = 32 (0x20) bytes.
    QTest::newRow("boot-load image info")
        << built<VyrexRdmSetWvkBootloadImageInfo>(11, kNode, 4096, 0xBEEF, 0x0102, 4096)
        << header("05 03  0b 00 00 00", "38")                // set, sequence 11; 24 + 32
               + QByteArray::fromHex("00 00 0000"
                                     "30 f003 20"
                                     "0000000000001000"      // image length 4096
                                     "000000000000beef"      // CRC-16
                                     "0000000000000102"      // version
                                     "0000000000001000"      // SFT number 4096
                                     "07f7")
        << quint16(0xF003) << quint8(0);
    // Both serial forms become six bytes each. The colon form keeps its high half, and the plain
    // form is right-aligned behind zeros. The data is 2 + 2 × 6 = 14 (0x0e) bytes.
    QTest::newRow("boot-load serial list")
        << built<VyrexRdmSetWvkBootloadSNList>(10, kNode, 0, 2,
                                               QStringList{QStringLiteral("0000:00A1B2C3"), QStringLiteral("12345678")})
        << header("05 03  0a 00 00 00", "26")                // set, sequence 10; 24 + 14
               + QByteArray::fromHex("00 00 0000"
                                     "30 f000 0e"
                                     "00"                    // chunk 0
                                     "02"                    // count
                                     "0000 00a1b2c3"         // serial 0000:00A1B2C3
                                     "0000 12345678"         // serial 12345678
                                     "092c")
        << quint16(0xF000) << quint8(0);
    // With no data, the message length is the bare 24 (0x18) and the length byte is 0.
    QTest::newRow("firmware update begin")
        << built<VyrexRdmSetWvkFirmwareUpdateBegin>(13, kNode)
        << header("05 03  0d 00 00 00", "18")                // set, sequence 13; no data
               + QByteArray::fromHex("00 00 0000"
                                     "30 f006 00"
                                     "05ea")
        << quint16(0xF006) << quint8(0);
    // The constructor takes parameter 0x07 before value 0x0102, but the wire carries the value
    // first. This request also sets port id 1 rather than 0.
    QTest::newRow("manufacturer upload parameter set")
        << built<VyrexRdmSetManufacturerUploadParam>(16, kNode, 0x07, 0x0102)
        << header("05 03  10 00 00 00", "1b")                // set, sequence 16; 24 + 3
               + QByteArray::fromHex("01 00 0000"            // port id 1
                                     "30 a00c 03"
                                     "0102"                  // value
                                     "07"                    // parameter
                                     "05b1")
        << quint16(0xA00C) << quint8(1);
    // Same data layout as the set row, but with type bytes 03 03 and command class 0x20 instead of
    // 05 03 and 0x30.
    QTest::newRow("manufacturer upload parameter get")
        << built<VyrexRdmGetManufacturerUploadParam>(15, kNode, 0x07, 0x0102)
        << header("03 03  0f 00 00 00", "1b")                // get, sequence 15; 24 + 3
               + QByteArray::fromHex("01 00 0000"            // port id 1
                                     "20 a00c 03"            // get command class
                                     "0102"                  // value
                                     "07"                    // parameter
                                     "05a1")
        << quint16(0xA00C) << quint8(1);
}

void TestVyrexRdmFixedPidRequests::goldenDatagrams()
{
    QFETCH(Build, build);
    QFETCH(QByteArray, golden);
    QFETCH(quint16, parameterId);
    QFETCH(quint8, portId);

    // The whole datagram must match byte for byte, including the checksum.
    QCOMPARE(build(), golden);

    // Read back through the general class of its command: get or set.
    const bool isGet = golden.at(6) == 0x03;
    // Index 6 is the low byte of the little-endian type, just after the 4-byte magic and 2-byte
    // version. It is 0x03 for a get and 0x05 for a set.
    const std::unique_ptr<VyrexRdmMessage> parsed =
        isGet ? std::unique_ptr<VyrexRdmMessage>(new VyrexRdmGet(golden))
              : std::unique_ptr<VyrexRdmMessage>(new VyrexRdmSet(golden));
    QCOMPARE(parsed->getType(), quint16(isGet ? 0x0303 : 0x0305));
    QCOMPARE(parsed->getVersion(), quint16(3));
    // The size is 12 header bytes + 24 + data + 2 checksum bytes. For the identify row that is 39.
    QCOMPARE(parsed->size(), qint64(golden.size()));
    const auto *packet = parsed->packet();
    QCOMPARE(packet->getParameterId(), parameterId);
    // A request stores its port id in the byte a reply uses for the response type, so the port id
    // is read back through getResponseType.
    QCOMPARE(packet->getResponseType(), portId); // the port id byte
    QVERIFY(packet->isChecksumValid());
}

void TestVyrexRdmFixedPidRequests::identifyOffSendsZero()
{
    const VyrexRdmSetIdentify message(1, QStringLiteral("123456789ABC"), false);
    // Identify off still sends one data byte, 0x00, rather than an empty payload.
    QCOMPARE(message.packet()->getParameterData(), QByteArray::fromHex("00"));
}

void TestVyrexRdmFixedPidRequests::bootloadEntryCarriesTheNamedWord()
{
    const VyrexRdmSetWvkBootloadEntry message(1, QStringLiteral("123456789ABC"));
    // Ties the bytes in the golden row to the constant in rdmconstants, so changing one without
    // the other fails.
    QCOMPARE(message.packet()->getParameterData(),
             QByteArray(Rdm::kWvkBootloadEntryWord, Rdm::kWvkBootloadEntryWordLength));
}

void TestVyrexRdmFixedPidRequests::fileTransferBlockSizes_data()
{
    QTest::addColumn<int>("blockBytes");
    QTest::addColumn<bool>("sent");
    // The data is 2 block bytes + 1 count byte + the block. 228 gives 231 bytes, which fits. 229
    // gives 232, the same size the get test shows is rejected.
    QTest::newRow("largest that fits: 228") << 228 << true;
    QTest::newRow("one too many: 229") << 229 << false;
}

void TestVyrexRdmFixedPidRequests::fileTransferBlockSizes()
{
    QFETCH(int, blockBytes);
    QFETCH(bool, sent);
    // A rejected request logs exactly one message, and an accepted one logs none.
    MessageCapture capture;
    const VyrexRdmSetWvkBootloadFileTransfer message(1, QStringLiteral("123456789ABC"), 1, quint8(blockBytes),
                                                     QByteArray(blockBytes, 'x'));
    QCOMPARE(message.hasPacket(), sent);
    QCOMPARE(capture.size(), sent ? 0 : 1);
    // 12 header bytes + 26 packet bytes + 3 + block. For 228 that is 269. A rejected request
    // serializes to nothing.
    QCOMPARE(message.toByteArray().size(), sent ? 12 + 26 + 3 + blockBytes : 0);
}

void TestVyrexRdmFixedPidRequests::snListSerialsKeepTheirHighBits_data()
{
    QTest::addColumn<QString>("serial");
    QTest::addColumn<QByteArray>("bytes");
    // Colon-separated text fills all six bytes. Shorter hex is right-aligned with zero high bytes,
    // and text that does not parse as hex gives six zero bytes.
    QTest::newRow("48-bit UID form") << "ABCD:01234567" << QByteArray::fromHex("abcd 01234567");
    QTest::newRow("short serial") << "1a2b" << QByteArray::fromHex("0000 00001a2b");
    QTest::newRow("unreadable text is 0") << "xyz" << QByteArray::fromHex("0000 00000000");
}

void TestVyrexRdmFixedPidRequests::snListSerialsKeepTheirHighBits()
{
    QFETCH(QString, serial);
    QFETCH(QByteArray, bytes);
    // Chunk 3 and count 1 lead the data as 03 01, followed by the six serial bytes.
    const VyrexRdmSetWvkBootloadSNList message(1, QStringLiteral("123456789ABC"), 3, 1, {serial});
    QCOMPARE(message.packet()->getParameterData(), QByteArray::fromHex("03 01") + bytes);
}

void TestVyrexRdmFixedPidRequests::snListThirtyEightSerialsFitOnePacket()
{
    const QStringList serials(38, QStringLiteral("00A1B2C3"));
    const VyrexRdmSetWvkBootloadSNList message(1, QStringLiteral("123456789ABC"), 0, 38, serials);
    QVERIFY(message.hasPacket());
    // 2 header bytes + 38 × 6 = 230 bytes of data, one under the 231 the file-transfer rows show
    // fitting.
    QCOMPARE(int(message.packet()->getParameterDataLength()), 2 + 38 * 6);
}

void TestVyrexRdmFixedPidRequests::firmwareUpdateBeginHasNoData()
{
    const VyrexRdmSetWvkFirmwareUpdateBegin message(1, QStringLiteral("123456789ABC"));
    QCOMPARE(message.packet()->getParameterDataLength(), quint8(0));
    // The message length counts no data, only the fixed 24 bytes from start code to length byte.
    QCOMPARE(message.packet()->getMessageLength(), quint8(24));
}

QTEST_APPLESS_MAIN(TestVyrexRdmFixedPidRequests)
#include "tst_vyrexrdmfixedpidrequests.moc"
