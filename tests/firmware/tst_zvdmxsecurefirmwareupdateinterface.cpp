/*
 * Tests a secure DMX firmware update engine end to end against a simulated node in the network
 * lab, and checks two of its static helpers on their own. Each lab test writes an image into a
 * temporary directory, starts the simulator with fixtures described as JSON, builds an engine over
 * the shared reader, network manager and dictionary, and drives it through FirmwareRun::run, which
 * collects the status lines, completion flags and state signals. The simulator's records are then
 * decoded into Frame values to check the order, addressing, content and spacing of what the node
 * received. initTestCase loads the dictionary and property map once per test case; init and
 * cleanup create and destroy the reader and simulator for every test, so makeEngine and
 * startSimulator depend on init having run.
 */
#include "devicedictionary.h"
#include "firmwarerun.h"
#include "intelhexwriter.h"
#include "labpeer.h"
#include "networkmanager.h"
#include "propertymapper.h"
#include "secureuuimage.h"
#include "vyrexreadinterface.h"
#include "vyrexsimpeer.h"
#include "zvdmxsecurefirmwareupdateinterface.h"

#include <QDeadlineTimer>
#include <QElapsedTimer>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QScopeGuard>
#include <QTest>
#include <QThread>
#include <QtEndian>

#include <functional>
#include <memory>

using FirmwareRun::RunResult;
using FirmwareRun::run;

// The secure DMX firmware engine inside the network lab, against a
// simulated node whose fixtures follow the boot-loader dialogue
// (tests/peers/vyrexsim/securedmx.py) and answer the version read-back. The
// simulator's record shows every frame the node received, with its arrival
// time. Sleeps and time-outs run at a tenth of their real length.
namespace {

using Engine = ZVDMXSecureFirmwareUpdateInterface;

// Engine sleeps and time-outs are multiplied by this: the 2000 ms sleep before the boot-loader
// init becomes 200 ms. The spacing checks scale their expected sleeps by the same factor.
constexpr double kTimeScale = 0.1;
// The reader gets its own, larger scale for the SFT and version reads it makes for the engine.
constexpr double kReadTimeScale = 0.2;
// Upper bound on one whole run in milliseconds; the quit test also uses it as its QTRY time-out.
constexpr int kRunTimeoutMs = 60000;
constexpr int kSettleMs = 300;
// Bundled once so every run call in the tests gets the same limits.
constexpr FirmwareRun::Limits kRunLimits{kRunTimeoutMs, kSettleMs};
// A frame's distance to the one before may come out shorter than the sleep
// between their sends by the jitter of their paths; half of it is a bound
// that holds.
constexpr double kSpacingTolerance = 0.5;

// Description values of the test dictionary (data/securedictionary).
const QString kNodeSerial = QStringLiteral("00600001");
const QString kFixture = QStringLiteral("0A600001");        // UU family, SFT 274
const QString kSecondFixture = QStringLiteral("0A600002");  // UU family, SFT 274
// The sftChecks test gives this fixture EEPROM SFT 5 while its profile says 99, so both SFT checks
// against the image's 274 fail.
const QString kOtherFamily = QStringLiteral("0A500001");    // UU, profile SFT 99
const QString kHexFixture = QStringLiteral("0A610001");     // HEX, page size 256
const QString kFixtureName = QStringLiteral("Secure Test Fixture");
constexpr quint16 kImageSft = 274;      // number 18 + 256 x variant 1
constexpr quint16 kImageVersion = 260;
// The version every simulated fixture holds in EEPROM before an update. A fixture given this as
// its new_version keeps reporting it, which makes the post-update check fail.
constexpr quint16 kOldVersion = 259;
// Used where the run must find no node answering, and as the address in runs that end before any
// node is contacted.
const QString kUnusedAddress = QStringLiteral("198.18.0.250");

// Offsets into a recorded command frame: header (12), temp IP (4),
// universe (4), start code, then for boot-loader frames serial (4,
// big-endian), command and page number (2, big-endian).
constexpr int kStartCodeOffset = 20;
constexpr int kBootSerialOffset = 21;
constexpr int kBootCommandOffset = 25;
constexpr int kBootPageOffset = 26;
// Record types in the simulator's log: framesOfType filters on them, commandFrames takes the
// first, and the last record of the second marks the version read-back.
constexpr int kDmxOutType = 0x0101;
constexpr int kEEReadType = 0x0203;

// A UU image of `size` bytes (header included): SFT variant 1, SFT number
// field 274 (what the reader reports as the image's SFT number), version 260.
QByteArray uuImage(int size, quint16 sftNumber = kImageSft, quint32 version = kImageVersion)
{
    // The size includes the header, so uuImage(1000) is exactly 1000 bytes, which the engine
    // splits into four 256-byte pages.
    return SecureUuImage::build(size, sftNumber, version);
}

// Fails on an open error or a short write; callers wrap it in QVERIFY so a broken temporary
// directory stops the test early.
bool writeFile(const QString &path, const QByteArray &content)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(content) == content.size();
}

