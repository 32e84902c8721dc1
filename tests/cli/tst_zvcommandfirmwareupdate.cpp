/*
 * Tests the firmware-update console command with no network by giving it a fake engine through
 * setEngineFactory. Each test fills the options with optionsFor and calls checkOptions, which is
 * where the tests expect the factory to run with the device type of the first serial. It then
 * calls execute and drives the fake's signals by hand. The fake records every start and abort, so
 * a test can check what the command handed over. The command's wait state, read through
 * executeInterval and remainingExecuteTime, shows how status lines, announced pauses, silence and
 * completion restart or stop the wait that ends the command.
 */
#include "zvcommandfirmwareupdate.h"

#include "devicedictionary.h"
#include "vyrexfirmwareupdateinterface.h"
#include "vyrexidentifier.h"

#include <QSignalSpy>
#include <QTest>

#include <memory>

// The firmware-update command without a network: its option check, the
// engine it picks by device type, what it hands the engine, how it relays
// the engine's reports and how it ends. Runs in a namespace of its own (the
// command takes the process-wide network objects, which open sockets).
namespace {

// Command name that every expected warning below quotes.
const QString kCommand = QStringLiteral("firmware-update");
const QString kAddress = QStringLiteral("198.18.0.2");
const QString kFile = QStringLiteral("/tmp/image.hex");
// QTest::ignoreMessage both hides this warning and fails the test if it is not emitted word for
// word, so the text must match the command's output exactly.
const QString kUsageWarning = QStringLiteral("Command \"firmware-update\" accepts following options: --ipAddress, "
                                             "--fileName and --serialNumber[Optional].");
const QString kUnsupportedWarning = QStringLiteral("Command \"firmware-update\" Unsupported type.");
// Debug lines the command logs once it has picked an engine. kWvkLine serves both the Wvk device
// row and the RDM supply row.
const QString kTftpLine = QStringLiteral("Detected a TFTP type, creating a TFTPFirmwareUpdate object.");
const QString kTremikLine = QStringLiteral("Detected RDM type, creating a TremikFirmwareUpdateInterface object.");
const QString kSecureLine = QStringLiteral("Detected Fixture type, using ZVDMXSecureFirmwareUpdateInterface");
const QString kWvkLine = QStringLiteral("Detected a Wvk type, creating a WvkFirmwareUpdateInterface object.");

// Serials of the built-in device descriptions, one per device type.
const QString kNvuSerial = QStringLiteral("00120001");
const QString kEthernetSerial = QStringLiteral("00200001");
const QString kEthernetFixtureSerial = QStringLiteral("00300001");
const QString kKeypadSerial = QStringLiteral("FDB60001");
const QString kFixtureSerial = QStringLiteral("000E0001");
const QString kRdmFixtureSerial = QStringLiteral("7A5130000001");
const QString kWvkSerial = QStringLiteral("7A5140000001");
const QString kRdmNvuSerial = QStringLiteral("00130001");
// The rows expect this serial to map to OTHER and the next to UNKNOWN; engineFollowsTheFirstSerial
// checks both against the dictionary before using them.
const QString kOtherSerial = QStringLiteral("00F00001");
const QString kUnknownSerial = QStringLiteral("00990001");


// An engine that records how it was started and reports when told to.
class FakeEngine : public VyrexFirmwareUpdateInterface
{
public:
    // One entry per call of either of the first two start overloads. The overload that takes an
    // address and a bool leaves serialNumbers and productCode empty.
    struct Start
    {
        QString address;
        QStringList serialNumbers;
        QString productCode;
        QString fileName;
    };

