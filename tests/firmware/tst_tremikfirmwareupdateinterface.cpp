/*
 * Runs the Tremik engine in the lab against one simulated supply per test and checks what the
 * engine reports. initTestCase reads the lab's addresses, loads the dictionary and property maps
 * and writes the 130-byte image; init builds a fresh read interface for each test. Each test then
 * calls startSupply with JSON ports, lights and faults, makes an engine with makeEngine, and lets
 * FirmwareRun::run start it and collect the status lines, state signals and completion results.
 * The tests compare those against exact expected lines, sometimes only the tail or a run found
 * with indexOf, and some also inspect the simulator's records of what was sent.
 */
#include "devicedictionary.h"
#include "firmwarerun.h"
#include "labpeer.h"
#include "networkmanager.h"
#include "propertymapper.h"
#include "tremikfirmwareupdateinterface.h"
#include "vyrexidentifier.h"
#include "vyrexreadinterface.h"
#include "vyrexsimpeer.h"

#include <QDeadlineTimer>
#include <QElapsedTimer>
#include <QFile>
#include <QJsonArray>
#include <QJsonObject>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <functional>
#include <memory>

using FirmwareRun::RunResult;
using FirmwareRun::run;

// The Tremik firmware engine inside the network lab, against simulated RDM
// fixtures behind a simulated supply (tests/peers/vyrexsim, tremik.py): full
// updates, the retry rules of the page writes, the configuration checks and
// the input checks.
namespace {

// Pauses and the light-discovery wait run at this fraction of the real
// schedule; reply waits stay real.
constexpr double kEngineTimeScale = 0.05;
// Given to the read interface in init, so its own waits are scaled separately from the engine's
// kEngineTimeScale.
constexpr double kReadTimeScale = 0.2;
// Every call to run gets these limits: up to 120 s for the whole run and a 100 ms settle value;
// the same 100 ms is also waited after the abort in abortDuringTheResetPauseEndsTheRunAtOnce
// before its lines are checked.
constexpr int kRunTimeoutMs = 120000;
constexpr int kSettleMs = 100;
constexpr FirmwareRun::Limits kRunLimits{kRunTimeoutMs, kSettleMs};

// Put into the simulator's configuration as the supply's serial; initTestCase checks that the
// dictionary types it as NVU, which the sanitization line "Type:NVU" relies on.
const QString kSupplySerial = QStringLiteral("00500001");     // NVU
// The supply's serial as the read interface reports it: hexadecimal, no
// leading zeros.
const QString kSupplySerialReported = QStringLiteral("500001");
// Only used as a target of the wrong type: the sanitization row that lists it expects the refusal
// naming "00510001-2".
const QString kBridgeSerial = QStringLiteral("00510001");     // ETHERNET
// The fixtures are written as twelve hexadecimal digits; retriesAreResetByAnAck passes fixture A
// with colons and surrounding spaces instead and still expects its lines under this form.
const QString kFixtureA = QStringLiteral("4D5400000011");     // RDM fixtures
const QString kFixtureB = QStringLiteral("4D5400000012");
const QString kFixtureC = QStringLiteral("4D5400000013");
// Never configured on any port, so the discovery cannot find it.
const QString kAbsentFixture = QStringLiteral("4D5400000099");
// No simulated supply is started at this address, which is what makes the "no supply answers"
// sanitization row time out.
const QString kUnusedAddress = QStringLiteral("198.18.0.250");
// Every light built by light() reports the old version before the update and the new one after it;
// the expected lines check "1.0.0" then "2.0.0".
const QString kOldVersion = QStringLiteral("1.0.0");
const QString kNewVersion = QStringLiteral("2.0.0");
// Default model for lights whose options give none; the Device Info lines expect "DeviceID: 20"
// from it.
constexpr int kModel = 20;
// The model the port rule refuses to share a port with another light.
constexpr int kSingleOnPortModel = 98;
// 130 bytes: two full pages of 64 bytes and one of 2.
constexpr int kImageSize = 130;

// A fixed, non-constant pattern, so a sum over part of the image differs from the sum over the
// whole: byte 0 is 3, byte 1 is 10, byte 37 is (259 + 3) & 0xFF = 6.
QByteArray imageBytes()
{
    QByteArray data(kImageSize, '\0');
    for (int i = 0; i < data.size(); ++i)
        data[i] = char((i * 7 + 3) & 0xFF);
    return data;
}

// Plain sum of the unsigned byte values, the number the checksum lines print as eight zero-padded
// hexadecimal digits. A 65536-byte image of at most 255 per byte stays below 2^24, well inside 32
// bits.
quint32 byteSum(const QByteArray &data)
{
    quint32 sum = 0;
    for (const char c : data)
        sum += quint8(c);
    return sum;
}

// True only when the file opened for writing and every byte went out; an existing file is
// overwritten.
bool writeFile(const QString &path, const QByteArray &content)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(content) == content.size();
}

// Copies the given options, adds model_id only when the caller gave none so a test can set another
// model, and always overwrites version and new_version with kOldVersion and kNewVersion.
QJsonObject light(const QString &serial, const QJsonObject &tremik)
{
    QJsonObject options = tremik;
    if (!options.contains(QStringLiteral("model_id")))
        options.insert(QStringLiteral("model_id"), kModel);
    options.insert(QStringLiteral("version"), kOldVersion);
    options.insert(QStringLiteral("new_version"), kNewVersion);
    return {{"serial", serial}, {"kind", "rdm"}, {"tremik", options}};
}

// The port number is passed as given (1 and 2 here); the engine's lines report it 0-based, so port
// 1 shows as Port:0.
QJsonObject port(int number, const QJsonArray &lights)
{
    return {{"number", number}, {"type", "RDM"}, {"lights", lights}};
}

} // namespace

