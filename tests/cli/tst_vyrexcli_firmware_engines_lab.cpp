/*
 * initTestCase writes the firmware images and the simulator's device list into a temporary
 * directory, then starts one simulator in the peer namespace. Each supply in that list sits at one
 * of the peer's four lab addresses. Each test then makes one firmware-update run through runUpdate
 * against one address and serial. It checks the exit code and, in order, lines the program logged
 * on standard error. The secure DMX tests share one fixture. The successful run stores its engine
 * status lines for the test that repeats the update with the serial spelled another way.
 */
#include "vyrexclirunner.h"

#include "intelhexwriter.h"
#include "labpeer.h"

#include <QtTest>

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>
#include <QtEndian>

// "VyrexCli firmware-update" with the Tremik, secure DMX and Wvk engines, end
// to end in the lab at the real schedule: the program updates simulated
// devices (tests/peers/vyrexsim.py) chosen through the built-in device
// descriptions. The engines pause for up to 35 s without a status line (a
// fixture restarting); the command must wait for them and report the true
// result. One simulator serves the devices, each at an address of its own. The TFTP engine's runs are in tst_vyrexcli_firmware_lab.
class TestVyrexCliFirmwareEnginesLab : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void cleanupTestCase();

    void tremikUpdateSucceeds();
    void tremikUpdateFails();
    // Qt Test runs these slots in declaration order, so both secure DMX runs come before the
    // typed-serial test that reuses the stored status lines.
    void secureDmxUpdateSucceeds();
    void secureDmxUpdateFails();
    void secureDmxLinesDoNotDependOnHowTheSerialIsTyped();
    void wvkUpdateSucceeds();
    void wvkUpdateFails();

private:
    // commandLine builds the firmware-update arguments, and runUpdate runs them with environment()
    // and kRunTimeoutMs. Every test goes through runUpdate.
    QStringList commandLine(const QString &address, const QString &serials, const QString &file) const;
    VyrexCliRun runUpdate(const QString &address, const QString &serials, const QString &file) const;
    QProcessEnvironment environment() const;

    // Holds the images, devices.json and the program's config directory, all removed with the test
    // object.
    QTemporaryDir m_dir;
    LabSimulator m_simulator;
    // Set once in initTestCase: the program's own address for --nic, then the four peer addresses
    // in PEER1_ADDRS order, one per supply.
    QString m_programAddress;
    QString m_tremikSupply;
    QString m_secureNode;
    QString m_wvkNode;
    QString m_staleWvkNode;
    // Paths in m_dir of the Tremik .bin, the secure DMX .uu for SFT 1030, the same for SFT 1031,
    // and the Wvk Intel HEX file.
    QString m_binImage;
    QString m_uuImage;
    QString m_otherUuImage;
    QString m_hexImage;
    // The status lines of the secure DMX update started with kSecureFixture.
    QStringList m_secureStatusLines;
};

