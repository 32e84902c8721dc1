/*
 * Tests how VyrexRdmGetReply parses replies from a fixture. The cases are a golden DEVICE_INFO
 * ACK, its text and JSON forms, the response-type predicates, a bad checksum, cut and overlong
 * datagrams, and the transaction counter. startAddressReply builds 0x00F0 replies with a correct
 * checksum, so rows can vary the response type and data freely. MessageCapture counts logged
 * messages where a test needs that.
 */
#include "messagecapture.h"
#include "vyrexrdmgetreply.h"

#include <QJsonObject>
#include <QTest>

namespace {

// A fixture's ACK to a DEVICE_INFO get, relayed with sequence 42.
const QByteArray kDeviceInfoReply = QByteArray::fromHex(
    "04 01 dc 4a"        // magic
    "03 00"              // version 3
    "04 03"              // type: RDM get reply
    "2a 00 00 00"        // sequence 42
    "cc 01"              // start code, sub-start code
    "2b"                 // message length: 24 + 19
    "7a51 00005357"      // destination UID: the controller
    "1234 56789abc"      // source UID: the fixture
    "09"                 // transaction number
    "00"                 // response type: ACK
    "00"                 // message count
    "0000"               // sub-device
    "21"                 // command class: GET_COMMAND_RESPONSE
    "0060"               // parameter id: DEVICE_INFO
    "13"                 // parameter data length: 19
    "0100 0123 0101"     // protocol version, model id, product category
    "00000001 0003"      // software version, footprint
    "01 02 0001 0000 00" // personality, count, start address, sub-devices, sensors
    "05a3");             // checksum

// A get reply for parameter 0x00F0 with the given response type and data;
// the checksum is the byte sum computed here.
QByteArray startAddressReply(quint8 responseType, const QByteArray &data)
{
    // The length byte is 24 + data size. The source UID fills the fixture side and transaction
    // 0x0a sits before the response type.
    QByteArray packet = QByteArray::fromHex("cc 01") + char(24 + data.size())
        + QByteArray::fromHex("7a5100005357 123456789abc 0a") + char(responseType)
        + QByteArray::fromHex("00 0000 21 00f0") + char(data.size()) + data;
    // quint16 arithmetic wraps the byte sum modulo 65536, matching a 16-bit checksum over cc
    // through the last data byte.
    quint16 sum = 0;
    for (const char byte : packet)
        sum = quint16(sum + quint8(byte));
    // The checksum is appended big-endian, high byte first.
    packet += char(sum >> 8);
    packet += char(sum & 0xFF);
    // The datagram header (type 0x0304, sequence 1) is prepended only after summing, so its bytes
    // are not in the checksum.
    return QByteArray::fromHex("0401dc4a 0300 0403 01000000") + packet;
}

} // namespace