// Returns an empty array when the file cannot be opened, so a missing received image fails the
// comparison instead of erroring.
QByteArray readFile(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// A fixture behind the simulated node: SFT number and variant in EEPROM 2
// and 3, firmware version in 16 (low byte) and 17.
QJsonObject fixture(const QString &serial, int sftNumber, int sftVariant, int newVersion,
                    const QString &saveImageTo = QString())
{
    // version_addresses point at the same EEPROM cells filled below. new_version is what the
    // fixture reports after the update, which lets a test force a mismatch.
    QJsonObject secure{{"new_version", newVersion}, {"version_addresses", QJsonArray{16, 17}}};
    // Only when a path is given does the simulator store the image the fixture assembled, for a
    // byte-by-byte comparison.
    if (!saveImageTo.isEmpty())
        secure.insert(QStringLiteral("save_image_to"), saveImageTo);
    // The old version is split over two cells: 259 is 0x0103, so cell 16 holds 3 and cell 17 holds
    // 1.
    return QJsonObject{{"serial", serial},
                       {"eeprom", QJsonObject{{"2", sftNumber}, {"3", sftVariant},
                                              {"16", kOldVersion & 0xFF}, {"17", kOldVersion >> 8}}},
                       {"secure", secure}};
}

// A recorded command frame.
struct Frame
{
    // Arrival time in seconds; the spacing checks multiply differences by 1000 to get
    // milliseconds.
    double time = 0;
    // Frames sent by one request share this number, which is how the tests pair the two flag
    // writes and the save with the reset.
    quint32 sequence = 0;
    // Length as the simulator recorded it; the page test expects 286 for every page frame, the
    // padded last one included.
    int length = 0;
    QByteArray data;

    // Reads offset 20. commandFrames keeps only frames longer than that, and the boot-loader
    // accessors below are used only on its frames.
    quint8 startCode() const { return quint8(data.at(kStartCodeOffset)); }
    bool isBootloader() const { return startCode() == 0x66; }
    // The serial sits big-endian at 21 to 24, so fixture 0A600001 reads back as 0x0A600001.
    quint32 bootSerial() const { return qFromBigEndian<quint32>(data.constData() + kBootSerialOffset); }
    quint8 bootCommand() const { return quint8(data.at(kBootCommandOffset)); }
    quint16 bootPage() const { return qFromBigEndian<quint16>(data.constData() + kBootPageOffset); }
    // "7A", "8B", ..., boot-loader frames as "66/<command>".
    QString name() const
    {
        // Upper-case hex of the start code; a boot-loader frame with command 2 reads "66/2", the
        // form expectedNames uses.
        const QString code = QString::number(startCode(), 16).toUpper();
        return isBootloader() ? code + QLatin1Char('/') + QString::number(bootCommand()) : code;
    }
};

// An engine whose frame sends can be made to fail.
class TestEngine : public Engine
{
public:
    using Engine::Engine;
    // When it is set and returns true for a datagram, that datagram is dropped and the send
    // reports failure to the engine.
    std::function<bool(const QByteArray &)> failSend;

protected:
    // The send hook the tests intercept. Datagrams the predicate does not match go to the base
    // class unchanged.
    bool sendToNode(const QByteArray &datagram) const override
    {
        if (failSend && failSend(datagram))
            return false;
        return Engine::sendToNode(datagram);
    }
};

} // namespace

class tst_ZVDMXSecureFirmwareUpdateInterface : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void init();
    void cleanup();

    void combinedSft_data();
    void combinedSft();
    void versionFromReply_data();
    void versionFromReply();
    void oneFixtureIsUpdatedFrameByFrame_data();
    void oneFixtureIsUpdatedFrameByFrame();
    void sftChecksSkipAFixtureThatFailsBoth();
    void failedPageSendEndsTheFixtureAndTheNextStarts();
    void abortDuringThePagesFinishesTheFixture();
    void quitDuringThePagesEndsTheRunAtOnce();
    void hexImageWithCapitalSuffixGoesInDevicePages();
    void checkingFailureEndsTheRun_data();
    void checkingFailureEndsTheRun();
    void deviceListStartDoesNothing();
    void imageIsCheckedBeforeAnythingIsSent_data();
    void imageIsCheckedBeforeAnythingIsSent();

private:
    // Creates a fresh engine over the current test's reader, so it must be called after init.
    std::unique_ptr<TestEngine> makeEngine();
    // Wraps the given lights as the single port of one node with the given serial.
    bool startSimulator(const QJsonArray &lights, const QString &nodeSerial = kNodeSerial);
    QList<Frame> commandFrames() const;
    QList<Frame> framesOfType(int type) const;
    QString path(const QString &name) const { return m_dir.filePath(name); }

    // One temporary directory for the whole test case; tests that reuse a name, such as
    // image-600.uu, overwrite the earlier file.
    QTemporaryDir m_dir;
    // The simulated node's address, read from PEER1_ADDR.
    QString m_node;
    std::unique_ptr<DeviceDictionary> m_dictionary;
    std::unique_ptr<PropertyMapper> m_mapper;
    std::unique_ptr<VyrexReadInterface> m_reader;
    std::unique_ptr<VyrexSimPeer> m_simulator;
};

void tst_ZVDMXSecureFirmwareUpdateInterface::initTestCase()
{
    // Stops the whole test case with the lab's reason when the lab environment is not set up.
    QVERIFY2(Lab::missingLabReason().isEmpty(), qPrintable(Lab::missingLabReason()));
    m_node = Lab::env(QStringLiteral("PEER1_ADDR"));
    QVERIFY(!m_node.isEmpty());
    // Traffic leaves through the interface whose address PROG_ADDR gives.
    NetworkManager::instance()->setCurrentNetworkInterface(Lab::env(QStringLiteral("PROG_ADDR")));
    m_dictionary = std::make_unique<DeviceDictionary>(QStringLiteral(FIRMWARE_TEST_DATA "/securedictionary"));
    // Sanity checks on the dictionary: the first fixture must be a FIXTURE whose firmware file
    // type is the engine's UU type, otherwise every later test would fail for a reason outside the
    // engine.
    QCOMPARE(m_dictionary->getDeviceType(0x0A600001), DeviceDictionary::FIXTURE);
    QCOMPARE(m_dictionary->getFirmwareFileType(0x0A600001, QString()), int(Engine::kFileTypeUu));
    m_mapper = std::make_unique<PropertyMapper>(QStringLiteral(ACCESS_TEST_DATA "/PropertyMap/PropertyMap.json"),
                                                QStringLiteral(ACCESS_TEST_DATA "/PropertyMap/KRDMPropertyMap.json"));
    QVERIFY(m_dir.isValid());
}