namespace {

// The longest run: a secure DMX fixture's 2 s + 2.5 s + pages + 35 s, or a
// Tremik fixture's 2 s erase + 35 s reset pause, plus the program's start.
constexpr int kRunTimeoutMs = 150000;

// Built-in descriptions: an NVU to carry the RDM fixture, an Aster RDM
// fixture (Tremik), a Vantor Cove RGBW (secure DMX, SFT 1030 = 6 + 256 x 4),
// a Halden RDM NVU with Tessel Wvk devices behind it.
const QString kTremikSupplySerial = QStringLiteral("00120001");
const QString kTremikFixture = QStringLiteral("7A5130000011");
// Same supply and port as kTremikFixture. Only the simulator's refusal of its page 0 sets the two
// Tremik runs apart.
const QString kTremikFailingFixture = QStringLiteral("7A5130000012");
const QString kSecureNodeSerial = QStringLiteral("00120002");
const QString kSecureFixture = QStringLiteral("000E0001");
// The same fixture as the user may also type it, and as the engine's status
// lines name it (the blink scan's text: upper-case, no leading zeros).
const QString kSecureFixtureTyped = QStringLiteral("e0001");
const QString kSecureFixtureLine = QStringLiteral("E0001");
const QString kWvkNodeSerial = QStringLiteral("00130001");
// A node of its own for the failing run: a node stays in its boot loader
// after an update.
const QString kStaleWvkNodeSerial = QStringLiteral("00130002");
const QString kWvkTarget = QStringLiteral("7A5140000001");
// Keeps its old firmware after the update.
const QString kWvkStaleTarget = QStringLiteral("7A5140000002");

// The engine's status lines of a run, as the program logged them.
QStringList statusLines(const QString &err)
{
    // Splits on line ends and keeps only the lines starting with a quote and Status:, trimmed. Two
    // runs are then compared on the engine's report alone, without the command's own lines.
    QStringList lines;
    for (const QString &line : err.split(QLatin1Char('\n'))) {
        if (line.startsWith(QStringLiteral("\"Status:")))
            lines << line.trimmed();
    }
    return lines;
}

// Tremik: 130 bytes, pages of 64.
constexpr int kBinImageSize = 130;
const QString kOldTremikVersion = QStringLiteral("1.0.0");
// The simulator's Tremik fixtures report the old version until updated and the new one after. The
// successful run must log the new one.
const QString kNewTremikVersion = QStringLiteral("2.0.0");

// Secure DMX: a UU image with SFT number 1030 and version 260; the fixture
// reports 259 before and 260 after.
constexpr int kUuImageSize = 1000;
constexpr quint16 kSecureSft = 1030;
constexpr quint16 kSecureImageVersion = 260;
// Written into the fixture's eeprom at addresses 16 and 17, low byte first: 259 becomes 3 and 1.
constexpr quint16 kSecureOldVersion = 259;

// Wvk: SFT 5 and version 6 in the trailer of a 2000-byte image.
constexpr int kWvkImageSize = 2000;
constexpr quint16 kWvkImageSft = 5;
constexpr quint16 kWvkImageVersion = 6;
// The offsets count back from the image's end. The version goes at 2000 - 252 = 1748 and the SFT
// at 2000 - 248 = 1752, each as a little-endian 16-bit value.
constexpr int kWvkVersionTrailer = 252;
constexpr int kWvkSftTrailer = 248;

// 130 bytes in pages of 64 give pages 0, 1 and 2, the last holding 2 bytes. That is why the Tremik
// runs expect a Page:2 line.
QByteArray binImage()
{
    QByteArray data(kBinImageSize, '\0');
    // Byte i is (i * 7 + 3) & 0xFF: 3, 10, 17 for the first three, and 283 & 0xFF = 27 for i = 40.
    for (int i = 0; i < data.size(); ++i)
        data[i] = char((i * 7 + 3) & 0xFF);
    return data;
}

// The fields the UU reader takes from the image: SFT variant 1 and number,
// image length, version, image size.
QByteArray uuImage(quint16 sftNumber)
{
    // Random bytes are overwritten at fixed offsets with big-endian values. These are 1 at 69, the
    // SFT number at 71, the image size 1000 at 168 and 203, and the version 260 at 198.
    QByteArray data = IntelHexWriter::randomBytes(kUuImageSize, 11);
    auto put32 = [&](int offset, quint32 value) { qToBigEndian(value, data.data() + offset); };
    data[64] = char(0x06);
    put32(65, 4);
    qToBigEndian<quint16>(1, data.data() + 69);
    // The only field that differs between the two UU images: uuImage(1031) gives other.uu, which
    // the failing secure test uses.
    qToBigEndian<quint16>(sftNumber, data.data() + 71);
    data[163] = char(0x20);
    put32(164, 4);
    put32(168, quint32(kUuImageSize));
    data[193] = char(0x24);
    put32(194, 4);
    put32(198, kSecureImageVersion);
    data[202] = char(0x2F);
    put32(203, quint32(kUuImageSize));
    return data;
}

QByteArray wvkImage()
{
    // The trailer is written into the raw bytes before they go to IntelHexWriter::write, whose
    // result becomes image.hex.
    QByteArray data = IntelHexWriter::randomBytes(kWvkImageSize, 11);
    qToLittleEndian(kWvkImageVersion, data.data() + kWvkImageSize - kWvkVersionTrailer);
    qToLittleEndian(kWvkImageSft, data.data() + kWvkImageSize - kWvkSftTrailer);
    return IntelHexWriter::write(data, 0, 16);
}

// False when the file can't be opened or fewer bytes than the content are written. initTestCase
// verifies every call.
bool writeFile(const QString &path, const QByteArray &content)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(content) == content.size();
}