// Each slot starts its own simulated supply; the fields shared across tests are the addresses,
// dictionary, mapper and image path set once in initTestCase.
class tst_TremikFirmwareUpdateInterface : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void init();
    void cleanup();

    void fullUpdateOfSeveralFixtures();
    void retriesAreResetByAnAck();
    void pageZeroIsForcedAndTheChecksumCatchesTheLoss();
    void pageThreeTimingOutEndsTheUpdate();
    void portRuleRefusesModel98SharingAPort();
    void missingTargetEndsTheUpdate();
    void sanitizationRefuses_data();
    void sanitizationRefuses();
    void abortDuringPageWritesCompletesFalse();
    void abortDuringTheResetPauseEndsTheRunAtOnce();
    void longAckTimerEstimateIsCut();
    void unusableAnswersCountAsTries();
    void runFails_data();
    void runFails();

private:
    // The engine built here is local to each test and is destroyed when the test returns, before
    // cleanup.
    std::unique_ptr<TremikFirmwareUpdateInterface> makeEngine();
    // Replaces any running simulator; `faults` is passed through to the supply's configuration
    // untouched.
    bool startSupply(const QJsonArray &ports, const QJsonObject &faults = {});
    // The device identity as the engine prints it: the supply's address and the light's serial,
    // e.g. "IP:<supply> Serial:4D5400000011".
    QString id(const QString &serial) const { return QStringLiteral("IP:%1 Serial:%2").arg(m_supply, serial); }

    QTemporaryDir m_dir;
    QString m_supply;
    // The second lab peer's address, used only for replies that should come from a sender other
    // than the supply.
    QString m_foreignAddress;
    QString m_image;
    std::unique_ptr<DeviceDictionary> m_dictionary;
    std::unique_ptr<PropertyMapper> m_mapper;
    std::unique_ptr<VyrexReadInterface> m_reader;
    std::unique_ptr<VyrexSimPeer> m_simulator;
};

// Fails the whole case when the lab is missing or gives fewer than two peer addresses; the first
// becomes the supply's address and the second the foreign sender.
void tst_TremikFirmwareUpdateInterface::initTestCase()
{
    QVERIFY2(Lab::missingLabReason().isEmpty(), qPrintable(Lab::missingLabReason()));
    const QStringList peers = Lab::env(QStringLiteral("PEER1_ADDRS")).split(QLatin1Char(' '), Qt::SkipEmptyParts);
    QVERIFY(peers.size() >= 2);
    m_supply = peers.first();
    m_foreignAddress = peers.at(1);
    // The engine and reader talk through the NetworkManager singleton, so its interface must be
    // set to the programmer's address before any engine exists.
    NetworkManager::instance()->setCurrentNetworkInterface(Lab::env(QStringLiteral("PROG_ADDR")));
    m_dictionary = std::make_unique<DeviceDictionary>(QStringLiteral(FIRMWARE_TEST_DATA "/tremikdictionary"));
    QCOMPARE(m_dictionary->getDeviceType(serialNumberFromString(kSupplySerial)), DeviceDictionary::NVU);
    QCOMPARE(m_dictionary->getDeviceType(serialNumberFromString(kFixtureA)), DeviceDictionary::RDM_FIXTURE);
    m_mapper = std::make_unique<PropertyMapper>(QStringLiteral(DICTIONARY_TEST_DATA "/propertymaps/main.json"),
                                                QStringLiteral(DICTIONARY_TEST_DATA "/propertymaps/rdm.json"));
    QVERIFY(m_dir.isValid());
    m_image = m_dir.filePath(QStringLiteral("image.bin"));
    QVERIFY(writeFile(m_image, imageBytes()));
}

// A new reader per test, so nothing read in one test carries into the next.
void tst_TremikFirmwareUpdateInterface::init()
{
    m_reader = std::make_unique<VyrexReadInterface>(m_dictionary.get(), m_mapper.get(), NetworkManager::instance());
    m_reader->setTimeScale(kReadTimeScale);
}

// The simulator is reset before the reader; the engine from the test has already gone out of
// scope.
void tst_TremikFirmwareUpdateInterface::cleanup()
{
    m_simulator.reset();
    m_reader.reset();
}

// Every engine shares the test's reader and dictionary and the NetworkManager singleton; pauses
// run at 5% of the real schedule unless a test sets the scale again, as the reset-pause test does
// with 1.0.
std::unique_ptr<TremikFirmwareUpdateInterface> tst_TremikFirmwareUpdateInterface::makeEngine()
{
    auto engine = std::make_unique<TremikFirmwareUpdateInterface>(m_reader.get(), NetworkManager::instance(),
                                                                  m_dictionary.get());
    engine->setTimeScale(kEngineTimeScale);
    return engine;
}

// One supply with the test's ports and faults at the first peer's address, run inside the lab
// namespace from PEER1_NS. On failure the simulator's error text is logged and false lets the
// caller's QVERIFY fail.
bool tst_TremikFirmwareUpdateInterface::startSupply(const QJsonArray &ports, const QJsonObject &faults)
{
    m_simulator = std::make_unique<VyrexSimPeer>();
    const QJsonObject configuration{{"supplies", QJsonArray{QJsonObject{
        {"serial", kSupplySerial}, {"address", m_supply}, {"ports", ports}, {"faults", faults}}}}};
    if (m_simulator->start(Lab::env(QStringLiteral("PEER1_NS")), configuration))
        return true;
    qWarning().noquote() << m_simulator->errorText();
    return false;
}

