/*
 * Checks the twelve-byte header on its own: construction from magic, version, type and sequence
 * must give the little-endian wire bytes, the text and JSON forms must show the magic as uppercase
 * hex, and parsing must cope with short, empty and foreign-magic input. In every parse row rawData
 * returns the input unchanged, whatever was read from it.
 */
#include "vyrexheader.h"

#include <QJsonObject>
#include <QTest>

class TestVyrexHeader : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void serialisesTwelveBytes()
    {
        // Vyrex::kMagic goes out as 04 01 dc 4a, so read back little-endian it is 0x4ADC0104, the
        // hex text both forms show.
        const VyrexHeader header(Vyrex::kMagic, 1, 0x0001, 7);
        const QByteArray expected = QByteArray::fromHex(
            "04 01 dc 4a"   // magic
            "01 00"         // version
            "01 00"         // type: discovery
            "07 00 00 00"); // sequence
        QCOMPARE(header.toByteArray(), expected);
        QCOMPARE(header.size(), qint64(12));
    }

    void textAndJsonForms()
    {
        const VyrexHeader header(Vyrex::kMagic, 1, 0x0001, 7);
        QCOMPARE(header.headerToString(),
                 QStringLiteral("Magic: 4ADC0104\r\nVersion: 1\r\nType: 1\r\nSequence: 7\r\n"));
        const QJsonObject json = header.toJson();
        QCOMPARE(json.value("Vyrex Magic").toString(), QStringLiteral("4ADC0104"));
        QCOMPARE(json.value("Vyrex Message Version").toString(), QStringLiteral("1"));
        // Magic and version are JSON strings, while type and sequence are numbers.
        QCOMPARE(json.value("Message Type").toInt(), 1);
        QCOMPARE(json.value("Sequence Number").toInteger(), 7);
        QCOMPARE(json.size(), 4);
    }

    void parses_data()
    {
        QTest::addColumn<QByteArray>("datagram");
        QTest::addColumn<quint32>("magic");
        QTest::addColumn<quint16>("version");
        QTest::addColumn<quint16>("type");
        QTest::addColumn<quint32>("sequence");

        QTest::newRow("full header")
            << QByteArray::fromHex("04 01 dc 4a 03 00 04 03 ff ff ff ff")
            << quint32(Vyrex::kMagic) << quint16(3) << quint16(0x0304) << quint32(0xFFFFFFFF);
        // A field with any byte missing reads as 0 while fields before it still parse: ten bytes
        // give half a sequence, which is dropped.
        QTest::newRow("eight bytes: sequence missing")
            << QByteArray::fromHex("04 01 dc 4a 01 00 02 00")
            << quint32(Vyrex::kMagic) << quint16(1) << quint16(2) << quint32(0);
        QTest::newRow("sequence cut short reads as 0")
            << QByteArray::fromHex("04 01 dc 4a 01 00 02 00 05 00")
            << quint32(Vyrex::kMagic) << quint16(1) << quint16(2) << quint32(0);
        // The magic is not checked before parsing: a magic of 0 still yields version, type and
        // sequence.
        QTest::newRow("foreign magic still parsed")
            << QByteArray::fromHex("00 00 00 00 01 00 02 02 09 00 00 00")
            << quint32(0) << quint16(1) << quint16(0x0202) << quint32(9);
        QTest::newRow("empty datagram") << QByteArray()
            << quint32(0) << quint16(0) << quint16(0) << quint32(0);
    }

    void parses()
    {
        QFETCH(QByteArray, datagram);
        QFETCH(quint32, magic);
        QFETCH(quint16, version);
        QFETCH(quint16, type);
        QFETCH(quint32, sequence);
        const VyrexHeader header(datagram);
        QCOMPARE(header.getMagic(), magic);
        QCOMPARE(header.getVersion(), version);
        QCOMPARE(header.getType(), type);
        QCOMPARE(header.getSequenceNumber(), sequence);
        QCOMPARE(header.rawData(), datagram);
    }
};

QTEST_APPLESS_MAIN(TestVyrexHeader)
#include "tst_vyrexheader.moc"