QJsonObject tremikLight(const QString &serial, const QJsonObject &extra = {})
{
    QJsonObject options{{"model_id", 20}, {"version", kOldTremikVersion}, {"new_version", kNewTremikVersion}};
    // Keys in extra replace the defaults, since insert overwrites an existing key. The failing
    // Tremik fixture adds nack_pages this way.
    for (auto it = extra.constBegin(); it != extra.constEnd(); ++it)
        options.insert(it.key(), it.value());
    return {{"serial", serial}, {"kind", "rdm"}, {"tremik", options}};
}

QJsonObject wvkNode(const QString &serial, const QString &address, const QString &target, bool keepsOld)
{
    const QJsonArray targets{QJsonObject{{"serial", target}, {"kind", "wvk"},
                                         {"rdm", QJsonObject{{"0x80C0", "0005 01 05"}}}}};
    QJsonObject node{{"flash_block_size", 1000}, {"hold_ms", 5}, {"begin_wait", 2}, {"status_polls", 1},
                     {"busy_modes", 1}};
    // Only the stale node's config names its target in keep_old.
    if (keepsOld)
        node.insert(QStringLiteral("keep_old"), QJsonArray{target});
    return {{"serial", serial}, {"address", address},
            {"ports", QJsonArray{QJsonObject{{"number", 1}, {"type", "WVK"}, {"lights", targets}}}}, {"wvk", node}};
}

QByteArray simulatorConfig(const QString &tremikSupply, const QString &secureNode, const QString &wvkAddress,
                           const QString &staleWvkAddress)
{
    // The second Tremik fixture refuses page 0 five times: the engine goes
    // on and the checksum step finds the page missing.
    const QJsonObject tremik{
        {"serial", kTremikSupplySerial}, {"address", tremikSupply},
        {"ports", QJsonArray{QJsonObject{{"number", 1}, {"type", "RDM"},
                                         {"lights", QJsonArray{tremikLight(kTremikFixture),
                                                               tremikLight(kTremikFailingFixture,
                                                                           {{"nack_pages", QJsonObject{{"0", 5}}}})}}}}}};
    // SFT 1030 goes into eeprom bytes 2 and 3 low byte first: 1030 & 0xFF = 6 and 1030 >> 8 = 4.
    const QJsonObject secureFixture{
        {"serial", kSecureFixture},
        {"eeprom", QJsonObject{{"2", kSecureSft & 0xFF}, {"3", kSecureSft >> 8},
                               {"16", kSecureOldVersion & 0xFF}, {"17", kSecureOldVersion >> 8}}},
        {"secure", QJsonObject{{"new_version", kSecureImageVersion}, {"version_addresses", QJsonArray{16, 17}}}}};
    const QJsonObject secure{{"serial", kSecureNodeSerial}, {"address", secureNode}, {"discovery_reply", 1},
                             {"protocol_version", 2},
                             {"ports", QJsonArray{QJsonObject{{"number", 1}, {"lights", QJsonArray{secureFixture}}}}}};
    // All four supplies in one array, so the single simulator serves every device, each supply at
    // its own address.
    const QJsonArray supplies{tremik, secure, wvkNode(kWvkNodeSerial, wvkAddress, kWvkTarget, false),
                              wvkNode(kStaleWvkNodeSerial, staleWvkAddress, kWvkStaleTarget, true)};
    return QJsonDocument(QJsonObject{{"supplies", supplies}}).toJson();
}

} // namespace

// On failure, prints the text containsInOrder reports missing, then the whole checked text. The
// do-while makes the macro one statement, and QVERIFY2's return still leaves the test function.
#define VERIFY_IN_ORDER(text, lines)                                                                     \
    do {                                                                                                 \
        QString missing;                                                                                 \
        QVERIFY2(containsInOrder(text, lines, &missing),                                                 \
                 qPrintable(QStringLiteral("missing in order: %1\n%2").arg(missing, text)));             \
    } while (false)

