/*
 * Checks VyrexBlinkScan, a header-only request padded to 16 bytes. Built from a sequence number,
 * it writes a zero pad and has no body text. Parsed back, it reads the 32-bit pad as sent, or 0
 * when the pad is cut short.
 */
#include "vyrexblinkscan.h"

#include <QJsonObject>
#include <QTest>

class TestVyrexBlinkScan : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void builds()
    {
        // Sequence 300 is 0x012C, written low byte first as 2c 01 00 00.
        const VyrexBlinkScan request(300);
        const QByteArray expected = QByteArray::fromHex(
            "04 01 dc 4a"   // magic
            "01 00"         // version 1
            "01 02"         // type: blink scan
            "2c 01 00 00"   // sequence 300
            "00 00 00 00"); // pad
        QCOMPARE(request.toByteArray(), expected);
        QCOMPARE(request.size(), qint64(16));
        QCOMPARE(request.bodyToString(), QString());
        QCOMPARE(request.toJson().size(), 4);
    }

    void parses_data()
    {
        QTest::addColumn<QByteArray>("datagram");
        QTest::addColumn<quint32>("pad");

        QTest::newRow("zero pad") << QByteArray::fromHex("04 01 dc 4a 01 00 01 02 2c 01 00 00 00 00 00 00")
                                  << quint32(0);
        // A nonzero pad is kept as received: bytes 01 00 00 80 give 0x80000001 rather than being
        // forced to 0.
        QTest::newRow("foreign pad") << QByteArray::fromHex("04 01 dc 4a 01 00 01 02 2c 01 00 00 01 00 00 80")
                                     << quint32(0x80000001);
        // One pad byte cannot fill a 32-bit read, so the pad reads 0.
        QTest::newRow("pad cut short") << QByteArray::fromHex("04 01 dc 4a 01 00 01 02 2c 01 00 00 01")
                                       << quint32(0);
    }

    void parses()
    {
        QFETCH(QByteArray, datagram);
        QFETCH(quint32, pad);
        const VyrexBlinkScan request(datagram);
        QCOMPARE(request.getType(), quint16(0x0201));
        QCOMPARE(request.getSequenceNumber(), quint32(300));
        QCOMPARE(request.getPad(), pad);
    }
};

QTEST_APPLESS_MAIN(TestVyrexBlinkScan)
#include "tst_vyrexblinkscan.moc"
