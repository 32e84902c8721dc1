/*
 * Tests the Qmt messages. QmtDiscover formats a colon-separated line ending in a newline.
 * QmtDiscoverReply takes the address and port from an answer of exactly four fields and serializes
 * to nothing. QmtMessageProcessor emits one reply signal for every datagram, malformed ones
 * included.
 */
#include "qmtdiscover.h"
#include "qmtdiscoverreply.h"
#include "qmtmessageprocessor.h"

#include <QSignalSpy>
#include <QTest>

// The Qmt discover line, the reading of controllers' answers and the
// processor that reports them.
class TestQmtMessages : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void discoverLine()
    {
        const QByteArray line = QmtDiscover(QStringLiteral("192.168.1.10")).toByteArray();
        QCOMPARE(line, QByteArray("3166485691"     // marker 0xBCBCBCBB in decimal
                                  ":1"             // code
                                  ":192.168.1.10"  // the sender's local address
                                  ":8081"          // where answers are received
                                  "\n"));
        QCOMPARE(line.size(), qsizetype(31));
    }

    void reply_data()
    {
        QTest::addColumn<QByteArray>("datagram");
        QTest::addColumn<QString>("address");
        QTest::addColumn<quint32>("port");
        QTest::newRow("answer") << QByteArray("3166485691:1:10.0.0.7:9000\n") << "10.0.0.7" << quint32(9000);
        // Only the third and fourth fields are read. The marker and code fields are not checked.
        QTest::newRow("first two fields ignored") << QByteArray("0:0:10.0.0.7:9000") << "10.0.0.7"
                                                  << quint32(9000);
        QTest::newRow("carriage return before line feed") << QByteArray("1:1:10.0.0.7:9000\r\n") << "10.0.0.7"
                                                           << quint32(9000);
        // Blanks around the port are trimmed before it is converted.
        QTest::newRow("blanks around the port") << QByteArray("1:1:10.0.0.7: 9000 ") << "10.0.0.7"
                                                << quint32(9000);
        // The reply keeps the port as a 32-bit number, so 70000 survives here. Only the processor
        // cuts it to 16 bits.
        QTest::newRow("port above 16 bits") << QByteArray("1:1:10.0.0.7:70000") << "10.0.0.7" << quint32(70000);
        // A port that is not wholly numeric reads as 0, while the address is still kept.
        QTest::newRow("port not a number") << QByteArray("1:1:10.0.0.7:90x") << "10.0.0.7" << quint32(0);
        // 4294967296 is 2^32, which does not fit in 32 bits, so the port reads as 0.
        QTest::newRow("port above 32 bits") << QByteArray("1:1:10.0.0.7:4294967296") << "10.0.0.7"
                                            << quint32(0);
        // Any field count other than four leaves both the address and the port empty.
        QTest::newRow("three fields") << QByteArray("1:10.0.0.7:9000") << "" << quint32(0);
        // The colons of an IPv6 address make five fields, so the answer is rejected.
        QTest::newRow("five fields") << QByteArray("1:1:fe80::1:9000") << "" << quint32(0);
        QTest::newRow("empty") << QByteArray() << "" << quint32(0);
    }

    void reply()
    {
        QFETCH(QByteArray, datagram);
        QFETCH(QString, address);
        QFETCH(quint32, port);
        const QmtDiscoverReply reply(datagram);
        QCOMPARE(reply.address(), address);
        QCOMPARE(reply.port(), port);
        // A reply is only parsed and never serialized, so its bytes are empty.
        QCOMPARE(reply.toByteArray(), QByteArray());
    }

    void processorReportsEveryAnswer_data()
    {
        QTest::addColumn<QByteArray>("datagram");
        QTest::addColumn<QString>("address");
        QTest::addColumn<quint16>("commPort");
        QTest::newRow("answer") << QByteArray("3166485691:1:10.0.0.7:9000\n") << "10.0.0.7" << quint16(9000);
        // The processor cuts the port to 16 bits: 70000 becomes 4464.
        QTest::newRow("port cut to 16 bits") << QByteArray("1:1:10.0.0.7:70000") << "10.0.0.7" << quint16(4464);
        QTest::newRow("malformed answer") << QByteArray("1:10.0.0.7:9000") << "" << quint16(0);
    }

    void processorReportsEveryAnswer()
    {
        QFETCH(QByteArray, datagram);
        QFETCH(QString, address);
        QFETCH(quint16, commPort);
        QmtMessageProcessor processor;
        QSignalSpy replies(&processor, &QmtMessageProcessor::signalDiscoverReply);
        processor.parseReceivedMessage(datagram, QStringLiteral("198.18.0.2"), 50000);
        QCOMPARE(replies.size(), 1);
        QCOMPARE(replies.at(0).at(0).toString(), address);
        // The second argument is the sender's own port, and the third is the port read from the
        // answer.
        QCOMPARE(replies.at(0).at(1).value<quint16>(), quint16(50000));
        QCOMPARE(replies.at(0).at(2).value<quint16>(), commPort);
    }
};

QTEST_GUILESS_MAIN(TestQmtMessages)
#include "tst_qmtmessages.moc"