    // Counted in findingStarts as well as appended to starts, so a test can tell this overload
    // apart from the serial-list one.
    void startFirmwareUpdate(const QString &address, bool, const QString &fileName) override
    {
        ++findingStarts;
        starts.append({address, {}, {}, fileName});
    }
    // The serial-list overload: the only one wholeSerialListGoesToOneStart accepts, since it
    // requires findingStarts and listStarts to stay zero.
    void startFirmwareUpdate(const QString &address, const QStringList &serialNumbers, const QString &productCode,
                             const QString &fileName) override
    {
        starts.append({address, serialNumbers, productCode, fileName});
    }
    // Only counted, so a call here shows up as listStarts > 0 with no entry in starts.
    void startFirmwareUpdate(const QList<QPair<QString, QString>> &, const QString &) override { ++listStarts; }
    void abortFirmwareUpdate() override { ++aborts; }

    // These helpers make the fake emit what a real engine would. complete goes through the base's
    // completeRun rather than emitting a signal directly.
    void report(const QString &line) { Q_EMIT signalFirmwareUpdateStatus(line); }
    void announcePause(int milliseconds) { Q_EMIT signalQuietFor(milliseconds); }
    void complete(bool success) { completeRun(success); }

    QList<Start> starts;
    int findingStarts = 0;
    int listStarts = 0;
    int aborts = 0;
};

// Only command, address, serials and file are set; every other option keeps its default.
ZvCommandOptions optionsFor(const QString &address, const QString &serials, const QString &file)
{
    ZvCommandOptions options;
    options.command = kCommand;
    options.ipAddress = address;
    options.serialNumber = serials;
    options.fileName = file;
    return options;
}

} // namespace

class tst_ZvCommandFirmwareUpdate : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void refusesWithoutAddressOrFile_data();
    void refusesWithoutAddressOrFile();
    void engineFollowsTheFirstSerial_data();
    void engineFollowsTheFirstSerial();
    void wholeSerialListGoesToOneStart();
    void statusLinesAreLoggedAndRestartTheWait();
    void completionEndsTheCommand_data();
    void completionEndsTheCommand();
    void silenceEndsTheCommandAsFailed_data();
    void silenceEndsTheCommandAsFailed();
    void nothingIsRelayedAfterTheEnd();
    void announcedPauseExtendsTheSilenceLimit();
    void silenceAfterAnAnnouncedPauseEndsTheCommand();

private:
    // A command over a fake engine; `engine` points to it once created.
    std::unique_ptr<ZvCommandFirmwareUpdate> commandWithFake(const QString &serials, FakeEngine **engine,
                                                             DeviceDictionary::DeviceType *type = nullptr);
};

// Captures the out-pointers by value and writes through them only when the command calls the
// factory. So *engine stays null until checkOptions accepts the options, and the test's pointer
// never owns the fake it points to.
std::unique_ptr<ZvCommandFirmwareUpdate>
tst_ZvCommandFirmwareUpdate::commandWithFake(const QString &serials, FakeEngine **engine,
                                             DeviceDictionary::DeviceType *type)
{
    auto command = std::make_unique<ZvCommandFirmwareUpdate>();
    command->setOptions(optionsFor(kAddress, serials, kFile));
    // The fake is handed back as a unique_ptr to the base interface, the type the factory must
    // return.
    command->setEngineFactory([engine, type](DeviceDictionary::DeviceType deviceType) {
        if (type)
            *type = deviceType;
        auto fake = std::make_unique<FakeEngine>();
        *engine = fake.get();
        return std::unique_ptr<VyrexFirmwareUpdateInterface>(std::move(fake));
    });
    return command;
}

// Each row leaves out the address, the file, or both; the serial is always a supported one, so
// only the missing option can cause the refusal.
void tst_ZvCommandFirmwareUpdate::refusesWithoutAddressOrFile_data()
{
    QTest::addColumn<QString>("address");
    QTest::addColumn<QString>("file");

    QTest::newRow("no address") << QString() << kFile;
    QTest::newRow("no file") << kAddress << QString();
    QTest::newRow("neither") << QString() << QString();
}

