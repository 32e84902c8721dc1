/*
 * Checks VyrexBlinkScanCAReply, whose 12-byte header is followed by four one-byte counts. Each
 * count is read on its own, so a short datagram keeps the counts it has and reads the rest as 0.
 * Getters are checked for the first two counts, while the text and JSON forms show all four.
 */
#include "vyrexblinkscancareply.h"

#include <QJsonObject>
#include <QTest>

class TestVyrexBlinkScanCAReply : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void parses_data()
    {
        QTest::addColumn<QByteArray>("datagram");
        QTest::addColumn<QList<int>>("counts");

        QTest::newRow("counts 3 and 2") << QByteArray::fromHex(
            "04 01 dc 4a"   // magic
            "01 00"         // version 1
            "06 02"         // type: blink scan count reply
            "0d 00 00 00"   // sequence 13
            "03"            // count 1
            "02"            // count 2
            "00"            // count 3
            "00")           // count 4
            << QList<int>{3, 2, 0, 0};
        QTest::newRow("all counts") << QByteArray::fromHex("04 01 dc 4a 01 00 06 02 0d 00 00 00 ff 01 02 03")
                                    << QList<int>{255, 1, 2, 3};
        // Cut after two bytes, counts 1 and 2 keep 4 and 5, while counts 3 and 4 read 0.
        QTest::newRow("cut after count 2") << QByteArray::fromHex("04 01 dc 4a 01 00 06 02 0d 00 00 00 04 05")
                                           << QList<int>{4, 5, 0, 0};
        QTest::newRow("header only") << QByteArray::fromHex("04 01 dc 4a 01 00 06 02 0d 00 00 00")
                                     << QList<int>{0, 0, 0, 0};
    }

    void parses()
    {
        QFETCH(QByteArray, datagram);
        QFETCH(QList<int>, counts);
        const VyrexBlinkScanCAReply reply(datagram);
        QCOMPARE(reply.getType(), quint16(0x0206));
        QCOMPARE(int(reply.getCount1()), counts.at(0));
        QCOMPARE(int(reply.getCount2()), counts.at(1));
        // Counts 3 and 4 have no getter checked here, so they are verified through this text.
        QCOMPARE(reply.bodyToString(), QStringLiteral("Count 1: %1\r\nCount 2: %2\r\nCount 3: %3\r\nCount 4: %4\r\n")
                                           .arg(counts.at(0)).arg(counts.at(1)).arg(counts.at(2)).arg(counts.at(3)));
        const QJsonObject json = reply.toJson();
        // There are eight keys, four of them the counts checked in the loop below.
        QCOMPARE(json.size(), 8);
        for (int i = 0; i < 4; ++i) {
            const QJsonValue value = json.value(QStringLiteral("Count %1").arg(i + 1));
            // Each count must be a JSON number, not a string; QJsonValue holds every number as a
            // double, hence isDouble.
            QVERIFY(value.isDouble());
            QCOMPARE(value.toInt(), counts.at(i));
        }
    }

    void specifiedText()
    {
        const VyrexBlinkScanCAReply reply(QByteArray::fromHex("04 01 dc 4a 01 00 06 02 0d 00 00 00 03 02 00 00"));
        // The expected text is written out literally, which pins the exact labels and the CRLF
        // line ends.
        QCOMPARE(reply.bodyToString(), QStringLiteral("Count 1: 3\r\nCount 2: 2\r\nCount 3: 0\r\nCount 4: 0\r\n"));
    }

    void writesBack()
    {
        const QByteArray datagram = QByteArray::fromHex("04 01 dc 4a 01 00 06 02 0d 00 00 00 ff 01 02 03");
        QCOMPARE(VyrexBlinkScanCAReply(datagram).toByteArray(), datagram);
    }
};

QTEST_APPLESS_MAIN(TestVyrexBlinkScanCAReply)
#include "tst_vyrexblinkscancareply.moc"
