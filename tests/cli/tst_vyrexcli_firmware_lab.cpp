/*
 * Runs the program's firmware-update command against a simulated supply and checks its exit code,
 * its log lines on stderr and the image file the simulator saved. initTestCase writes an Intel HEX
 * image and a JSON simulator configuration into a temporary directory, then starts the simulator
 * in the peer namespace. Each test then launches the program through runVyrexCli, with arguments
 * from commandLine() and the environment from environment(). The temporary directory is shared by
 * all tests: it holds the image, the copy the supply received, and the configuration folder. Every
 * test needs initTestCase to have succeeded and the simulator to still be running.
 */
#include "vyrexclirunner.h"

#include "intelhexwriter.h"
#include "labpeer.h"

#include <QtTest>

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTemporaryDir>
#include <QtEndian>

// "VyrexCli firmware-update" end to end in the lab: the program updates a
// simulated supply over TFTP (tests/peers/vyrexsim.py, port 69 of each
// supply), with the engine's real waits. One supply takes the image and comes
// back with the new version; the other never answers its TFTP port.
class TestVyrexCliFirmwareLab : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void cleanupTestCase();

    void updatesTheSupply();
    void silentSupplyFailsTheCommand();
    void refusals_data();
    void refusals();

private:
    // Always starts with firmware-update and --nic plus the program's address. Each of -i, -s and
    // -f is appended only when its value is non-empty, which is how refusals leaves one option
    // out.
    QStringList commandLine(const QString &address, const QString &serials, const QString &file) const;
    // Copies the system environment but points XDG_CONFIG_HOME into m_dir, so the program reads no
    // configuration from the user's home.
    QProcessEnvironment environment() const;

    // Owns every file the tests write; QTemporaryDir removes the directory when the test object is
    // destroyed.
    QTemporaryDir m_dir;
    LabSimulator m_simulator;
    QString m_programAddress;
    QString m_supplyAddress;
    QString m_silentAddress;
    QString m_imagePath;
    // The simulator's first supply saves what it receives here (its save_to key), and
    // updatesTheSupply compares it byte for byte with m_imagePath.
    QString m_receivedPath;
};