void TestVyrexCliFirmwareEnginesLab::initTestCase()
{
    const QString missing = Lab::missingLabReason();
    QVERIFY2(missing.isEmpty(), qPrintable(missing));
    QVERIFY(m_dir.isValid());
    // Every run passes PROG_ADDR as --nic. PEER1_ADDRS lists the peer's addresses separated by
    // spaces, taken in the order assigned below.
    m_programAddress = Lab::env(QStringLiteral("PROG_ADDR"));
    const QStringList peerAddresses =
        Lab::env(QStringLiteral("PEER1_ADDRS")).split(QLatin1Char(' '), Qt::SkipEmptyParts);
    QVERIFY2(peerAddresses.size() >= 4, "the lab gives the peer four addresses");
    m_tremikSupply = peerAddresses.at(0);
    m_secureNode = peerAddresses.at(1);
    m_wvkNode = peerAddresses.at(2);
    m_staleWvkNode = peerAddresses.at(3);

    m_binImage = m_dir.filePath(QStringLiteral("image.bin"));
    QVERIFY(writeFile(m_binImage, binImage()));
    m_uuImage = m_dir.filePath(QStringLiteral("image.uu"));
    QVERIFY(writeFile(m_uuImage, uuImage(kSecureSft)));
    m_otherUuImage = m_dir.filePath(QStringLiteral("other.uu"));
    QVERIFY(writeFile(m_otherUuImage, uuImage(kSecureSft + 1)));
    m_hexImage = m_dir.filePath(QStringLiteral("image.hex"));
    QVERIFY(writeFile(m_hexImage, wvkImage()));
    const QString configPath = m_dir.filePath(QStringLiteral("devices.json"));
    QVERIFY(writeFile(configPath, simulatorConfig(m_tremikSupply, m_secureNode, m_wvkNode, m_staleWvkNode)));
    // The simulator gets the peer namespace and the config just written. On failure its own error
    // text is shown.
    QVERIFY2(m_simulator.start(QStringLiteral(VYREXSIM_SCRIPT), Lab::env(QStringLiteral("PEER1_NS")), configPath),
             qPrintable(m_simulator.errorText()));
}

void TestVyrexCliFirmwareEnginesLab::cleanupTestCase()
{
    m_simulator.stop();
}

QStringList TestVyrexCliFirmwareEnginesLab::commandLine(const QString &address, const QString &serials,
                                                        const QString &file) const
{
    // -s gets the serials exactly as the caller spelled them, which the typed-serial test relies
    // on.
    return {QStringLiteral("firmware-update"), QStringLiteral("--nic"), m_programAddress, QStringLiteral("-i"),
            address, QStringLiteral("-s"), serials, QStringLiteral("-f"), file};
}

QProcessEnvironment TestVyrexCliFirmwareEnginesLab::environment() const
{
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    // Points XDG_CONFIG_HOME into m_dir, so config the program keeps there belongs to this test
    // and goes with the directory.
    env.insert(QStringLiteral("XDG_CONFIG_HOME"), m_dir.filePath(QStringLiteral("config")));
    return env;
}

VyrexCliRun TestVyrexCliFirmwareEnginesLab::runUpdate(const QString &address, const QString &serials,
                                                      const QString &file) const
{
    return runVyrexCli(commandLine(address, serials, file), kRunTimeoutMs, environment());
}

void TestVyrexCliFirmwareEnginesLab::tremikUpdateSucceeds()
{
    // Each test checks the simulator first, so a simulator that died earlier fails with its error
    // text rather than with a missing line.
    QVERIFY2(m_simulator.isRunning(), qPrintable(m_simulator.errorText()));
    const VyrexCliRun run = runUpdate(m_tremikSupply, kTremikFixture, m_binImage);
    QVERIFY(run.finished);
    COMPARE_EXIT_CODE(run, 0);
    // The whole report is on standard error, and standard output must stay empty.
    QCOMPARE(run.out, QString());
    const QString id = QStringLiteral("IP:%1 Serial:%2").arg(m_tremikSupply, kTremikFixture);
    const QStringList lines{
        "Detected RDM type, creating a TremikFirmwareUpdateInterface object.",
        loggedLine("Status: Complete, State: Erase Device, Details - " + id),
        loggedLine(QStringLiteral("Status: Page Write Complete, State: Write Firmware Pages, Details - %1 Page:2").arg(id)),
        loggedLine("Status: Complete, State: Verify Firmware Version, Details - " + id + " Firmware Version: "
               + kNewTremikVersion),
        loggedLine("Status: Firmware Update Complete for Device " + kTremikFixture + ", Remaining Devices: 0"),
        loggedLine("Status: All Devices Complete"),
        loggedLine("Serial: " + kTremikFixture + ", Firmware Version: " + kNewTremikVersion),
        "Firmware Update End"};
    VERIFY_IN_ORDER(run.err, lines);
    // With exit code 0, neither the line for a missing report nor the failure line may appear
    // either.
    QVERIFY(!run.err.contains(QStringLiteral("No report from the firmware update")));
    QVERIFY(!run.err.contains(QStringLiteral("did not succeed")));
}