class TestVyrexRdmGetReply : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void parsesGoldenDatagram()
    {
        MessageCapture capture;
        const VyrexRdmGetReply reply(kDeviceInfoReply);
        QCOMPARE(capture.size(), 0);
        QCOMPARE(reply.getType(), quint16(0x0304));
        QCOMPARE(reply.getVersion(), quint16(3));
        QCOMPARE(reply.getSequenceNumber(), quint32(42));
        QCOMPARE(reply.getParameterId(), quint16(0x0060));
        QCOMPARE(reply.getSourceUid(), QStringLiteral("123456789ABC"));
        // The data starts at 12 header bytes + 24 fixed packet bytes = 36 and is 19 bytes long.
        QCOMPARE(reply.getParameterData(), kDeviceInfoReply.mid(36, 19));
        QVERIFY(reply.isChecksumValid());
        QVERIFY(reply.isAck());
        QVERIFY(!reply.isNotAck());
        // The value string is built from the model id 0123, product category 0101 and footprint
        // 0003 in the data.
        QCOMPARE(reply.getValueString(), QStringLiteral("D.0123-P.0101-F.0003"));
        // 12 + 26 + 19 = 57, the whole datagram.
        QCOMPARE(reply.size(), qint64(12 + 26 + 19));
        QCOMPARE(reply.toByteArray(), kDeviceInfoReply);
    }

    void textAndJsonForms()
    {
        const VyrexRdmGetReply reply(kDeviceInfoReply);
        RDMMsg packet;
        // Unpacking from offset 12 skips the datagram header, so the raw packet's text must equal
        // the reply's body text.
        packet.unpack(kDeviceInfoReply.mid(12));
        QCOMPARE(reply.bodyToString(), packet.toString());
        QVERIFY(reply.bodyToString().startsWith(QStringLiteral("Start Code: cc\r\n")));
        QVERIFY(reply.bodyToString().contains(QStringLiteral("Response Type: 0\r\n")));
        const QJsonObject json = reply.toJson();
        QCOMPARE(json.size(), 4); // the header's keys only
        QCOMPARE(json.value(QStringLiteral("Message Type")).toInt(), 0x0304);
    }

    void responseTypes_data()
    {
        QTest::addColumn<quint8>("responseType");
        QTest::addColumn<bool>("ack");
        QTest::addColumn<bool>("ackTimer");
        QTest::addColumn<bool>("nackReason");
        QTest::addColumn<bool>("notAck");
        // Only response type 0 counts as an ACK. Every other value makes isNotAck true, and
        // ACK_OVERFLOW (3) sets none of the three specific predicates checked here.
        QTest::newRow("ACK") << quint8(0) << true << false << false << false;
        QTest::newRow("ACK_TIMER") << quint8(1) << false << true << false << true;
        QTest::newRow("NACK_REASON") << quint8(2) << false << false << true << true;
        QTest::newRow("ACK_OVERFLOW") << quint8(3) << false << false << false << true;
    }

    void responseTypes()
    {
        QFETCH(quint8, responseType);
        QFETCH(bool, ack);
        QFETCH(bool, ackTimer);
        QFETCH(bool, nackReason);
        QFETCH(bool, notAck);
        const VyrexRdmGetReply reply(startAddressReply(responseType, QByteArray::fromHex("0001")));
        QVERIFY(reply.isChecksumValid());
        QCOMPARE(reply.isAck(), ack);
        QCOMPARE(reply.isAckTimer(), ackTimer);
        QCOMPARE(reply.isNackReason(), nackReason);
        QCOMPARE(reply.isNotAck(), notAck);
        // The data 00 01 for parameter 0x00F0 reads as the plain number 1.
        QCOMPARE(reply.getValueString(), QStringLiteral("1"));
    }

    void badChecksumIsStillAReply()
    {
        QByteArray datagram = startAddressReply(0, QByteArray::fromHex("0001"));
        // Offset 37 = 12 + 24 + 1, the second data byte. Changing it from 01 to 02 leaves the
        // appended checksum stale.
        datagram[37] = char(0x02); // second data byte changed after the checksum was made
        MessageCapture capture;
        const VyrexRdmGetReply reply(datagram);
        // A bad checksum is logged once as critical, but the reply is still built and its data
        // still read.
        QCOMPARE(capture.count(QtCriticalMsg, QStringLiteral("Unpacked RDM Message with bad checksum")), 1);
        QVERIFY(!reply.isChecksumValid());
        QCOMPARE(reply.getValueString(), QStringLiteral("2"));
    }

    void shortAndLongDatagrams_data()
    {
        QTest::addColumn<QByteArray>("datagram");
        QTest::addColumn<quint16>("pid");
        QTest::addColumn<QByteArray>("data");
        QTest::addColumn<QString>("value");
        QTest::addColumn<bool>("checksumValid");

        QTest::newRow("header only")
            << kDeviceInfoReply.left(12) << quint16(0) << QByteArray() << "0x" << false;
        QTest::newRow("packet cut inside its data")
            << kDeviceInfoReply.left(40) << quint16(0x0060)
            << kDeviceInfoReply.mid(36, 4) + QByteArray(15, '\0') << "D.0123-P.0000-F.0000" << false;
        QTest::newRow("message length 255 in a short datagram")
            << QByteArray::fromHex("0401dc4a 0300 0403 01000000 cc 01 ff") << quint16(0) << QByteArray()
            << "0x" << false;
        QTest::newRow("bytes after the packet ignored")
            << kDeviceInfoReply + QByteArray::fromHex("ffffffff") << quint16(0x0060)
            << kDeviceInfoReply.mid(36, 19) << "D.0123-P.0101-F.0003" << true;
    }

    void shortAndLongDatagrams()
    {
        QFETCH(QByteArray, datagram);
        QFETCH(quint16, pid);
        QFETCH(QByteArray, data);
        QFETCH(QString, value);
        QFETCH(bool, checksumValid);
        // Makes an owning copy sized exactly to the datagram before parsing it.
        const QByteArray exact(datagram.constData(), datagram.size());
        MessageCapture capture;
        const VyrexRdmGetReply reply(exact);
        QCOMPARE(reply.getParameterId(), pid);
        QCOMPARE(reply.getParameterData(), data);
        QCOMPARE(reply.getValueString(), value);
        QCOMPARE(reply.isChecksumValid(), checksumValid);
        // Every row yields a packet, even the header-only one.
        QVERIFY(reply.hasPacket());
    }

    void parsingTakesATransactionNumber()
    {
        RDMMsg::setNextTransactionNumber(200);
        const VyrexRdmGetReply reply(kDeviceInfoReply);
        // Parsing keeps the transaction number read from the wire (9) but still advances the
        // shared counter. The next default RDMMsg therefore gets 201 rather than 200.
        QCOMPARE(reply.packet()->getTransactionNumber(), quint8(9)); // the number read
        QCOMPARE(RDMMsg().getTransactionNumber(), quint8(201));
    }
};

QTEST_APPLESS_MAIN(TestVyrexRdmGetReply)
#include "tst_vyrexrdmgetreply.moc"