namespace {

// The update takes the engine's 10 s restart pause plus the transfer; the
// silent supply six write requests 2 s apart. Both end well inside this.
constexpr int kRunTimeoutMs = 120000;

// The built-in description of these serials (Orvane Max 3, an NVU): 16-bit
// words, magic word 0x5A5AA5A5 at word 0x400, version word at 0x404, firmware
// major version 3.
const QString kSupplySerial = QStringLiteral("00120001");
// Second serial, given to the supply whose TFTP settings carry silent set to true.
const QString kSilentSerial = QStringLiteral("00120002");
// Word addresses are multiplied by this to get byte offsets: word 0x400 is byte 0x800 and word
// 0x404 is byte 0x808, both inside the 0x1000-byte image.
constexpr int kWordSize = 2;
constexpr quint32 kMagicWord = 0x400;
constexpr quint32 kMagicValue = 0x5A5AA5A5;
constexpr quint32 kVersionWord = 0x404;
// QString::arg formats this integer in decimal, so the new version text ends in V197125 and the
// old one, built from kImageVersion - 1, ends in V197124.
constexpr quint32 kImageVersion = 0x00030205; // major 3
constexpr int kImageBytes = 0x1000;

// Builds the image: kImageBytes bytes from IntelHexWriter::randomBytes, then the magic value and
// the version written over them, then encoded by IntelHexWriter::write.
QByteArray imageHex()
{
    QByteArray data = IntelHexWriter::randomBytes(kImageBytes, 11);
    // Writes the 4-byte magic value little-endian at bytes 0x800 to 0x803.
    qToLittleEndian(kMagicValue, data.data() + kMagicWord * kWordSize);
    // Writes the version little-endian at bytes 0x808 to 0x80B; it does not overlap the magic
    // value, which ends at 0x803.
    qToLittleEndian(kImageVersion, data.data() + kVersionWord * kWordSize);
    return IntelHexWriter::write(data, 0, 16);
}

// Describes two NVU supplies that report the same old version text and share one set of TFTP
// settings; only the first gets save_to and only the second gets silent.
QByteArray simulatorConfig(const QString &supply, const QString &silent, const QString &receivedPath)
{
    const QString oldVersion = QStringLiteral("Build 11\nV%1").arg(kImageVersion - 1);
    const QString newVersion = QStringLiteral("Build 12\nV%1").arg(kImageVersion);
    // Shared settings, copied into each supply's own object below before a key is added, so
    // neither supply's key leaks into the other.
    const QJsonObject tftp{{"new_version_text", newVersion}, {"restart_ms", 200}, {"idle_ms", 200}};
    QJsonObject supplyTftp = tftp;
    supplyTftp.insert(QStringLiteral("save_to"), receivedPath);
    QJsonObject silentTftp = tftp;
    silentTftp.insert(QStringLiteral("silent"), true);
    const QJsonObject configuration{{"supplies", QJsonArray{
        QJsonObject{{"serial", kSupplySerial}, {"address", supply}, {"type", "NVU"},
                    {"version_text", oldVersion}, {"tftp", supplyTftp}},
        QJsonObject{{"serial", kSilentSerial}, {"address", silent}, {"type", "NVU"},
                    {"version_text", oldVersion}, {"tftp", silentTftp}}}}};
    return QJsonDocument(configuration).toJson();
}

bool writeFile(const QString &path, const QByteArray &content)
{
    QFile file(path);
    // Returns false when the file cannot be opened or fewer bytes are written than given; the file
    // is closed when QFile goes out of scope.
    return file.open(QIODevice::WriteOnly) && file.write(content) == content.size();
}

QByteArray readFile(const QString &path)
{
    QFile file(path);
    // Gives an empty array when the file cannot be opened.
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

} // namespace

void TestVyrexCliFirmwareLab::initTestCase()
{
    // A non-empty reason fails the whole test case at once instead of letting every test time out.
    const QString missing = Lab::missingLabReason();
    QVERIFY2(missing.isEmpty(), qPrintable(missing));
    QVERIFY(m_dir.isValid());
    m_programAddress = Lab::env(QStringLiteral("PROG_ADDR"));
    // The lab lists the peer's addresses separated by spaces; the first goes to the answering
    // supply and the second to the silent one, matching simulatorConfig's order.
    const QStringList peerAddresses = Lab::env(QStringLiteral("PEER1_ADDRS")).split(QLatin1Char(' '));
    QVERIFY2(peerAddresses.size() >= 2, "the lab gives the peer two addresses");
    m_supplyAddress = peerAddresses.at(0);
    m_silentAddress = peerAddresses.at(1);

    m_imagePath = m_dir.filePath(QStringLiteral("image.hex"));
    QVERIFY(writeFile(m_imagePath, imageHex()));
    m_receivedPath = m_dir.filePath(QStringLiteral("received.hex"));
    const QString configPath = m_dir.filePath(QStringLiteral("devices.json"));
    QVERIFY(writeFile(configPath, simulatorConfig(m_supplyAddress, m_silentAddress, m_receivedPath)));

    // Starts the simulator script in the peer's namespace with the configuration just written; on
    // failure the simulator's own error text is reported.
    QVERIFY2(m_simulator.start(QStringLiteral(VYREXSIM_SCRIPT), Lab::env(QStringLiteral("PEER1_NS")), configPath),
             qPrintable(m_simulator.errorText()));
}

void TestVyrexCliFirmwareLab::cleanupTestCase()
{
    // Stops the simulator once all tests have run.
    m_simulator.stop();
}

QStringList TestVyrexCliFirmwareLab::commandLine(const QString &address, const QString &serials,
                                                 const QString &file) const
{
    QStringList arguments{QStringLiteral("firmware-update"), QStringLiteral("--nic"), m_programAddress};
    if (!address.isEmpty())
        arguments << QStringLiteral("-i") << address;
    if (!serials.isEmpty())
        arguments << QStringLiteral("-s") << serials;
    if (!file.isEmpty())
        arguments << QStringLiteral("-f") << file;
    return arguments;
}

QProcessEnvironment TestVyrexCliFirmwareLab::environment() const
{
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("XDG_CONFIG_HOME"), m_dir.filePath(QStringLiteral("config")));
    return env;
}