void tst_ZVDMXSecureFirmwareUpdateInterface::init()
{
    // A new reader for each test, built over the dictionary and mapper shared by the whole case.
    m_reader = std::make_unique<VyrexReadInterface>(m_dictionary.get(), m_mapper.get(), NetworkManager::instance());
    m_reader->setTimeScale(kReadTimeScale);
    m_simulator = std::make_unique<VyrexSimPeer>();
}

void tst_ZVDMXSecureFirmwareUpdateInterface::cleanup()
{
    // Torn down in the reverse order of init, the simulator first.
    m_simulator.reset();
    m_reader.reset();
}

std::unique_ptr<TestEngine> tst_ZVDMXSecureFirmwareUpdateInterface::makeEngine()
{
    // The engine borrows the reader, network manager and dictionary; the test owns it through the
    // returned pointer.
    auto engine = std::make_unique<TestEngine>(m_reader.get(), NetworkManager::instance(), m_dictionary.get());
    engine->setTimeScale(kTimeScale);
    return engine;
}

bool tst_ZVDMXSecureFirmwareUpdateInterface::startSimulator(const QJsonArray &lights, const QString &nodeSerial)
{
    // One supply with one port whose lights are the given fixtures; the serial decides whether
    // discovery finds an NVU or another device type.
    const QJsonObject configuration{{"supplies", QJsonArray{QJsonObject{
        {"serial", nodeSerial}, {"address", m_node}, {"discovery_reply", 1}, {"protocol_version", 2},
        {"ports", QJsonArray{QJsonObject{{"number", 1}, {"lights", lights}}}}}}}};
    // Starts in the namespace from PEER1_NS. On failure the simulator's error text is logged and
    // false is returned, so the caller's QVERIFY fails with a reason in the log.
    if (m_simulator->start(Lab::env(QStringLiteral("PEER1_NS")), configuration))
        return true;
    qWarning().noquote() << m_simulator->errorText();
    return false;
}

QList<Frame> tst_ZVDMXSecureFirmwareUpdateInterface::framesOfType(int type) const
{
    QList<Frame> frames;
    // Records come in arrival order; only those of the requested type are decoded.
    for (const QJsonObject &record : m_simulator->records()) {
        if (record.value(QStringLiteral("type")).toInt() != type)
            continue;
        Frame frame;
        frame.time = record.value(QStringLiteral("time")).toDouble();
        // JSON numbers arrive as doubles; the cast to quint32 keeps sequence numbers above the int
        // range.
        frame.sequence = quint32(record.value(QStringLiteral("sequence")).toDouble());
        frame.length = record.value(QStringLiteral("length")).toInt();
        // The frame bytes are stored as hex text in the record.
        frame.data = QByteArray::fromHex(record.value(QStringLiteral("hex")).toString().toLatin1());
        frames << frame;
    }
    return frames;
}

// DMX frames to the command universe, in the order they arrived.
QList<Frame> tst_ZVDMXSecureFirmwareUpdateInterface::commandFrames() const
{
    QList<Frame> frames;
    for (const Frame &frame : framesOfType(kDmxOutType)) {
        // The four bytes at 16 are the universe field (after the 12-byte header and 4-byte temp
        // IP); all ones marks the command universe. The size check guarantees startCode can read
        // offset 20.
        if (frame.data.size() > kStartCodeOffset
            && qFromLittleEndian<quint32>(frame.data.constData() + 16) == 0xFFFFFFFF)
            frames << frame;
    }
    return frames;
}

void tst_ZVDMXSecureFirmwareUpdateInterface::combinedSft_data()
{
    QTest::addColumn<QString>("number");
    QTest::addColumn<QString>("variant");
    QTest::addColumn<quint16>("sft");

    // The expected values follow number plus 256 times variant, kept in 16 bits: 18 + 256 gives
    // 274, 255 + 256 x 255 gives 0xFFFF, and 256 + 256 x 255 = 65536 wraps to 0.
    QTest::newRow("number 18, variant 1") << "18" << "1" << quint16(274);
    QTest::newRow("variant 0") << "99" << "0" << quint16(99);
    QTest::newRow("kept in 16 bits") << "255" << "255" << quint16(0xFFFF);
    QTest::newRow("wraps past 16 bits") << "256" << "255" << quint16(0);
    // The text "x" counts as 0, so 0 + 256 x 1 gives 256.
    QTest::newRow("text that is no number reads as 0") << "x" << "1" << quint16(256);
}

void tst_ZVDMXSecureFirmwareUpdateInterface::combinedSft()
{
    QFETCH(QString, number);
    QFETCH(QString, variant);
    QFETCH(quint16, sft);
    // A static helper, so no engine or lab is needed.
    QCOMPARE(Engine::combinedSft(number, variant), sft);
}

void tst_ZVDMXSecureFirmwareUpdateInterface::versionFromReply_data()
{
    QTest::addColumn<QString>("value");
    QTest::addColumn<QString>("version");

    // The rows show the rule: the digits after a V or v, without leading zeros. With no letter the
    // result is empty, and a letter with no digits after it gives "0".
    QTest::newRow("fixture version text") << "SFT-00274-00 V260" << "260";
    QTest::newRow("letter and digits") << "V260" << "260";
    QTest::newRow("lower-case letter, leading zero") << "v0260" << "260";
    QTest::newRow("digits without the letter") << "260" << "";
    QTest::newRow("no number after the letter") << "Vx" << "0";
    QTest::newRow("empty") << "" << "";
}

void tst_ZVDMXSecureFirmwareUpdateInterface::versionFromReply()
{
    QFETCH(QString, value);
    QFETCH(QString, version);
    QCOMPARE(Engine::versionFromReply(value), version);
}

void tst_ZVDMXSecureFirmwareUpdateInterface::oneFixtureIsUpdatedFrameByFrame_data()
{
    QTest::addColumn<int>("newVersion");
    QTest::addColumn<QString>("verificationLine");
    QTest::addColumn<bool>("success");

    // With new_version 260 the read-back matches the image; with 259 the fixture keeps its old
    // version and the verification line names both numbers.
    QTest::newRow("version read back matches") << int(kImageVersion)
        << QStringLiteral("Status: Success, State: Post update verification, Details - SFT version check completed "
                          "successfully SN: A600001") << true;
    QTest::newRow("fixture keeps reporting another version") << int(kOldVersion)
        << QStringLiteral("Status: Failed, State: Post update verification, Details - SFT version check fails "
                          "(expected: 260, detected: 259) for SN: A600001") << false;
}

