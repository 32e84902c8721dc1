/*
 * Checks that a default DnsQuery serializes to one PTR question for _corvo._tcp.local, and that
 * DnsHeader reads the flags and the question and answer counts from a big-endian stream. Fields
 * that a short or empty message lacks read as zero.
 */
#include "dnsheader.h"
#include "dnsquery.h"

#include <QDataStream>
#include <QTest>

class TestDnsQuery : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void question()
    {
        // Layout: a 12-byte header of six 16-bit fields, then the name as length-prefixed labels
        // ending in a zero byte, then type and class.
        const QByteArray expected = QByteArray::fromHex(
            "00 00"          // id
            "00 00"          // flags: standard query
            "00 01"          // one question
            "00 00 00 00"    // answer and authority counts
            "00 00"          // additional count
            "06 5f 63 6f 72 76 6f"   // "_corvo"
            "04 5f 74 63 70"         // "_tcp"
            "05 6c 6f 63 61 6c"      // "local"
            "00"             // end of name
            "00 0c"          // type PTR
            "00 01");        // class IN
        const QByteArray bytes = DnsQuery().toByteArray();
        QCOMPARE(bytes.toHex(' '), expected.toHex(' '));
        // 12 header bytes, 19 name bytes (7 + 5 + 6 + 1) and 4 bytes of type and class give 35.
        QCOMPARE(bytes.size(), qsizetype(35));
    }

    void header_data()
    {
        QTest::addColumn<QByteArray>("message");
        QTest::addColumn<quint16>("flags");
        QTest::addColumn<quint16>("questionCount");
        QTest::addColumn<quint16>("answerCount");
        // The header has id 0x1234, flags 0x8400, no questions, 4 answers, no authority records
        // and 1 additional record. Only the flags and the first two counts are checked.
        QTest::newRow("answer") << QByteArray::fromHex("12 34 84 00 00 00 00 04 00 00 00 01")
                                << quint16(0x8400) << quint16(0) << quint16(4);
        QTest::newRow("our own question") << DnsQuery().toByteArray() << quint16(0) << quint16(1) << quint16(0);
        // Only the first byte of the flags field is present, so the flags read as 0, not 0x8400.
        QTest::newRow("short message reads zeros") << QByteArray::fromHex("00 00 84")
                                                   << quint16(0) << quint16(0) << quint16(0);
        QTest::newRow("empty") << QByteArray() << quint16(0) << quint16(0) << quint16(0);
    }

    void header()
    {
        QFETCH(QByteArray, message);
        QFETCH(quint16, flags);
        QFETCH(quint16, questionCount);
        QFETCH(quint16, answerCount);
        QDataStream stream(message);
        // DNS fields are in network byte order. QDataStream is big-endian by default, so this line
        // only states that requirement openly.
        stream.setByteOrder(QDataStream::BigEndian);
        DnsHeader dnsHeader;
        dnsHeader.read(stream);
        QCOMPARE(dnsHeader.flags(), flags);
        QCOMPARE(dnsHeader.questionCount(), questionCount);
        QCOMPARE(dnsHeader.answerCount(), answerCount);
    }
};

QTEST_GUILESS_MAIN(TestDnsQuery)
#include "tst_dnsquery.moc"