void TestVyrexCliFirmwareLab::updatesTheSupply()
{
    // Fails with the simulator's error text if it has exited, rather than letting the run wait out
    // kRunTimeoutMs.
    QVERIFY2(m_simulator.isRunning(), qPrintable(m_simulator.errorText()));
    const VyrexCliRun run = runVyrexCli(commandLine(m_supplyAddress, kSupplySerial, m_imagePath), kRunTimeoutMs,
                                        environment());
    QVERIFY(run.finished);
    // Exit code 0 is the success case; silentSupplyFailsTheCommand expects 2 for the same command.
    COMPARE_EXIT_CODE(run, 0);
    // The command prints no records; its progress is the engine's lines.
    QCOMPARE(run.out, QString());
    // Device identity as the engine prints it, for example IP:<supply address> Serial:00120001.
    const QString id = QStringLiteral("IP:%1 Serial:%2").arg(m_supplyAddress, kSupplySerial);
    // These lines must appear in this order but need not be adjacent, so other engine output may
    // come between them.
    const QStringList lines{
        "Detected a TFTP type, creating a TFTPFirmwareUpdate object.",
        loggedLine("Status: Start, State: Input sanitization, Details - Starting input sanitization for " + id),
        loggedLine("Status: Success, State: Input sanitization State, Details - Input sanitization done for " + id),
        loggedLine("Status: Success, State: Write Request, Details: Sending Write Request Packet to " + id),
        loggedLine("Status: Success, State: Discover device, Details: Device discovered, " + id),
        loggedLine("Status: Success, Devices with success updates: " + kSupplySerial + "  "),
        loggedLine("Status: Finish, State: End, Details - Update Finish"),
        "Firmware Update End"};
    QString missing;
    // On failure, missing names the first expected line not found, and the full stderr is printed
    // after it.
    QVERIFY2(containsInOrder(run.err, lines, &missing),
             qPrintable(QStringLiteral("missing in order: %1\n%2").arg(missing, run.err)));
    // The failure message that silentSupplyFailsTheCommand expects must not appear after a good
    // update.
    QVERIFY(!run.err.contains(QStringLiteral("did not succeed")));
    // The supply received the image file itself.
    QCOMPARE(readFile(m_receivedPath), readFile(m_imagePath));
}

// The silent supply never answers its TFTP port, so the engine gives up after its write-request
// retries and the command ends with exit code 2.
void TestVyrexCliFirmwareLab::silentSupplyFailsTheCommand()
{
    QVERIFY2(m_simulator.isRunning(), qPrintable(m_simulator.errorText()));
    const VyrexCliRun run = runVyrexCli(commandLine(m_silentAddress, kSilentSerial, m_imagePath), kRunTimeoutMs,
                                        environment());
    QVERIFY(run.finished);
    // Same command as updatesTheSupply except for the address and serial; only the supply's
    // silence makes it fail.
    COMPARE_EXIT_CODE(run, 2);
    QCOMPARE(run.out, QString());
    const QStringList lines{
        loggedLine(QStringLiteral("Status: Failed, State: Write Request, Details - Reached max number of retries for "
                              "%1 : %2").arg(m_silentAddress, kSilentSerial)),
        loggedLine("Status: Failed, Devices with errors:" + kSilentSerial + "  "),
        loggedLine("Status: Finish, State: End, Details - Update Finish"),
        "Firmware Update End",
        "Command \"firmware-update\" Firmware update did not succeed."};
    QString missing;
    QVERIFY2(containsInOrder(run.err, lines, &missing),
             qPrintable(QStringLiteral("missing in order: %1\n%2").arg(missing, run.err)));
}

// Each row leaves out one option or starts the serial list with an unknown serial, and names the
// message expected on stderr.
void TestVyrexCliFirmwareLab::refusals_data()
{
    QTest::addColumn<QString>("address");
    QTest::addColumn<QString>("serials");
    QTest::addColumn<bool>("withFile");
    QTest::addColumn<QString>("message");

    const QString usage = QStringLiteral("Command \"firmware-update\" accepts following options: --ipAddress, "
                                         "--fileName and --serialNumber[Optional].");
    const QString unsupported = QStringLiteral("Command \"firmware-update\" Unsupported type.");
    // Without -f, and in the next row without -i, the command prints its option list rather than
    // starting.
    QTest::newRow("no file") << QStringLiteral("198.18.0.2") << kSupplySerial << false << usage;
    QTest::newRow("no address") << QString() << kSupplySerial << true << usage;
    // A missing serial gives the Unsupported type message, not the option list.
    QTest::newRow("no serial") << QStringLiteral("198.18.0.2") << QString() << true << unsupported;
    // The known supply serial comes second in the list, so this row shows that a known serial
    // later in the list does not prevent the refusal.
    QTest::newRow("unknown first serial")
        << QStringLiteral("198.18.0.2") << QStringLiteral("00990001,") + kSupplySerial << true << unsupported;
}

void TestVyrexCliFirmwareLab::refusals()
{
    QFETCH(QString, address);
    QFETCH(QString, serials);
    QFETCH(bool, withFile);
    QFETCH(QString, message);
    // A 30 s limit is enough because these runs end before any transfer or restart pause.
    const VyrexCliRun run = runVyrexCli(commandLine(address, serials, withFile ? m_imagePath : QString()), 30000,
                                        environment());
    QVERIFY(run.finished);
    COMPARE_EXIT_CODE(run, 2);
    QVERIFY2(run.err.contains(message), qPrintable(run.err));
    // No Status: line means the update engine never began for this row.
    QVERIFY(!run.err.contains(QStringLiteral("Status:")));
    QCOMPARE(run.out, QString());
}

// Runs the tests without a GUI application object.
QTEST_GUILESS_MAIN(TestVyrexCliFirmwareLab)
#include "tst_vyrexcli_firmware_lab.moc"