void tst_ZVDMXSecureFirmwareUpdateInterface::oneFixtureIsUpdatedFrameByFrame()
{
    QFETCH(int, newVersion);
    QFETCH(QString, verificationLine);
    QFETCH(bool, success);
    // 1000 bytes gives four pages of 256.
    const QString image = path(QStringLiteral("image-1000.uu"));
    const QByteArray content = uuImage(1000);
    QVERIFY(writeFile(image, content));
    const QString received = path(QStringLiteral("received.bin"));
    // Removed first so a file left by an earlier run or row cannot pass the final comparison.
    QFile::remove(received);
    // Number 18 and variant 1 combine to 274, matching the image, so the device SFT check passes.
    QVERIFY(startSimulator({fixture(kFixture, 18, 1, newVersion, received)}));

    auto engine = makeEngine();
    // run returns the status lines, completion flags and state signals emitted while the start
    // call runs.
    const RunResult result = run(*engine, kRunLimits, [&] {
        engine->startFirmwareUpdate(m_node, QStringList{kFixture}, QString(), image);
    });

    // The fixture serial appears without its leading zero as A600001, and in lower case in the
    // validation line.
    QStringList expected{
        "Status: Complete, State: Input Sanitation, Details - Valid device discovered at IP: " + m_node
            + " Serial: 600001 Type: NVU",
        "Status: In Progress, State: Discover Targets Devices, Details - Discover devices for firmware update at IP: "
            + m_node,
        "Status: In Progress, State: Device Discovery, Details - Lights discovered at IP: " + m_node
            + " Serial: A600001 Port: 0 DeviceName: " + kFixtureName,
        "Status: Complete, State: Device Discovery, Details - Lights discovery complete",
        "Status: Success, State: SFT query, Details - SFT values collected for Serial: A600001",
        "Status: In Progress, State: Validation, Details - SFT number queried from device match. a600001 (274) vs "
            + image + " (274)",
        "Status: Preparation for fixture with serial number A600001 finished or terminated",
        "Status: Success, State: Bootloader Mode, Details - going to bootloader write mode for all serials",
        "Status: Success, State: Advanced Mode Entry, Details - going to Advanced Write Mode for Serial: A600001",
        "Status: Success, State: Advanced Write Mode, Details - going to save mode for  Serial: A600001",
        "Status: Success, State: Advanced Save Mode, Details - going to enter bootloader mode for  Serial: A600001"};
    // 1000 bytes in pages of 256: 256, 256, 256 and 232 (padded by the frame).
    for (int page = 1; page <= 4; ++page)
        expected << QStringLiteral("Status: Sending part %1 of 4, State: Bootloader Write Mode").arg(page);
    expected << "Status: Finished, State: Bootloader Write Mode"
             << "Status: Success, State: Bootloader Done Mode for serial: A600001" << verificationLine
             << "Status: Finished or Terminated, State: End state, Details - Update finished for NVU: " + m_node;
    QCOMPARE(result.lines, expected);
    // One completion whose flag tells whether the read-back version matched.
    QCOMPARE(result.completions, QList<bool>{success});
    using State = VyrexFirmwareUpdateInterface;
    // The FINISHED state is only expected when the run succeeds; a failed verification leaves only
    // STARTED.
    QList<QList<QVariant>> states{{QVariant::fromValue(State::FIRMWARE_UPDATE_STARTED), QStringList{kFixture}}};
    if (success)
        states.append({QVariant::fromValue(State::FIRMWARE_UPDATE_FINISHED), QStringList{kFixture}});
    QCOMPARE(result.states, states);

    // The frames the node received, in order: advanced mode x5, the two
    // flag writes, save, reset, init, four pages of 286 bytes, done.
    const QList<Frame> frames = commandFrames();
    QStringList names;
    for (const Frame &frame : frames)
        names << frame.name();
    // Fifteen frames: indices 0 to 4 advanced mode, 5 and 6 the flags, 7 save, 8 reset, 9
    // boot-loader init, 10 to 13 the pages, 14 done.
    const QStringList expectedNames{"7A", "7A", "7A", "7A", "7A", "8B", "8B", "83", "82",
                                    "66/1", "66/2", "66/2", "66/2", "66/2", "66/3"};
    QCOMPARE(names, expectedNames);
    QCOMPARE(frames.at(5).sequence, frames.at(6).sequence);   // the two flags: one request
    QCOMPARE(frames.at(7).sequence, frames.at(8).sequence);   // save and reset: one request
    // The page frames are at indices 10 to 13 and number their pages from 0.
    for (int page = 0; page < 4; ++page) {
        const Frame &frame = frames.at(10 + page);
        QCOMPARE(frame.length, 286);
        QCOMPARE(frame.bootPage(), quint16(page));
        QCOMPARE(frame.bootSerial(), quint32(0x0A600001));
    }
    // The fixture assembled the image, the last page zero-padded.
    QCOMPARE(readFile(received), content + QByteArray(24, '\0'));

    // Spacing: each frame comes at least (about) the sleep after the one
    // before; the version read-back waits for the fixture's restart.
    const QList<int> sleepsBefore{0, 50, 50, 50, 50, 50, 100, 100, 200, 2000, 2500, 250, 250, 250, 250};
    for (int i = 1; i < frames.size(); ++i) {
        const double gapMs = (frames.at(i).time - frames.at(i - 1).time) * 1000;
        QVERIFY2(gapMs >= sleepsBefore.at(i) * kTimeScale * kSpacingTolerance,
                 qPrintable(QStringLiteral("frame %1 came %2 ms after the one before").arg(i).arg(gapMs)));
    }
    const QList<Frame> reads = framesOfType(kEEReadType);
    QVERIFY(!reads.isEmpty());
    // Frame times are in seconds, hence the division by 1000. The last EEPROM read must come at
    // least half the scaled restart sleep after the done frame.
    QVERIFY(reads.last().time - frames.last().time
            >= Engine::kUuRestartSleepMs * kTimeScale * kSpacingTolerance / 1000);
}

