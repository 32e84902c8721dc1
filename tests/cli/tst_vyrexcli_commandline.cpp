/*
 * Each table row runs the built program once through runVyrexCli, then checks that it finished,
 * its exit code, its standard output and its standard error against that row.
 */
#include "vyrexclirunner.h"

#include <QtTest>

// The built program with command lines that are wrong before any network is
// used: what it prints and its exit code.
class TestVyrexCliCommandLine : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void exitCodes_data();
    void exitCodes();
};

void TestVyrexCliCommandLine::exitCodes_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<int>("exitCode");
    QTest::addColumn<QString>("out");
    QTest::addColumn<QString>("err");
    QTest::newRow("no arguments: help, 1") << QStringList{} << 1 << "Usage:" << "";
    QTest::newRow("two commands: help, 1") << QStringList{"get", "set"} << 1 << "Usage:" << "";
    QTest::newRow("-h: help, 0") << QStringList{"-h"} << 0 << "Mandatory: --nic, -i, -s, -p" << "";
    QTest::newRow("unknown option: parser error, 1") << QStringList{"--bogus", "x"} << 1 << ""
                                                     << "Unknown option 'bogus'.";
    QTest::newRow("option without value, 1") << QStringList{"get", "-i"} << 1 << "" << "Missing value after '-i'.";
}

void TestVyrexCliCommandLine::exitCodes()
{
    QFETCH(QStringList, arguments);
    QFETCH(int, exitCode);
    QFETCH(QString, out);
    QFETCH(QString, err);
    const VyrexCliRun run = runVyrexCli(arguments);
    QVERIFY(run.finished);
    COMPARE_EXIT_CODE(run, exitCode);
    // An empty expected out means standard output must be empty, since contains("") would accept
    // anything. An empty expected err gets no such case, so it accepts any standard error.
    if (out.isEmpty())
        QCOMPARE(run.out, QString());
    else
        QVERIFY2(run.out.contains(out), qPrintable(run.out));
    QVERIFY2(run.err.contains(err), qPrintable(run.err));
}

QTEST_GUILESS_MAIN(TestVyrexCliCommandLine)
#include "tst_vyrexcli_commandline.moc"
