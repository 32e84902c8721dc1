#include "vyrexrdmsetwvkbootloadentry.h"
#include "rdmconstants.h"
#include "vyrexrdmset.h"

#include <QTest>

namespace {

// Boot-load entry for node 1234:56789ABC, sequence 9, transaction 0.
const QByteArray kGolden = QByteArray::fromHex(
    "04 01 dc 4a"        // magic
    "03 00"              // version 3
    "05 03"              // type 0x0305
    "09 00 00 00"        // sequence 9
    "cc 01"              // start code, sub-start code
    "1c"                 // message length: 24 + 4
    "1234 56789abc"      // destination UID
    "7a51 00005357"      // source UID: the controller
    "00"                 // transaction number
    "00"                 // port id
    "00"                 // message count
    "0000"               // sub-device
    "30"                 // command class
    "f008"               // parameter id
    "04"                 // parameter data length
    "57 56 42 4c"         // boot-load entry word "WVBL"
    "072f");             // checksum

} // namespace

class TestVyrexRdmSetWvkBootloadEntry : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void buildsGoldenDatagram()
    {
        RDMMsg::setNextTransactionNumber(0);
        const VyrexRdmSetWvkBootloadEntry message(9, QStringLiteral("1234:56789ABC"));
        QVERIFY(message.hasPacket());
        QCOMPARE(message.toByteArray(), kGolden);
        QCOMPARE(message.size(), qint64(kGolden.size()));
    }

    void parsesBackAsRdmSet()
    {
        const VyrexRdmSet parsed(kGolden);
        QCOMPARE(parsed.getType(), quint16(0x0305));
        QCOMPARE(parsed.getVersion(), quint16(3));
        QCOMPARE(parsed.packet()->getParameterId(), quint16(0xF008));
        QCOMPARE(parsed.packet()->getResponseType(), quint8(0)); // the port id byte
        QVERIFY(parsed.packet()->isChecksumValid());
    }

    void carriesTheNamedEntryWord()
    {
        const VyrexRdmSetWvkBootloadEntry message(1, QStringLiteral("123456789ABC"));
        QCOMPARE(message.packet()->getParameterData(),
                 QByteArray(Rdm::kWvkBootloadEntryWord, Rdm::kWvkBootloadEntryWordLength));
    }
};

QTEST_APPLESS_MAIN(TestVyrexRdmSetWvkBootloadEntry)
#include "tst_vyrexrdmsetwvkbootloadentry.moc"
