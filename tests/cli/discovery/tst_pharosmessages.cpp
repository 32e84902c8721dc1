/*
 * Tests the Pharos message types. PharosDiscover builds and parses the six-byte discover datagram.
 * PharosDiscoverReply reads the "(key=value)" pairs of a reply within its declared length and
 * writes them back. PharosMessageProcessor sorts each received datagram by its 16-bit type and
 * emits the matching signal, or none.
 */
#include "pharosdiscover.h"
#include "pharosdiscoverreply.h"
#include "pharosmessageprocessor.h"

#include <QSignalSpy>
#include <QTest>

namespace {
// A discover reply: type, total length, pairs text.
QByteArray reply(const QByteArray &pairs)
{
    QByteArray datagram = QByteArray::fromHex("01 02");   // type: discover reply
    // For example, "(a=1)" is 5 bytes, so the length is 9, written as "00 09".
    const int length = int(pairs.size()) + 4;
    datagram.append(char(length >> 8)).append(char(length & 0xff));
    return datagram + pairs;
}
} // namespace

// The Pharos discover datagram, the reading of controllers' replies and the
// processor that sorts received datagrams.
class TestPharosMessages : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void discover()
    {
        const QByteArray expected = QByteArray::fromHex(
            "01 01"    // type: discover
            "00 06"    // length
            "00 f8");  // discover code
        QCOMPARE(PharosDiscover().toByteArray().toHex(' '), expected.toHex(' '));
        // Parsing the built bytes gives back each field, and the raw data stays the same.
        const PharosDiscover parsed(expected);
        QCOMPARE(parsed.messageType(), quint16(0x0101));
        QCOMPARE(parsed.length(), quint16(6));
        QCOMPARE(parsed.discoverCode(), quint16(0xf8));
        QCOMPARE(parsed.rawData(), expected);
    }

    void replyPairs_data()
    {
        QTest::addColumn<QByteArray>("datagram");
        QTest::addColumn<QJsonObject>("properties");
        QTest::newRow("variant and type exchanged")
            << reply("(name=Ctl 1),(variant=Model A),(type=4)")
            << QJsonObject{{"name", "Ctl 1"}, {"type", "Model A"}, {"variant", "4"}};
        // The exchange replaces text, not keys: "typed" contains "type", so it becomes "variantd".
        QTest::newRow("exchange rewrites values") << reply("(type=x),(serial=typed)")
                                                  << QJsonObject{{"variant", "x"}, {"serial", "variantd"}};   // "type" in "typed" replaced
        QTest::newRow("text after a second = dropped") << reply("(note=a=b)") << QJsonObject{{"note", "a"}};
        QTest::newRow("later pair wins") << reply("(a=1),(a=2)") << QJsonObject{{"a", "2"}};
        // The text is split at commas, so "b)" has no "=" and is skipped, while "name=a" stays.
        QTest::newRow("part without = skipped") << reply("(name=a,b),(x=1)")
                                                << QJsonObject{{"name", "a"}, {"x", "1"}};
        QTest::newRow("length 4: no pairs") << reply("") << QJsonObject{};
        QTest::newRow("UTF-8 text") << reply("(name=Bühne)") << QJsonObject{{"name", "Bühne"}};
        // The declared length 0xff is beyond the 9 bytes present, so the pairs are read up to the
        // end of the datagram.
        QTest::newRow("length beyond the datagram reads what is there")
            << QByteArray::fromHex("01 02 00 ff") + "(a=1)" << QJsonObject{{"a", "1"}};
        // A declared length smaller than the 4-byte header leaves no room for pairs, so nothing is
        // read.
        QTest::newRow("length below 4") << QByteArray::fromHex("01 02 00 02") + "(a=1)" << QJsonObject{};
        // Length 9 covers the header and "(a=1)" exactly, so ",(b=2)" is never read.
        QTest::newRow("bytes beyond the length not read") << QByteArray::fromHex("01 02 00 09") + "(a=1),(b=2)"
                                                          << QJsonObject{{"a", "1"}};
    }

    void replyPairs()
    {
        QFETCH(QByteArray, datagram);
        QFETCH(QJsonObject, properties);
        const PharosDiscoverReply parsed(datagram);
        QCOMPARE(parsed.messageType(), quint16(0x0102));
        QCOMPARE(parsed.properties(), properties);
    }

    void replyWritesPairsInKeyOrder()
    {
        const PharosDiscoverReply parsed(reply("(b=2),(a=1)"));
        // The pairs are written back in key order, so "(b=2),(a=1)" comes out as "(a=1),(b=2)".
        QCOMPARE(parsed.toByteArray(), reply("(a=1),(b=2)"));
    }

    void processorSortsByType_data()
    {
        QTest::addColumn<QByteArray>("datagram");
        QTest::addColumn<int>("discovers");
        QTest::addColumn<int>("replies");
        QTest::newRow("discover") << PharosDiscover().toByteArray() << 1 << 0;
        QTest::newRow("reply") << reply("(a=1)") << 0 << 1;
        // Type 0x0103 is neither discover nor reply, so neither signal is emitted.
        QTest::newRow("other type") << QByteArray::fromHex("01 03 00 04") << 0 << 0;
        // One byte is not enough for the 16-bit type, so the datagram is dropped.
        QTest::newRow("too short for a type") << QByteArray::fromHex("01") << 0 << 0;
        QTest::newRow("empty") << QByteArray() << 0 << 0;
    }

    void processorSortsByType()
    {
        QFETCH(QByteArray, datagram);
        QFETCH(int, discovers);
        QFETCH(int, replies);
        PharosMessageProcessor processor;
        QSignalSpy discoverSpy(&processor, &PharosMessageProcessor::signalDiscover);
        QSignalSpy replySpy(&processor, &PharosMessageProcessor::signalDiscoverReply);
        processor.parseReceivedMessage(datagram, QStringLiteral("198.18.0.2"), 38007);
        QCOMPARE(discoverSpy.size(), discovers);
        QCOMPARE(replySpy.size(), replies);
        if (replies) {
            // The reply is passed in the signal as a shared pointer to the parsed message, and the
            // sender's address comes as the second argument.
            const auto message = replySpy.at(0).at(0).value<QSharedPointer<const PharosDiscoverReply>>();
            QVERIFY(message);
            QCOMPARE(message->properties(), (QJsonObject{{"a", "1"}}));
            QCOMPARE(replySpy.at(0).at(1).toString(), QStringLiteral("198.18.0.2"));
        }
    }
};

QTEST_GUILESS_MAIN(TestPharosMessages)
#include "tst_pharosmessages.moc"
