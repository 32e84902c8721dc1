#include "vyrexrdmsetwvkbootloadimageinfo.h"
#include "vyrexrdmset.h"

#include <QTest>

namespace {

// Image description, sequence 11, transaction 0.
const QByteArray kGolden = QByteArray::fromHex(
    "04 01 dc 4a"        // magic
    "03 00"              // version 3
    "05 03"              // type 0x0305
    "0b 00 00 00"        // sequence 11
    "cc 01"              // start code, sub-start code
    "38"                 // message length: 24 + 32
    "1234 56789abc"      // destination UID
    "7a51 00005357"      // source UID: the controller
    "00"                 // transaction number
    "00"                 // port id
    "00"                 // message count
    "0000"               // sub-device
    "30"                 // command class
    "f003"               // parameter id
    "20"                 // parameter data length
    "0000000000001000"    // image length 4096
    "000000000000beef"    // CRC-16
    "0000000000000102"    // version
    "0000000000001000"    // SFT number 4096
    "07f7");             // checksum

} // namespace

class TestVyrexRdmSetWvkBootloadImageInfo : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void buildsGoldenDatagram()
    {
        RDMMsg::setNextTransactionNumber(0);
        const VyrexRdmSetWvkBootloadImageInfo message(11, QStringLiteral("1234:56789ABC"), 4096, 0xBEEF, 0x0102, 4096);
        QVERIFY(message.hasPacket());
        QCOMPARE(message.toByteArray(), kGolden);
        QCOMPARE(message.size(), qint64(kGolden.size()));
    }

    void parsesBackAsRdmSet()
    {
        const VyrexRdmSet parsed(kGolden);
        QCOMPARE(parsed.getType(), quint16(0x0305));
        QCOMPARE(parsed.getVersion(), quint16(3));
        QCOMPARE(parsed.packet()->getParameterId(), quint16(0xF003));
        QCOMPARE(parsed.packet()->getResponseType(), quint8(0)); // the port id byte
        QVERIFY(parsed.packet()->isChecksumValid());
    }
};

QTEST_APPLESS_MAIN(TestVyrexRdmSetWvkBootloadImageInfo)
#include "tst_vyrexrdmsetwvkbootloadimageinfo.moc"
