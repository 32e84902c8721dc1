/*
 * Checks VyrexSet against one fixed 20-byte datagram. Building from sequence, token and value must
 * give exactly kSet. Parsing kSet, or a cut copy of it, must return only the fields that fit
 * whole. The text and JSON forms must show token and value as unsigned decimal numbers.
 */
#include "vyrexset.h"

#include <QJsonObject>
#include <QTest>

namespace {

// A 12-byte header followed by an 8-byte body; multi-byte fields are little-endian, so token
// 0x0102 is sent as 02 01 and value 5 as 05 00 00 00.
const QByteArray kSet = QByteArray::fromHex(
    "04 01 dc 4a"        // magic
    "01 00"              // version 1
    "03 01"              // type: set
    "04 00 00 00"        // sequence 4
    "02 01"              // token 0x0102
    "00 00"              // pad
    "05 00 00 00");      // value 5

} // namespace

class TestVyrexSet : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void buildsGoldenDatagram()
    {
        const VyrexSet set(4, 0x0102, 5);
        QCOMPARE(set.toByteArray(), kSet);
        QCOMPARE(set.size(), qint64(20));
    }

    void parsesDatagram_data()
    {
        QTest::addColumn<QByteArray>("datagram");
        QTest::addColumn<quint16>("token");
        QTest::addColumn<quint32>("value");
        QTest::newRow("whole") << kSet << quint16(0x0102) << quint32(5);
        // Cutting at 18 bytes keeps the token at bytes 12 and 13 but loses two bytes of the value,
        // and a value that does not fit whole reads as 0.
        QTest::newRow("value cut") << kSet.left(18) << quint16(0x0102) << quint32(0);
        QTest::newRow("header only") << kSet.left(12) << quint16(0) << quint32(0);
    }

    void parsesDatagram()
    {
        QFETCH(QByteArray, datagram);
        QFETCH(quint16, token);
        QFETCH(quint32, value);
        const VyrexSet set(datagram);
        QCOMPARE(set.getToken(), token);
        QCOMPARE(set.getValue(), value);
    }

    void textAndJsonForms()
    {
        const VyrexSet set(4, 0x0102, 0xFFFFFFFF);
        // Both fields print unsigned, so token 0x0102 shows as 258 and the all-ones value stays
        // 4294967295 rather than -1.
        QCOMPARE(set.bodyToString(), QStringLiteral("Property Name: 258\r\nProperty Value: 4294967295\r\n"));
        const QJsonObject json = set.toJson();
        QCOMPARE(json.value(QStringLiteral("Property Name")).toString(), QStringLiteral("258"));
        QCOMPARE(json.value(QStringLiteral("Property Value")).toString(), QStringLiteral("4294967295"));
    }
};

QTEST_APPLESS_MAIN(TestVyrexSet)
#include "tst_vyrexset.moc"
