#include "vyrexrdmsetwvkbootloadfiletransfer.h"
#include "messagecapture.h"
#include "vyrexrdmset.h"

#include <QTest>

namespace {

// Image block 258 of three bytes, sequence 12, transaction 0.
const QByteArray kGolden = QByteArray::fromHex(
    "04 01 dc 4a"        // magic
    "03 00"              // version 3
    "05 03"              // type 0x0305
    "0c 00 00 00"        // sequence 12
    "cc 01"              // start code, sub-start code
    "1e"                 // message length: 24 + 6
    "1234 56789abc"      // destination UID
    "7a51 00005357"      // source UID: the controller
    "00"                 // transaction number
    "00"                 // port id
    "00"                 // message count
    "0000"               // sub-device
    "30"                 // command class
    "f004"               // parameter id
    "06"                 // parameter data length
    "0102"                // block 258
    "03"                  // bytes in the block
    "616263"              // "abc"
    "0720");             // checksum

} // namespace

class TestVyrexRdmSetWvkBootloadFileTransfer : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void buildsGoldenDatagram()
    {
        RDMMsg::setNextTransactionNumber(0);
        const VyrexRdmSetWvkBootloadFileTransfer message(12, QStringLiteral("1234:56789ABC"), 0x0102, 3, QByteArray("abc"));
        QVERIFY(message.hasPacket());
        QCOMPARE(message.toByteArray(), kGolden);
        QCOMPARE(message.size(), qint64(kGolden.size()));
    }

    void parsesBackAsRdmSet()
    {
        const VyrexRdmSet parsed(kGolden);
        QCOMPARE(parsed.getType(), quint16(0x0305));
        QCOMPARE(parsed.getVersion(), quint16(3));
        QCOMPARE(parsed.packet()->getParameterId(), quint16(0xF004));
        QCOMPARE(parsed.packet()->getResponseType(), quint8(0)); // the port id byte
        QVERIFY(parsed.packet()->isChecksumValid());
    }

    void blockSizes_data()
    {
        QTest::addColumn<int>("blockBytes");
        QTest::addColumn<bool>("sent");
        QTest::newRow("largest that fits: 228") << 228 << true;
        QTest::newRow("one too many: 229") << 229 << false;
    }

    void blockSizes()
    {
        QFETCH(int, blockBytes);
        QFETCH(bool, sent);
        MessageCapture capture;
        const VyrexRdmSetWvkBootloadFileTransfer message(1, QStringLiteral("123456789ABC"), 1,
                                                         quint8(blockBytes), QByteArray(blockBytes, 'x'));
        QCOMPARE(message.hasPacket(), sent);
        QCOMPARE(capture.size(), sent ? 0 : 1);
        QCOMPARE(message.toByteArray().size(), sent ? 12 + 26 + 3 + blockBytes : 0);
    }
};

QTEST_APPLESS_MAIN(TestVyrexRdmSetWvkBootloadFileTransfer)
#include "tst_vyrexrdmsetwvkbootloadfiletransfer.moc"
