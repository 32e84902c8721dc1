/*
 * Checks that the boot-load serial-list set message, built from a chunk index, a count and serial
 * strings, produces one fixed Vyrex datagram and parses back as a generic RDM set. It also checks
 * how each serial string becomes six bytes of parameter data. Each serial takes six bytes after a
 * chunk byte and a count byte, so two serials give 14 bytes and a message length of 24 + 14 =
 * 0x26.
 */
#include "vyrexrdmsetwvkbootloadsnlist.h"
#include "vyrexrdmset.h"

#include <QTest>

namespace {

// First chunk of a two-serial list, sequence 10, transaction 0.
const QByteArray kGolden = QByteArray::fromHex(
    "04 01 dc 4a"        // magic
    "03 00"              // version 3
    "05 03"              // type 0x0305
    "0a 00 00 00"        // sequence 10
    "cc 01"              // start code, sub-start code
    "26"                 // message length: 24 + 14
    "1234 56789abc"      // destination UID
    "7a51 00005357"      // source UID: the controller
    "00"                 // transaction number
    "00"                 // port id
    "00"                 // message count
    "0000"               // sub-device
    "30"                 // command class
    "f000"               // parameter id
    "0e"                 // parameter data length
    "00"                  // chunk 0
    "02"                  // count
    "0000 00a1b2c3"       // serial 0000:00A1B2C3
    "0000 12345678"       // serial 12345678
    "092c");             // checksum

} // namespace

class TestVyrexRdmSetWvkBootloadSNList : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void buildsGoldenDatagram()
    {
        // The constructor takes its transaction number from this counter, so it is reset first to
        // make the transaction byte 00 as in the golden bytes.
        RDMMsg::setNextTransactionNumber(0);
        const VyrexRdmSetWvkBootloadSNList message(10, QStringLiteral("1234:56789ABC"), 0, 2, {QStringLiteral("0000:00A1B2C3"), QStringLiteral("12345678")});
        QVERIFY(message.hasPacket());
        QCOMPARE(message.toByteArray(), kGolden);
        // The full datagram is 12 header bytes, 24 packet bytes, 14 data bytes and a two-byte
        // checksum: 52.
        QCOMPARE(message.size(), qint64(kGolden.size()));
    }

    void parsesBackAsRdmSet()
    {
        const VyrexRdmSet parsed(kGolden);
        QCOMPARE(parsed.getType(), quint16(0x0305));
        QCOMPARE(parsed.getVersion(), quint16(3));
        QCOMPARE(parsed.packet()->getParameterId(), quint16(0xF000));
        // A request's port id sits where a reply keeps its response type, so this getter reads the
        // port id.
        QCOMPARE(parsed.packet()->getResponseType(), quint8(0)); // the port id byte
        QVERIFY(parsed.packet()->isChecksumValid());
    }

    void serialsKeepTheirHighBits_data()
    {
        QTest::addColumn<QString>("serial");
        QTest::addColumn<QByteArray>("bytes");
        QTest::newRow("48-bit UID form") << "ABCD:01234567" << QByteArray::fromHex("abcd 01234567");
        // Serials shorter than twelve hex digits are zero-filled at the front to six bytes.
        QTest::newRow("short serial") << "1a2b" << QByteArray::fromHex("0000 00001a2b");
        QTest::newRow("unreadable text is 0") << "xyz" << QByteArray::fromHex("0000 00000000");
    }

    void serialsKeepTheirHighBits()
    {
        QFETCH(QString, serial);
        QFETCH(QByteArray, bytes);
        const VyrexRdmSetWvkBootloadSNList message(1, QStringLiteral("123456789ABC"), 3, 1, {serial});
        // Parameter data is chunk 3, count 1, then the six serial bytes.
        QCOMPARE(message.packet()->getParameterData(), QByteArray::fromHex("03 01") + bytes);
    }

    void thirtyEightSerialsFitOnePacket()
    {
        const QStringList serials(38, QStringLiteral("00A1B2C3"));
        const VyrexRdmSetWvkBootloadSNList message(1, QStringLiteral("123456789ABC"), 0, 38, serials);
        QVERIFY(message.hasPacket());
        // 38 serials of six bytes each, plus the chunk and count bytes, give 230 bytes of
        // parameter data.
        QCOMPARE(int(message.packet()->getParameterDataLength()), 2 + 38 * 6);
    }
};

QTEST_APPLESS_MAIN(TestVyrexRdmSetWvkBootloadSNList)
#include "tst_vyrexrdmsetwvkbootloadsnlist.moc"
