/*
 * Checks the discover-ports request both ways. Built from a sequence number, it must serialize to
 * a fixed 13-byte datagram. Parsed from bytes, it must yield its type, sequence and pad byte, with
 * multi-byte fields little-endian, so 0x01020304 goes out as 04 03 02 01.
 */
#include "vyrexdiscoverports.h"

#include <QJsonObject>
#include <QTest>

class TestVyrexDiscoverPorts : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void buildsThirteenBytes()
    {
        const VyrexDiscoverPorts request(0x01020304);
        const QByteArray expected = QByteArray::fromHex(
            "04 01 dc 4a"   // magic
            "01 00"         // version 1
            "0a 00"         // type: discover ports
            "04 03 02 01"   // sequence
            "00");          // pad
        QCOMPARE(request.toByteArray(), expected);
        // 13 is the 12-byte header plus the single pad byte; a built request has pad 0, so its
        // text is "Pad: 0".
        QCOMPARE(request.size(), qint64(13));
        QCOMPARE(request.bodyToString(), QStringLiteral("Pad: 0"));
        QCOMPARE(request.toJson().size(), 4);
    }

    void parses_data()
    {
        QTest::addColumn<QByteArray>("datagram");
        QTest::addColumn<quint8>("pad");

        QTest::newRow("pad 0") << QByteArray::fromHex("04 01 dc 4a 01 00 0a 00 04 03 02 01 00") << quint8(0);
        QTest::newRow("pad 9") << QByteArray::fromHex("04 01 dc 4a 01 00 0a 00 04 03 02 01 09") << quint8(9);
        // A datagram that stops right after the header still parses, with the missing pad read as
        // 0.
        QTest::newRow("header only") << QByteArray::fromHex("04 01 dc 4a 01 00 0a 00 04 03 02 01") << quint8(0);
    }

    void parses()
    {
        QFETCH(QByteArray, datagram);
        QFETCH(quint8, pad);
        const VyrexDiscoverPorts request(datagram);
        QCOMPARE(request.getType(), quint16(0x000A));
        QCOMPARE(request.getSequenceNumber(), quint32(0x01020304));
        QCOMPARE(request.getPad(), pad);
        QCOMPARE(request.bodyToString(), QStringLiteral("Pad: %1").arg(uint(pad)));
    }
};

QTEST_APPLESS_MAIN(TestVyrexDiscoverPorts)
#include "tst_vyrexdiscoverports.moc"
