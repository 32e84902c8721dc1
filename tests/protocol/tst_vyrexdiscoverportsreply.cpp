/*
 * Checks how a discover-ports reply datagram is parsed into per-port type codes, type names and a
 * text dump, and that it writes its bytes back unchanged. After the 12-byte header, the body holds
 * a port count byte and three uninterpreted bytes. Then come 8-byte entries, each led by a port
 * number and a type code. Rows cover duplicate ports, unknown types, truncated bodies and a
 * body-less datagram, where absent bytes are read as zeros.
 */
#include "vyrexdiscoverportsreply.h"

#include <QJsonObject>
#include <QTest>

namespace {

// Shared header that every row extends with its own body, so type and sequence are the same in all
// rows.
const QByteArray kHeader = QByteArray::fromHex(
    "04 01 dc 4a"   // magic
    "01 00"         // version 1
    "0b 00"         // type: discover ports reply
    "05 00 00 00"); // sequence 5

using CodeMap = QMap<quint8, quint8>;

} // namespace

class TestVyrexDiscoverPortsReply : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void parses_data()
    {
        QTest::addColumn<QByteArray>("datagram");
        QTest::addColumn<CodeMap>("codes");
        QTest::addColumn<IntToStringMap>("names");
        QTest::addColumn<QString>("text");

        QTest::newRow("no ports") << kHeader + QByteArray::fromHex(
            "00"            // port count
            "00"            // not interpreted
            "00 00")        // not interpreted
            << CodeMap{} << IntToStringMap{} << "Port Count : 0\r\n";
        // Type codes map to names as 1 DMX Out Blinkscan, 2 DMX Out, 3 CA Out, 4 WVK and 5 RDM;
        // any other code, such as 9, gets "Null".
        QTest::newRow("two ports") << kHeader + QByteArray::fromHex(
            "02 00 00 00"                  // port count 2, two fields not interpreted
            "01 01 00 00 00 00 00 00"      // port 1, type 1 (DMX out blinkscan)
            "02 04 00 00 00 00 00 00")     // port 2, type 4 (WVK)
            << CodeMap{{1, 1}, {2, 4}}
            << IntToStringMap{{1, QStringLiteral("DMX Out Blinkscan")}, {2, QStringLiteral("WVK")}}
            << "Port Count : 2\r\n  Port Number : 1 - Port Type : 1\r\n  Port Number : 2 - Port Type : 4\r\n";
        // Both maps keep one value per port number, so the second entry for port 1 replaces type 2
        // with 3, while the text still lists both entries in order.
        QTest::newRow("later entry for a port wins") << kHeader + QByteArray::fromHex(
            "02 00 00 00"                  // port count 2
            "01 02 00 00 00 00 00 00"      // port 1, type 2 (DMX out)
            "01 03 00 00 00 00 00 00")     // port 1, type 3 (CA out)
            << CodeMap{{1, 3}} << IntToStringMap{{1, QStringLiteral("CA Out")}}
            << "Port Count : 2\r\n  Port Number : 1 - Port Type : 2\r\n  Port Number : 1 - Port Type : 3\r\n";
        QTest::newRow("RDM and unknown types") << kHeader + QByteArray::fromHex(
            "02 00 00 00"                  // port count 2
            "03 05 aa aa bb bb bb bb"      // port 3, type 5 (RDM), uninterpreted bytes
            "04 09 00 00 00 00 00 00")     // port 4, type 9 (no name)
            << CodeMap{{3, 5}, {4, 9}}
            << IntToStringMap{{3, QStringLiteral("RDM")}, {4, QStringLiteral("Null")}}
            << "Port Count : 2\r\n  Port Number : 3 - Port Type : 5\r\n  Port Number : 4 - Port Type : 9\r\n";
        // A count of 3 asks for 24 entry bytes but only 10 follow. The second entry takes port 5,
        // type 3 from its two bytes, and the third is all zeros, giving port 0, type 0 and the
        // name "Null".
        QTest::newRow("short: missing entries are zeros") << kHeader + QByteArray::fromHex(
            "03 00 00 00"                  // port count 3
            "02 02 00 00 00 00 00 00"      // port 2, type 2
            "05 03")                       // port 5, type 3, cut short
            << CodeMap{{2, 2}, {5, 3}, {0, 0}}
            << IntToStringMap{{2, QStringLiteral("DMX Out")}, {5, QStringLiteral("CA Out")},
                              {0, QStringLiteral("Null")}}
            << "Port Count : 3\r\n  Port Number : 2 - Port Type : 2\r\n  Port Number : 5 - Port Type : 3\r\n"
               "  Port Number : 0 - Port Type : 0\r\n";
        QTest::newRow("header only") << kHeader << CodeMap{} << IntToStringMap{} << "Port Count : 0\r\n";
    }

    void parses()
    {
        QFETCH(QByteArray, datagram);
        QFETCH(CodeMap, codes);
        QFETCH(IntToStringMap, names);
        QFETCH(QString, text);
        const VyrexDiscoverPortsReply reply(datagram);
        QCOMPARE(reply.getType(), quint16(0x000B));
        QCOMPARE(reply.getPortTypeCodes(), codes);
        QCOMPARE(reply.getPortTypes(), names);
        QCOMPARE(reply.bodyToString(), text);
        // Every row expects size 12, the header length, whatever its body holds.
        QCOMPARE(reply.size(), qint64(12));
        QCOMPARE(reply.toJson().size(), 4);
    }

    void fullCountOnAnEmptyBody()
    {
        // 255 ports announced, none present: 255 zero entries, nothing read
        // past the datagram.
        const VyrexDiscoverPortsReply reply(kHeader + QByteArray::fromHex("ff"));
        // Entries follow the announced count, so all 255 zero entries are kept, while the name map
        // collapses them into the single key 0.
        QCOMPARE(reply.getEntries().size(), 255);
        QCOMPARE(reply.getPortTypes(), (IntToStringMap{{0, QStringLiteral("Null")}}));
    }

    void writesBack()
    {
        const QByteArray datagram = kHeader + QByteArray::fromHex(
            "02 07 34 12"                  // port count 2, uninterpreted 0x07 and 0x1234
            "01 01 aa bb 01 02 03 04"      // port 1, type 1, uninterpreted bytes
            "02 05 00 00 00 00 00 00");    // port 2, type 5
        // The count's neighbours 0x07 and 0x1234 and the bytes after each type code must reappear
        // byte for byte, not as zeros.
        QCOMPARE(VyrexDiscoverPortsReply(datagram).toByteArray(), datagram);
    }
};

QTEST_APPLESS_MAIN(TestVyrexDiscoverPortsReply)
#include "tst_vyrexdiscoverportsreply.moc"
