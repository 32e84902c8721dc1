/*
 * Checks that DriverStatusReadReply takes the command, subcommand, channel and driver status from
 * fixed positions in a reply datagram. Bytes after those positions are ignored, and a field that a
 * short or empty datagram does not reach reads as 0.
 */
#include "driverstatusreadreply.h"

#include <QTest>

class TestDriverStatusReadReply : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void reads_data()
    {
        QTest::addColumn<QByteArray>("datagram");
        QTest::addColumn<quint8>("command");
        QTest::addColumn<quint8>("subcommand");
        QTest::addColumn<quint8>("channel");
        QTest::addColumn<quint8>("driverStatus");

        // Counting from 0, the command is at byte 10, the subcommand at 11, the channel at 13 and
        // the driver status at 16. Status 0x05 sets bits 0 and 2.
        QTest::newRow("channel 12, lamp on and ballast failed") << QByteArray::fromHex(
            "ac 04"
            "83"          // packet type: driver status read reply
            "da 00 01 64 00 03"
            "02"          // status
            "01"          // command
            "03"          // subcommand
            "00"          // reserved
            "0c"          // channel 12
            "00"          // reserved
            "0c"          // last channel
            "05")         // driver status: bits 0 and 2
            << quint8(1) << quint8(3) << quint8(12) << quint8(5);
        // The status byte 02 at position 16 is read. The "5c 80" after it has no effect.
        QTest::newRow("trailing bytes are not read") << QByteArray::fromHex(
            "ac 04 83 da 00 01 64 00 03 02 01 03 00 07 00 07 02 5c 80")
            << quint8(1) << quint8(3) << quint8(7) << quint8(2);
        // The datagram ends after the subcommand byte, so the channel and the driver status both
        // read 0.
        QTest::newRow("short reply reads zeros") << QByteArray::fromHex("ac 04 83 da 00 01 64 00 03 02 01 03")
            << quint8(1) << quint8(3) << quint8(0) << quint8(0);
        QTest::newRow("empty datagram") << QByteArray() << quint8(0) << quint8(0) << quint8(0) << quint8(0);
    }

    void reads()
    {
        QFETCH(QByteArray, datagram);
        QFETCH(quint8, command);
        QFETCH(quint8, subcommand);
        QFETCH(quint8, channel);
        QFETCH(quint8, driverStatus);
        const DriverStatusReadReply reply(datagram);
        QCOMPARE(reply.command(), command);
        QCOMPARE(reply.subcommand(), subcommand);
        QCOMPARE(reply.channel(), channel);
        QCOMPARE(reply.driverStatus(), driverStatus);
    }
};

QTEST_GUILESS_MAIN(TestDriverStatusReadReply)
#include "tst_driverstatusreadreply.moc"
