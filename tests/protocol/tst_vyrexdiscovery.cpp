/*
 * Checks the discovery request in both directions. Built from an address string and sequence 7, it
 * must produce a 16-byte datagram whose last four bytes are the IPv4 octets in written order. It
 * reports that address as hex text in both the text body and the JSON. Strings that are not a
 * plain dotted-quad IPv4 address give a temp ip of 0. Parsed from bytes, it reads the temp ip only
 * when all four body bytes are present, and it keeps the raw datagram as given.
 */
#include "vyrexdiscovery.h"

#include <QJsonObject>
#include <QTest>

class TestVyrexDiscovery : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void builds_data()
    {
        QTest::addColumn<QString>("address");
        QTest::addColumn<QByteArray>("expected");
        QTest::addColumn<QString>("tempIpText");

        // The text is the four bytes read little-endian and printed in uppercase hex without
        // leading zeros: 0a 00 00 01 is 0x0100000A, shown as 100000A.
        QTest::newRow("10.0.0.1") << "10.0.0.1" << QByteArray::fromHex(
            "04 01 dc 4a"   // magic
            "01 00"         // version 1
            "01 00"         // type: discovery
            "07 00 00 00"   // sequence 7
            "0a 00 00 01")  // temp ip, first octet first
            << "100000A";
        QTest::newRow("plain discovery 10.255.255.255") << "10.255.255.255" << QByteArray::fromHex(
            "04 01 dc 4a 01 00 01 00 07 00 00 00"  // header
            "0a ff ff ff")                         // temp ip
            << "FFFFFF0A";
        QTest::newRow("before a light discovery 10.1.250.250") << "10.1.250.250" << QByteArray::fromHex(
            "04 01 dc 4a 01 00 01 00 07 00 00 00"  // header
            "0a 01 fa fa")                         // temp ip
            << "FAFA010A";
        // Here the high byte is 0a, so c0 a8 01 0a reads as 0x0A01A8C0 and prints as A01A8C0, one
        // digit shorter than eight.
        QTest::newRow("192.168.1.10") << "192.168.1.10" << QByteArray::fromHex(
            "04 01 dc 4a 01 00 01 00 07 00 00 00"  // header
            "c0 a8 01 0a")                         // temp ip
            << "A01A8C0";
        QTest::newRow("empty address") << "" << QByteArray::fromHex(
            "04 01 dc 4a 01 00 01 00 07 00 00 00"  // header
            "00 00 00 00")                         // temp ip 0
            << "0";
        // Invalid strings don't fail the build; an octet of 300, a two-part form, a leading-zero
        // octet and an IPv6 address all fall back to 0, as an empty string does.
        QTest::newRow("malformed address") << "10.0.0.300" << QByteArray::fromHex(
            "04 01 dc 4a 01 00 01 00 07 00 00 00 00 00 00 00") << "0";
        QTest::newRow("short form is not an address") << "10.1" << QByteArray::fromHex(
            "04 01 dc 4a 01 00 01 00 07 00 00 00 00 00 00 00") << "0";
        QTest::newRow("octal-looking part is not an address") << "010.0.0.1" << QByteArray::fromHex(
            "04 01 dc 4a 01 00 01 00 07 00 00 00 00 00 00 00") << "0";
        QTest::newRow("surrounding blanks ignored") << " 10.0.0.1 " << QByteArray::fromHex(
            "04 01 dc 4a 01 00 01 00 07 00 00 00 0a 00 00 01") << "100000A";
        QTest::newRow("IPv6 address") << "fe80::1" << QByteArray::fromHex(
            "04 01 dc 4a 01 00 01 00 07 00 00 00 00 00 00 00") << "0";
    }

    void builds()
    {
        QFETCH(QString, address);
        QFETCH(QByteArray, expected);
        QFETCH(QString, tempIpText);
        const VyrexDiscovery discovery(address, 7);
        QCOMPARE(discovery.toByteArray(), expected);
        // 16 is the 12-byte header plus the 4-byte temp ip; the JSON holds five keys, among them
        // Message Type 1 and Temp Ip.
        QCOMPARE(discovery.size(), qint64(16));
        QCOMPARE(discovery.bodyToString(), QStringLiteral("Temp Ip: %1\r\n").arg(tempIpText));
        const QJsonObject json = discovery.toJson();
        QCOMPARE(json.value("Temp Ip").toString(), tempIpText);
        QCOMPARE(json.value("Message Type").toInt(), 1);
        QCOMPARE(json.size(), 5);
    }

    void parses_data()
    {
        QTest::addColumn<QByteArray>("datagram");
        QTest::addColumn<quint32>("tempIp");

        QTest::newRow("full") << QByteArray::fromHex(
            "04 01 dc 4a 01 00 01 00 07 00 00 00"  // header
            "c0 a8 01 0a")                         // temp ip 192.168.1.10
            << quint32(0x0A01A8C0);
        QTest::newRow("header only") << QByteArray::fromHex("04 01 dc 4a 01 00 01 00 07 00 00 00")
                                     << quint32(0);
        // Two of the four temp ip bytes are not enough; the value stays 0 rather than holding a
        // partial address.
        QTest::newRow("body cut short") << QByteArray::fromHex("04 01 dc 4a 01 00 01 00 07 00 00 00 c0 a8")
                                        << quint32(0);
    }

    void parses()
    {
        QFETCH(QByteArray, datagram);
        QFETCH(quint32, tempIp);
        const VyrexDiscovery discovery(datagram);
        QCOMPARE(discovery.getTempIp(), tempIp);
        QCOMPARE(discovery.getSequenceNumber(), quint32(7));
        QCOMPARE(discovery.rawData(), datagram);
    }
};

QTEST_APPLESS_MAIN(TestVyrexDiscovery)
#include "tst_vyrexdiscovery.moc"
