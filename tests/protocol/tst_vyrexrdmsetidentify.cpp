#include "vyrexrdmsetidentify.h"
#include "vyrexrdmset.h"

#include <QTest>

namespace {

// Identify on, sequence 14, transaction 0.
const QByteArray kGolden = QByteArray::fromHex(
    "04 01 dc 4a"        // magic
    "03 00"              // version 3
    "05 03"              // type 0x0305
    "0e 00 00 00"        // sequence 14
    "cc 01"              // start code, sub-start code
    "19"                 // message length: 24 + 1
    "1234 56789abc"      // destination UID
    "7a51 00005357"      // source UID: the controller
    "00"                 // transaction number
    "00"                 // port id
    "00"                 // message count
    "0000"               // sub-device
    "30"                 // command class
    "1000"               // parameter id
    "01"                 // parameter data length
    "01"                  // identify on
    "0507");             // checksum

} // namespace

class TestVyrexRdmSetIdentify : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void buildsGoldenDatagram()
    {
        RDMMsg::setNextTransactionNumber(0);
        const VyrexRdmSetIdentify message(14, QStringLiteral("1234:56789ABC"), true);
        QVERIFY(message.hasPacket());
        QCOMPARE(message.toByteArray(), kGolden);
        QCOMPARE(message.size(), qint64(kGolden.size()));
    }

    void parsesBackAsRdmSet()
    {
        const VyrexRdmSet parsed(kGolden);
        QCOMPARE(parsed.getType(), quint16(0x0305));
        QCOMPARE(parsed.getVersion(), quint16(3));
        QCOMPARE(parsed.packet()->getParameterId(), quint16(0x1000));
        QCOMPARE(parsed.packet()->getResponseType(), quint8(0)); // the port id byte
        QVERIFY(parsed.packet()->isChecksumValid());
    }

    void offSendsZero()
    {
        const VyrexRdmSetIdentify message(1, QStringLiteral("123456789ABC"), false);
        QCOMPARE(message.packet()->getParameterData(), QByteArray::fromHex("00"));
    }
};

QTEST_APPLESS_MAIN(TestVyrexRdmSetIdentify)
#include "tst_vyrexrdmsetidentify.moc"
