/*
 * Tests VyrexRdmSet against a golden SET of DMX_START_ADDRESS 42: building it, parsing it back and
 * reserializing it unchanged. It also checks that different UID spellings produce identical bytes
 * and that oversized data produces no packet.
 */
#include "messagecapture.h"
#include "vyrexrdmset.h"

#include <QTest>

namespace {

// SET of DMX_START_ADDRESS 42 to fixture 1234:56789ABC, port 1, sequence 8,
// transaction 0.
const QByteArray kStartAddressSet = QByteArray::fromHex(
    "04 01 dc 4a"        // magic
    "03 00"              // version 3
    "05 03"              // type: RDM set
    "08 00 00 00"        // sequence 8
    "cc 01"              // start code, sub-start code
    "1a"                 // message length: 24 + 2
    "1234 56789abc"      // destination UID
    "7a51 00005357"      // source UID: the controller
    "00"                 // transaction number
    "01"                 // port id
    "00"                 // message count
    "0000"               // sub-device
    "30"                 // command class: SET_COMMAND
    "00f0"               // parameter id: DMX_START_ADDRESS
    "02"                 // parameter data length
    "002a"               // parameter data: 42
    "0613");             // checksum

} // namespace

class TestVyrexRdmSet : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void buildsGoldenDatagram()
    {
        RDMMsg::setNextTransactionNumber(0);
        // Surrounding blanks and colons between every byte pair are accepted; the UID still
        // becomes 12 34 56 78 9a bc.
        const VyrexRdmSet set(8, QStringLiteral(" 12:34:56:78:9A:BC "), 0x00F0,
                              QByteArray::fromHex("002a"), 1);
        QCOMPARE(set.toByteArray(), kStartAddressSet);
        // 12 header bytes + 24 fixed packet bytes + 2 data bytes + 2 checksum bytes.
        QCOMPARE(set.size(), qint64(40));
        QCOMPARE(set.toJson().size(), 4);
        // Data bytes print as unpadded hex separated by spaces, so 00 2a reads "0 2a ".
        QVERIFY(set.bodyToString().contains(QStringLiteral("Parameter Data: 0 2a \r\n")));
    }

    void parsesDatagram()
    {
        const VyrexRdmSet set(kStartAddressSet);
        QCOMPARE(set.getType(), quint16(0x0305));
        QCOMPARE(set.getSequenceNumber(), quint32(8));
        QCOMPARE(set.packet()->getCommandClass(), quint8(0x30));
        QCOMPARE(set.packet()->getParameterData(), QByteArray::fromHex("002a"));
        QVERIFY(set.packet()->isChecksumValid());
        QCOMPARE(set.toByteArray(), kStartAddressSet);
    }

    void sameInputsSameBytes()
    {
        RDMMsg::setNextTransactionNumber(3);
        const VyrexRdmSet first(8, QStringLiteral("123456789ABC"), 0x00F0, QByteArray::fromHex("002a"), 1);
        // The counter is reset before each construction so both messages get transaction 3. Only
        // the UID spelling differs, and the bytes must not.
        RDMMsg::setNextTransactionNumber(3);
        const VyrexRdmSet second(8, QStringLiteral("1234:56789ABC"), 0x00F0, QByteArray::fromHex("002a"), 1);
        QCOMPARE(first.toByteArray(), second.toByteArray());
    }

    void oversizedDataSendsNoPacket()
    {
        MessageCapture capture;
        // 300 data bytes is far beyond the packet limit: one message is logged and the object
        // serializes to nothing.
        const VyrexRdmSet set(1, QStringLiteral("000100000002"), 0x8000, QByteArray(300, '\x01'), 1);
        QCOMPARE(capture.size(), 1);
        QVERIFY(!set.hasPacket());
        QCOMPARE(set.toByteArray(), QByteArray());
        QCOMPARE(set.size(), qint64(0));
    }
};

QTEST_APPLESS_MAIN(TestVyrexRdmSet)
#include "tst_vyrexrdmset.moc"
