/*
 * Checks the EEPROM read request both ways: the field constructor must build the golden bytes, and
 * parsing must recover type, serial and address, including from a truncated copy. The text and
 * JSON forms are checked for their labels and number formatting.
 */
#include "vyrexeeread.h"

#include <QJsonObject>
#include <QTest>

namespace {

const QByteArray kEERead = QByteArray::fromHex(
    "04 01 dc 4a"        // magic
    "01 00"              // version 1
    "03 02"              // type: EEPROM read
    "06 00 00 00"        // sequence 6
    "78 56 34 12"        // fixture serial 0x12345678
    "10 00"              // EEPROM address 16
    "00 00");            // pad

} // namespace

class TestVyrexEERead : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void buildsGoldenDatagram()
    {
        const VyrexEERead read(6, 0x12345678, 16);
        QCOMPARE(read.toByteArray(), kEERead);
        QCOMPARE(read.size(), qint64(20));
    }

    void parsesDatagram()
    {
        const VyrexEERead read(kEERead);
        QCOMPARE(read.getType(), quint16(0x0203));
        QCOMPARE(read.getSerial(), quint32(0x12345678));
        QCOMPARE(read.getAddress(), quint16(16));
        // Seventeen bytes hold the whole serial at offsets 12 to 15 but only the first byte of the
        // address at 16 to 17, so the serial still parses and the address falls back to 0.
        const VyrexEERead cut(kEERead.left(17));
        QCOMPARE(cut.getSerial(), quint32(0x12345678));
        QCOMPARE(cut.getAddress(), quint16(0));
    }

    void textAndJsonForms()
    {
        const VyrexEERead read(6, 0x00ABCDEF, 300);
        QCOMPARE(read.bodyToString(), QStringLiteral("Serial Number: ABCDEF\r\nProperty Address: 300\r\n"));
        const QJsonObject json = read.toJson();
        QCOMPARE(json.value(QStringLiteral("Serial Number")).toString(), QStringLiteral("ABCDEF"));
        QCOMPARE(json.value(QStringLiteral("Property Address")).toString(), QStringLiteral("300"));
    }
};

QTEST_APPLESS_MAIN(TestVyrexEERead)
#include "tst_vyrexeeread.moc"