// The lines show two orders: lights are discovered in port order B, A, C, while device info and
// the updates go A, B, C. Each update counts pages from the page size the light reports, and the
// remaining-device count falls 2, 1, 0.
void tst_TremikFirmwareUpdateInterface::fullUpdateOfSeveralFixtures()
{
    // B on port 1 reports 128-byte pages; C asks for time on page 1.
    QVERIFY(startSupply({port(1, {light(kFixtureB, {{"page_size", 128}}), light(kFixtureA, {})}),
                         port(2, {light(kFixtureC, {{"ack_timer_pages", QJsonArray{1}}, {"ack_timer_estimate", 20}})})}));
    auto engine = makeEngine();
    const RunResult result = run(*engine, kRunLimits, [&] { engine->startFirmwareUpdate(m_supply, true, m_image); });

    // Both sides print the same sum because the simulator received every byte; %1 is used twice
    // with one argument.
    const QString sums = QStringLiteral("Received Checksum:0x%1 Expected Checksum:0x%1")
                             .arg(byteSum(imageBytes()), 8, 16, QLatin1Char('0'));
    QStringList expected{
        "Status: In Progress, State: Input Sanitization, Details - Serial number list contains supported devices. "
        "Type: RDM_FIXTURE",
        "Status: In Progress, State: Input Sanitization, Details - File integrity check passed, File: " + m_image,
        QStringLiteral("Status: Complete, State: Input Sanitization, Details - Valid device discovered at IP:%1 "
                       "Serial:%2 Type:NVU").arg(m_supply, kSupplySerialReported),
        "Status: In Progress, State: Discover Targets Devices, Details - Discover devices for firmware update at IP:"
            + m_supply};
    // Lights are reported with the 0-based port of the system.
    for (const auto &[serial, portIndex] : {std::pair{kFixtureB, 0}, {kFixtureA, 0}, {kFixtureC, 1}})
        expected << QStringLiteral("Status: In Progress, State: Device Discovery, Details - Lights discovered at "
                                   "IP:%1 Serial:%2 Port:%3").arg(m_supply, serial).arg(portIndex);
    expected << "Status: Complete, State: Device Discovery, Details - Lights discovery complete";
    for (const auto &[serial, portIndex] : {std::pair{kFixtureA, 0}, {kFixtureB, 0}, {kFixtureC, 1}}) {
        expected << "Status: In Progress, State: Device Config Verify, Details - Reading Device Info for Device "
                        + serial
                 << QStringLiteral("Status: In Progress, State: Device Info, Details - %1 Port:%2 DeviceID: 20 "
                                   "SoftwareID: 0x01000000").arg(id(serial)).arg(portIndex);
    }
    expected << "Status: Complete, State: Device Config Verify, Details - Verified all target devices are the "
                "same model"
             << "Status: Firmware Updating 3 Device(s)";
    const QList<std::pair<QString, int>> devices{{kFixtureA, 64}, {kFixtureB, 128}, {kFixtureC, 64}};
    for (qsizetype n = 0; n < devices.size(); ++n) {
        const auto &[serial, pageSize] = devices.at(n);
        expected << "Status: Starting Firmware Update for Device " + serial
                 << "Status: Complete, State: Firmware Version, Details - " + id(serial) + " Firmware Version: 1.0.0"
                 << QStringLiteral("Status: Complete, State: Firmware Page Size, Details - %1 Firmware Page Size: %2")
                        .arg(id(serial)).arg(pageSize)
                 << "Status: Complete, State: Device Unlock, Details - " + id(serial)
                 << "Status: Complete, State: Erase Device, Details - " + id(serial)
                 << "Status: Complete, State: Send Number of Firmware Pages, Details - " + id(serial);
        // Ceiling division: 130 bytes make (130 + 63) / 64 = 3 pages of 64 and (130 + 127) / 128 =
        // 2 pages of 128.
        const int pages = (kImageSize + pageSize - 1) / pageSize;
        for (int page = 0; page < pages; ++page) {
            // C's page 1 first gets an ACK_TIMER answer; its two lines come before that page's
            // completion line.
            if (serial == kFixtureC && page == 1)
                expected << "Status: ACK Timer Received - Retrying, State: Write Firmware Pages, Details - "
                                + id(serial) + " Tries:0"
                         << "Status: Ack message, State: ACK TIMER, Details - " + id(serial);
            expected << QStringLiteral("Status: Page Write Complete, State: Write Firmware Pages, Details - %1 "
                                       "Page:%2").arg(id(serial)).arg(page);
        }
        expected << "Status: Complete, State: Verify Checksum, Details - " + id(serial) + " " + sums
                 << "Status: Complete, State: Verify Firmware Version, Details - " + id(serial)
                        + " Firmware Version: 2.0.0"
                 << QStringLiteral("Status: Firmware Update Complete for Device %1, Remaining Devices: %2")
                        .arg(serial).arg(devices.size() - 1 - n);
    }
    // The summary lists every updated device in update order.
    expected << "Status: All Devices Complete" << "\nSummary:";
    for (const QString &serial : {kFixtureA, kFixtureB, kFixtureC})
        expected << "Serial: " + serial + ", Firmware Version: 2.0.0";
    QCOMPARE(result.lines, expected);

    using State = VyrexFirmwareUpdateInterface;
    // Exactly two state signals: the start with an empty list and the finish with all three
    // serials.
    const QList<QList<QVariant>> states{
        {QVariant::fromValue(State::FIRMWARE_UPDATE_STARTED), QStringList()},
        {QVariant::fromValue(State::FIRMWARE_UPDATE_FINISHED), QStringList{kFixtureA, kFixtureB, kFixtureC}}};
    QCOMPARE(result.states, states);
    QCOMPARE(result.completions, QList<bool>{true});
    // After the run the current status is the last summary line, which is fixture C's.
    QCOMPARE(engine->getCurrentStatus(), QStringLiteral("Serial: %1, Firmware Version: 2.0.0").arg(kFixtureC));
}

