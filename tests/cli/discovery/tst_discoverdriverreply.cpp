/*
 * Feeds DiscoverDriverReply whole reply datagrams and checks what it parses. Each datagram is a
 * 9-byte header, then status, command, subcommand, first and last channel with reserved bytes
 * between, then the payload. Address-map replies give one DALI address byte per channel, with 0xff
 * meaning no driver; serial replies give eight big-endian bytes per channel. The rows cover short,
 * empty, reversed and wrapping input.
 */
#include "discoverdriverreply.h"

#include <QTest>

using AddressMap = QMap<quint8, quint8>;
using SerialMap = QMap<quint8, qint64>;

namespace {
// Header of a reply as a device sends it (not tested by the reader).
const QByteArray kReplyHeader = QByteArray::fromHex(
    "ac 04"
    "86"          // packet type: discover driver reply
    "da 00 01 64"
    "00 01");     // box 1

// One byte per channel, all 0xff except the driver at driverIndex, which must be below size.
QByteArray addressPayload(int size, int driverIndex, quint8 daliAddress)
{
    QByteArray payload(size, char(0xff));
    payload[driverIndex] = char(daliAddress);
    return payload;
}
} // namespace

class TestDiscoverDriverReply : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void reads_data()
    {
        QTest::addColumn<QByteArray>("datagram");
        QTest::addColumn<quint8>("status");
        QTest::addColumn<quint8>("lastChannel");
        QTest::addColumn<AddressMap>("addressMap");
        QTest::addColumn<SerialMap>("serialNumbers");

        // Payload index 3 is the fourth channel counting from 65, so channel 68 maps to DALI
        // address 7.
        QTest::newRow("address map: one driver at the fourth channel of 65-128")
            << kReplyHeader + QByteArray::fromHex(
                   "02"     // status: accepted
                   "17"     // command
                   "04"     // subcommand: address map
                   "00"     // reserved
                   "41"     // first channel 65
                   "00"     // reserved
                   "80")    // last channel 128
                   + addressPayload(64, 3, 7)   // 0xff except DALI address 7 for channel 68
            << quint8(2) << quint8(128) << AddressMap{{68, 7}} << SerialMap{};
        // Address 0 is kept; only 0xff skips a channel.
        QTest::newRow("address map: drivers on channels 1 and 3")
            << kReplyHeader + QByteArray::fromHex("02 17 04 00 01 00 03"
                                                  "00 ff 3f")   // channel 1: 0, 2: none, 3: 63
            << quint8(2) << quint8(3) << AddressMap{{1, 0}, {3, 63}} << SerialMap{};
        // First channel 16, last 15: no channels are entered, yet lastChannel still reads 15.
        QTest::newRow("address map: last channel below first")
            << kReplyHeader + QByteArray::fromHex("02 17 04 00 10 00 0f 05 06")
            << quint8(2) << quint8(15) << AddressMap{} << SerialMap{};
        QTest::newRow("address map: short payload enters only received bytes")
            << kReplyHeader + QByteArray::fromHex("02 17 04 00 01 00 40"
                                                  "ff 09")      // 2 of 64 bytes
            << quint8(2) << quint8(64) << AddressMap{{2, 9}} << SerialMap{};
        // A range ending at 255 must still stop, entering only channel 255 from the single byte.
        QTest::newRow("address map: channels wrap modulo 256")
            << kReplyHeader + QByteArray::fromHex("02 17 04 00 ff 00 ff 04")
            << quint8(2) << quint8(255) << AddressMap{{255, 4}} << SerialMap{};
        // Eight 0xff bytes read as the signed value -1.
        QTest::newRow("serial number all bits set for channel 12")
            << kReplyHeader + QByteArray::fromHex("02 17"
                                                  "0b"          // subcommand: serial numbers
                                                  "00 0c 00 0c" // channel 12 to 12
                                                  "ff ff ff ff ff ff ff ff")
            << quint8(2) << quint8(12) << AddressMap{} << SerialMap{{12, -1}};
        QTest::newRow("serial numbers of two channels")
            << kReplyHeader + QByteArray::fromHex("02 17 0b 00 05 00 06"
                                                  "00 00 00 00 00 bc 61 4e"    // 12345678
                                                  "00 00 00 00 00 00 00 2a")   // 42
            << quint8(2) << quint8(6) << AddressMap{} << SerialMap{{5, 12345678}, {6, 42}};
        // The second channel has only 2 of its 8 bytes, and it reads 0 instead of being left out.
        QTest::newRow("short serial payload reads 0")
            << kReplyHeader + QByteArray::fromHex("02 17 0b 00 05 00 06 00 00 00 00 00 00 00 2a 00 00")
            << quint8(2) << quint8(6) << AddressMap{} << SerialMap{{5, 42}, {6, 0}};
        QTest::newRow("serial numbers: last channel below first")
            << kReplyHeader + QByteArray::fromHex("02 17 0b 00 05 00 04 00 00 00 00 00 00 00 2a")
            << quint8(2) << quint8(4) << AddressMap{} << SerialMap{};
        // Subcommand 7 is neither an address map nor a serial list, so the trailing bytes fill
        // neither map.
        QTest::newRow("other subcommand: no payload")
            << kReplyHeader + QByteArray::fromHex("02 17 07 00 01 00 02 05 06")
            << quint8(2) << quint8(2) << AddressMap{} << SerialMap{};
        // Status 3 does not stop parsing; the address map is still filled.
        QTest::newRow("refused status is read") << kReplyHeader + QByteArray::fromHex("03 17 04 00 01 00 01 05")
            << quint8(3) << quint8(1) << AddressMap{{1, 5}} << SerialMap{};
        // With nothing after the header, or no bytes at all, every field reads 0 and both maps
        // stay empty.
        QTest::newRow("header only") << kReplyHeader << quint8(0) << quint8(0) << AddressMap{} << SerialMap{};
        QTest::newRow("empty datagram") << QByteArray() << quint8(0) << quint8(0) << AddressMap{} << SerialMap{};
    }

    void reads()
    {
        QFETCH(QByteArray, datagram);
        QFETCH(quint8, status);
        QFETCH(quint8, lastChannel);
        QFETCH(AddressMap, addressMap);
        QFETCH(SerialMap, serialNumbers);
        const DiscoverDriverReply reply(datagram);
        QCOMPARE(reply.status(), status);
        QCOMPARE(reply.lastChannel(), lastChannel);
        QCOMPARE(reply.addressMap(), addressMap);
        QCOMPARE(reply.serialNumbers(), serialNumbers);
    }

    void readsHeader()
    {
        const DiscoverDriverReply reply(kReplyHeader + QByteArray::fromHex("02 17 04 00 01 00 01 05"));
        QCOMPARE(reply.sync(), quint8(0xac));
        QCOMPARE(reply.packetType(), quint8(0x86));
        QCOMPARE(reply.headerByte6(), quint8(100));
        QCOMPARE(reply.boxNumber(), quint16(1));
        QCOMPARE(reply.subcommand(), quint8(4));
        QCOMPARE(reply.firstChannel(), quint8(1));
        // addressBytes holds the payload after the 16 fixed bytes, here the single byte 05.
        QCOMPARE(reply.addressBytes(), QByteArray::fromHex("05"));
    }
};

QTEST_GUILESS_MAIN(TestDiscoverDriverReply)
#include "tst_discoverdriverreply.moc"
