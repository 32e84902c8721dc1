/*
 * Checks VyrexSetIp, a 28-byte message that carries the guard word, a six-byte MAC and a new IPv4
 * address. One golden datagram is checked in both directions. Data rows then pin how MAC text and
 * address text are turned into bytes. The rows read those bytes back at their fixed offsets in
 * toByteArray(): the MAC at 16 and the address at 24.
 */
#include "vyrexconfigguard.h"
#include "vyrexsetip.h"

#include <QTest>

namespace {

const QByteArray kSetIp = QByteArray::fromHex(
    "04 01 dc 4a"        // magic
    "01 00"              // version 1
    "03 00"              // type: set IP
    "0b 00 00 00"        // sequence 11
    "7b e1 c3 5a"        // configuration guard word
    "00 1a 2b 3c 4d 5e"  // MAC address in text order
    "00 00"              // pad
    "0a 01 02 03");      // new address 10.1.2.3, network order

using Mac = std::array<quint8, VyrexSetIp::kMacLength>;

} // namespace

class TestVyrexSetIp : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void buildsGoldenDatagram()
    {
        const VyrexSetIp setIp(11, QStringLiteral("10.1.2.3"), QStringLiteral("00:1a:2b:3c:4d:5e"));
        QCOMPARE(setIp.getGuard(), Vyrex::kConfigGuardWord);
        QCOMPARE(setIp.toByteArray(), kSetIp);
        QCOMPARE(setIp.size(), qint64(28));
        QCOMPARE(setIp.bodyToString(), QStringLiteral("IP Address : 10.1.2.3\r\n"));
        // Only the number of JSON keys is pinned here, not their names.
        QCOMPARE(setIp.toJson().size(), 4);
    }

    void parsesDatagram()
    {
        const VyrexSetIp setIp(kSetIp);
        QCOMPARE(setIp.getType(), quint16(0x0003));
        QCOMPARE(setIp.getGuard(), Vyrex::kConfigGuardWord);
        QCOMPARE(setIp.getMac(), (Mac{0x00, 0x1A, 0x2B, 0x3C, 0x4D, 0x5E}));
        QCOMPARE(setIp.getNewIp(), QStringLiteral("10.1.2.3"));
        // 20 bytes end inside the MAC, before the address at offset 24, so the address parses as
        // all zeros and prints as 0.0.0.0.
        QCOMPARE(VyrexSetIp(kSetIp.left(20)).getNewIp(), QStringLiteral("0.0.0.0"));
    }

    void macTexts_data()
    {
        QTest::addColumn<QString>("mac");
        QTest::addColumn<QByteArray>("bytes");
        QTest::newRow("six parts") << "00:1a:2b:3c:4d:5e" << QByteArray::fromHex("001a2b3c4d5e");
        QTest::newRow("fewer parts leave zeros") << "aa:bb" << QByteArray::fromHex("aabb00000000");
        QTest::newRow("more parts: first six") << "1:2:3:4:5:6:7:8" << QByteArray::fromHex("010203040506");
        // The text is split on colons and each part is parsed as hex; an empty part, or one like
        // zz that fails to parse, gives 0 while the other positions keep their bytes.
        QTest::newRow("empty and invalid parts are 0") << "11::zz:44:55:66" << QByteArray::fromHex("110000445566");
        // Only the low eight bits of a part are kept, so 0x1ff becomes 0xff.
        QTest::newRow("low eight bits of a wide part") << "1ff:2:3:4:5:6" << QByteArray::fromHex("ff0203040506");
        QTest::newRow("empty text") << "" << QByteArray(6, '\0');
    }

    void macTexts()
    {
        QFETCH(QString, mac);
        QFETCH(QByteArray, bytes);
        const VyrexSetIp setIp(1, QStringLiteral("10.1.2.3"), mac);
        QCOMPARE(setIp.toByteArray().mid(16, 6), bytes);
    }

    void addressTexts_data()
    {
        QTest::addColumn<QString>("address");
        QTest::addColumn<QByteArray>("bytes");
        QTest::newRow("dotted") << "172.31.250.9" << QByteArray::fromHex("ac1ffa09");
        QTest::newRow("blanks around") << " 10.0.0.1 " << QByteArray::fromHex("0a000001");
        // Only full four-part dotted IPv4 text is accepted after trimming blanks; the short form,
        // host names, IPv6 and empty text all leave four zero bytes.
        QTest::newRow("short form refused") << "10.1" << QByteArray(4, '\0');
        QTest::newRow("not an address") << "host.example" << QByteArray(4, '\0');
        QTest::newRow("IPv6") << "::1" << QByteArray(4, '\0');
        QTest::newRow("empty") << "" << QByteArray(4, '\0');
    }

    void addressTexts()
    {
        QFETCH(QString, address);
        QFETCH(QByteArray, bytes);
        const VyrexSetIp setIp(1, address, QStringLiteral("00:00:00:00:00:01"));
        // Offset 24 is 12 header bytes, 4 guard bytes, 6 MAC bytes and 2 pad bytes.
        QCOMPARE(setIp.toByteArray().mid(24, 4), bytes);
    }
};

QTEST_APPLESS_MAIN(TestVyrexSetIp)
#include "tst_vyrexsetip.moc"
