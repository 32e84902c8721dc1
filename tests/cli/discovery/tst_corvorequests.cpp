#include "corvoconstants.h"
#include "corvoheader.h"
#include "discoverdrivers.h"
#include "readdriverpacket.h"

#include <QTest>

// The two requests of the building-control protocol and their check bytes.
class TestCorvoRequests : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void discoverDrivers_data()
    {
        QTest::addColumn<quint16>("boxNumber");
        QTest::addColumn<quint8>("firstChannel");
        QTest::addColumn<quint8>("lastChannel");
        QTest::addColumn<quint8>("subcommand");
        QTest::addColumn<QByteArray>("expected");

        QTest::newRow("first address-map range of box 1") << quint16(1) << quint8(1) << quint8(64) << quint8(4)
            << QByteArray::fromHex(
                   "ac"      // sync
                   "04"      // header byte 1
                   "84"      // packet type: discover drivers
                   "da 00 01"  // fixed
                   "64"      // header byte 6: 100
                   "00 01"   // box number 1
                   "17"      // command
                   "04"      // subcommand: address map
                   "00"      // reserved
                   "01"      // first channel
                   "00"      // reserved
                   "40"      // last channel 64
                   "00 00 00"  // zero
                   "1e d0");   // sum of running sums, running sum
        QTest::newRow("serial number of channel 12, box 0x0102") << quint16(0x0102) << quint8(12) << quint8(12)
            << quint8(11)
            << QByteArray::fromHex(
                   "ac 04 84 da 00 01 64"
                   "01 02"   // box number, high byte first
                   "17 0b 00 0c 00 0c 00 00 00"
                   "dd b0");
    }

    void discoverDrivers()
    {
        QFETCH(quint16, boxNumber);
        QFETCH(quint8, firstChannel);
        QFETCH(quint8, lastChannel);
        QFETCH(quint8, subcommand);
        QFETCH(QByteArray, expected);
        DiscoverDrivers request(Corvo::kRequestHeaderByte6, boxNumber, firstChannel, lastChannel, subcommand);
        const QByteArray bytes = request.toByteArray();
        QCOMPARE(bytes.toHex(' '), expected.toHex(' '));
        QCOMPARE(bytes.size(), Corvo::kRequestSize);
        QCOMPARE(request.packetType(), Corvo::kDiscoverDriversType);
        // Encoding again gives the same bytes.
        QCOMPARE(request.toByteArray(), bytes);
    }

    void readDriverPacket()
    {
        ReadDriverPacket request(Corvo::kRequestHeaderByte6, 1, 5, 5);
        const QByteArray expected = QByteArray::fromHex(
            "ac 04"
            "82"       // packet type: read driver
            "da 00 01 64"
            "00 01"    // box 1
            "01"       // command
            "03"       // subcommand
            "00 05 00 05"  // channel 5 to 5
            "00 00 00"
            "5c 80");  // check bytes
        QCOMPARE(request.toByteArray().toHex(' '), expected.toHex(' '));
    }

    void checkBytes_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QByteArray>("expected");
        QTest::newRow("empty") << QByteArray() << QByteArray::fromHex("00 00");
        QTest::newRow("one byte") << QByteArray::fromHex("05") << QByteArray::fromHex("05 05");
        // Running sums 01, 03, 06: their sum is 0a.
        QTest::newRow("three bytes") << QByteArray::fromHex("01 02 03") << QByteArray::fromHex("0a 06");
        // Both sums wrap modulo 256: running sums ff, fe; their sum fd.
        QTest::newRow("wraps") << QByteArray::fromHex("ff ff") << QByteArray::fromHex("fd fe");
    }

    void checkBytes()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(QByteArray, expected);
        QCOMPARE(CorvoHeader::checkBytes(bytes).toHex(' '), expected.toHex(' '));
    }

    void checkBytesCoverOnlyWhatPrecedesThem()
    {
        ReadDriverPacket request(Corvo::kRequestHeaderByte6, 1, 5, 5);
        const QByteArray bytes = request.toByteArray();
        QCOMPARE(CorvoHeader::checkBytes(bytes.left(18)), bytes.mid(18));
        QVERIFY(CorvoHeader::checkBytes(bytes.left(19)) != bytes.mid(18));
    }
};

QTEST_GUILESS_MAIN(TestCorvoRequests)
#include "tst_corvorequests.moc"
