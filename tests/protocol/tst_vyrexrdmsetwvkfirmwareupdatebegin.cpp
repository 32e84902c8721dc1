#include "vyrexrdmsetwvkfirmwareupdatebegin.h"
#include "vyrexrdmset.h"

#include <QTest>

namespace {

// Firmware update begin, sequence 13, transaction 0: no data.
const QByteArray kGolden = QByteArray::fromHex(
    "04 01 dc 4a"        // magic
    "03 00"              // version 3
    "05 03"              // type 0x0305
    "0d 00 00 00"        // sequence 13
    "cc 01"              // start code, sub-start code
    "18"                 // message length: 24 + 0
    "1234 56789abc"      // destination UID
    "7a51 00005357"      // source UID: the controller
    "00"                 // transaction number
    "00"                 // port id
    "00"                 // message count
    "0000"               // sub-device
    "30"                 // command class
    "f006"               // parameter id
    "00"                 // parameter data length
    "05ea");             // checksum

} // namespace

class TestVyrexRdmSetWvkFirmwareUpdateBegin : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void buildsGoldenDatagram()
    {
        RDMMsg::setNextTransactionNumber(0);
        const VyrexRdmSetWvkFirmwareUpdateBegin message(13, QStringLiteral("1234:56789ABC"));
        QVERIFY(message.hasPacket());
        QCOMPARE(message.toByteArray(), kGolden);
        QCOMPARE(message.size(), qint64(kGolden.size()));
    }

    void parsesBackAsRdmSet()
    {
        const VyrexRdmSet parsed(kGolden);
        QCOMPARE(parsed.getType(), quint16(0x0305));
        QCOMPARE(parsed.getVersion(), quint16(3));
        QCOMPARE(parsed.packet()->getParameterId(), quint16(0xF006));
        QCOMPARE(parsed.packet()->getResponseType(), quint8(0)); // the port id byte
        QVERIFY(parsed.packet()->isChecksumValid());
    }

    void hasNoData()
    {
        const VyrexRdmSetWvkFirmwareUpdateBegin message(1, QStringLiteral("123456789ABC"));
        QCOMPARE(message.packet()->getParameterDataLength(), quint8(0));
        QCOMPARE(message.packet()->getMessageLength(), quint8(24));
    }
};

QTEST_APPLESS_MAIN(TestVyrexRdmSetWvkFirmwareUpdateBegin)
#include "tst_vyrexrdmsetwvkfirmwareupdatebegin.moc"