// factoryCalled staying false shows that the option check refuses before any engine is created;
// engine() stays null.
void tst_ZvCommandFirmwareUpdate::refusesWithoutAddressOrFile()
{
    QFETCH(QString, address);
    QFETCH(QString, file);
    ZvCommandFirmwareUpdate command;
    command.setOptions(optionsFor(address, kNvuSerial, file));
    bool factoryCalled = false;
    command.setEngineFactory([&factoryCalled](DeviceDictionary::DeviceType) {
        factoryCalled = true;
        return std::unique_ptr<VyrexFirmwareUpdateInterface>(std::make_unique<FakeEngine>());
    });
    QTest::ignoreMessage(QtWarningMsg, qPrintable(kUsageWarning));
    QCOMPARE(command.checkOptions(), false);
    QCOMPARE(factoryCalled, false);
    QCOMPARE(command.engine(), nullptr);
}

// Columns: the serial list, the device type the dictionary gives its first serial, the expected
// debug line, and the expected engine class name.
void tst_ZvCommandFirmwareUpdate::engineFollowsTheFirstSerial_data()
{
    QTest::addColumn<QString>("serials");
    QTest::addColumn<int>("deviceType");
    QTest::addColumn<QString>("debugLine");  // empty: none
    QTest::addColumn<QString>("engineClass"); // empty: refused as unsupported

    const QString tftp = QStringLiteral("TFTPFirmwareUpdateInterface");
    QTest::newRow("RDM fixture: Tremik") << kRdmFixtureSerial << int(DeviceDictionary::RDM_FIXTURE) << kTremikLine
                                         << QStringLiteral("TremikFirmwareUpdateInterface");
    QTest::newRow("fixture: secure DMX") << kFixtureSerial << int(DeviceDictionary::FIXTURE) << kSecureLine
                                         << QStringLiteral("ZVDMXSecureFirmwareUpdateInterface");
    QTest::newRow("Wvk device: Wvk") << kWvkSerial << int(DeviceDictionary::WVK_DEVICE) << kWvkLine
                                     << QStringLiteral("WvkFirmwareUpdateInterface");
    QTest::newRow("RDM supply: Wvk") << kRdmNvuSerial << int(DeviceDictionary::RDM_NVU) << kWvkLine
                                     << QStringLiteral("WvkFirmwareUpdateInterface");
    QTest::newRow("Ethernet device: TFTP") << kEthernetSerial << int(DeviceDictionary::ETHERNET) << kTftpLine << tftp;
    QTest::newRow("Ethernet fixture: TFTP") << kEthernetFixtureSerial << int(DeviceDictionary::ETHERNET_FIXTURE)
                                            << kTftpLine << tftp;
    QTest::newRow("keypad: TFTP") << kKeypadSerial << int(DeviceDictionary::KEYPAD) << kTftpLine << tftp;
    QTest::newRow("supply: TFTP") << kNvuSerial << int(DeviceDictionary::NVU) << kTftpLine << tftp;
    // The expected type shows that hex digits in lower case still map to a device type.
    QTest::newRow("supply serial in lower case") << QStringLiteral("00120a0b") << int(DeviceDictionary::NVU)
                                                 << kTftpLine << tftp;
    QTest::newRow("other device: unsupported") << kOtherSerial << int(DeviceDictionary::OTHER) << QString()
                                               << QString();
    QTest::newRow("unknown serial: unsupported") << kUnknownSerial << int(DeviceDictionary::UNKNOWN) << QString()
                                                 << QString();
    // A serial that does not read as hex still maps to UNKNOWN and is refused, not rejected some
    // other way.
    QTest::newRow("unreadable serial: unsupported") << QStringLiteral("xyz") << int(DeviceDictionary::UNKNOWN)
                                                    << QString() << QString();
    QTest::newRow("no serial: unsupported") << QString() << int(DeviceDictionary::UNKNOWN) << QString() << QString();
    // Only the first serial decides, whatever the others are.
    QTest::newRow("unknown first, known later: unsupported")
        << kUnknownSerial + QLatin1Char(',') + kNvuSerial << int(DeviceDictionary::UNKNOWN) << QString() << QString();
    // The leading comma makes the first section empty, so the device type is UNKNOWN although a
    // known serial follows.
    QTest::newRow("empty first part, known later: unsupported")
        << QLatin1Char(',') + kNvuSerial << int(DeviceDictionary::UNKNOWN) << QString() << QString();
    QTest::newRow("supply first, fixture later: TFTP")
        << kNvuSerial + QLatin1Char(',') + kFixtureSerial << int(DeviceDictionary::NVU) << kTftpLine << tftp;
}