void tst_ZVDMXSecureFirmwareUpdateInterface::sftChecksSkipAFixtureThatFailsBoth()
{
    // The first fixture (in serial order) reports SFT 5 and its description
    // gives 99: both differ from the image's 274, so only the second one is
    // updated; not every target was, so the run completes false.
    const QString image = path(QStringLiteral("image-600.uu"));
    QVERIFY(writeFile(image, uuImage(600)));
    // The first fixture reads SFT 5 from EEPROM (variant 0) and 99 from its profile; the second
    // reads 274.
    QVERIFY(startSimulator({fixture(kOtherFamily, 5, 0, kImageVersion), fixture(kFixture, 18, 1, kImageVersion)}));

    auto engine = makeEngine();
    const RunResult result = run(*engine, kRunLimits, [&] {
        engine->startFirmwareUpdate(m_node, QStringList{kOtherFamily, kFixture}, QString(), image);
    });
    QVERIFY(result.lines.contains(
        "Status: Failed, State: Validation, Details - SFT number queried from device does not match. a500001 (5) vs "
        + image + " (274)"));
    QVERIFY(result.lines.contains(
        "Status: Failed, State: Validation, Details - SFT number retrieved from profile does not match. a500001 (99) vs "
        + image + " (274)"));
    QVERIFY(result.lines.contains(
        "Status: In Progress, State: Validation, Details - SFT number queried from device match. a600001 (274) vs "
        + image + " (274)"));
    // The rejected fixture never reaches advanced mode entry.
    QVERIFY(!result.lines.contains(
        QStringLiteral("Status: Success, State: Advanced Mode Entry, Details - going to Advanced Write Mode for "
                       "Serial: A500001")));
    QCOMPARE(result.completions, QList<bool>{false});
    using State = VyrexFirmwareUpdateInterface;
    // The last state lists only the fixture that was updated.
    QCOMPARE(result.states.last(),
             (QList<QVariant>{QVariant::fromValue(State::FIRMWARE_UPDATE_FINISHED), QStringList{kFixture}}));
    // Every boot-loader frame went to the second fixture.
    for (const Frame &frame : commandFrames()) {
        if (frame.isBootloader())
            QCOMPARE(frame.bootSerial(), quint32(0x0A600001));
    }
}

void tst_ZVDMXSecureFirmwareUpdateInterface::failedPageSendEndsTheFixtureAndTheNextStarts()
{
    // Ten pages; the send of page index 3 of the first fixture fails. Its
    // remaining six pages and its done frame are never sent; the second
    // fixture is updated from its advanced-mode entry on.
    const QString image = path(QStringLiteral("image-2500.uu"));
    // 2500 bytes is nine full pages of 256 plus 196, ten pages in all.
    QVERIFY(writeFile(image, uuImage(2500)));
    QVERIFY(startSimulator({fixture(kFixture, 18, 1, kImageVersion), fixture(kSecondFixture, 18, 1, kImageVersion)}));

    auto engine = makeEngine();
    // Matches only the page-3 write to the first fixture: start code 0x66, its serial, command 2
    // and page 3. The size check guarantees the page field can be read.
    engine->failSend = [](const QByteArray &datagram) {
        return datagram.size() > kBootPageOffset + 1 && quint8(datagram.at(kStartCodeOffset)) == 0x66
               && qFromBigEndian<quint32>(datagram.constData() + kBootSerialOffset) == 0x0A600001
               && datagram.at(kBootCommandOffset) == 2
               && qFromBigEndian<quint16>(datagram.constData() + kBootPageOffset) == 3;
    };
    const RunResult result = run(*engine, kRunLimits, [&] {
        engine->startFirmwareUpdate(m_node, QStringList{kFixture, kSecondFixture}, QString(), image);
    });

    const QString failure = QStringLiteral("Status: Failed, State: Bootload Write, Details - Unable to send bootload "
                                           "write command to IP: %1 Serial: %2 PageNum: 3")
                                .arg(m_node)
                                .arg(0x0A600001);
    // Page index 3 is "part 4 of 10", so the failure line must follow that line directly. The next
    // line must be the second fixture's advanced mode entry: nothing else for the first fixture
    // comes in between.
    const qsizetype at = result.lines.indexOf(failure);
    QVERIFY(at > 0);
    QCOMPARE(result.lines.at(at - 1), QStringLiteral("Status: Sending part 4 of 10, State: Bootloader Write Mode"));
    QCOMPARE(result.lines.at(at + 1),
             QStringLiteral("Status: Success, State: Advanced Mode Entry, Details - going to Advanced Write Mode for "
                            "Serial: A600002"));
    QCOMPARE(result.completions, QList<bool>{false});
    using State = VyrexFirmwareUpdateInterface;
    QCOMPARE(result.states.last(),
             (QList<QVariant>{QVariant::fromValue(State::FIRMWARE_UPDATE_FINISHED), QStringList{kSecondFixture}}));

    // Init encodes as 100, done as 300, and the write of page p as 200 + p; the page is counted
    // only for writes.
    QList<QPair<quint32, int>> bootFrames; // (serial, command * 100 + page)
    for (const Frame &frame : commandFrames()) {
        if (frame.isBootloader())
            bootFrames << qMakePair(frame.bootSerial(),
                                    frame.bootCommand() * 100 + (frame.bootCommand() == 2 ? frame.bootPage() : 0));
    }
    // The first fixture's init and pages 0 to 2; page 3 is missing because failSend dropped it
    // before it was sent.
    QList<QPair<quint32, int>> expected{{0x0A600001, 100}, {0x0A600001, 200}, {0x0A600001, 201},
                                        {0x0A600001, 202}, {0x0A600002, 100}};
    for (int page = 0; page < 10; ++page)
        expected << qMakePair(quint32(0x0A600002), 200 + page);
    expected << qMakePair(quint32(0x0A600002), 300);
    QCOMPARE(bootFrames, expected);
}

