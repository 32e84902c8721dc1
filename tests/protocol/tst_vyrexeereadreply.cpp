/*
 * Checks parsing of the EEPROM read reply: the golden datagram must yield type, serial, address
 * and value, serialise back to the same bytes, and render text and JSON. Further cases show a
 * serial printed as hex without leading zeros, and datagrams cut at several lengths, where a field
 * missing any of its bytes reads as 0 or "0".
 */
#include "vyrexeereadreply.h"

#include <QJsonObject>
#include <QTest>

namespace {

const QByteArray kEEReadReply = QByteArray::fromHex(
    "04 01 dc 4a"        // magic
    "01 00"              // version 1
    "04 02"              // type: EEPROM read reply
    "09 00 00 00"        // sequence 9
    "78 56 34 12"        // serial number 0x12345678
    "10 00"              // EEPROM address 16
    "7f"                 // value 127
    "aa");               // not interpreted, kept

} // namespace

class TestVyrexEEReadReply : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void parsesGoldenDatagram()
    {
        const VyrexEEReadReply reply(kEEReadReply);
        QCOMPARE(reply.getType(), quint16(0x0204));
        QCOMPARE(reply.getSerialNumber(), QStringLiteral("12345678"));
        QCOMPARE(reply.getAddress(), quint16(16));
        QCOMPARE(reply.getValue(), QStringLiteral("127"));
        QCOMPARE(reply.size(), qint64(20));
        QCOMPARE(reply.toByteArray(), kEEReadReply);
    }

    void textAndJsonForms()
    {
        const VyrexEEReadReply reply(kEEReadReply);
        QCOMPARE(reply.bodyToString(),
                 QStringLiteral("Serial Number: 12345678\r\nProperty Address: 16\r\nProperty Value: 127\r\n"));
        const QJsonObject json = reply.toJson();
        QCOMPARE(json.size(), 7);
        QCOMPARE(json.value(QStringLiteral("Serial Number")).toString(), QStringLiteral("12345678"));
        // The address is a JSON number here while serial and value are strings; the EEPROM read
        // request gives its address as a string.
        QCOMPARE(json.value(QStringLiteral("Property Address")).toInt(), 16);
        QCOMPARE(json.value(QStringLiteral("Property Value")).toString(), QStringLiteral("127"));
    }

    void serialWithoutLeadingZeros()
    {
        QByteArray datagram = kEEReadReply;
        // Offset 12 starts the serial; 0b 0a 00 00 read little-endian is 0x00000A0B, printed as
        // A0B.
        datagram.replace(12, 4, QByteArray::fromHex("0b 0a 00 00"));
        QCOMPARE(VyrexEEReadReply(datagram).getSerialNumber(), QStringLiteral("A0B"));
    }

    void shortDatagrams_data()
    {
        QTest::addColumn<int>("length");
        QTest::addColumn<QString>("serial");
        QTest::addColumn<quint16>("address");
        QTest::addColumn<QString>("value");
        QTest::newRow("header only") << 12 << "0" << quint16(0) << "0";
        QTest::newRow("body cut after 2 bytes") << 14 << "0" << quint16(0) << "0";
        // Seventeen bytes end inside the two-byte address at 16 to 17, so it reads 0 though the
        // serial parsed; nineteen bytes reach the value at 18, so only the unread last byte is
        // lost.
        QTest::newRow("address cut") << 17 << "12345678" << quint16(0) << "0";
        QTest::newRow("value there, last byte missing") << 19 << "12345678" << quint16(16) << "127";
    }

    void shortDatagrams()
    {
        QFETCH(int, length);
        QFETCH(QString, serial);
        QFETCH(quint16, address);
        QFETCH(QString, value);
        const VyrexEEReadReply reply(QByteArray(kEEReadReply.constData(), length));
        QCOMPARE(reply.getSerialNumber(), serial);
        QCOMPARE(reply.getAddress(), address);
        QCOMPARE(reply.getValue(), value);
    }
};

QTEST_APPLESS_MAIN(TestVyrexEEReadReply)
#include "tst_vyrexeereadreply.moc"
