// The keypad's number form of an IPv4 address (first octet in the least
// significant byte) turned into the dotted address the keypad settings keep,
// and which unicast address texts the settings take: dotted as it stands,
// the number as its address (0: none), nothing else.
#include "keypadaddress.h"

#include <QTest>

class TestKeypadAddress : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void fromNumber_data()
    {
        QTest::addColumn<qint64>("number");
        QTest::addColumn<QString>("address");
        QTest::newRow("10.0.0.5") << qint64(83886090) << "10.0.0.5";
        QTest::newRow("0") << qint64(0) << "0.0.0.0";
        QTest::newRow("127.0.0.1") << qint64(16777343) << "127.0.0.1";
        QTest::newRow("largest") << qint64(4294967295) << "255.255.255.255";
        // The keypad's documents carry the number signed: d >= 128 is negative.
        QTest::newRow("-1") << qint64(-1) << "255.255.255.255";
        QTest::newRow("10.0.0.200 signed") << qint64(3355443210) - 4294967296 << "10.0.0.200";
    }
    void fromNumber()
    {
        QFETCH(qint64, number);
        QFETCH(QString, address);
        QCOMPARE(KeypadAddress::fromNumber(number), address);
    }

    // The keypad reports 0 for a unicast target it does not have.
    void unicastFromNumber_data()
    {
        QTest::addColumn<qint64>("number");
        QTest::addColumn<QString>("address");
        QTest::newRow("0: none") << qint64(0) << "";
        QTest::newRow("10.0.0.5") << qint64(83886090) << "10.0.0.5";
        QTest::newRow("1.0.0.0") << qint64(1) << "1.0.0.0";
        QTest::newRow("0.0.0.128") << qint64(-2147483648) << "0.0.0.128";
        QTest::newRow("192.168.1.200 signed") << qint64(-939415360) << "192.168.1.200";
        QTest::newRow("-1") << qint64(-1) << "255.255.255.255";
    }
    void unicastFromNumber()
    {
        QFETCH(qint64, number);
        QFETCH(QString, address);
        QCOMPARE(KeypadAddress::unicastFromNumber(number), address);
    }

    void unicastText_data()
    {
        QTest::addColumn<QString>("value");
        QTest::addColumn<bool>("taken");
        QTest::addColumn<QString>("address");
        // The number a device read reports.
        QTest::newRow("number of 10.0.0.5") << "83886090" << true << "10.0.0.5";
        // 0 is the number of a keypad that has no unicast target: no address.
        QTest::newRow("number 0") << "0" << true << "";
        QTest::newRow("number 0 with leading zeros") << "0000000000" << true << "";
        QTest::newRow("number 1") << "1" << true << "1.0.0.0";
        QTest::newRow("number 4294967295") << "4294967295" << true << "255.255.255.255";
        QTest::newRow("number of 10.0.0.200") << "3355443210" << true << "10.0.0.200";
        QTest::newRow("number with leading zeros") << "0083886090" << true << "10.0.0.5";
        // A dotted address is kept as it stands.
        QTest::newRow("dotted") << "10.0.0.5" << true << "10.0.0.5";
        QTest::newRow("dotted 0.0.0.0") << "0.0.0.0" << true << "0.0.0.0";
        QTest::newRow("dotted 255.255.255.255") << "255.255.255.255" << true << "255.255.255.255";
        // No address known.
        QTest::newRow("empty") << "" << true << "";
        // Neither: refused.
        QTest::newRow("number too wide") << "4294967296" << false << "";
        QTest::newRow("eleven digits") << "10000000000" << false << "";
        QTest::newRow("negative") << "-1" << false << "";
        QTest::newRow("signed") << "+83886090" << false << "";
        QTest::newRow("blank before") << " 83886090" << false << "";
        QTest::newRow("blank after") << "83886090 " << false << "";
        QTest::newRow("other digits") << QStringLiteral("\u0668\u0663") << false << "";
        QTest::newRow("exponent") << "1e3" << false << "";
        QTest::newRow("octet too large") << "10.0.0.300" << false << "";
        QTest::newRow("three octets") << "10.0.0" << false << "";
        QTest::newRow("trailing dot") << "10.0.0." << false << "";
        QTest::newRow("leading zero octet") << "010.0.0.5" << false << "";
        QTest::newRow("dotted with a sign") << "10.0.0.+5" << false << "";
        QTest::newRow("dotted with a blank") << " 10.0.0.5" << false << "";
        QTest::newRow("IPv6") << "::1" << false << "";
        QTest::newRow("text") << "none" << false << "";
    }
    void unicastText()
    {
        QFETCH(QString, value);
        QFETCH(bool, taken);
        QFETCH(QString, address);
        const std::optional<QString> text = KeypadAddress::unicastText(value);
        QCOMPARE(text.has_value(), taken);
        if (taken)
            QCOMPARE(*text, address);
    }
};

QTEST_GUILESS_MAIN(TestKeypadAddress)
#include "tst_keypadaddress.moc"