void tst_ZVDMXSecureFirmwareUpdateInterface::abortDuringThePagesFinishesTheFixture()
{
    // The abort comes while the second page is written: the fixture gets
    // all its pages, its done frame and its verification; the second
    // fixture is not started and the run completes false.
    const QString image = path(QStringLiteral("image-2500.uu"));
    QVERIFY(writeFile(image, uuImage(2500)));
    QVERIFY(startSimulator({fixture(kFixture, 18, 1, kImageVersion), fixture(kSecondFixture, 18, 1, kImageVersion)}));

    auto engine = makeEngine();
    // Engine and receiver share the test thread, so the abort runs while the part-2 line is being
    // emitted.
    connect(engine.get(), &VyrexFirmwareUpdateInterface::signalFirmwareUpdateStatus, this,
            [&](const QString &line) {
                if (line.startsWith(QStringLiteral("Status: Sending part 2 of 10")))
                    engine->abortFirmwareUpdate();
            });
    const RunResult result = run(*engine, kRunLimits, [&] {
        engine->startFirmwareUpdate(m_node, QStringList{kFixture, kSecondFixture}, QString(), image);
    });

    const qsizetype at = result.lines.indexOf(
        QStringLiteral("Status: In Progress, State: Abort, Details - Abort requested: the update of Serial: A600001 "
                       "is finished first, then the run ends"));
    QVERIFY(at > 0);
    // The abort came from a receiver of the second page's line: the rest
    // of the pages still went.
    for (int page = 1; page <= 10; ++page)
        QVERIFY(result.lines.contains(
            QStringLiteral("Status: Sending part %1 of 10, State: Bootloader Write Mode").arg(page)));
    const QStringList ending{
        "Status: Finished, State: Bootloader Write Mode",
        "Status: Success, State: Bootloader Done Mode for serial: A600001",
        "Status: Success, State: Post update verification, Details - SFT version check completed successfully SN: "
        "A600001",
        "Status: Aborted, State: Update, Details - Update aborted, 1 fixture(s) not updated on IP: " + m_node,
        "Status: Finished or Terminated, State: End state, Details - Update finished for NVU: " + m_node};
    // The run still ends with the first fixture's done frame and verification, followed by the
    // aborted line counting one fixture not updated.
    QCOMPARE(result.lines.mid(result.lines.size() - ending.size()), ending);
    QCOMPARE(result.completions, QList<bool>{false});

    // Every boot-loader frame must be for the first fixture, and all ten of its pages must have
    // been sent.
    int pages = 0;
    for (const Frame &frame : commandFrames()) {
        if (frame.isBootloader()) {
            QCOMPARE(frame.bootSerial(), quint32(0x0A600001));
            pages += frame.bootCommand() == 2 ? 1 : 0;
        }
    }
    QCOMPARE(pages, 10);
}

// The program quits while the first fixture's pages are written, as the task
// bus ends a device-control task: the engine's owner is deleted later and
// the engine's thread is told to quit, both from the main thread. The thread
// ends at once (within the bus's 2 s), the run is reported aborted with the
// fixture named as interrupted, and no page follows.
void tst_ZVDMXSecureFirmwareUpdateInterface::quitDuringThePagesEndsTheRunAtOnce()
{
    // The time the thread gets to end after the quit.
    constexpr int kJoinLimitMs = 2000;
    constexpr int kQuietAfterMs = 1000;
    // Part 2 had been announced when the quit was sent, and at most one more page can leave before
    // the quit takes hold.
    constexpr qsizetype kPagesBeforeTheQuitTookHold = 3;
    const QString image = path(QStringLiteral("image-quit.uu"));
    QVERIFY(writeFile(image, uuImage(2500)));
    QVERIFY(startSimulator({fixture(kFixture, 18, 1, kImageVersion)}));

    // inWorker is only a context object: once moved, invokeMethod runs the lambda in the worker
    // thread, so the engine is created there.
    QThread worker;
    QObject inWorker;
    inWorker.moveToThread(&worker);
    worker.start();
    // Stops and joins the thread on any exit, a failed check included, so the QThread is not
    // destroyed while still running.
    const auto stopWorker = qScopeGuard([&worker] {
        worker.quit();
        worker.wait();
    });
    QStringList lines;
    QList<bool> completions;
    TestEngine *engine = nullptr;
    // Stays invalid until the quit is sent; the handler also uses it as a flag so that it acts
    // only once.
    QElapsedTimer sinceQuit;
    // The engine lives and dies in the worker; what it says comes queued.
    QMetaObject::invokeMethod(
        &inWorker,
        [&] {
            // A raw pointer: the engine is deleted through deleteLater, either from the handler or
            // when the worker finishes.
            engine = new TestEngine(m_reader.get(), NetworkManager::instance(), m_dictionary.get());
            engine->setTimeScale(kTimeScale);
            connect(&worker, &QThread::finished, engine, &QObject::deleteLater);
            // The receiver is this, in the main thread, so lines and completions arrive queued.
            connect(engine, &VyrexFirmwareUpdateInterface::signalFirmwareUpdateStatus, this,
                    [&](const QString &line) {
                        lines << line;
                        // Acts only on the exact part-2 line, and only the first time it arrives.
                        if (line != QStringLiteral("Status: Sending part 2 of 10, State: Bootloader Write Mode")
                            || sinceQuit.isValid())
                            return;
                        sinceQuit.start();
                        // Both calls come from the main thread, as the bus does: deleteLater on an
                        // object in another thread and quit on that thread.
                        engine->deleteLater();
                        worker.quit();
                    });
            connect(engine, qOverload<bool>(&VyrexFirmwareUpdateInterface::signalFirmwareUpdateComplete), this,
                    [&](bool success) { completions << success; });
            engine->startFirmwareUpdate(m_node, QStringList{kFixture}, QString(), image);
        },
        Qt::BlockingQueuedConnection);
    QTRY_VERIFY_WITH_TIMEOUT(sinceQuit.isValid(), kRunTimeoutMs);
    // The worker must end within the join limit, measured again below from when the quit was sent.
    QVERIFY(worker.wait(kJoinLimitMs));
    QVERIFY2(sinceQuit.elapsed() < kJoinLimitMs, qPrintable(QString::number(sinceQuit.elapsed())));
    // The single false completion still reaches the main thread through the queue.
    QTRY_COMPARE_WITH_TIMEOUT(completions, QList<bool>{false}, kRunTimeoutMs);

    // mid(1) drops the leading zero, so the interrupted fixture is named A600001.
    const QStringList ending{
        QStringLiteral("Status: Aborted, State: Abort, Details - The update of Serial: %1 was interrupted; the "
                       "fixture may wait in its boot loader for a new update").arg(kFixture.mid(1)),
        QStringLiteral("Status: Aborted, State: Abort, Details - Firmware update aborted for IP: %1").arg(m_node)};
    QCOMPARE(lines.mid(lines.size() - ending.size()), ending);
    QVERIFY(!lines.contains(QStringLiteral("Status: Finished, State: Bootloader Write Mode")));

    const auto pagesSent = [this] {
        qsizetype pages = 0;
        for (const Frame &frame : commandFrames())
            pages += frame.isBootloader() && frame.bootCommand() == 2 ? 1 : 0;
        return pages;
    };
    // The second page's line reached the main thread while that page went
    // out; at most one more page can have left before the quit took hold.
    QTest::qWait(kQuietAfterMs);
    const qsizetype pages = pagesSent();
    // At least the two announced pages and at most one more.
    QVERIFY2(pages >= 2 && pages <= kPagesBeforeTheQuitTookHold, qPrintable(QString::number(pages)));
    QCOMPARE(completions.size(), 1);
}