void TestVyrexCliFirmwareEnginesLab::tremikUpdateFails()
{
    QVERIFY2(m_simulator.isRunning(), qPrintable(m_simulator.errorText()));
    // Same supply and image as the successful run, and only the serial differs.
    const VyrexCliRun run = runUpdate(m_tremikSupply, kTremikFailingFixture, m_binImage);
    QVERIFY(run.finished);
    COMPARE_EXIT_CODE(run, 2);
    const QString id = QStringLiteral("IP:%1 Serial:%2").arg(m_tremikSupply, kTremikFailingFixture);
    const QStringList lines{
        loggedLine(QStringLiteral("Status: Page Write Complete, State: Write Firmware Pages, Details - %1 Page:2").arg(id)),
        // The line goes on with the two sums.
        "\"Status: Failed, State: Verify Checksum, Details - " + id + " Received Checksum:",
        "Firmware Update End",
        "Command \"firmware-update\" Firmware update did not succeed."};
    VERIFY_IN_ORDER(run.err, lines);
    // The refused page must keep the engine from reporting all devices done.
    QVERIFY(!run.err.contains(QStringLiteral("Status: All Devices Complete")));
}

void TestVyrexCliFirmwareEnginesLab::secureDmxUpdateSucceeds()
{
    QVERIFY2(m_simulator.isRunning(), qPrintable(m_simulator.errorText()));
    const VyrexCliRun run = runUpdate(m_secureNode, kSecureFixture, m_uuImage);
    QVERIFY(run.finished);
    COMPARE_EXIT_CODE(run, 0);
    QCOMPARE(run.out, QString());
    const QStringList lines{
        "Detected Fixture type, using ZVDMXSecureFirmwareUpdateInterface",
        loggedLine("Status: Success, State: Advanced Save Mode, Details - going to enter bootloader mode for  Serial: "
               + kSecureFixtureLine),
        loggedLine("Status: Finished, State: Bootloader Write Mode"),
        loggedLine("Status: Success, State: Bootloader Done Mode for serial: " + kSecureFixtureLine),
        loggedLine("Status: Success, State: Post update verification, Details - SFT version check completed "
               "successfully SN: " + kSecureFixtureLine),
        loggedLine("Status: Finished or Terminated, State: End state, Details - Update finished for NVU: " + m_secureNode),
        "Firmware Update End"};
    VERIFY_IN_ORDER(run.err, lines);
    QVERIFY(!run.err.contains(QStringLiteral("No report from the firmware update")));
    QVERIFY(!run.err.contains(QStringLiteral("did not succeed")));
    // Reached only when every check above passed, because a failed QVERIFY returns before this
    // line.
    m_secureStatusLines = statusLines(run.err);
}

void TestVyrexCliFirmwareEnginesLab::secureDmxLinesDoNotDependOnHowTheSerialIsTyped()
{
    QVERIFY2(m_simulator.isRunning(), qPrintable(m_simulator.errorText()));
    // Empty when the successful run failed early or was not selected, so a reference run is made
    // here.
    if (m_secureStatusLines.isEmpty()) {
        const VyrexCliRun reference = runUpdate(m_secureNode, kSecureFixture, m_uuImage);
        COMPARE_EXIT_CODE(reference, 0);
        m_secureStatusLines = statusLines(reference.err);
    }
    const VyrexCliRun run = runUpdate(m_secureNode, kSecureFixtureTyped, m_uuImage);
    QVERIFY(run.finished);
    COMPARE_EXIT_CODE(run, 0);
    // The reference must name the fixture as E0001, so the comparison below covers lines where a
    // spelling difference would show.
    QVERIFY(m_secureStatusLines.contains(
        loggedLine("Status: Preparation for fixture with serial number " + kSecureFixtureLine + " finished or terminated")));
    // Typing e0001 must give exactly the same engine status lines, in the same order, as 000E0001.
    QCOMPARE(statusLines(run.err), m_secureStatusLines);
}

