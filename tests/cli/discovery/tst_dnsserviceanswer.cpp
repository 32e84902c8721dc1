#include "dnsconstants.h"
#include "dnsheader.h"
#include "dnsserviceanswer.h"
#include "serviceanswerbuilder.h"

#include <QBuffer>
#include <QDataStream>
#include <QTest>

using Table = QHash<QString, QString>;

namespace {
// A device's whole answer, as the builder makes it by default.
const QByteArray kGoldenAnswer = QByteArray::fromHex(
    "00 00 84 00 00 00 00 04 00 00 00 00"   // header: authoritative answer, 4 answers
    // PTR record (offset 12)
    "06 5f 63 6f 72 76 6f 04 5f 74 63 70 05 6c 6f 63 61 6c 00"   // _corvo._tcp.local
    "00 0c 00 01"        // type PTR, class IN
    "00 00 11 94"        // ttl 4500
    "00 06"              // data length
    "03 67 77 31 c0 0c"  // instance "gw1" (offset 41) + pointer to the service name
    // SRV record (offset 47)
    "c0 29"              // name: pointer to offset 41
    "00 21 80 01 00 00 00 78"   // type SRV, class IN with cache flush, ttl 120
    "00 11"              // data length 17
    "00 00 00 00"        // priority, weight
    "1f 90"              // port 8080
    "03 67 77 31 05 6c 6f 63 61 6c 00"   // target gw1.local (offset 65)
    // A record (offset 76)
    "c0 41"              // name: pointer to the target
    "00 01 80 01 00 00 00 78 00 04"
    "c6 12 00 02"        // 198.18.0.2
    // TXT record (offset 92)
    "c0 29"
    "00 10 80 01 00 00 11 94"
    "00 18"              // data length 24
    "0b 53 4e 3d 31 32 33 34 35 36 37 38"   // SN=12345678
    "06 44 43 3d 31 30 30"                  // DC=100
    "04 42 4e 3d 33");                      // BN=3

Table table(const QString &name, const QString &port, const QString &serial, const QString &model,
            const QString &box)
{
    Table values{{"name", name}, {"Port", port}};
    if (!serial.isNull())
        values.insert("Serial number", serial);
    if (!model.isNull())
        values.insert("Device code", model);
    if (!box.isNull())
        values.insert("Box Number", box);
    return values;
}

QByteArray withTarget(const QByteArray &target)
{
    ServiceAnswerBuilder builder;
    builder.target = target;
    return builder.build();
}

QByteArray withItems(const QList<QByteArray> &items)
{
    ServiceAnswerBuilder builder;
    builder.textItems = items;
    return builder.build();
}
} // namespace

class TestDnsServiceAnswer : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void builderMatchesGolden()
    {
        QCOMPARE(ServiceAnswerBuilder().build().toHex(' '), kGoldenAnswer.toHex(' '));
    }

    void reads_data()
    {
        QTest::addColumn<QByteArray>("message");
        QTest::addColumn<Table>("expected");

        const QString model100 = DnsServiceAnswer::modelName(100);
        QTest::newRow("golden answer") << kGoldenAnswer
            << table("gw1", "8080", "12345678", model100, "3");
        QTest::newRow("device code taken modulo 256") << withItems({"SN=1", "DC=356"})
            << table("gw1", "8080", "1", model100, {});
        QTest::newRow("device code not a number") << withItems({"SN=1", "DC=abc"})
            << table("gw1", "8080", "1", "", {});
        QTest::newRow("unknown device code") << withItems({"SN=1", "DC=7"}) << table("gw1", "8080", "1", "", {});
        QTest::newRow("empty serial number") << withItems({"SN="}) << table("gw1", "8080", "", {}, {});
        QTest::newRow("two equals signs skipped") << withItems({"SN=1=2", "BN=4"})
            << table("gw1", "8080", {}, {}, "4");
        QTest::newRow("later item wins, other items skipped") << withItems({"SN=1", "XX=2", "", "SN=9", "BN"})
            << table("gw1", "8080", "9", {}, {});
        QTest::newRow("empty first label of target") << withTarget(QByteArray("\x00", 1))
            << table("", "8080", "12345678", model100, "3");
        QTest::newRow("target as pointer to the instance name") << withTarget(QByteArray::fromHex("c0 29"))
            << table("gw1", "8080", "12345678", model100, "3");
        // A pointer must point backwards; one to itself or forwards gives no name.
        QTest::newRow("target pointing to itself") << withTarget(QByteArray::fromHex("c0 41"))
            << table("", "8080", "12345678", model100, "3");
        QTest::newRow("target pointing forwards") << withTarget(QByteArray::fromHex("c0 60"))
            << table("", "8080", "12345678", model100, "3");
        QTest::newRow("label longer than 63 bytes") << withTarget(QByteArray::fromHex("40 61 00"))
            << table("", "8080", "12345678", model100, "3");
    }

    void reads()
    {
        QFETCH(QByteArray, message);
        QFETCH(Table, expected);
        QCOMPARE(DnsServiceAnswer(message, Dns::kHeaderSize).values(), expected);
    }

    void readsFromStreamAfterHeader()
    {
        QByteArray message = kGoldenAnswer;
        QBuffer buffer(&message);
        QVERIFY(buffer.open(QIODevice::ReadOnly));
        QDataStream stream(&buffer);
        stream.setByteOrder(QDataStream::BigEndian);
        DnsHeader header;
        header.read(stream);
        QCOMPARE(header.answerCount(), quint16(4));
        const DnsServiceAnswer answer(stream);
        QCOMPARE(answer.values().value("Serial number"), QStringLiteral("12345678"));
        QCOMPARE(answer.values().value("name"), QStringLiteral("gw1"));
        QCOMPARE(buffer.pos(), qint64(message.size()));
    }

    // Every prefix of a valid answer reads without leaving it; what is cut off
    // is missing or empty.
    void truncatedAnswers()
    {
        for (qsizetype size = 0; size <= kGoldenAnswer.size(); ++size) {
            const Table values = DnsServiceAnswer(kGoldenAnswer.left(size), Dns::kHeaderSize).values();
            QCOMPARE(values.contains("name"), true);
            QCOMPARE(values.contains("Port"), true);
            if (size < kGoldenAnswer.size())
                QCOMPARE(values.value("Box Number"), QString());
        }
        QCOMPARE(DnsServiceAnswer(kGoldenAnswer.left(67), Dns::kHeaderSize).values(),
                 table("g", "8080", {}, {}, {}));
    }

    // A TXT string longer than its record is cut at the record's end and
    // does not swallow the next bytes of the message.
    void textStringStaysInsideItsRecord()
    {
        QByteArray message = withItems({"SN=42"});
        message[message.size() - 6] = char(0x7f);   // length byte of "SN=42" now claims 127 bytes
        message += QByteArray("\x05SN=99", 6);      // outside the record
        QCOMPARE(DnsServiceAnswer(message, Dns::kHeaderSize).values(),
                 table("gw1", "8080", "42", {}, {}));
    }

    void dataLengthBeyondMessage()
    {
        QByteArray message = withItems({"SN=42"});
        message[message.size() - 7] = char(0xff);   // TXT data length 0x00ff
        QCOMPARE(DnsServiceAnswer(message, Dns::kHeaderSize).values(), table("gw1", "8080", "42", {}, {}));
    }
};

QTEST_GUILESS_MAIN(TestDnsServiceAnswer)
#include "tst_dnsserviceanswer.moc"
