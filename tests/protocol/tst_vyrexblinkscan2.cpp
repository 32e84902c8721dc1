/*
 * Checks VyrexBlinkScan2, a request whose 12-byte header is followed by a one-byte port, a
 * one-byte scan type and a 16-bit pad. Building writes the pad as zero. Parsing reads each field
 * on its own, so a datagram cut after the port still yields the port while the later fields read
 * 0.
 */
#include "vyrexblinkscan2.h"

#include <QJsonObject>
#include <QTest>

class TestVyrexBlinkScan2 : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void builds_data()
    {
        QTest::addColumn<quint8>("port");
        QTest::addColumn<quint8>("scanType");
        QTest::addColumn<QByteArray>("expected");

        QTest::newRow("port 3") << quint8(3) << quint8(0) << QByteArray::fromHex(
            "04 01 dc 4a"   // magic
            "01 00"         // version 1
            "07 02"         // type: blink scan 2
            "0b 00 00 00"   // sequence 11
            "03"            // port
            "00"            // scan type
            "00 00");       // pad
        // Port 255 checks that the top of the quint8 range lands as a single ff byte without
        // spilling into the scan type.
        QTest::newRow("port 255, type 2") << quint8(255) << quint8(2) << QByteArray::fromHex(
            "04 01 dc 4a 01 00 07 02 0b 00 00 00"  // header
            "ff 02 00 00");                        // port, scan type, pad
    }

    void builds()
    {
        QFETCH(quint8, port);
        QFETCH(quint8, scanType);
        QFETCH(QByteArray, expected);
        const VyrexBlinkScan2 request(11, port, scanType);
        QCOMPARE(request.toByteArray(), expected);
        QCOMPARE(request.size(), qint64(16));
        // The casts to uint make the expected text show the port and type as decimal numbers.
        QCOMPARE(request.bodyToString(), QStringLiteral("Port: %1\r\nType: %2\r\n").arg(uint(port)).arg(uint(scanType)));
        const QJsonObject json = request.toJson();
        // The JSON is uneven: the port is stored as a number but the scan type as its decimal
        // string, and both keys end in a colon.
        QVERIFY(json.value("Port:").isDouble());
        QCOMPARE(json.value("Port:").toInt(), int(port));
        QCOMPARE(json.value("Type:").toString(), QString::number(scanType));
        // There are six keys in all; only the port and type are inspected here.
        QCOMPARE(json.size(), 6);
    }

    void parses_data()
    {
        QTest::addColumn<QByteArray>("datagram");
        QTest::addColumn<quint8>("port");
        QTest::addColumn<quint8>("scanType");
        QTest::addColumn<quint16>("pad");

        QTest::newRow("full") << QByteArray::fromHex("04 01 dc 4a 01 00 07 02 0b 00 00 00 03 01 34 12")
                              << quint8(3) << quint8(1) << quint16(0x1234);
        // With only the port byte present, the scan type and pad both read 0.
        QTest::newRow("port only") << QByteArray::fromHex("04 01 dc 4a 01 00 07 02 0b 00 00 00 03")
                                   << quint8(3) << quint8(0) << quint16(0);
        // A bare header gives 0 for all three body fields.
        QTest::newRow("header only") << QByteArray::fromHex("04 01 dc 4a 01 00 07 02 0b 00 00 00")
                                     << quint8(0) << quint8(0) << quint16(0);
    }

    void parses()
    {
        QFETCH(QByteArray, datagram);
        QFETCH(quint8, port);
        QFETCH(quint8, scanType);
        QFETCH(quint16, pad);
        const VyrexBlinkScan2 request(datagram);
        QCOMPARE(request.getType(), quint16(0x0207));
        QCOMPARE(request.getPort(), port);
        QCOMPARE(request.getScanType(), scanType);
        QCOMPARE(request.getPad(), pad);
    }
};

QTEST_APPLESS_MAIN(TestVyrexBlinkScan2)
#include "tst_vyrexblinkscan2.moc"
