/*
 * Builds each light-data message from its fields and compares the bytes with a hand-written
 * little-endian datagram, then parses complete, short and malformed datagrams back through the
 * getters. DMX out has a 20-byte fixed part followed by free data; port out has a 24-byte fixed
 * part whose length field sizes the data, and when parsed offers a kMaxPortOutData buffer, 512
 * bytes, zero-filled past the valid length; port-out sync is the header plus a four-byte pad.
 */
#include "vyrexdmxout.h"
#include "vyrexframeconstants.h"
#include "vyrexportout.h"
#include "vyrexportoutsync.h"

#include <QJsonObject>
#include <QTest>

// DMX-out, port-out and port-out-sync: wire form, parse form, text and JSON.
class TestVyrexLightData : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void dmxOutSerialises()
    {
        // Arguments are sequence, port, flags, timer, universe and data; sequence 0x0A0B0C0D goes
        // out as 0d 0c 0b 0a.
        const VyrexDMXOut message(0x0A0B0C0D, 1, 0, 0, 7, QByteArray::fromHex("10 20 30"));
        const QByteArray expected = QByteArray::fromHex(
            "04 01 dc 4a"   // magic
            "01 00"         // version 1
            "01 01"         // type 0x0101: DMX out
            "0d 0c 0b 0a"   // sequence
            "01"            // port
            "00"            // flags
            "00 00"         // timer
            "07 00 00 00"   // universe
            "10 20 30");    // data
        QCOMPARE(message.toByteArray(), expected);
        QCOMPARE(message.size(), qint64(20));
    }

    void dmxOutParses_data()
    {
        QTest::addColumn<QByteArray>("datagram");
        QTest::addColumn<quint8>("port");
        QTest::addColumn<quint8>("flags");
        QTest::addColumn<quint16>("timer");
        QTest::addColumn<quint32>("universe");
        QTest::addColumn<QByteArray>("data");

        const QByteArray header = QByteArray::fromHex("04 01 dc 4a 01 00 01 01 05 00 00 00");
        // Here e8 03 is the timer 1000 and 09 00 00 00 the universe 9; whatever follows offset 20
        // is the data.
        QTest::newRow("with data")
            << header + QByteArray::fromHex("02 80 e8 03 09 00 00 00 00 ff 7f")
            << quint8(2) << quint8(0x80) << quint16(1000) << quint32(9)
            << QByteArray::fromHex("00 ff 7f");
        QTest::newRow("exactly 20 bytes: no data")
            << header + QByteArray::fromHex("02 80 e8 03 09 00 00 00")
            << quint8(2) << quint8(0x80) << quint16(1000) << quint32(9) << QByteArray();
        // Only two of the universe's four bytes are present, so it reads 0 while port, flags and
        // timer still parse.
        QTest::newRow("universe cut short")
            << header + QByteArray::fromHex("02 80 e8 03 09 00")
            << quint8(2) << quint8(0x80) << quint16(1000) << quint32(0) << QByteArray();
        QTest::newRow("header only") << header << quint8(0) << quint8(0) << quint16(0)
                                     << quint32(0) << QByteArray();
        // A universe of 0xFFFFFFFF gets no special handling: the rest comes back as plain data.
        QTest::newRow("command frame read as DMX")
            << header + QByteArray::fromHex("00 00 00 00 ff ff ff ff 82 00 a5")
            << quint8(0) << quint8(0) << quint16(0) << quint32(0xFFFFFFFF)
            << QByteArray::fromHex("82 00 a5");
    }

    void dmxOutParses()
    {
        QFETCH(QByteArray, datagram);
        QFETCH(quint8, port);
        QFETCH(quint8, flags);
        QFETCH(quint16, timer);
        QFETCH(quint32, universe);
        QFETCH(QByteArray, data);
        const VyrexDMXOut message(datagram);
        QCOMPARE(message.getType(), quint16(0x0101));
        QCOMPARE(message.getPort(), port);
        QCOMPARE(message.getFlags(), flags);
        QCOMPARE(message.getTimer(), timer);
        QCOMPARE(message.getUniverse(), universe);
        QCOMPARE(message.getData(), data);
    }

    void dmxOutTextAndJson()
    {
        const VyrexDMXOut message(3, 1, 2, 300, 70000, QByteArray::fromHex("0a ff"));
        // Data bytes print as lowercase hex, each followed by a space, so the line ends in a blank
        // before CRLF.
        QCOMPARE(message.bodyToString(),
                 QStringLiteral("DMX Port : 1\r\nDMX Flags : 2\r\nDMX Timer Value : 300\r\n"
                                "DMX Uni : 70000\r\nDMX Data : 0a ff \r\n"));
        const QJsonObject json = message.toJson();
        // JSON keys keep the text labels with their trailing colon; port is a number, the other
        // body fields strings.
        QCOMPARE(json.value("DMX Port : ").toInt(), 1);
        QCOMPARE(json.value("DMX Flags : ").toString(), QStringLiteral("2"));
        QCOMPARE(json.value("DMX Timer Value : ").toString(), QStringLiteral("300"));
        QCOMPARE(json.value("DMX Uni : ").toString(), QStringLiteral("70000"));
        QCOMPARE(json.value("Sequence Number").toInteger(), 3);
        // Eight keys with the header's Sequence Number among them, so header and body fields share
        // one object.
        QCOMPARE(json.size(), 8);
    }

    void portOutSerialises()
    {
        // Arguments are sequence, universe, port, flags, start code and data; no length is passed,
        // it comes from the data size, 2 here.
        const VyrexPortOut message(2, 0xFFFFFFFF, 1, 0x00F0, 0xFFF0, QByteArray::fromHex("11 22"));
        const QByteArray expected = QByteArray::fromHex(
            "04 01 dc 4a"   // magic
            "01 00"         // version 1
            "08 01"         // type 0x0108: port out
            "02 00 00 00"   // sequence
            "ff ff ff ff"   // universe
            "01"            // port
            "00"            // pad
            "f0 00"         // flags
            "02 00"         // length
            "f0 ff"         // start code
            "11 22");       // data
        QCOMPARE(message.toByteArray(), expected);
        QCOMPARE(message.size(), qint64(26));
    }

    void portOutFullUniverse()
    {
        const VyrexPortOut message(2, 0, 1, 0, 0, QByteArray(512, '\x7f'));
        const QByteArray bytes = message.toByteArray();
        QCOMPARE(bytes.size(), 536);
        // The length field follows the header, universe, port, pad and flags, at 12 + 8 = 20; 512
        // is 0x0200, written 00 02.
        QCOMPARE(bytes.mid(12 + 8, 2), QByteArray::fromHex("00 02")); // length 0x0200
    }

    // The parse form holds one universe and never reads past the datagram:
    // a length field larger than either is clamped to what was read.
    void portOutParses_data()
    {
        QTest::addColumn<QByteArray>("datagram");
        QTest::addColumn<quint16>("length");
        QTest::addColumn<QByteArray>("firstBytes");

        const QByteArray header = QByteArray::fromHex("04 01 dc 4a 01 00 08 01 05 00 00 00");
        const QByteArray fixed = QByteArray::fromHex("ff ff ff ff 01 00 f0 00");
        const QByteArray startCode = QByteArray::fromHex("00 00");
        // The expected length is the smallest of the length field, the bytes after the start code
        // and 512: 0x0200 with two bytes gives 2, 0xFFFF with 600 bytes gives 512, and 0x0010 with
        // no start code or data gives 0.
        QTest::newRow("length matches data")
            << header + fixed + QByteArray::fromHex("03 00") + startCode
                   + QByteArray::fromHex("01 02 03")
            << quint16(3) << QByteArray::fromHex("01 02 03 00");
        QTest::newRow("length beyond the datagram")
            << header + fixed + QByteArray::fromHex("00 02") + startCode
                   + QByteArray::fromHex("01 02")
            << quint16(2) << QByteArray::fromHex("01 02 00 00");
        QTest::newRow("length beyond 512")
            << header + fixed + QByteArray::fromHex("ff ff") + startCode + QByteArray(600, '\x55')
            << quint16(512) << QByteArray::fromHex("55 55 55 55");
        QTest::newRow("no data at all")
            << header + fixed + QByteArray::fromHex("10 00")
            << quint16(0) << QByteArray(4, '\0');
        QTest::newRow("header only") << header << quint16(0) << QByteArray(4, '\0');
    }

    void portOutParses()
    {
        QFETCH(QByteArray, datagram);
        QFETCH(quint16, length);
        QFETCH(QByteArray, firstBytes);
        const VyrexPortOut message(datagram);
        QCOMPARE(message.getLength(), length);
        // The buffer size stays the same whatever the datagram held.
        QCOMPARE(message.getData().size(), qsizetype(VyrexFrame::kMaxPortOutData));
        QCOMPARE(message.getData().left(4), firstBytes);
        // Every byte past the clamped length is zero, so surplus bytes from the datagram never
        // appear, as the 600-byte row shows.
        QCOMPARE(message.getData().mid(length), QByteArray(512 - length, '\0'));
    }

    void portOutFieldsParse()
    {
        const VyrexPortOut built(9, 0x01020304, 3, 0x00F6, 0xFFF0, QByteArray::fromHex("aa bb"));
        // A round trip through the wire form recovers every field, including the length derived
        // from the two data bytes.
        const VyrexPortOut parsed(built.toByteArray());
        QCOMPARE(parsed.getSequenceNumber(), quint32(9));
        QCOMPARE(parsed.getUniverse(), quint32(0x01020304));
        QCOMPARE(parsed.getPort(), quint8(3));
        QCOMPARE(parsed.getFlags(), quint16(0x00F6));
        QCOMPARE(parsed.getStartCode(), quint16(0xFFF0));
        QCOMPARE(parsed.getLength(), quint16(2));
    }

    void portOutText()
    {
        const VyrexPortOut message(1, 0, 1, 0, 0, QByteArray::fromHex("0a ff"));
        // The port-out text form lists only the data, in the same hex style as DMX out.
        QCOMPARE(message.bodyToString(), QStringLiteral("DMX Data : 0a ff \r\n"));
        QCOMPARE(message.toJson().size(), 4);
    }

    void portOutSync()
    {
        const VyrexPortOutSync message(0x10);
        const QByteArray expected = QByteArray::fromHex(
            "04 01 dc 4a"   // magic
            "01 00"         // version 1
            "09 01"         // type 0x0109: port out sync
            "10 00 00 00"   // sequence
            "00 00 00 00"); // pad
        QCOMPARE(message.toByteArray(), expected);
        // The text form is Pad: and the decimal value, with no line ending.
        QCOMPARE(message.bodyToString(), QStringLiteral("Pad:0"));
        // Fourteen bytes hold only half the pad; the sequence still parses and the pad reads 0.
        const VyrexPortOutSync parsed(expected.left(14));
        QCOMPARE(parsed.getSequenceNumber(), quint32(0x10));
        QCOMPARE(parsed.getPad(), quint32(0));
    }
};

QTEST_APPLESS_MAIN(TestVyrexLightData)
#include "tst_vyrexlightdata.moc"
