#include "messagecapture.h"
#include "vyrexrdmsetreply.h"

#include <QJsonObject>
#include <QTest>

namespace {

// A fixture's ACK to a DMX_START_ADDRESS set, relayed with sequence 7.
const QByteArray kStartAddressAck = QByteArray::fromHex(
    "04 01 dc 4a"        // magic
    "03 00"              // version 3
    "06 03"              // type: RDM set reply
    "07 00 00 00"        // sequence 7
    "cc 01"              // start code, sub-start code
    "1a"                 // message length: 24 + 2
    "7a51 00005357"      // destination UID: the controller
    "1234 56789abc"      // source UID: the fixture
    "0a"                 // transaction number
    "00"                 // response type: ACK
    "00"                 // message count
    "0000"               // sub-device
    "31"                 // command class: SET_COMMAND_RESPONSE
    "00f0"               // parameter id: DMX_START_ADDRESS
    "02"                 // parameter data length
    "0001"               // parameter data
    "05f4");             // checksum

// The same reply as a NACK with reason 0x0005 (packet checksum 0x05fa).
const QByteArray kStartAddressNack = QByteArray::fromHex(
    "0401dc4a 0300 0603 07000000"
    "cc 01 1a 7a5100005357 123456789abc 0a"
    "02"                 // response type: NACK_REASON
    "00 0000 31 00f0 02"
    "0005"               // NACK reason
    "05fa");

} // namespace

class TestVyrexRdmSetReply : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void parsesGoldenDatagram()
    {
        MessageCapture capture;
        const VyrexRdmSetReply reply(kStartAddressAck);
        QCOMPARE(capture.size(), 0);
        QCOMPARE(reply.getType(), quint16(0x0306));
        QCOMPARE(reply.getSequenceNumber(), quint32(7));
        QCOMPARE(reply.getParameterId(), quint16(0x00F0));
        QCOMPARE(reply.getSourceUid(), QStringLiteral("123456789ABC"));
        QCOMPARE(reply.getParameterData(), QByteArray::fromHex("0001"));
        QVERIFY(reply.isChecksumValid());
        QVERIFY(reply.isAck());
        QVERIFY(!reply.isNotAck());
        QCOMPARE(reply.getValueString(), QStringLiteral("1"));
        QCOMPARE(reply.size(), qint64(12 + 26 + 2));
        QCOMPARE(reply.toByteArray(), kStartAddressAck);
        QCOMPARE(reply.toJson().size(), 4);
        QVERIFY(reply.bodyToString().contains(
            QStringLiteral("Parameter ID: DMX Start Address (f0)\r\n")));
    }

    void nackReason()
    {
        const VyrexRdmSetReply reply(kStartAddressNack);
        QVERIFY(reply.isChecksumValid());
        QVERIFY(reply.isNackReason());
        QVERIFY(reply.isNotAck());
        QVERIFY(!reply.isAck());
        QVERIFY(!reply.isAckTimer());
        QCOMPARE(reply.getParameterData(), QByteArray::fromHex("0005"));
    }

    void shortDatagrams_data()
    {
        QTest::addColumn<int>("length");
        QTest::newRow("empty") << 0;
        QTest::newRow("header cut") << 6;
        QTest::newRow("header only") << 12;
        QTest::newRow("lead of the packet") << 15;
        QTest::newRow("checksum missing") << 38;
        QTest::newRow("one checksum byte") << 39;
    }

    void shortDatagrams()
    {
        QFETCH(int, length);
        const QByteArray exact(kStartAddressAck.constData(), length);
        MessageCapture capture;
        const VyrexRdmSetReply reply(exact);
        QVERIFY(reply.hasPacket());
        QVERIFY(!reply.isChecksumValid());
        QCOMPARE(capture.count(QtCriticalMsg, QStringLiteral("Unpacked RDM Message with bad checksum")), 1);
    }
};

QTEST_APPLESS_MAIN(TestVyrexRdmSetReply)
#include "tst_vyrexrdmsetreply.moc"
