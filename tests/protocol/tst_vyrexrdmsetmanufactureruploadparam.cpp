#include "vyrexrdmsetmanufactureruploadparam.h"
#include "vyrexrdmset.h"

#include <QTest>

namespace {

// Upload parameter 7 set to 0x0102, sequence 16, transaction 0.
const QByteArray kGolden = QByteArray::fromHex(
    "04 01 dc 4a"        // magic
    "03 00"              // version 3
    "05 03"              // type 0x0305
    "10 00 00 00"        // sequence 16
    "cc 01"              // start code, sub-start code
    "1b"                 // message length: 24 + 3
    "1234 56789abc"      // destination UID
    "7a51 00005357"      // source UID: the controller
    "00"                 // transaction number
    "01"                 // port id
    "00"                 // message count
    "0000"               // sub-device
    "30"                 // command class
    "a00c"               // parameter id
    "03"                 // parameter data length
    "0102"                // value
    "07"                  // parameter
    "05b1");             // checksum

} // namespace

class TestVyrexRdmSetManufacturerUploadParam : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void buildsGoldenDatagram()
    {
        RDMMsg::setNextTransactionNumber(0);
        const VyrexRdmSetManufacturerUploadParam message(16, QStringLiteral("1234:56789ABC"), 0x07, 0x0102);
        QVERIFY(message.hasPacket());
        QCOMPARE(message.toByteArray(), kGolden);
        QCOMPARE(message.size(), qint64(kGolden.size()));
    }

    void parsesBackAsRdmSet()
    {
        const VyrexRdmSet parsed(kGolden);
        QCOMPARE(parsed.getType(), quint16(0x0305));
        QCOMPARE(parsed.getVersion(), quint16(3));
        QCOMPARE(parsed.packet()->getParameterId(), quint16(0xA00C));
        QCOMPARE(parsed.packet()->getResponseType(), quint8(1)); // the port id byte
        QVERIFY(parsed.packet()->isChecksumValid());
    }
};

QTEST_APPLESS_MAIN(TestVyrexRdmSetManufacturerUploadParam)
#include "tst_vyrexrdmsetmanufactureruploadparam.moc"