void tst_ZvCommandFirmwareUpdate::engineFollowsTheFirstSerial()
{
    QFETCH(QString, serials);
    QFETCH(int, deviceType);
    QFETCH(QString, debugLine);
    QFETCH(QString, engineClass);

    // The serials really are of the row's type in the built-in descriptions.
    const QString first = serials.section(QLatin1Char(','), 0, 0);
    // Guards the table itself: if the dictionary ever changes a serial's type, this fails first,
    // so data drift is not mistaken for a fault in the command.
    QCOMPARE(int(DeviceDictionary::instance()->getDeviceType(serialNumberFromString(first))), deviceType);

    ZvCommandFirmwareUpdate command;
    command.setOptions(optionsFor(kAddress, serials, kFile));
    // The debug and unsupported messages are ignored only for the rows that expect them; an
    // unexpected warning would show in the output, and a missing one fails the row.
    if (!debugLine.isEmpty())
        QTest::ignoreMessage(QtDebugMsg, qPrintable(debugLine));
    if (engineClass.isEmpty())
        QTest::ignoreMessage(QtWarningMsg, qPrintable(kUnsupportedWarning));
    const bool accepted = command.checkOptions();
    QCOMPARE(accepted, !engineClass.isEmpty());
    if (!accepted) {
        QCOMPARE(command.engine(), nullptr);
        return;
    }
    QVERIFY(command.engine());
    // metaObject()->className() names the most derived class that declares Q_OBJECT, so the real
    // engine class is identified without a cast to each candidate.
    QCOMPARE(QString::fromLatin1(command.engine()->metaObject()->className()), engineClass);
}

// The factory is given the type of the first serial (NVU), yet both serials go in their given
// order to a single serial-list start, with an empty product code and the file unchanged.
void tst_ZvCommandFirmwareUpdate::wholeSerialListGoesToOneStart()
{
    FakeEngine *engine = nullptr;
    DeviceDictionary::DeviceType type = DeviceDictionary::UNKNOWN;
    auto command = commandWithFake(kNvuSerial + QLatin1Char(',') + kRdmFixtureSerial, &engine, &type);
    QVERIFY(command->checkOptions());
    QVERIFY(engine);
    QCOMPARE(type, DeviceDictionary::NVU);
    QVERIFY(command->execute());
    QCOMPARE(engine->starts.size(), 1);
    const FakeEngine::Start &start = engine->starts.constFirst();
    QCOMPARE(start.address, kAddress);
    QCOMPARE(start.serialNumbers, QStringList({kNvuSerial, kRdmFixtureSerial}));
    QCOMPARE(start.productCode, QString());
    QCOMPARE(start.fileName, kFile);
    QCOMPARE(engine->findingStarts, 0);
    QCOMPARE(engine->listStarts, 0);
    // After execute the start wait is armed; a positive remaining time shows the timer is running.
    QCOMPARE(command->executeInterval(), ZvCommandFirmwareUpdate::kStartInterval);
    QVERIFY(command->remainingExecuteTime() > 0);
}

