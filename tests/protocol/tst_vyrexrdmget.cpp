/*
 * Tests VyrexRdmGet in both directions against one golden DMX_START_ADDRESS get. It then checks
 * the accepted destination UID forms and the rejection of oversized data. MessageCapture records
 * what is logged while it lives, so tests can count warnings and errors.
 */
#include "messagecapture.h"
#include "vyrexrdmget.h"

#include <QJsonObject>
#include <QTest>

namespace {

// GET of DMX_START_ADDRESS to fixture 0001:00000002, port 1, sequence 7,
// transaction 0.
const QByteArray kStartAddressGet = QByteArray::fromHex(
    "04 01 dc 4a"        // magic
    "03 00"              // version 3
    "03 03"              // type: RDM get
    "07 00 00 00"        // sequence 7
    "cc 01"              // start code, sub-start code
    "18"                 // message length: 24
    "0001 00000002"      // destination UID
    "7a51 00005357"      // source UID: the controller
    "00"                 // transaction number
    "01"                 // port id
    "00"                 // message count
    "0000"               // sub-device
    "20"                 // command class: GET_COMMAND
    "00f0"               // parameter id: DMX_START_ADDRESS
    "00"                 // parameter data length
    "036e");             // checksum

} // namespace

class TestVyrexRdmGet : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void buildsGoldenDatagram()
    {
        // Pins the transaction byte to the 00 in kStartAddressGet, since construction takes the
        // next number from a shared counter.
        RDMMsg::setNextTransactionNumber(0);
        const VyrexRdmGet get(7, QStringLiteral("0001:00000002"), 0x00F0, QByteArray(), 1);
        QVERIFY(get.hasPacket());
        QCOMPARE(get.toByteArray(), kStartAddressGet);
        // 12 header bytes + 26 packet bytes (24 fixed + 2 checksum, no data). bodySize counts only
        // the 26.
        QCOMPARE(get.size(), qint64(38));
        QCOMPARE(get.bodySize(), qint64(26));
        // The JSON form holds the header's four keys only; the packet fields appear only in the
        // text body.
        QCOMPARE(get.toJson().size(), 4);
        QVERIFY(get.bodyToString().contains(QStringLiteral("Port Id: 1\r\n")));
        QVERIFY(get.bodyToString().contains(QStringLiteral("Source Uid: 7A5100005357\r\n")));
    }

    void parsesDatagram()
    {
        MessageCapture capture;
        const VyrexRdmGet get(kStartAddressGet);
        // A well-formed datagram parses without logging anything.
        QCOMPARE(capture.size(), 0);
        QCOMPARE(get.getType(), quint16(0x0303));
        QCOMPARE(get.getVersion(), quint16(3));
        QCOMPARE(get.getSequenceNumber(), quint32(7));
        QVERIFY(get.hasPacket());
        QCOMPARE(get.packet()->getParameterId(), quint16(0x00F0));
        QCOMPARE(get.packet()->getCommandClass(), quint8(0x20));
        QCOMPARE(get.packet()->getSourceUid(), QStringLiteral("7A5100005357"));
        QCOMPARE(get.packet()->getDestinationUid(), QStringLiteral("000100000002"));
        QVERIFY(get.packet()->isChecksumValid());
        QCOMPARE(get.toByteArray(), kStartAddressGet);
    }

    void parsesShortDatagram()
    {
        // 20 bytes keep the header and 8 packet bytes, cc 01 18 00 01 00 00 00. The UID's last
        // byte, 02, is cut off.
        const QByteArray cut(kStartAddressGet.constData(), 20);
        MessageCapture capture;
        const VyrexRdmGet get(cut);
        QVERIFY(!get.packet()->isChecksumValid());
        // Missing bytes read as zero, so 0001 00000002 becomes 000100000000 and the checksum
        // cannot match.
        QCOMPARE(get.packet()->getDestinationUid(), QStringLiteral("000100000000"));
    }

    void destinationUidForms_data()
    {
        QTest::addColumn<QString>("uid");
        QTest::addColumn<QByteArray>("onWire");
        QTest::addColumn<int>("warnings");
        QTest::newRow("colon form") << "1234:56789abc" << QByteArray::fromHex("123456789abc") << 0;
        QTest::newRow("plain form, blanks") << " 123456789ABC " << QByteArray::fromHex("123456789abc") << 0;
        // Non-hex halves give a zero UID without a warning. Text too short to be a UID gives a
        // zero UID and exactly one warning.
        QTest::newRow("halves not hex") << "XXXX5678YYYY" << QByteArray(6, '\0') << 0;
        QTest::newRow("too short") << "1234:5678" << QByteArray(6, '\0') << 1;
    }

    void destinationUidForms()
    {
        QFETCH(QString, uid);
        QFETCH(QByteArray, onWire);
        QFETCH(int, warnings);
        MessageCapture capture;
        const VyrexRdmGet get(1, uid, 0x0060, QByteArray(), 1);
        QCOMPARE(capture.count(QtWarningMsg, QStringLiteral("Not a valid destinationUid")), warnings);
        // Skips the 12-byte header plus start code, sub-start code and length to reach the six
        // destination UID bytes.
        QCOMPARE(get.toByteArray().mid(12 + 3, 6), onWire);
    }

    void oversizedDataSendsNoPacket()
    {
        MessageCapture capture;
        // 232 data bytes is one more than fits, so construction logs once and keeps no packet.
        // Every accessor below then reports empty or zero.
        const VyrexRdmGet get(1, QStringLiteral("000100000002"), 0x8000, QByteArray(232, '\x01'), 1);
        QCOMPARE(capture.size(), 1);
        QVERIFY(!get.hasPacket());
        QCOMPARE(get.bodySize(), qint64(0));
        QCOMPARE(get.bodyToString(), QString());
        QCOMPARE(get.toByteArray(), QByteArray());
        QCOMPARE(get.size(), qint64(0));
    }
};

QTEST_APPLESS_MAIN(TestVyrexRdmGet)
#include "tst_vyrexrdmget.moc"