// Page 1 goes unanswered four times and page 2 once; the Tries count of page 2 starts at 1 again,
// so an acknowledgement resets the count per page.
void tst_TremikFirmwareUpdateInterface::retriesAreResetByAnAck()
{
    // Page 1 goes unanswered four times, page 2 once.
    QVERIFY(startSupply({port(1, {light(kFixtureA, {{"drop_pages", QJsonObject{{"1", 4}, {"2", 1}}}})})}));
    auto engine = makeEngine();
    const RunResult result = run(*engine, kRunLimits, [&] {
        engine->startFirmwareUpdate(m_supply, {QStringLiteral(" 4D:54:00:00:00:11 ")}, QString(), m_image);
    });

    const QString timeout = QStringLiteral("Status: Timeout - Retrying, State: Write Firmware Pages, Details - %1 "
                                           "Page:%2 Tries:%3");
    const QString done = QStringLiteral("Status: Page Write Complete, State: Write Firmware Pages, Details - %1 Page:%2");
    QStringList expected{done.arg(id(kFixtureA)).arg(0)};
    for (int tries = 1; tries <= 4; ++tries)
        expected << timeout.arg(id(kFixtureA)).arg(1).arg(tries);
    expected << done.arg(id(kFixtureA)).arg(1) << timeout.arg(id(kFixtureA)).arg(2).arg(1)
             << done.arg(id(kFixtureA)).arg(2);
    // The test checks one contiguous block of lines starting at page 0's completion, wherever it
    // falls in the run.
    const qsizetype first = result.indexOf(expected.first());
    QVERIFY(first >= 0);
    QCOMPARE(result.lines.mid(first, expected.size()), expected);
    QCOMPARE(result.lines.last(), "Serial: " + kFixtureA + ", Firmware Version: 2.0.0");
    QCOMPARE(result.completions, QList<bool>{true});
    // The start reports the serials exactly as they were given.
    QCOMPARE(result.states.first().at(1).toStringList(), QStringList{QStringLiteral(" 4D:54:00:00:00:11 ")});

    // Every try of page 1 went out with a sequence number of its own.
    const auto isPageOne = [](const QJsonObject &record) {
        return record.value(QStringLiteral("type_name")).toString() == QStringLiteral("RdmSet")
            && record.value(QStringLiteral("hex")).toString().contains(QStringLiteral("30a00d420001"));
    };
    // The simulator's records are read after the run has ended.
    const QList<QJsonObject> records = m_simulator->records();
    QSet<int> sequences;
    for (const QJsonObject &record : records) {
        if (isPageOne(record))
            sequences.insert(record.value(QStringLiteral("sequence")).toInt());
    }
    // Four dropped tries plus the one that was answered make five sends of page 1, each with a
    // distinct sequence number.
    QCOMPARE(sequences.size(), 5);
}

// Page 0 is NACKed five times: four tries retry, the fifth moves on to page 1 without the page,
// and only the checksum then shows the loss.
void tst_TremikFirmwareUpdateInterface::pageZeroIsForcedAndTheChecksumCatchesTheLoss()
{
    QVERIFY(startSupply({port(1, {light(kFixtureA, {{"nack_pages", QJsonObject{{"0", 5}}}})})}));
    auto engine = makeEngine();
    const RunResult result = run(*engine, kRunLimits, [&] {
        engine->startFirmwareUpdate(m_supply, {kFixtureA}, QString(), m_image);
    });

    QStringList expected;
    for (int tries = 1; tries <= 4; ++tries)
        expected << QStringLiteral("Status: Nack Received - Retrying, State: Write Firmware Pages, Details - %1 "
                                   "Error:2 Page:0 Tries:%2").arg(id(kFixtureA)).arg(tries);
    expected << "Status: Nack Received (Max Tries Reached) - Forcing Next Page, State: Write Firmware Pages, "
                "Details - " + id(kFixtureA) + " Page:0 Tries:5"
             << "Status: Page Write Complete, State: Write Firmware Pages, Details - " + id(kFixtureA) + " Page:1"
             << "Status: Page Write Complete, State: Write Firmware Pages, Details - " + id(kFixtureA) + " Page:2";
    // The device summed the two pages it received, without page 0.
    const QByteArray image = imageBytes();
    // Received is the sum of bytes 64 to 129 (pages 1 and 2), expected the sum of all 130, so they
    // differ.
    expected << QStringLiteral("Status: Failed, State: Verify Checksum, Details - %1 Received Checksum:0x%2 "
                               "Expected Checksum:0x%3")
                    .arg(id(kFixtureA))
                    .arg(byteSum(image.mid(64)), 8, 16, QLatin1Char('0'))
                    .arg(byteSum(image), 8, 16, QLatin1Char('0'));
    const qsizetype first = result.indexOf(expected.first());
    QVERIFY(first >= 0);
    // The lines from the first NACK to the end must match exactly, so nothing follows the checksum
    // failure.
    QCOMPARE(result.lines.mid(first), expected);
    QCOMPARE(result.completions, QList<bool>{false});
    // Only the start state is emitted; a failed run emits no finish state.
    QCOMPARE(result.states.size(), 1);
}

