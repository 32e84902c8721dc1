/*
 * Checks the get request: the sequence-and-token constructor must give the exact 16-byte datagram,
 * parsing must recover type, sequence and token, and text and JSON show the token in decimal under
 * Property Name, 0x0012 becoming 18.
 */
#include "vyrexget.h"

#include <QJsonObject>
#include <QTest>

namespace {

const QByteArray kGet = QByteArray::fromHex(
    "04 01 dc 4a"        // magic
    "01 00"              // version 1
    "05 01"              // type: get
    "03 00 00 00"        // sequence 3
    "12 00"              // token 0x0012
    "00 00");            // pad

} // namespace

class TestVyrexGet : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void buildsGoldenDatagram()
    {
        const VyrexGet get(3, 0x0012);
        QCOMPARE(get.toByteArray(), kGet);
        QCOMPARE(get.size(), qint64(16));
    }

    void parsesDatagram()
    {
        const VyrexGet get(kGet);
        QCOMPARE(get.getType(), quint16(0x0105));
        QCOMPARE(get.getSequenceNumber(), quint32(3));
        QCOMPARE(get.getToken(), quint16(0x0012));
        // Thirteen bytes hold only the first byte of the two-byte token at offsets 12 to 13, so it
        // reads as 0.
        QCOMPARE(VyrexGet(kGet.left(13)).getToken(), quint16(0));
    }

    void textAndJsonForms()
    {
        const VyrexGet get(3, 0x0012);
        QCOMPARE(get.bodyToString(), QStringLiteral("Property Name: 18\r\n"));
        const QJsonObject json = get.toJson();
        QCOMPARE(json.value(QStringLiteral("Property Name")).toString(), QStringLiteral("18"));
        QCOMPARE(json.size(), 5);
    }
};

QTEST_APPLESS_MAIN(TestVyrexGet)
#include "tst_vyrexget.moc"