void tst_ZVDMXSecureFirmwareUpdateInterface::hexImageWithCapitalSuffixGoesInDevicePages()
{
    // "IMAGE.HEX" is a HEX image. Its SFT number (274) and version (260)
    // sit at the description's locations 0x10 and 0x12 (little-endian).
    // The description's whole memory (word size 1 x word count 4096) goes in
    // pages of its 256 bytes: the 0x300 bytes of the file, then zero-filled
    // pages. The fixture restarts for 5 s instead of 35.
    QByteArray data = IntelHexWriter::randomBytes(0x300, 9);
    qToLittleEndian<quint16>(kImageSft, data.data() + 0x10);
    qToLittleEndian<quint16>(kImageVersion, data.data() + 0x12);
    const QString image = path(QStringLiteral("IMAGE.HEX"));
    QVERIFY(writeFile(image, IntelHexWriter::write(data, 0, 16)));
    const QString received = path(QStringLiteral("received-hex.bin"));
    QVERIFY(startSimulator({fixture(kHexFixture, 18, 1, kImageVersion, received)}));

    auto engine = makeEngine();
    const RunResult result = run(*engine, kRunLimits, [&] {
        engine->startFirmwareUpdate(m_node, QStringList{kHexFixture}, QString(), image);
    });
    // 4096 bytes in pages of 256 gives 16 parts.
    QVERIFY(result.lines.contains(QStringLiteral("Status: Sending part 16 of 16, State: Bootloader Write Mode")));
    // The second-to-last line is the verification; the end-state line follows it.
    QCOMPARE(result.lines.at(result.lines.size() - 2),
             QStringLiteral("Status: Success, State: Post update verification, Details - SFT version check completed "
                            "successfully SN: A610001"));
    QCOMPARE(result.completions, QList<bool>{true});
    // The 768 file bytes followed by 3328 zero bytes fill the 4096-byte memory.
    QCOMPARE(readFile(received), data + QByteArray(4096 - data.size(), '\0'));
    const QList<Frame> frames = commandFrames();
    QVERIFY(!frames.isEmpty());
    const QList<Frame> reads = framesOfType(kEEReadType);
    QVERIFY(!reads.isEmpty());
    // Seconds between the last command frame and the last EEPROM read, compared with the scaled
    // HEX restart sleep.
    const double restartS = reads.last().time - frames.last().time;
    QVERIFY(restartS >= Engine::kHexRestartSleepMs * kTimeScale * kSpacingTolerance / 1000);
}

void tst_ZVDMXSecureFirmwareUpdateInterface::checkingFailureEndsTheRun_data()
{
    QTest::addColumn<QString>("nodeSerial");
    QTest::addColumn<bool>("nodeAnswers");
    QTest::addColumn<QStringList>("targets");
    QTest::addColumn<QString>("line");

    // %1 is the node's address.
    QTest::newRow("no node answers") << kNodeSerial << false << QStringList{kFixture}
        << "Status: Timeout, State: NVU discovery state , Details - Cannot discover device at IP: %1";
    // The node answers with this serial, so discovery finds a device that is not an NVU and input
    // sanitation refuses it.
    QTest::newRow("the address is a fixture, not an NVU") << QStringLiteral("0A600009") << true
        << QStringList{kFixture}
        << "Status: Failed, State: Input Sanitation, Details - Incompatible device discovered at IP: %1 (A600009-3)";
    QTest::newRow("a target is the node itself") << kNodeSerial << true << QStringList{kNodeSerial}
        << "Status: Failed, State: Light Discovery, Details - Serial number list contains different type of device "
           "(600001-1)";
    // The second target is given as "0a60:0005" and reported as A600005; no light with that serial
    // stands behind the node.
    QTest::newRow("a target is not behind the node") << kNodeSerial << true
        << QStringList{kFixture, QStringLiteral("0a60:0005")}
        << "Status: In Progress, State: Device Discovery, Details - Target device not discovered: A600005";
}

