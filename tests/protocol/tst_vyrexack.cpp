/*
 * Checks VyrexAck parsing of a 12-byte header followed by a 32-bit status. Fields are read
 * little-endian, a missing or partial status reads as 0, extra bytes are dropped, and a full frame
 * writes back byte for byte.
 */
#include "vyrexack.h"

#include <QJsonObject>
#include <QTest>

class TestVyrexAck : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void parses_data()
    {
        QTest::addColumn<QByteArray>("datagram");
        QTest::addColumn<quint32>("sequence");
        QTest::addColumn<quint32>("status");

        // Fields are little-endian: type bytes 02 01 read as 0x0102, and status bytes 04 03 02 01
        // read as 0x01020304.
        QTest::newRow("status 0x01020304") << QByteArray::fromHex(
            "04 01 dc 4a"   // magic
            "01 00"         // version
            "02 01"         // type: ack
            "2a 00 00 00"   // sequence 42
            "04 03 02 01")  // status
            << quint32(42) << quint32(0x01020304);
        QTest::newRow("header only: status 0") << QByteArray::fromHex(
            "04 01 dc 4a 01 00 02 01 05 00 00 00") << quint32(5) << quint32(0);
        // Two status bytes are fewer than a 32-bit read needs, so the whole status comes out 0,
        // not a partial value.
        QTest::newRow("status cut short reads as 0") << QByteArray::fromHex(
            "04 01 dc 4a 01 00 02 01 05 00 00 00 ff ff") << quint32(5) << quint32(0);
        QTest::newRow("trailing bytes ignored") << QByteArray::fromHex(
            "04 01 dc 4a 01 00 02 01 06 00 00 00 07 00 00 00 aa bb") << quint32(6) << quint32(7);
    }

    void parses()
    {
        QFETCH(QByteArray, datagram);
        QFETCH(quint32, sequence);
        QFETCH(quint32, status);
        const VyrexAck ack(datagram);
        QCOMPARE(ack.getType(), quint16(0x0102));
        QCOMPARE(ack.getSequenceNumber(), sequence);
        QCOMPARE(ack.getStatus(), status);
        // Size stays 16 whatever the datagram length (12, 14 or 18 here), so it reports the frame
        // layout, not the bytes received.
        QCOMPARE(ack.size(), qint64(16));
        QCOMPARE(ack.bodyToString(), QStringLiteral("Status: %1\r\n").arg(status));
    }

    void writesBack()
    {
        const QByteArray datagram = QByteArray::fromHex("04 01 dc 4a 01 00 02 01 2a 00 00 00 04 03 02 01");
        QCOMPARE(VyrexAck(datagram).toByteArray(), datagram);
    }

    void jsonIsTheHeaders()
    {
        const VyrexAck ack(QByteArray::fromHex("04 01 dc 4a 01 00 02 01 2a 00 00 00 09 00 00 00"));
        const QJsonObject json = ack.toJson();
        // Exactly four keys are expected, and only the type and sequence among them are checked.
        QCOMPARE(json.size(), 4);
        QCOMPARE(json.value("Message Type").toInt(), 0x0102);
        QCOMPARE(json.value("Sequence Number").toInteger(), 42);
    }
};

QTEST_APPLESS_MAIN(TestVyrexAck)
#include "tst_vyrexack.moc"
