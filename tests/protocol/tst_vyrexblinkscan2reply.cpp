#include "vyrexblinkscan2reply.h"

#include <QJsonObject>
#include <QTest>

namespace {

const QByteArray kHeader = QByteArray::fromHex(
    "04 01 dc 4a"   // magic
    "01 00"         // version 1
    "08 02"         // type: blink scan 2 reply
    "0e 00 00 00"); // sequence 14

// One entry as "port/type/length/location/serial/nodes" for compact tables.
QString describe(const VyrexBlinkScan2ReplyEntry &entry)
{
    return QStringLiteral("%1/%2/%3/%4/%5/%6")
        .arg(uint(entry.getPortNumber()))
        .arg(uint(entry.getType()))
        .arg(uint(entry.getLength()))
        .arg(uint(entry.getEntryValue()))
        .arg(entry.getSerialNumber())
        .arg(entry.getNodeCount());
}

QStringList describeAll(const QList<VyrexBlinkScan2ReplyEntry> &entries)
{
    QStringList lines;
    for (const auto &entry : entries)
        lines.append(describe(entry));
    return lines;
}

} // namespace

class TestVyrexBlinkScan2Reply : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void parses_data()
    {
        QTest::addColumn<QByteArray>("datagram");
        QTest::addColumn<QStringList>("entries");
        QTest::addColumn<bool>("more");
        QTest::addColumn<int>("jsonEntries");

        QTest::newRow("two serial items") << kHeader + QByteArray::fromHex(
            "02"            // entry count
            "01"            // more replies follow
            "00 00"         // not interpreted
            "01 01 04 00"   // head: port 1, type 1 (serial), length 4
            "34 12 00 00"   // serial 0x1234
            "cd ab 00 00")  // serial 0xABCD
            << QStringList{"1/1/4/0/1234/1", "1/1/4/0/ABCD/1"} << true << 2;
        QTest::newRow("WVK item") << kHeader + QByteArray::fromHex(
            "01 00 00 00"   // entry count 1, no more replies
            "02 03 06 00"   // head: port 2, type 3 (WVK), length 6
            "05 00"         // location index 5
            "ef cd ab 89"   // serial low part
            "23 01")        // serial high part
            << QStringList{"2/3/6/5/12389ABCDEF/1"} << false << 1;
        QTest::newRow("RDM item") << kHeader + QByteArray::fromHex(
            "01 00 00 00"   // entry count 1
            "04 04 06 00"   // head: port 4, type 4 (RDM), length 6
            "78 56 34 12"   // serial low part
            "51 7a")        // serial high part
            << QStringList{"4/4/6/0/7A5112345678/1"} << false << 1;
        QTest::newRow("count items, each after the first with its own head") << kHeader + QByteArray::fromHex(
            "02 00 00 00"   // entry count 2
            "01 02 00 00"   // head: port 1, type 2 (CA)
            "03 00 00 00"   // node count 3
            "02 02 00 00"   // head: port 2, type 2
            "07 00 00 00")  // node count 7
            << QStringList{"1/2/0/0/0/3", "2/2/0/0/0/7"} << false << 2;
        QTest::newRow("a new head's type governs later items") << kHeader + QByteArray::fromHex(
            "03 00 00 00"   // entry count 3
            "01 02 00 00"   // head: port 1, type 2 (CA)
            "03 00 00 00"   // node count 3
            "02 01 04 00"   // head: port 2, type 1 (serial)
            "07 00 00 00"   // node count 7, listed under the new head
            "99 00 00 00")  // serial 0x99
            << QStringList{"1/2/0/0/0/3", "2/1/4/0/0/7", "2/1/4/0/99/1"} << false << 3;
        QTest::newRow("unknown type gives no entries") << kHeader + QByteArray::fromHex(
            "03 00 00 00"   // entry count 3
            "01 09 00 00")  // head: port 1, type 9
            << QStringList{} << false << 3;
        QTest::newRow("more replies 2 means none follow") << kHeader + QByteArray::fromHex(
            "00 02 00 00"   // entry count 0, more replies 2
            "01 01 04 00")  // head
            << QStringList{} << false << 0;
        QTest::newRow("short: items past the end read as 0") << kHeader + QByteArray::fromHex(
            "03 01 00 00"   // entry count 3, more replies
            "01 01 04 00"   // head: port 1, type 1
            "34 12")        // serial cut short
            << QStringList{"1/1/4/0/0/1", "1/1/4/0/0/1", "1/1/4/0/0/1"} << true << 3;
        QTest::newRow("short: missing head") << kHeader + QByteArray::fromHex("02 00")
            << QStringList{} << false << 2;
        QTest::newRow("short: count item past the end") << kHeader + QByteArray::fromHex(
            "02 00 00 00"   // entry count 2
            "01 02 00 00"   // head: port 1, type 2
            "03 00 00 00")  // node count 3, then nothing
            << QStringList{"1/2/0/0/0/3", "0/0/0/0/0/0"} << false << 2;
        QTest::newRow("header only") << kHeader << QStringList{} << false << 0;
    }

    void parses()
    {
        QFETCH(QByteArray, datagram);
        QFETCH(QStringList, entries);
        QFETCH(bool, more);
        QFETCH(int, jsonEntries);
        const VyrexBlinkScan2Reply reply(datagram);
        QCOMPARE(reply.getType(), quint16(0x0208));
        QCOMPARE(describeAll(reply.getEntries()), entries);
        QCOMPARE(reply.hasMoreReplies(), more);
        const QJsonObject json = reply.toJson();
        QCOMPARE(json.value("Entries").toInt(), jsonEntries);
        QCOMPARE(json.size(), 6);
        QCOMPARE(reply.size(), qint64(12));
    }

    void textForm()
    {
        const VyrexBlinkScan2Reply reply(kHeader + QByteArray::fromHex(
            "02 01 00 00"   // entry count 2, more replies follow
            "03 03 06 00"   // head: port 3, type 3 (WVK), length 6
            "05 00 ef cd ab 89 23 01"    // location 5, serial 0x12389ABCDEF
            "06 00 01 00 00 00 00 00")); // location 6, serial 1
        QCOMPARE(reply.bodyToString(), QStringLiteral(
            "Entries: 2\r\nMore: 1\r\n"
            "Count : 1\n"
            "Port Number : 3\nType : WVK\nLength : 6\nLocation :    5\nSerial : 12389ABCDEF\nNode Count: 1\n"
            "Count : 2\n"
            "Port Number : 3\nType : WVK\nLength : 6\nLocation :    6\nSerial : 1\nNode Count: 1\n"));
        QCOMPARE(reply.toJson().value("More").toInt(), 1);
    }

    void entryTypeNames_data()
    {
        QTest::addColumn<int>("type");
        QTest::addColumn<QString>("name");
        QTest::newRow("1") << 1 << "Serial";
        QTest::newRow("2") << 2 << "CA";
        QTest::newRow("3") << 3 << "WVK";
        QTest::newRow("4") << 4 << "RDM";
        QTest::newRow("0") << 0 << "None";
        QTest::newRow("9") << 9 << "None";
    }

    void entryTypeNames()
    {
        QFETCH(int, type);
        QFETCH(QString, name);
        QCOMPARE(VyrexBlinkScan2ReplyEntry::typeName(quint8(type)), name);
    }

    void writesBack_data()
    {
        QTest::addColumn<QByteArray>("datagram");
        QTest::newRow("serials") << kHeader + QByteArray::fromHex("02 01 00 00 01 01 04 00 34 12 00 00 cd ab 00 00");
        QTest::newRow("WVK") << kHeader + QByteArray::fromHex("01 00 00 00 02 03 06 00 05 00 ef cd ab 89 23 01");
        QTest::newRow("RDM") << kHeader + QByteArray::fromHex("01 00 00 00 04 04 06 00 78 56 34 12 51 7a");
        QTest::newRow("counts") << kHeader + QByteArray::fromHex("02 00 00 00 01 02 00 00 03 00 00 00 02 02 00 00 07 00 00 00");
    }

    void writesBack()
    {
        QFETCH(QByteArray, datagram);
        QCOMPARE(VyrexBlinkScan2Reply(datagram).toByteArray(), datagram);
    }
};

QTEST_APPLESS_MAIN(TestVyrexBlinkScan2Reply)
#include "tst_vyrexblinkscan2reply.moc"