void TestVyrexCliFirmwareEnginesLab::secureDmxUpdateFails()
{
    // The image is for another SFT: the fixture is not updated.
    QVERIFY2(m_simulator.isRunning(), qPrintable(m_simulator.errorText()));
    // other.uu carries SFT 1031 while the fixture's eeprom holds 1030.
    const VyrexCliRun run = runUpdate(m_secureNode, kSecureFixture, m_otherUuImage);
    QVERIFY(run.finished);
    COMPARE_EXIT_CODE(run, 2);
    const QStringList lines{
        // The line goes on with the numbers compared.
        "\"Status: Failed, State: Validation, Details - SFT number queried from device does not match. ",
        loggedLine("Status: Finished or Terminated, State: End state, Details - Update finished for NVU: " + m_secureNode),
        "Firmware Update End",
        "Command \"firmware-update\" Firmware update did not succeed."};
    VERIFY_IN_ORDER(run.err, lines);
    // Validation fails before any write, so the bootloader write state is never reported.
    QVERIFY(!run.err.contains(QStringLiteral("Bootloader Write Mode")));
}

void TestVyrexCliFirmwareEnginesLab::wvkUpdateSucceeds()
{
    QVERIFY2(m_simulator.isRunning(), qPrintable(m_simulator.errorText()));
    const VyrexCliRun run = runUpdate(m_wvkNode, kWvkTarget, m_hexImage);
    QVERIFY(run.finished);
    COMPARE_EXIT_CODE(run, 0);
    QCOMPARE(run.out, QString());
    // SFT-000005 and V06 match the SFT 5 and version 6 written into the image's trailer. The
    // summary counts one device of one.
    const QStringList lines{
        "Detected a Wvk type, creating a WvkFirmwareUpdateInterface object.",
        loggedLine(QStringLiteral("Status: Complete, State: Device Firmware Update Begin, Details - IP:%1").arg(m_wvkNode)),
        loggedLine(QStringLiteral("Firmware Update Summary IP:%1 Firmware Update Device :1 / 1  Status : 2")
                   .arg(m_wvkNode)),
        loggedLine(QStringLiteral("Device - IP:%1, is in Mode 0.").arg(m_wvkNode)),
        loggedLine(QStringLiteral("Current Firmware on IP:%1 Serial:%2 is SFT-000005-01 V06. Firmware Update Status: "
                              "Passed").arg(m_wvkNode, kWvkTarget)),
        "Firmware Update End"};
    VERIFY_IN_ORDER(run.err, lines);
    QVERIFY(!run.err.contains(QStringLiteral("No report from the firmware update")));
    QVERIFY(!run.err.contains(QStringLiteral("did not succeed")));
}

void TestVyrexCliFirmwareEnginesLab::wvkUpdateFails()
{
    // The whole dialogue runs, but the target still reports its old
    // firmware afterwards.
    QVERIFY2(m_simulator.isRunning(), qPrintable(m_simulator.errorText()));
    // Same image as the successful run, sent to the node whose target keeps its old firmware.
    const VyrexCliRun run = runUpdate(m_staleWvkNode, kWvkStaleTarget, m_hexImage);
    QVERIFY(run.finished);
    COMPARE_EXIT_CODE(run, 2);
    // The begin line shows the update ran. V05 with Failed is what the stale target reports
    // afterwards.
    const QStringList lines{
        "Detected a Wvk type, creating a WvkFirmwareUpdateInterface object.",
        loggedLine(QStringLiteral("Status: Complete, State: Device Firmware Update Begin, Details - IP:%1")
                   .arg(m_staleWvkNode)),
        loggedLine(QStringLiteral("Current Firmware on IP:%1 Serial:%2 is SFT-000005-01 V05. Firmware Update Status: "
                              "Failed").arg(m_staleWvkNode, kWvkStaleTarget)),
        "Firmware Update End",
        "Command \"firmware-update\" Firmware update did not succeed."};
    VERIFY_IN_ORDER(run.err, lines);
}

QTEST_GUILESS_MAIN(TestVyrexCliFirmwareEnginesLab)
#include "tst_vyrexcli_firmware_engines_lab.moc"
