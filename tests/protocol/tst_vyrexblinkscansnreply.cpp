/*
 * Checks VyrexBlinkScanSNReply, which reads a 32-bit serial after the header. It presents the
 * serial as uppercase hex without leading zeros in its getter, its text form and its JSON.
 */
#include "vyrexblinkscansnreply.h"

#include <QJsonObject>
#include <QTest>

class TestVyrexBlinkScanSNReply : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void parses_data()
    {
        QTest::addColumn<QByteArray>("datagram");
        QTest::addColumn<quint32>("magic");
        QTest::addColumn<QString>("serial");

        // The magic bytes are read little-endian, so getMagic returns 0x4ADC0104; serial bytes cd
        // ab 00 00 give ABCD.
        QTest::newRow("serial 0x0000ABCD") << QByteArray::fromHex(
            "04 01 dc 4a"   // magic
            "01 00"         // version 1
            "02 02"         // type: blink scan serial-number reply
            "0c 00 00 00"   // sequence 12
            "cd ab 00 00")  // serial number
            << quint32(0x4ADC0104) << "ABCD";
        // Parsing does not check the magic: a zero magic is stored and the serial is still read.
        QTest::newRow("foreign magic still parsed") << QByteArray::fromHex(
            "00 00 00 00 01 00 02 02 0c 00 00 00"  // header with magic 0
            "78 56 34 12")                         // serial number
            << quint32(0) << "12345678";
        // Two serial bytes are too few for the 32-bit read, so the serial is 0 and shows as the
        // text 0.
        QTest::newRow("serial cut short") << QByteArray::fromHex(
            "04 01 dc 4a 01 00 02 02 0c 00 00 00 cd ab") << quint32(0x4ADC0104) << "0";
    }

    void parses()
    {
        QFETCH(QByteArray, datagram);
        QFETCH(quint32, magic);
        QFETCH(QString, serial);
        const VyrexBlinkScanSNReply reply(datagram);
        QCOMPARE(reply.getMagic(), magic);
        QCOMPARE(reply.getType(), quint16(0x0202));
        QCOMPARE(reply.getSerialNumber(), serial);
        QCOMPARE(reply.bodyToString(), QStringLiteral("Serial Number: %1\r\n").arg(serial));
        const QJsonObject json = reply.toJson();
        QCOMPARE(json.value("Serial Number").toString(), serial);
        QCOMPARE(json.size(), 5);
        // Size is 16 even for the 14-byte datagram that was cut short.
        QCOMPARE(reply.size(), qint64(16));
    }

    void writesBack()
    {
        const QByteArray datagram = QByteArray::fromHex("04 01 dc 4a 01 00 02 02 0c 00 00 00 cd ab 00 00");
        QCOMPARE(VyrexBlinkScanSNReply(datagram).toByteArray(), datagram);
    }
};

QTEST_APPLESS_MAIN(TestVyrexBlinkScanSNReply)
#include "tst_vyrexblinkscansnreply.moc"