void tst_ZvCommandFirmwareUpdate::statusLinesAreLoggedAndRestartTheWait()
{
    // Each status line starts a fresh 15 s wait: lines 14 s apart keep the
    // command alive, 15 s without one end it (see the silence test).
    FakeEngine *engine = nullptr;
    auto command = commandWithFake(kNvuSerial, &engine);
    QVERIFY(command->checkOptions());
    QVERIFY(command->execute());
    // The spy is created after execute, so it counts only the ends caused by the steps below.
    QSignalSpy finished(command.get(), &ZvCommandAbstract::finished);
    const QStringList lines{
        QStringLiteral("Status: Start, State: Input sanitization, Details - Starting input sanitization"),
        QStringLiteral("Status: Success, State: Send Data, Details - Packet 1 of 2 sent to 00120001")};
    for (const QString &line : lines) {
        // Each status line is expected at info level with double quotes around it.
        QTest::ignoreMessage(QtInfoMsg, qPrintable(QLatin1Char('"') + line + QLatin1Char('"')));
        engine->report(line);
        QCOMPARE(command->executeInterval(), ZvCommandFirmwareUpdate::kStatusInterval);
        // Restarted just now, not carried on from the start's 10 s wait.
        QVERIFY2(command->remainingExecuteTime() > ZvCommandFirmwareUpdate::kStatusInterval - 1000,
                 qPrintable(QString::number(command->remainingExecuteTime())));
    }
    QCOMPARE(finished.size(), 0);
    QCOMPARE(command->hasFailed(), false);
}

// success is the value given to complete; failed is the hasFailed the command should then report.
void tst_ZvCommandFirmwareUpdate::completionEndsTheCommand_data()
{
    QTest::addColumn<bool>("success");
    QTest::addColumn<bool>("failed");

    QTest::newRow("every device updated") << true << false;
    QTest::newRow("update failed") << false << true;
}

void tst_ZvCommandFirmwareUpdate::completionEndsTheCommand()
{
    QFETCH(bool, success);
    QFETCH(bool, failed);
    FakeEngine *engine = nullptr;
    auto command = commandWithFake(kNvuSerial, &engine);
    QVERIFY(command->checkOptions());
    QVERIFY(command->execute());
    QSignalSpy finished(command.get(), &ZvCommandAbstract::finished);
    // "Firmware Update End" is expected in both rows; the not-succeeded warning only when the run
    // failed.
    QTest::ignoreMessage(QtInfoMsg, "Firmware Update End");
    if (failed)
        QTest::ignoreMessage(QtWarningMsg, "Command \"firmware-update\" Firmware update did not succeed.");
    engine->complete(success);
    QCOMPARE(finished.size(), 1);
    QCOMPARE(command->hasFailed(), failed);
    // The test takes -1 to mean no wait is pending after the end.
    QCOMPARE(command->remainingExecuteTime(), -1);
    // Completion must not abort the engine, since the engine itself reported the end.
    QCOMPARE(engine->aborts, 0);
}

void tst_ZvCommandFirmwareUpdate::silenceEndsTheCommandAsFailed_data()
{
    QTest::addColumn<bool>("reportFirst");
    QTest::addColumn<int>("interval");

    // Shortened waits (the real ones are 10 s and 15 s).
    QTest::newRow("nothing reported: start wait") << false << 40;
    QTest::newRow("after a status line: status wait") << true << 60;
}

void tst_ZvCommandFirmwareUpdate::silenceEndsTheCommandAsFailed()
{
    QFETCH(bool, reportFirst);
    QFETCH(int, interval);
    FakeEngine *engine = nullptr;
    auto command = commandWithFake(kNvuSerial, &engine);
    command->setIntervals(40, 60);
    QVERIFY(command->checkOptions());
    QVERIFY(command->execute());
    QSignalSpy finished(command.get(), &ZvCommandAbstract::finished);
    if (reportFirst) {
        QTest::ignoreMessage(QtInfoMsg, "\"Status: Success, State: Write Request\"");
        engine->report(QStringLiteral("Status: Success, State: Write Request"));
    }
    QTest::ignoreMessage(QtWarningMsg, qPrintable(QStringLiteral("Command \"firmware-update\" No report from the "
                                                                 "firmware update for %1 ms.")
                                                      .arg(interval)));
    // wait spins the event loop for up to 5 s, letting the real timer fire; the shortened waits
    // end long before that.
    QVERIFY(finished.wait(5000));
    QCOMPARE(finished.size(), 1);
    QCOMPARE(command->hasFailed(), true);
    // The engine is left to finish or fail on its own.
    QCOMPARE(engine->aborts, 0);
}