// With 16-byte pages the image needs (130 + 15) / 16 = 9 pages; page 3 is dropped five times, so
// its fifth timeout ends the run.
void tst_TremikFirmwareUpdateInterface::pageThreeTimingOutEndsTheUpdate()
{
    // 16-byte pages: the image has nine; page 3 is never answered.
    QVERIFY(startSupply({port(1, {light(kFixtureA, {{"page_size", 16}, {"drop_pages", QJsonObject{{"3", 5}}}}),
                                  light(kFixtureB, {})})}));
    auto engine = makeEngine();
    const RunResult result = run(*engine, kRunLimits, [&] {
        engine->startFirmwareUpdate(m_supply, {kFixtureA, kFixtureB}, QString(), m_image);
    });

    QStringList expected{"Status: Page Write Complete, State: Write Firmware Pages, Details - " + id(kFixtureA)
                         + " Page:2"};
    for (int tries = 1; tries <= 4; ++tries)
        expected << QStringLiteral("Status: Timeout - Retrying, State: Write Firmware Pages, Details - %1 Page:3 "
                                   "Tries:%2").arg(id(kFixtureA)).arg(tries);
    expected << "Status: Failed - Timeout (Max Tries Reached), State: Write Firmware Pages, Details - "
                    + id(kFixtureA) + " Page:3 Tries:5";
    const qsizetype first = result.indexOf(expected.first());
    QVERIFY(first >= 0);
    // The second fixture is never started and nothing is summarised.
    QCOMPARE(result.lines.mid(first), expected);
    QCOMPARE(result.completions, QList<bool>{false});
}

// A (model 98) shares port 1 with B and is refused; C, model 97 and alone on port 2, is not
// listed.
void tst_TremikFirmwareUpdateInterface::portRuleRefusesModel98SharingAPort()
{
    QVERIFY(startSupply({port(1, {light(kFixtureA, {{"model_id", kSingleOnPortModel}}), light(kFixtureB, {})}),
                         port(2, {light(kFixtureC, {{"model_id", 97}})})}));
    auto engine = makeEngine();
    const RunResult result = run(*engine, kRunLimits, [&] { engine->startFirmwareUpdate(m_supply, true, m_image); });

    const QStringList expected{
        "Status: In Progress, State: Device Config Verify, Details - Too many devices connected on port 0:",
        "Serial Number: " + kFixtureA + ", Device Model ID: 98",
        "Serial Number: " + kFixtureB + ", Device Model ID: 20",
        "Status: Failed, State: Device Config Verify, Details - One or more connected devices prevent firmware "
        "update on the above ports."};
    // The refusal names port 0 and lists every light on it with its model before the failure line.
    QCOMPARE(result.lines.mid(result.lines.size() - expected.size()), expected);
    QCOMPARE(result.completions, QList<bool>{false});
    // Nothing was unlocked or written.
    QCOMPARE(m_simulator->countRecords([](const QJsonObject &record) {
                 return record.value(QStringLiteral("type_name")).toString() == QStringLiteral("RdmSet");
             }),
             0);
}

// One missing target among the given serials ends the run after discovery, even though fixture A
// was found.
void tst_TremikFirmwareUpdateInterface::missingTargetEndsTheUpdate()
{
    QVERIFY(startSupply({port(1, {light(kFixtureA, {})})}));
    auto engine = makeEngine();
    const RunResult result = run(*engine, kRunLimits, [&] {
        engine->startFirmwareUpdate(m_supply, {kAbsentFixture, kFixtureA}, QString(), m_image);
    });

    const QStringList expected{
        "Status: In Progress, State: Device Discovery, Details - Lights discovered at IP:" + m_supply + " Serial:"
            + kFixtureA + " Port:0",
        "Status: In Progress, State: Device Discovery, Details - Target device not discovered: " + kAbsentFixture,
        "Status: Failed, State: Device Discovery, Details - Not all target devices were discovered"};
    QCOMPARE(result.lines.mid(result.lines.size() - expected.size()), expected);
    QCOMPARE(result.completions, QList<bool>{false});
    // No RdmGet was recorded, so no device info was read after the failed discovery.
    QCOMPARE(m_simulator->countRecords([](const QJsonObject &record) {
                 return record.value(QStringLiteral("type_name")).toString() == QStringLiteral("RdmGet");
             }),
             0);
}

void tst_TremikFirmwareUpdateInterface::sanitizationRefuses_data()
{
    QTest::addColumn<bool>("atSupply");
    QTest::addColumn<QStringList>("serials");
    QTest::addColumn<QString>("fileName");
    QTest::addColumn<QString>("line");

    const QString failed = QStringLiteral("Status: Failed, State: Input Sanitization, Details - ");
    // Only this row targets an address without a supply; the others use the supply with fixture A
    // on port 1.
    QTest::newRow("no supply answers") << false << QStringList() << QStringLiteral("image.bin")
        << "Status: Timeout, State: Input Sanitization, Details - Cannot discover device at IP:" + kUnusedAddress;
    QTest::newRow("target is not an RDM fixture") << true << QStringList{kFixtureA, kBridgeSerial}
        << QStringLiteral("image.bin") << failed + "Serial number list contains different type of device (00510001-2)";
    // The file is named .hex but holds the binary image bytes.
    QTest::newRow("Intel HEX is not taken") << true << QStringList() << QStringLiteral("image.hex")
        << failed + "File format is unsupported File: %1";
    QTest::newRow("empty binary image") << true << QStringList() << QStringLiteral("empty.bin")
        << failed + "File integrity check failed, File: %1";
}