void tst_ZVDMXSecureFirmwareUpdateInterface::checkingFailureEndsTheRun()
{
    QFETCH(QString, nodeSerial);
    QFETCH(bool, nodeAnswers);
    QFETCH(QStringList, targets);
    QFETCH(QString, line);
    const QString image = path(QStringLiteral("image-600.uu"));
    QVERIFY(writeFile(image, uuImage(600)));
    QVERIFY(startSimulator({fixture(kFixture, 18, 1, kImageVersion)}, nodeSerial));
    // In the no-answer row the run is pointed at an address where nothing answers.
    const QString node = nodeAnswers ? m_node : kUnusedAddress;

    auto engine = makeEngine();
    const RunResult result = run(*engine, kRunLimits, [&] {
        engine->startFirmwareUpdate(node, targets, QString(), image);
    });
    QVERIFY(result.lines.size() >= 2);
    // Every row ends with its own failure line and then the end-state line.
    QCOMPARE(result.lines.at(result.lines.size() - 2), line.arg(node));
    QCOMPARE(result.lines.last(),
             "Status: Finished or Terminated, State: End state, Details - Update finished for NVU: " + node);
    QCOMPARE(result.completions, QList<bool>{false});
    // Nothing reached the fixtures.
    QCOMPARE(commandFrames().size(), 0);
}

void tst_ZVDMXSecureFirmwareUpdateInterface::deviceListStartDoesNothing()
{
    // The device-list start says nothing and leaves the engine unused: the
    // start that follows it is the run (here one whose image is refused).
    auto engine = makeEngine();
    const QList<QPair<QString, QString>> devices{{kUnusedAddress, kFixture}};
    const RunResult result = run(*engine, kRunLimits, [&] {
        // This device-list call must produce no line and must leave the engine free for the start
        // that follows.
        engine->startFirmwareUpdate(devices, QStringLiteral("image.uu"));
        // The .bin image is refused at once, so the result shows only this call's two lines.
        engine->startFirmwareUpdate(kUnusedAddress, true, QStringLiteral("image.bin"));
    });
    QCOMPARE(result.lines,
             QStringList({QStringLiteral("Status: Failed, State: Input Sanitation, Details - File format is "
                                         "unsupported File: image.bin"),
                          "Status: Finished or Terminated, State: End state, Details - Update finished for NVU: "
                              + kUnusedAddress}));
    QCOMPARE(result.completions, QList<bool>{false});
    QCOMPARE(commandFrames().size(), 0);
}

void tst_ZVDMXSecureFirmwareUpdateInterface::imageIsCheckedBeforeAnythingIsSent_data()
{
    QTest::addColumn<QString>("fileName");
    QTest::addColumn<QByteArray>("content");
    QTest::addColumn<QStringList>("targets");
    QTest::addColumn<QString>("line");

    const QString failed = QStringLiteral("Status: Failed, State: Input Sanitation, Details - ");
    // One valid HEX file shared by three rows; only the targets change the result.
    const QByteArray hex = IntelHexWriter::write(IntelHexWriter::randomBytes(0x300, 5), 0, 16);
    QTest::newRow("binary image") << "image.bin" << uuImage(1000) << QStringList()
                                  << failed + "File format is unsupported File: %1";
    QTest::newRow("HEX image for a UU fixture") << "image.hex" << hex << QStringList{kFixture}
                                                << failed + "File format is not valid for device: %1";
    // With no target there is no device description to give the HEX image its page geometry, so
    // the integrity check fails.
    QTest::newRow("HEX image without targets has no geometry") << "image.hex" << hex << QStringList()
        << "Status: Failed, State: Input Sanitization, Details - File integrity check failed, File: %1";
    QTest::newRow("UU image that is not one") << "image.uu" << QByteArray(100, 'x') << QStringList{kFixture}
        << "Status: Failed, State: Input Sanitization, Details - File integrity check failed, File: %1";
    QByteArray gapped = IntelHexWriter::write(IntelHexWriter::randomBytes(0x100, 5), 0, 16);
    gapped.chop(12); // its end-of-file record
    // The second block starts at 0x200, leaving 0x100 to 0x1FF without records between the two
    // runs.
    gapped += IntelHexWriter::write(IntelHexWriter::randomBytes(0x100, 6), 0x200, 16);
    QTest::newRow("HEX records with a gap") << "image.hex" << gapped << QStringList{kHexFixture}
        << failed + "Hex file records are not one contiguous ascending run, File: %1";
}

void tst_ZVDMXSecureFirmwareUpdateInterface::imageIsCheckedBeforeAnythingIsSent()
{
    QFETCH(QString, fileName);
    QFETCH(QByteArray, content);
    QFETCH(QStringList, targets);
    QFETCH(QString, line);
    const QString image = path(fileName);
    QVERIFY(writeFile(image, content));
    QVERIFY(startSimulator({fixture(kFixture, 18, 1, kImageVersion)}));

    auto engine = makeEngine();
    const RunResult result = run(*engine, kRunLimits, [&] {
        engine->startFirmwareUpdate(m_node, targets, QString(), image);
    });
    // Only the refusal and the end-state line are emitted.
    QCOMPARE(result.lines, QStringList({line.arg(image), "Status: Finished or Terminated, State: End state, Details - "
                                                         "Update finished for NVU: " + m_node}));
    QCOMPARE(result.completions, QList<bool>{false});
    // The simulator recorded nothing at all, not even a discovery, so the image is checked before
    // the node is contacted.
    QCOMPARE(m_simulator->records().size(), 0);
}

// Runs the tests without a GUI application; the run helper and the QTRY macros rely on its event
// loop.
QTEST_GUILESS_MAIN(tst_ZVDMXSecureFirmwareUpdateInterface)
#include "tst_zvdmxsecurefirmwareupdateinterface.moc"
