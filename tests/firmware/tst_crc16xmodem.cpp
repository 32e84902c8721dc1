/*
 * Checks crc16Xmodem against fixed values, and against a bit-by-bit form of the same CRC run over
 * a kilobyte of patterned bytes.
 */
#include "crc16xmodem.h"

#include <QTest>

class TestCrc16Xmodem : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void values_data()
    {
        QTest::addColumn<QByteArray>("data");
        QTest::addColumn<quint16>("crc");

        QTest::newRow("check value") << QByteArray("123456789") << quint16(0x31C3);
        // The register starts at 0 and gets no final XOR, so empty input gives 0; a zero byte
        // never sets the top bit, so it leaves 0 as well.
        QTest::newRow("empty") << QByteArray() << quint16(0);
        QTest::newRow("one byte") << QByteArray("A") << quint16(0x58E5);
        QTest::newRow("all ones") << QByteArray(4, char(0xFF)) << quint16(0x99CF);
        QTest::newRow("zero byte keeps zero") << QByteArray(1, '\0') << quint16(0);
    }

    void values()
    {
        QFETCH(QByteArray, data);
        QFETCH(quint16, crc);
        QCOMPARE(crc16Xmodem(data), crc);
    }

    void matchesBitwiseForm()
    {
        // The table form against the polynomial applied bit by bit.
        QByteArray data;
        for (int i = 0; i < 1024; ++i)
            data.append(char((i * 37 + 11) & 0xFF));
        quint16 crc = 0;
        for (const char c : data) {
            // Each byte goes into the top half of the register; over eight shifts the polynomial
            // 0x1021 is XORed in whenever a set bit leaves the top.
            crc ^= quint16(quint8(c) << 8);
            for (int bit = 0; bit < 8; ++bit)
                crc = (crc & 0x8000) ? quint16((crc << 1) ^ 0x1021) : quint16(crc << 1);
        }
        QCOMPARE(crc16Xmodem(data), crc);
    }
};

QTEST_GUILESS_MAIN(TestCrc16Xmodem)
#include "tst_crc16xmodem.moc"