void tst_TremikFirmwareUpdateInterface::sanitizationRefuses()
{
    QFETCH(bool, atSupply);
    QFETCH(QStringList, serials);
    QFETCH(QString, fileName);
    QFETCH(QString, line);

    QVERIFY(startSupply({port(1, {light(kFixtureA, {})})}));
    const QString path = m_dir.filePath(fileName);
    // image.bin already exists from initTestCase; the other names are written on first use, empty
    // for names starting with "empty", else with the image bytes.
    if (!QFile::exists(path))
        QVERIFY(writeFile(path, fileName.startsWith(QLatin1String("empty")) ? QByteArray() : imageBytes()));
    auto engine = makeEngine();
    const QString address = atSupply ? m_supply : kUnusedAddress;
    const RunResult result = run(*engine, kRunLimits, [&] {
        engine->startFirmwareUpdate(address, serials, QString(), path);
    });

    // Lines with %1 take the full path of the file under test.
    QCOMPARE(result.lines.last(), line.contains(QLatin1String("%1")) ? line.arg(path) : line);
    QCOMPARE(result.completions, QList<bool>{false});
    // Only the start state: each refusal ends the run before any finish state.
    QCOMPARE(result.states.size(), 1);
}

// A is updated first; B has 16-byte pages, so the abort comes in the middle of B's page writes.
void tst_TremikFirmwareUpdateInterface::abortDuringPageWritesCompletesFalse()
{
    QVERIFY(startSupply({port(1, {light(kFixtureA, {}), light(kFixtureB, {{"page_size", 16}}) })}));
    auto engine = makeEngine();
    const QString abortAfter = "Status: Page Write Complete, State: Write Firmware Pages, Details - " + id(kFixtureB)
                               + " Page:1";
    // The abort is queued so it runs after the line's signal has returned, not from inside the
    // engine's own emission.
    connect(engine.get(), &VyrexFirmwareUpdateInterface::signalFirmwareUpdateStatus, engine.get(),
            [&engine, abortAfter](const QString &line) {
                if (line == abortAfter)
                    QMetaObject::invokeMethod(engine.get(), &TremikFirmwareUpdateInterface::abortFirmwareUpdate,
                                              Qt::QueuedConnection);
            });
    const RunResult result = run(*engine, kRunLimits, [&] { engine->startFirmwareUpdate(m_supply, true, m_image); });

    // The summary lists the device finished before the abort, without
    // claiming the run complete.
    const QStringList expected{"Status: Not All Devices Complete", "\nSummary:",
                               "Serial: " + kFixtureA + ", Firmware Version: 2.0.0"};
    QCOMPARE(result.lines.mid(result.lines.size() - expected.size()), expected);
    QVERIFY(result.indexOf(abortAfter) >= 0);
    QCOMPARE(result.completions, QList<bool>{false});
    // The last state lists only the device finished before the abort.
    QCOMPARE(result.states.last().at(1).toStringList(), QStringList{kFixtureA});
}

void tst_TremikFirmwareUpdateInterface::abortDuringTheResetPauseEndsTheRunAtOnce()
{
    // At the real schedule the reset is followed by a 35 s pause; an abort
    // a second into it ends the run without waiting for the rest.
    QVERIFY(startSupply({port(1, {light(kFixtureA, {})})}));
    auto engine = makeEngine();
    // Back to the real schedule, so the reset pause lasts its full kResetPauseMs.
    engine->setTimeScale(1.0);
    const QString checksumDone = QStringLiteral("Status: Complete, State: Verify Checksum, Details - %1 Received "
                                                "Checksum:0x%2 Expected Checksum:0x%2")
                                     .arg(id(kFixtureA))
                                     .arg(byteSum(imageBytes()), 8, 16, QLatin1Char('0'));
    QSignalSpy lines(engine.get(), &VyrexFirmwareUpdateInterface::signalFirmwareUpdateStatus);
    // The engine announces the reset pause through this signal with its length in milliseconds.
    QSignalSpy quiet(engine.get(), &VyrexFirmwareUpdateInterface::signalQuietFor);
    QSignalSpy completions(engine.get(),
                           qOverload<bool>(&VyrexFirmwareUpdateInterface::signalFirmwareUpdateComplete));
    engine->startFirmwareUpdate(m_supply, {kFixtureA}, QString(), m_image);
    const auto sawChecksum = [&] {
        for (const QList<QVariant> &line : std::as_const(lines)) {
            if (line.at(0).toString() == checksumDone)
                return true;
        }
        return false;
    };
    // The checksum line is the last line before the reset pause starts.
    QTRY_VERIFY_WITH_TIMEOUT(sawChecksum(), kRunTimeoutMs);
    // One second into the pause the run has not completed yet.
    QTest::qWait(1000);
    // The engine announced the reset pause to whoever watches for silence.
    QVERIFY(!quiet.isEmpty());
    QCOMPARE(quiet.last().at(0).toInt(), TremikFirmwareUpdateInterface::kResetPauseMs);
    QVERIFY(completions.isEmpty());
    QElapsedTimer sinceAbort;
    sinceAbort.start();
    engine->abortFirmwareUpdate();
    // Far less than what is left of the pause.
    QTRY_COMPARE_WITH_TIMEOUT(completions.size(), 1, TremikFirmwareUpdateInterface::kResetPauseMs / 4);
    QVERIFY2(sinceAbort.elapsed() < TremikFirmwareUpdateInterface::kResetPauseMs / 4,
             qPrintable(QString::number(sinceAbort.elapsed())));
    QCOMPARE(completions.at(0).at(0).toBool(), false);
    // The version read that would follow the pause never goes out.
    QTest::qWait(kSettleMs);
    for (const QList<QVariant> &line : std::as_const(lines))
        QVERIFY(!line.at(0).toString().contains(QStringLiteral("Verify Firmware Version")));
}