// Once the command has ended, a report from the engine must not rearm a wait. This is checked both
// before and after disconnectSignals, and finished must still have fired only once.
void tst_ZvCommandFirmwareUpdate::nothingIsRelayedAfterTheEnd()
{
    FakeEngine *engine = nullptr;
    auto command = commandWithFake(kNvuSerial, &engine);
    QVERIFY(command->checkOptions());
    QVERIFY(command->execute());
    QSignalSpy finished(command.get(), &ZvCommandAbstract::finished);
    QTest::ignoreMessage(QtInfoMsg, "Firmware Update End");
    engine->complete(true);
    // A late line relayed would start a new wait (and a new end).
    engine->report(QStringLiteral("Status: late"));
    QCOMPARE(command->remainingExecuteTime(), -1);
    command->disconnectSignals();
    engine->report(QStringLiteral("Status: later"));
    QCOMPARE(command->remainingExecuteTime(), -1);
    QCOMPARE(finished.size(), 1);
}

void tst_ZvCommandFirmwareUpdate::announcedPauseExtendsTheSilenceLimit()
{
    // A fixture's 35 s restart: the silence limit counts from the end of the
    // pause; the next status line brings back the usual 15 s.
    constexpr int kPauseMs = 35000;
    FakeEngine *engine = nullptr;
    auto command = commandWithFake(kNvuSerial, &engine);
    QVERIFY(command->checkOptions());
    QVERIFY(command->execute());
    // Worked numbers: a 35000 ms pause plus the 15000 ms status wait gives an interval of 50000,
    // and the remaining time must exceed 49000.
    engine->announcePause(kPauseMs);
    QCOMPARE(command->executeInterval(), kPauseMs + ZvCommandFirmwareUpdate::kStatusInterval);
    QVERIFY2(command->remainingExecuteTime() > kPauseMs + ZvCommandFirmwareUpdate::kStatusInterval - 1000,
             qPrintable(QString::number(command->remainingExecuteTime())));
    QTest::ignoreMessage(QtInfoMsg, "\"Status: Complete, State: Verify Firmware Version\"");
    // The first line after the pause brings the interval back to kStatusInterval alone, with the
    // command still running.
    engine->report(QStringLiteral("Status: Complete, State: Verify Firmware Version"));
    QCOMPARE(command->executeInterval(), ZvCommandFirmwareUpdate::kStatusInterval);
    QCOMPARE(command->hasFailed(), false);
}

void tst_ZvCommandFirmwareUpdate::silenceAfterAnAnnouncedPauseEndsTheCommand()
{
    // Shortened: a 100 ms pause, then the 60 ms status wait.
    FakeEngine *engine = nullptr;
    auto command = commandWithFake(kNvuSerial, &engine);
    command->setIntervals(40, 60);
    QVERIFY(command->checkOptions());
    QVERIFY(command->execute());
    QSignalSpy finished(command.get(), &ZvCommandAbstract::finished);
    // The 40 ms start wait plays no part: the 100 ms pause plus the 60 ms status wait gives the
    // 160 ms quoted in the warning.
    engine->announcePause(100);
    QTest::ignoreMessage(QtWarningMsg, "Command \"firmware-update\" No report from the firmware update for 160 ms.");
    QVERIFY(finished.wait(5000));
    QCOMPARE(command->hasFailed(), true);
}

// QTEST_GUILESS_MAIN provides a QCoreApplication, whose event loop the timer tests need.
QTEST_GUILESS_MAIN(tst_ZvCommandFirmwareUpdate)
#include "tst_zvcommandfirmwareupdate.moc"
