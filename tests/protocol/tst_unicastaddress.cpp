/*
 * Checks UnicastAddress in three data-driven pairs: a round trip between dotted text and number,
 * rejection of text that is not a whole dotted quad, and the reading of a device's value, which
 * may be a number or dotted text. Each row of a _data table runs its test body once.
 */
#include "unicastaddress.h"

#include <QTest>

// The one conversion between a unicast target address and the number
// devices keep for it (first octet in the least significant byte): both
// ways, so that an address shown for a device's number is written back as
// that number.
class TestUnicastAddress : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void bothWays_data()
    {
        QTest::addColumn<QString>("dotted");
        QTest::addColumn<quint32>("number");
        QTest::newRow("10.0.0.5") << "10.0.0.5" << quint32(83886090);   // 0x0500000A
        // 200 in the top byte gives 0xC800000A, which is 3355443210; that is above the signed
        // 32-bit range, hence the u suffix.
        QTest::newRow("10.0.0.200") << "10.0.0.200" << quint32(3355443210u);
        QTest::newRow("192.168.1.20") << "192.168.1.20" << quint32(0x1401A8C0);
        QTest::newRow("1.0.0.0") << "1.0.0.0" << quint32(1);
        QTest::newRow("255.255.255.255") << "255.255.255.255" << quint32(0xFFFFFFFFu);
        QTest::newRow("0.0.0.0") << "0.0.0.0" << quint32(0);
    }

    void bothWays()
    {
        QFETCH(QString, dotted);
        QFETCH(quint32, number);
        // Both directions run on the same row, so a number shown as dotted text comes back
        // unchanged when it is read in again.
        QCOMPARE(UnicastAddress::toNumber(dotted), number);
        QCOMPARE(UnicastAddress::toDotted(number), dotted);
    }

    void onlyWholeDottedAddressesEncode_data()
    {
        QTest::addColumn<QString>("text");
        QTest::newRow("leading zero") << "010.0.0.5";
        QTest::newRow("three octets") << "10.0.0";
        QTest::newRow("blank") << " 10.0.0.5";
        QTest::newRow("number") << "83886090";
        QTest::newRow("empty") << "";
    }

    void onlyWholeDottedAddressesEncode()
    {
        QFETCH(QString, text);
        QVERIFY(!UnicastAddress::isDotted(text));
        QCOMPARE(UnicastAddress::toNumber(text), quint32(0));
    }

    void fromDeviceText_data()
    {
        QTest::addColumn<QString>("value");
        QTest::addColumn<bool>("taken");
        QTest::addColumn<QString>("address");
        QTest::newRow("number") << "83886090" << true << "10.0.0.5";
        QTest::newRow("number with leading zeros") << "00000000083886090" << true << "10.0.0.5";
        // A device value of 0 means no target and shows as empty text, yet it still counts as
        // taken.
        QTest::newRow("0: no target") << "0" << true << "";
        QTest::newRow("dotted") << "10.0.0.5" << true << "10.0.0.5";
        QTest::newRow("empty") << "" << true << "";
        // 4294967296 is 2^32, one past the largest quint32, so it is refused rather than wrapped.
        QTest::newRow("past 32 bits") << "4294967296" << false << "";
        QTest::newRow("signed") << "+83886090" << false << "";
        QTest::newRow("text") << "none" << false << "";
    }

    void fromDeviceText()
    {
        QFETCH(QString, value);
        QFETCH(bool, taken);
        QFETCH(QString, address);
        const std::optional<QString> shown = UnicastAddress::fromDeviceText(value);
        QCOMPARE(shown.has_value(), taken);
        // The address is compared only when a value was taken; dereferencing an empty optional is
        // undefined.
        if (taken)
            QCOMPARE(*shown, address);
    }
};

QTEST_GUILESS_MAIN(TestUnicastAddress)
#include "tst_unicastaddress.moc"