// 1000 units of 100 ms ask for 100000 ms; the line shows that request and kMaxAckTimerWaitMs, and
// the update still finishes with the new version.
void tst_TremikFirmwareUpdateInterface::longAckTimerEstimateIsCut()
{
    // Page 0 asks for 100 s (1000 units of 100 ms): the wait is cut to the
    // engine's limit with a line, and the update goes on.
    QVERIFY(startSupply({port(1, {light(kFixtureA, {{"ack_timer_pages", QJsonArray{0}},
                                                    {"ack_timer_estimate", 1000}})})}));
    auto engine = makeEngine();
    const RunResult result = run(*engine, kRunLimits, [&] {
        engine->startFirmwareUpdate(m_supply, {kFixtureA}, QString(), m_image);
    });
    const QString limited = QStringLiteral("Status: ACK Timer Wait Limited, State: Write Firmware Pages, Details - "
                                           "%1 Page:0 Requested Wait:100000 ms Wait:%2 ms")
                                .arg(id(kFixtureA))
                                .arg(TremikFirmwareUpdateInterface::kMaxAckTimerWaitMs);
    const qsizetype at = result.indexOf(limited);
    // at must be above 0 because the line before it is read next.
    QVERIFY2(at > 0, qPrintable(result.lines.join(QLatin1Char('\n'))));
    QCOMPARE(result.lines.at(at - 1), "Status: ACK Timer Received - Retrying, State: Write Firmware Pages, Details - "
                                          + id(kFixtureA) + " Tries:0");
    QCOMPARE(result.lines.at(at + 1), "Status: Ack message, State: ACK TIMER, Details - " + id(kFixtureA));
    QCOMPARE(result.lines.last(), "Serial: " + kFixtureA + ", Firmware Version: " + kNewVersion);
    QCOMPARE(result.completions, QList<bool>{true});
}

// The version read's two ACK_TIMER answers show as tries 1 and 2 before it succeeds; the
// unanswered poll after page 1's ACK_TIMER shows as a timeout try.
void tst_TremikFirmwareUpdateInterface::unusableAnswersCountAsTries()
{
    // The version read is answered ACK_TIMER twice; page 1 asks for time and
    // the first queued-message poll goes unanswered.
    QVERIFY(startSupply({port(1, {light(kFixtureA, {{"page_size", 2}, {"ack_timer_version_reads", 2},
                                                    {"ack_timer_pages", QJsonArray{1}}, {"drop_polls", 1}})})}));
    const QString path = m_dir.filePath(QStringLiteral("ffff01.bin"));
    // Three bytes with 2-byte pages make (3 + 1) / 2 = 2 pages, the second of one byte.
    QVERIFY(writeFile(path, QByteArray::fromHex("ffff01")));
    auto engine = makeEngine();
    const RunResult result = run(*engine, kRunLimits, [&] {
        engine->startFirmwareUpdate(m_supply, {kFixtureA}, QString(), path);
    });

    const QString a = id(kFixtureA);
    const QStringList versionRead{
        "Status: Starting Firmware Update for Device " + kFixtureA,
        "Status: Invalid Get Response - Retrying, State: Firmware Version, Details - " + a + " Tries:1",
        "Status: Invalid Get Response - Retrying, State: Firmware Version, Details - " + a + " Tries:2",
        "Status: Complete, State: Firmware Version, Details - " + a + " Firmware Version: 1.0.0"};
    QVERIFY(result.indexOf(versionRead.first()) >= 0);
    QCOMPARE(result.lines.mid(result.indexOf(versionRead.first()), versionRead.size()), versionRead);
    const QStringList pageWrites{
        "Status: Page Write Complete, State: Write Firmware Pages, Details - " + a + " Page:0",
        "Status: ACK Timer Received - Retrying, State: Write Firmware Pages, Details - " + a + " Tries:0",
        "Status: Timeout - Retrying, State: Write Firmware Pages, Details - " + a + " Page:1 Tries:1",
        "Status: Ack message, State: ACK TIMER, Details - " + a,
        "Status: Page Write Complete, State: Write Firmware Pages, Details - " + a + " Page:1",
        // FF FF 01: the byte sum 511, eight hexadecimal digits.
        "Status: Complete, State: Verify Checksum, Details - " + a
            + " Received Checksum:0x000001ff Expected Checksum:0x000001ff"};
    QVERIFY(result.indexOf(pageWrites.first()) >= 0);
    QCOMPARE(result.lines.mid(result.indexOf(pageWrites.first()), pageWrites.size()), pageWrites);
    QCOMPARE(result.completions, QList<bool>{true});
}

