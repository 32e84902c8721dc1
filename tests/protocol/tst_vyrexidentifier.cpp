/*
 * Checks the identifier helpers and the process-wide sequence counter. Serials are 64-bit values
 * shown as eight hex digits, or, once the upper 32 bits are set, as a high part of at least four
 * digits, a colon and eight low digits; malformed text parses to 0. Further tests cover version
 * text, comparing serials by value, spotting special-purpose addresses, and
 * SequenceNumberGenerator, which starts at 1, skips 0 when it wraps and gives distinct numbers to
 * concurrent threads.
 */
#include "sequencenumbergenerator.h"
#include "vyrexidentifier.h"

#include <QSet>
#include <QTest>
#include <QThread>
#include <QVector>

class TestVyrexIdentifier : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void firstSequenceNumberIsOne()
    {
        // Must run before anything else takes a number in this process.
        QCOMPARE(SequenceNumberGenerator::instance().next(), quint32(1));
        QCOMPARE(SequenceNumberGenerator::instance().next(), quint32(2));
    }

    void textForms_data()
    {
        QTest::addColumn<quint64>("value");
        QTest::addColumn<QString>("full");
        QTest::addColumn<QString>("compact");

        // The compact form drops leading zeros only for values that fit 32 bits, with zero kept as
        // "0"; wider values just lose the colon, so 1 << 32 becomes 000100000000.
        QTest::newRow("zero") << quint64(0) << "00000000" << "0";
        QTest::newRow("short serial") << quint64(0x1A2B) << "00001A2B" << "1A2B";
        QTest::newRow("largest serial") << quint64(0xFFFFFFFFu) << "FFFFFFFF" << "FFFFFFFF";
        QTest::newRow("smallest uid") << (Q_UINT64_C(1) << 32) << "0001:00000000" << "000100000000";
        QTest::newRow("uid") << ((Q_UINT64_C(0x1234) << 32) | 1) << "1234:00000001" << "123400000001";
        QTest::newRow("wide uid") << Q_UINT64_C(0xFFFFFFFFFFFFFFFF) << "FFFFFFFF:FFFFFFFF"
                                  << "FFFFFFFFFFFFFFFF";
    }

    void textForms()
    {
        QFETCH(quint64, value);
        QFETCH(QString, full);
        QFETCH(QString, compact);
        QCOMPARE(serialNumberToString(value), full);
        QCOMPARE(serialNumberToCompactString(value), compact);
        // Without its version flag formatVersionNumber gives the same text as
        // serialNumberToString.
        QCOMPARE(formatVersionNumber(value, false), full);
        QCOMPARE(serialNumberFromString(full), value);
    }

    void readsBack_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<quint64>("value");

        // Outer blanks and lower case are accepted; a sign, a 0x prefix, non-hex text, bare colons
        // or more than sixteen digits all give 0.
        QTest::newRow("uid with blanks") << " 1234:00000001 " << ((Q_UINT64_C(0x1234) << 32) | 1);
        QTest::newRow("lower case") << "1a2b" << quint64(0x1A2B);
        QTest::newRow("empty") << "" << quint64(0);
        QTest::newRow("not hex") << "xyz" << quint64(0);
        QTest::newRow("17 digits") << "1234567890ABCDEF0" << quint64(0);
        QTest::newRow("sign") << "+1A" << quint64(0);
        QTest::newRow("hex prefix") << "0x1A" << quint64(0);
        QTest::newRow("only colons") << "::" << quint64(0);
    }

    void readsBack()
    {
        QFETCH(QString, text);
        QFETCH(quint64, value);
        QCOMPARE(serialNumberFromString(text), value);
    }

    void versionText_data()
    {
        QTest::addColumn<quint64>("value");
        QTest::addColumn<QString>("text");
        // Bits 16 and up print as eight hex digits, then bits 8 to 15 and bits 0 to 7 each as at
        // least two decimal digits: 0x20A05 gives 00000002, 10 and 05.
        QTest::newRow("1.02.03") << quint64(0x10203) << "00000001.0203";
        QTest::newRow("decimal minor") << quint64(0x20A05) << "00000002.1005";
        QTest::newRow("zero") << quint64(0) << "00000000.0000";
        QTest::newRow("wide major") << Q_UINT64_C(0xFFFFFFFFFFFF) << "FFFFFFFF.255255";
    }

    void versionText()
    {
        QFETCH(quint64, value);
        QFETCH(QString, text);
        QCOMPARE(formatVersionNumber(value, true), text);
    }

    void normalises()
    {
        QCOMPARE(normalizeSerialNumberText(QStringLiteral("  12:34:56 \t")), QStringLiteral("123456"));
    }

    // Serials name the same device by value, whatever form each is written in.
    void sameSerialNumber_data()
    {
        QTest::addColumn<QString>("first");
        QTest::addColumn<QString>("second");
        QTest::addColumn<bool>("same");
        // Serials match when they name the same number in either order, so leading zeros, case and
        // the colon make no difference; text that is no serial, and zero, match nothing, not even
        // themselves.
        QTest::newRow("leading zeros") << "000E0001" << "E0001" << true;
        QTest::newRow("letter case") << "e0001" << "000E0001" << true;
        QTest::newRow("48-bit colon form") << "7A51:30000011" << "7A5130000011" << true;
        QTest::newRow("48-bit, zeros and case") << "00007a5130000011" << "7A51:30000011" << true;
        QTest::newRow("other device") << "000E0001" << "000E0002" << false;
        QTest::newRow("prefix is no other form") << "E0001" << "E00010" << false;
        QTest::newRow("no serial") << "xyz" << "xyz" << false;
        QTest::newRow("zero names no device") << "0" << "00000000" << false;
        QTest::newRow("empty") << "" << "" << false;
    }

    void sameSerialNumber()
    {
        QFETCH(QString, first);
        QFETCH(QString, second);
        QFETCH(bool, same);
        QCOMPARE(isSameSerialNumber(first, second), same);
        QCOMPARE(isSameSerialNumber(second, first), same);
    }

    void knownSubnets_data()
    {
        QTest::addColumn<QString>("address");
        QTest::addColumn<bool>("known");
        for (const char *a : {"255.255.255.255", "169.254.1.1", "127.0.0.1", "224.0.0.251", "0.1.2.3",
                              "100.64.0.1", "198.19.255.255", "198.18.0.1", "250.1.1.1", "192.0.2.7",
                              "203.0.113.9", "::1", "fe80::1", "ff02::fb"})
            QTest::newRow(a) << QString::fromLatin1(a) << true;
        for (const char *a : {"10.1.2.3", "172.16.0.1", "192.168.0.1", "100.128.0.1", "198.20.0.1",
                              "172.31.250.10", "not an address", ""})
            QTest::newRow(a) << QString::fromLatin1(a) << false;
    }

    void knownSubnets()
    {
        QFETCH(QString, address);
        QFETCH(bool, known);
        QCOMPARE(isInKnownSubnet(address), known);
    }

    void sequenceWrapSkipsZero()
    {
        auto &generator = SequenceNumberGenerator::instance();
        // Starting at 0xFFFFFFFF shows the wrap: that value is handed out, then 1, never 0.
        generator.resetForTest(0xFFFFFFFFu);
        QCOMPARE(generator.next(), quint32(0xFFFFFFFFu));
        QCOMPARE(generator.next(), quint32(1));
    }

    void sequenceNumbersAreUniqueAcrossThreads()
    {
        constexpr int kThreads = 8;
        constexpr int kEach = 5000;
        // Each thread appends only to its own vector, so no lock is needed; 8 × 5000 = 40000
        // numbers, and a set of that size means no number was given twice.
        SequenceNumberGenerator::instance().resetForTest(100);
        QVector<QVector<quint32>> taken(kThreads);
        QVector<QThread *> threads;
        for (int t = 0; t < kThreads; ++t) {
            threads << QThread::create([&taken, t] {
                for (int i = 0; i < kEach; ++i)
                    taken[t].append(SequenceNumberGenerator::instance().next());
            });
            threads.last()->start();
        }
        QSet<quint32> all;
        for (int t = 0; t < kThreads; ++t) {
            // Waiting first ensures the thread's appends are complete before its vector is read;
            // QThread::create leaves the thread to the caller to delete.
            threads[t]->wait();
            delete threads[t];
            for (quint32 v : taken[t])
                all.insert(v);
        }
        QCOMPARE(all.size(), kThreads * kEach);
    }
};

QTEST_APPLESS_MAIN(TestVyrexIdentifier)
#include "tst_vyrexidentifier.moc"
