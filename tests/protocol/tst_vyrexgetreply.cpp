/*
 * Checks the get reply: the golden datagram parses into type, sequence, token and a decimal value,
 * serialises back byte for byte, and renders text and JSON. The data rows cut the datagram at
 * several lengths; each field parses only when all its bytes are present.
 */
#include "vyrexgetreply.h"

#include <QJsonObject>
#include <QTest>

namespace {

// The value bytes ff ff ff ff check that the full unsigned range prints as 4294967295, not as -1.
const QByteArray kGetReply = QByteArray::fromHex(
    "04 01 dc 4a"        // magic
    "01 00"              // version 1
    "06 01"              // type: get reply
    "05 00 00 00"        // sequence 5
    "12 00"              // token 0x0012
    "34 12"              // not interpreted, kept
    "ff ff ff ff");      // value 4294967295

} // namespace

class TestVyrexGetReply : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void parsesGoldenDatagram()
    {
        const VyrexGetReply reply(kGetReply);
        QCOMPARE(reply.getType(), quint16(0x0106));
        QCOMPARE(reply.getSequenceNumber(), quint32(5));
        QCOMPARE(reply.getToken(), quint16(0x0012));
        QCOMPARE(reply.getValue(), QStringLiteral("4294967295"));
        QCOMPARE(reply.size(), qint64(20));
        QCOMPARE(reply.toByteArray(), kGetReply); // the unnamed field is written back
    }

    void textAndJsonForms()
    {
        const VyrexGetReply reply(kGetReply);
        // The same token 0x0012 is labelled Property Address here, printed as 18, and is a JSON
        // number rather than a string.
        QCOMPARE(reply.bodyToString(),
                 QStringLiteral("Property Address: 18\r\nProperty Value: 4294967295\r\n"));
        const QJsonObject json = reply.toJson();
        QCOMPARE(json.size(), 6);
        QCOMPARE(json.value(QStringLiteral("Property Address")).toInt(), 18);
        QCOMPARE(json.value(QStringLiteral("Property Value")).toString(), QStringLiteral("4294967295"));
    }

    void shortDatagrams_data()
    {
        QTest::addColumn<int>("length");
        QTest::addColumn<quint16>("token");
        QTest::addColumn<QString>("value");
        QTest::newRow("header only") << 12 << quint16(0) << "0";
        QTest::newRow("token cut in half") << 13 << quint16(0) << "0";
        QTest::newRow("body cut after 2 bytes") << 14 << quint16(0x0012) << "0";
        // The value sits at offsets 16 to 19, so eighteen bytes leave it at "0" while the token at
        // 12 to 13 has already parsed.
        QTest::newRow("value cut") << 18 << quint16(0x0012) << "0";
        QTest::newRow("whole") << 20 << quint16(0x0012) << "4294967295";
    }

    void shortDatagrams()
    {
        QFETCH(int, length);
        QFETCH(quint16, token);
        QFETCH(QString, value);
        const VyrexGetReply reply(QByteArray(kGetReply.constData(), length));
        QCOMPARE(reply.getToken(), token);
        QCOMPARE(reply.getValue(), value);
    }
};

QTEST_APPLESS_MAIN(TestVyrexGetReply)
#include "tst_vyrexgetreply.moc"