void tst_TremikFirmwareUpdateInterface::runFails_data()
{
    // Each row gives the supply's ports, its faults, the image size and the lines that must end
    // the run.
    QTest::addColumn<QJsonArray>("ports");
    QTest::addColumn<QJsonObject>("faults");
    QTest::addColumn<int>("imageSize");
    QTest::addColumn<QStringList>("lastLines");

    const QJsonArray oneFixture{port(1, {light(kFixtureA, {})})};
    const QString a = id(kFixtureA);
    const QString cannotDiscover = "Status: Timeout, State: Input Sanitization, Details - Cannot discover device at IP:"
                                   + m_supply;
    QStringList corrupt;
    QStringList silent;
    // Four retrying tries, then the fifth ends the run as "Max Tries Reached".
    for (int tries = 1; tries <= 4; ++tries) {
        corrupt << QStringLiteral("Status: Invalid Get Response - Retrying, State: Device Info, Details - %1 Tries:%2")
                       .arg(a).arg(tries);
        silent << QStringLiteral("Status: Timeout - Retrying, State: Device Info, Details - %1 Tries:%2")
                      .arg(a).arg(tries);
    }
    corrupt << "Status: Failed - Invalid Get Response (Max Tries Reached), State: Device Info, Details - " + a
                   + " Tries:5";
    silent << "Status: Failed - Timeout (Max Tries Reached), State: Device Info, Details - " + a + " Tries:5";

    QTest::newRow("corrupt RDM checksums") << oneFixture << QJsonObject{{"corrupt_rdm_checksum", true}}
                                           << kImageSize << corrupt;
    QTest::newRow("replies from another UID") << oneFixture << QJsonObject{{"zero_rdm_source_uid", true}}
                                              << kImageSize << silent;
    // With wrong sequence numbers not even the supply is discovered at the input sanitization
    // step.
    QTest::newRow("replies with a wrong sequence number") << oneFixture << QJsonObject{{"wrong_sequence", true}}
                                                          << kImageSize << QStringList{cannotDiscover};
    // The discovery reply names the supply's address in its body, but the
    // lights reported from another sender are not taken.
    QTest::newRow("replies from a foreign sender") << oneFixture << QJsonObject{{"reply_from", m_foreignAddress}}
        << kImageSize
        << QStringList{"Status: In Progress, State: Discover Targets Devices, Details - Discover devices for firmware "
                       "update at IP:" + m_supply,
                       "Status: Timeout, State: Device Discovery, Details - No complete light discovery reply from IP:"
                           + m_supply};
    // A reported page size of 0 is refused before any page count is sent.
    QTest::newRow("page size 0") << QJsonArray{port(1, {light(kFixtureA, {{"page_size", 0}})})} << QJsonObject()
        << kImageSize
        << QStringList{"Status: Failed, State: Firmware Page Size, Details - " + a + " Invalid Firmware Page Size: 0"};
    // One-byte pages: 65536 bytes would need a page count of 17 bits.
    QTest::newRow("more than 65535 pages") << QJsonArray{port(1, {light(kFixtureA, {{"page_size", 1}})})}
        << QJsonObject() << 65536
        << QStringList{"Status: Failed, State: Send Number of Firmware Pages, Details - " + a
                       + " Image needs 65536 pages of 1 bytes, supported are 1 to 65535"};
    QTest::newRow("queued page write NACKed")
        << QJsonArray{port(1, {light(kFixtureA, {{"ack_timer_pages", QJsonArray{1}}, {"nack_polls", 1}})})}
        << QJsonObject() << kImageSize
        << QStringList{"Status: ACK Timer Received - Retrying, State: Write Firmware Pages, Details - " + a + " Tries:0",
                       "Status: Failed - Page Write Not Acknowledged, State: Write Firmware Pages, Details - " + a
                           + " Error:2 Page:1"};
    // A device that only ever asks for more time: the fifty-first ACK_TIMER
    // for one page ends the run.
    QStringList moreTime;
    // kMaxAckTimerRounds + 1 ACK_TIMER lines, all "Tries:0", then the failure with that count.
    for (int round = 0; round < TremikFirmwareUpdateInterface::kMaxAckTimerRounds + 1; ++round)
        moreTime << "Status: ACK Timer Received - Retrying, State: Write Firmware Pages, Details - " + a + " Tries:0";
    moreTime << QStringLiteral("Status: Failed - ACK Timer (Max Tries Reached), State: Write Firmware Pages, "
                               "Details - %1 Page:1 Tries:%2").arg(a).arg(TremikFirmwareUpdateInterface::kMaxAckTimerRounds + 1);
    QTest::newRow("endless ACK_TIMER")
        << QJsonArray{port(1, {light(kFixtureA, {{"ack_timer_pages", QJsonArray{1}}, {"ack_timer_estimate", 0},
                                                 {"ack_timer_polls", 1000}})})}
        << QJsonObject() << kImageSize << moreTime;
    // Both fixtures are targets because the run starts with an empty serial list; their differing
    // models end it.
    QTest::newRow("targets of two models")
        << QJsonArray{port(1, {light(kFixtureA, {})}), port(2, {light(kFixtureC, {{"model_id", 21}})})}
        << QJsonObject() << kImageSize
        << QStringList{QStringLiteral("Status: In Progress, State: Device Config Verify, Details - Target devices are "
                                      "not the same model: %1(ID=20), %2(ID=21)").arg(kFixtureA, kFixtureC),
                       "Status: Failed, State: Device Config Verify, Details - Target devices are not all the same "
                       "model"};
}

void tst_TremikFirmwareUpdateInterface::runFails()
{
    QFETCH(QJsonArray, ports);
    QFETCH(QJsonObject, faults);
    QFETCH(int, imageSize);
    QFETCH(QStringList, lastLines);

    QVERIFY(startSupply(ports, faults));
    // One file per size, so the 65536-byte image and the 130-byte one do not overwrite each other.
    const QString path = m_dir.filePath(QStringLiteral("image-%1.bin").arg(imageSize));
    // leftJustified only pads: 130 bytes stay the plain image, 65536 gets the image followed by
    // 0x5A bytes.
    QVERIFY(writeFile(path, imageBytes().leftJustified(imageSize, '\x5A')));
    auto engine = makeEngine();
    const RunResult result = run(*engine, kRunLimits, [&] {
        engine->startFirmwareUpdate(m_supply, QStringList(), QString(), path);
    });

    // Checked first so a run with fewer lines than expected fails here with a clear message
    // instead of in the tail comparison.
    QVERIFY(result.lines.size() >= lastLines.size());
    QCOMPARE(result.lines.mid(result.lines.size() - lastLines.size()), lastLines);
    QCOMPARE(result.completions, QList<bool>{false});
    // Only the start state in every row, since each run fails.
    QCOMPARE(result.states.size(), 1);
}

QTEST_MAIN(tst_TremikFirmwareUpdateInterface)
#include "tst_tremikfirmwareupdateinterface.moc"
