/*
 * Tests parseCommandLine, which takes the whole argument list with the program name first and
 * returns a ZvParseResult. The result holds an outcome (Run, PrintHelp or Refused), an exit code,
 * an error or help text, and a filled ZvCommandLine. The table rows fix which command lines run,
 * print help or are refused, and with which exit code. Other tests check that every option reaches
 * its field, how --category is split, and what the help text lists.
 */
#include "zvcommandlineparser.h"

#include <QtTest>

// Reading VyrexCli's command line: which lines run a command, which print the
// help and which are refused, with their exit codes, and how the options fill
// the command's record.
class TestZvCommandLineParser : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void outcome_data();
    void outcome();
    void fillsEveryField();
    void categories_data();
    void categories();
    void helpListsCommandsAndOptions();
};

namespace {

// parseCommandLine is given a list whose first entry is the program name, as in a real argv, so
// each test list is prefixed with one.
QStringList argv(const QStringList &arguments)
{
    return QStringList{QStringLiteral("VyrexCli")} + arguments;
}

} // namespace

void TestZvCommandLineParser::outcome_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<int>("outcome");
    QTest::addColumn<int>("exitCode");

    // The outcomes are cast to int so the rows need only int columns.
    const int run = int(ZvParseResult::Outcome::Run);
    const int help = int(ZvParseResult::Outcome::PrintHelp);
    const int refused = int(ZvParseResult::Outcome::Refused);
    // A line with no command, two commands or only options prints the help but exits with 1. An
    // explicit -h or --help exits with 0, even when a command is given.
    QTest::newRow("no arguments") << QStringList{} << help << 1;
    QTest::newRow("two commands") << QStringList{"get", "set"} << help << 1;
    QTest::newRow("only options") << QStringList{"--nic", "198.18.0.1"} << help << 1;
    QTest::newRow("-h") << QStringList{"-h"} << help << 0;
    QTest::newRow("--help with a command") << QStringList{"get", "--help"} << help << 0;
    // An unknown option, or an option missing its value, is refused with exit code 1 instead of
    // printing the help.
    QTest::newRow("unknown option") << QStringList{"--bogus", "x"} << refused << 1;
    QTest::newRow("option without value") << QStringList{"get", "-i"} << refused << 1;
    QTest::newRow("one command") << QStringList{"discover-supplies"} << run << 0;
    // The parser accepts any single command name; this row shows it does not check the name
    // against the known commands.
    QTest::newRow("unknown command name parses") << QStringList{"nosuch"} << run << 0;
    QTest::newRow("scan with --all") << QStringList{"scan", "--all", "--nic", "198.18.0.1"} << run << 0;
}

void TestZvCommandLineParser::outcome()
{
    QFETCH(QStringList, arguments);
    QFETCH(int, outcome);
    QFETCH(int, exitCode);

    const ZvParseResult result = parseCommandLine(argv(arguments));
    QCOMPARE(int(result.outcome), outcome);
    QCOMPARE(result.exitCode, exitCode);
    // Each refused line must carry an error text, and each help outcome must contain the option
    // list, checked here through --nic.
    if (result.outcome == ZvParseResult::Outcome::Refused)
        QVERIFY2(!result.error.isEmpty(), "a refused line says why");
    if (result.outcome == ZvParseResult::Outcome::PrintHelp)
        QVERIFY(result.output.contains(QStringLiteral("--nic")));
}

// Long and short option forms are mixed on purpose. The -s value stays a single text, commas
// included, while --category becomes a list.
void TestZvCommandLineParser::fillsEveryField()
{
    const ZvParseResult result = parseCommandLine(argv(
        {"get-opcode", "--enableRestPublish", "--nicIpAddress", "198.18.0.1", "--ipAddress", "198.18.0.2", "-s",
         "00A1B2C3,00A1B2C4", "-p", "DMX Address", "-o", "0x0A", "-v", "[1,2]", "-f", "image.hex", "--frame",
         "[255,0]", "--format", "csv", "--translate", "OFF", "--category", "address", "--secret", "s3",
         "--priority", "high"}));
    QCOMPARE(int(result.outcome), int(ZvParseResult::Outcome::Run));
    const ZvCommandLine &line = result.commandLine;
    QCOMPARE(line.restPublish, true);
    QCOMPARE(line.nic, QStringLiteral("198.18.0.1"));
    const ZvCommandOptions &o = line.options;
    QCOMPARE(o.command, QStringLiteral("get-opcode"));
    QCOMPARE(o.ipAddress, QStringLiteral("198.18.0.2"));
    QCOMPARE(o.serialNumber, QStringLiteral("00A1B2C3,00A1B2C4"));
    QCOMPARE(o.propertyName, QStringLiteral("DMX Address"));
    QCOMPARE(o.opcode, QStringLiteral("0x0A"));
    QCOMPARE(o.value, QStringLiteral("[1,2]"));
    QCOMPARE(o.fileName, QStringLiteral("image.hex"));
    QCOMPARE(o.frame, QStringLiteral("[255,0]"));
    QCOMPARE(o.format, QStringLiteral("csv"));
    QCOMPARE(o.translate, QStringLiteral("OFF"));
    QCOMPARE(o.categories, QStringList{QStringLiteral("address")});
    QCOMPARE(o.secret, QStringLiteral("s3"));
    QCOMPARE(o.priority, QStringLiteral("high"));

    // With only a command and a flag, every option left out stays empty and restPublish stays
    // false.
    const ZvParseResult bare = parseCommandLine(argv({"scan", "-a"}));
    QCOMPARE(bare.commandLine.restPublish, false);
    QVERIFY(bare.commandLine.nic.isEmpty());
    QVERIFY(bare.commandLine.options.ipAddress.isEmpty());
    QVERIFY(bare.commandLine.options.format.isEmpty());
}

void TestZvCommandLineParser::categories_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QStringList>("expected");
    // With no --category the list holds one empty text, not none. Empty parts between commas are
    // kept, and case is not changed.
    QTest::newRow("absent gives one empty text") << QStringList{} << QStringList{""};
    QTest::newRow("empty part kept") << QStringList{"--category", "address,,settings"}
                                     << QStringList{"address", "", "settings"};
    QTest::newRow("case kept") << QStringList{"--category", "Address"} << QStringList{"Address"};
}

void TestZvCommandLineParser::categories()
{
    QFETCH(QStringList, arguments);
    QFETCH(QStringList, expected);
    // "scan" is prepended so every row has exactly one command and parses as Run.
    const ZvParseResult result = parseCommandLine(argv(QStringList{"scan"} + arguments));
    QCOMPARE(result.commandLine.options.categories, expected);
}

void TestZvCommandLineParser::helpListsCommandsAndOptions()
{
    const QString help = parseCommandLine(argv({"-h"})).output;
    // Texts taken from both the command list and the option descriptions, so the test fails if
    // either part of the help is dropped.
    for (const char *text : {"discover-supplies", "set-opcode", "Single Byte Hexadecimal (ex: 0x0A)",
                             "Serial Number of device in hex", "DMX Frame 512 Bytes", "--enableRestPublish",
                             "Output Format {json/csv}", "--priority <priority>"}) {
        QVERIFY2(help.contains(QString::fromLatin1(text)), text);
    }
}

QTEST_GUILESS_MAIN(TestZvCommandLineParser)
#include "tst_zvcommandlineparser.moc"
