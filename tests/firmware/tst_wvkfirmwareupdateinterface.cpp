/*
 * Integration tests of WvkFirmwareUpdateInterface in a network lab. Each run writes a JSON device
 * configuration, starts a simulated node through LabSimulator and builds an engine on a
 * VyrexReadInterface with scaled waits. It then drives one update through FirmwareRun::run, which
 * returns the emitted status lines, state signals and completions. Each test compares those with
 * exact expected lines, and with the JSON report in which the node records the serial packets,
 * block sizes, image bytes and image description it received. The fixed-table tests check the
 * static error texts, block counts and firmware labels without a node. initTestCase builds the
 * dictionary, property maps and Intel HEX image once, while init and cleanup give each test a new
 * reader and a stopped simulator.
 */
#include "devicedictionary.h"
#include "firmwarerun.h"
#include "intelhex.h"
#include "intelhexwriter.h"
#include "labpeer.h"
#include "labsimulator.h"
#include "networkmanager.h"
#include "propertymapper.h"
#include "vyrexidentifier.h"
#include "vyrexreadinterface.h"
#include "wvkfirmwareupdateinterface.h"
#include "wvktestimage.h"

#include <QDeadlineTimer>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QtEndian>

#include <functional>
#include <thread>
#include <cmath>
#include <memory>

using FirmwareRun::RunResult;
using FirmwareRun::run;

// The Wvk firmware engine inside the network lab, against a simulated node
// (tests/peers/vyrexsim/wvknode.py) that answers the boot-load dialogue and
// reports what it received; plus the engine's fixed tables.
namespace {

// Waits run at a fifth of the real schedule: 1 s for a set reply, 400 ms
// before each status poll, 6 s for a blink scan.
constexpr double kTimeScale = 0.2;
// Passed to the reader in init, separately from the engine's kTimeScale, so the two can be changed
// independently.
constexpr double kReadTimeScale = 0.2;
// kRunTimeoutMs bounds each run and is also the completion timeout in
// receiverMayDeleteTheEngineOnCompletion; both values reach FirmwareRun::run through kRunLimits.
constexpr int kRunTimeoutMs = 120000;
constexpr int kSettleMs = 300;
constexpr FirmwareRun::Limits kRunLimits{kRunTimeoutMs, kSettleMs};

// The image: SFT number 5 and version 6 in the trailer of the data.
using WvkTestImage::imageData;
using WvkTestImage::kImageSft;
using WvkTestImage::kImageSize;
using WvkTestImage::kImageVersion;
using WvkTestImage::targetSerial;
using WvkTestImage::targetSerials;
// What the targets run before the update: SFT 5, variant 1, version 5.
const QString kOldFirmware = QStringLiteral("0005 01 05");

// Serials of the test dictionary (tests/dictionary/data/methods).
const QString kNodeSerial = QStringLiteral("00130001");       // RDM_NVU
// prefix() and the expected discovery lines use this form, without the leading zeros of
// kNodeSerial.
const QString kNodeSerialText = QStringLiteral("130001");     // as the discovery reports it
// Used once as a target that is not the Wvk model, and once as the serial of a node of the wrong
// type.
const QString kPlainNvuSerial = QStringLiteral("00100001");   // NVU, not the Wvk model
// No simulator is started for this address; startWithoutDiscoveryFails expects the run to fail
// before anything is sent.
const QString kUnusedAddress = QStringLiteral("198.18.0.250");

// Returns false if the file cannot be opened or if fewer bytes are written than given; callers
// wrap it in QVERIFY.
bool writeFile(const QString &path, const QByteArray &content)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(content) == content.size();
}

// Returns an empty object when the file is missing or cannot be opened, so a node that wrote no
// report gives empty lists through intList rather than an error.
QJsonObject readJson(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? QJsonDocument::fromJson(file.readAll()).object() : QJsonObject();
}

// Any value that is not an array gives an empty list, and non-numeric items become 0.
QList<int> intList(const QJsonValue &value)
{
    QList<int> list;
    for (const QJsonValue &item : value.toArray())
        list << item.toInt();
    return list;
}

} // namespace

class tst_WvkFirmwareUpdateInterface : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void init();
    void cleanup();

    void errorMessages_data();
    void errorMessages();
    void blockCounts_data();
    void blockCounts();
    void firmwareLabels_data();
    void firmwareLabels();

    void updateOfHundredTargets();
    void longBeginWaitIsCut();
    void blocksFollowTheFlashBlocks_data();
    void blocksFollowTheFlashBlocks();
    void emptyTargetListStillTransfersTheImage();
    void serialListFollowsTheNodeCount_data();
    void serialListFollowsTheNodeCount();
    void nodeRefusalEndsTheRun_data();
    void nodeRefusalEndsTheRun();
    void silentNodeTimesOut_data();
    void silentNodeTimesOut();
    void abortDuringTheTransferGoesToTheSummary();
    void abortFromAnotherThread();
    void corruptSetReplyEndsTheRun();
    void sanitationRefusesTheRun_data();
    void sanitationRefusesTheRun();
    void targetsFoundByBlinkScan_data();
    void targetsFoundByBlinkScan();
    void startWithoutDiscoveryFails();
    void receiverMayDeleteTheEngineOnCompletion();

private:
    std::unique_ptr<WvkFirmwareUpdateInterface> makeEngine();
    QJsonObject nodeConfiguration(int targets, const QJsonObject &wvk,
                                  const QString &serial = kNodeSerial) const;
    bool startSimulator(const QJsonObject &configuration);
    void stopSimulator();
    // The node configuration places the node at the first peer address, while startSimulator
    // passes the second one to the simulator with --bind.
    QString ip() const { return m_peerAddresses.at(0); }
    QString prefix() const { return QStringLiteral("IP:%1 Serial:%2").arg(ip(), kNodeSerialText); }
    // The byte count is cumulative. For example, blocks {228, 228} with hold 5 give two lines:
    // Packet Index:0 with Bytes Transferred: 228, and Packet Index:1 with Bytes Transferred: 456.
    QStringList expectedBlockLines(const QList<int> &blocks, int hold) const;
    // Passed targets are expected to report the image's version 6 as "SFT-000005-01 V06". Failed
    // targets keep kOldFirmware's version 5, shown as "SFT-000005-01 V05".
    QStringList expectedSummaryLines(const QStringList &serials, bool passed) const;

    // The temporary directory lives for the whole test case and holds the HEX image, the report
    // and the device configuration.
    QTemporaryDir m_dir;
    QStringList m_peerAddresses;
    std::unique_ptr<DeviceDictionary> m_dictionary;
    std::unique_ptr<PropertyMapper> m_mapper;
    std::unique_ptr<VyrexReadInterface> m_reader;
    LabSimulator m_simulator;
    QString m_hexFile;
    // Given to the node as report_to; init deletes it before each test so readJson sees only that
    // test's report.
    QString m_reportFile;
    QByteArray m_image;
};

// Fails the whole test case with the lab's own reason when the lab environment is missing, since
// every run test needs the peer addresses and the namespace.
void tst_WvkFirmwareUpdateInterface::initTestCase()
{
    QVERIFY2(Lab::missingLabReason().isEmpty(), qPrintable(Lab::missingLabReason()));
    m_peerAddresses = Lab::env(QStringLiteral("PEER1_ADDRS")).split(QLatin1Char(' '), Qt::SkipEmptyParts);
    QVERIFY2(m_peerAddresses.size() >= 2, "the lab must give the peer two addresses");
    // Sets the engine's network interface to the lab's program address, so requests leave from the
    // side facing the peer.
    NetworkManager::instance()->setCurrentNetworkInterface(Lab::env(QStringLiteral("PROG_ADDR")));
    m_dictionary = std::make_unique<DeviceDictionary>(QStringLiteral(DICTIONARY_TEST_DATA "/methods"));
    // These two lookups confirm that the dictionary test data gives the node serial and the target
    // serials the types that the expected sanitation lines name.
    QCOMPARE(m_dictionary->getDeviceType(serialNumberFromString(kNodeSerial)), DeviceDictionary::RDM_NVU);
    QCOMPARE(m_dictionary->getDeviceType(serialNumberFromString(targetSerial(99))), DeviceDictionary::WVK_DEVICE);
    m_mapper = std::make_unique<PropertyMapper>(QStringLiteral(DICTIONARY_TEST_DATA "/propertymaps/main.json"),
                                                QStringLiteral(DICTIONARY_TEST_DATA "/propertymaps/rdm.json"));
    QVERIFY(m_dir.isValid());
    m_image = imageData();
    // An upper-case suffix is read as Intel HEX too.
    m_hexFile = m_dir.filePath(QStringLiteral("image.HEX"));
    QVERIFY(writeFile(m_hexFile, IntelHexWriter::write(m_image, 0, 16)));
    m_reportFile = m_dir.filePath(QStringLiteral("report.json"));
    // Reading the written file back must give the image's version and SFT number, so the expected
    // firmware labels rest on a file the engine can parse.
    IntelHex reader(m_hexFile, 1, 0x100000, 512);
    QCOMPARE(reader.getVersion(), kImageVersion);
    QCOMPARE(reader.getSftNumber(), kImageSft);
}

// A new reader for each test keeps one run's state out of the next.
void tst_WvkFirmwareUpdateInterface::init()
{
    m_reader = std::make_unique<VyrexReadInterface>(m_dictionary.get(), m_mapper.get(), NetworkManager::instance());
    m_reader->setTimeScale(kReadTimeScale);
    QFile::remove(m_reportFile);
}

// The simulator is stopped before the reader is reset, and also after tests that never started it.
void tst_WvkFirmwareUpdateInterface::cleanup()
{
    stopSimulator();
    m_reader.reset();
}

// Each call returns a new engine owned by the caller. It uses the per-test reader, the shared
// NetworkManager and the dictionary, and runs its waits at kTimeScale.
std::unique_ptr<WvkFirmwareUpdateInterface> tst_WvkFirmwareUpdateInterface::makeEngine()
{
    auto engine = std::make_unique<WvkFirmwareUpdateInterface>(m_reader.get(), NetworkManager::instance(),
                                                               m_dictionary.get());
    engine->setTimeScale(kTimeScale);
    return engine;
}

// A node at the first peer address with `targets` Wvk lights behind it,
// each running the old firmware.
QJsonObject tst_WvkFirmwareUpdateInterface::nodeConfiguration(int targets, const QJsonObject &wvk,
                                                              const QString &serial) const
{
    // Each light runs the old firmware, so a summary that later reads version 6 shows the image
    // was flashed.
    QJsonArray lights;
    for (const QString &target : targetSerials(targets))
        lights.append(QJsonObject{{"serial", target}, {"kind", "wvk"},
                                  {"rdm", QJsonObject{{"0x80C0", kOldFirmware}}}});
    // The caller's keys, such as flash_block_size, hold_ms or nack, go to the node unchanged; only
    // report_to is added.
    QJsonObject node = wvk;
    node.insert(QStringLiteral("report_to"), m_reportFile);
    // One supply with one port of type WVK carries every light. The supply serial can be replaced
    // so sanitationRefusesTheRun can offer a node of another type.
    const QJsonObject supply{{"serial", serial}, {"address", ip()},
                             {"ports", QJsonArray{QJsonObject{{"number", 1}, {"type", "WVK"}, {"lights", lights}}}},
                             {"wvk", node}};
    // Tests that need faults insert a "faults" key into this top-level object after it is built.
    return QJsonObject{{"supplies", QJsonArray{supply}}};
}

// devices.json is overwritten for each test. The simulator starts in the peer's network namespace,
// and the result is false if the file cannot be written or the start fails.
bool tst_WvkFirmwareUpdateInterface::startSimulator(const QJsonObject &configuration)
{
    const QString configPath = m_dir.filePath(QStringLiteral("devices.json"));
    if (!writeFile(configPath, QJsonDocument(configuration).toJson()))
        return false;
    // Forwarded errors let a failure inside the simulated node show in the test output.
    m_simulator.setForwardErrors(true);
    return m_simulator.start(QStringLiteral(VYREXSIM_SCRIPT), Lab::env(QStringLiteral("PEER1_NS")), configPath,
                             {QStringLiteral("--bind"), m_peerAddresses.at(1)});
}

void tst_WvkFirmwareUpdateInterface::stopSimulator()
{
    m_simulator.stop();
}

QStringList tst_WvkFirmwareUpdateInterface::expectedBlockLines(const QList<int> &blocks, int hold) const
{
    QStringList lines;
    int transferred = 0;
    for (int index = 0; index < blocks.size(); ++index) {
        transferred += blocks.at(index);
        lines << QStringLiteral("Status: Part Complete, State: Bootload Image File, Details - IP:%1 Packet Index:%2 "
                                "Hold Time:%3 Bytes Transferred: %4")
                     .arg(ip())
                     .arg(index)
                     .arg(hold)
                     .arg(transferred);
    }
    return lines;
}

QStringList tst_WvkFirmwareUpdateInterface::expectedSummaryLines(const QStringList &serials, bool passed) const
{
    QStringList lines;
    for (const QString &serial : serials)
        lines << QStringLiteral("Current Firmware on IP:%1 Serial:%2 is %3. Firmware Update Status: %4")
                     .arg(ip(), serial, passed ? QStringLiteral("SFT-000005-01 V06") : QStringLiteral("SFT-000005-01 V05"),
                          passed ? QStringLiteral("Passed") : QStringLiteral("Failed"));
    return lines;
}

// ---- Fixed tables ------------------------------------------------------------------

void tst_WvkFirmwareUpdateInterface::errorMessages_data()
{
    // Texts are looked up by both pid and code. A code missing from a table gives an empty
    // QString, and pid 0xF007 has no table, so it gives an empty QString for every code.
    QTest::addColumn<int>("pid");
    QTest::addColumn<int>("code");
    QTest::addColumn<QString>("text");
    QTest::newRow("entry 0") << 0xF008 << 0 << "The magic value is not as required";
    QTest::newRow("entry 4") << 0xF008 << 4 << "Already in bootloader mode initiated by this or any other host";
    QTest::newRow("list 4") << 0xF000 << 4
        << "The message is not targeting to this NVU, or the previous command in not BOOTLOAD_ENTRY";
    QTest::newRow("list 6") << 0xF000 << 6
        << "The size of SN list on NVU is less than 1 or greater than 255, or serial_number_count is less than 1 or "
           "greater than 38";
    QTest::newRow("list 9") << 0xF000 << 9
        << "One of the serial numbers is unknown to the NVU, or not all serial numbers have the same SFT number";
    QTest::newRow("info 1") << 0xF003 << 1 << "The command payload size is not the defined payload size (32 bytes)";
    QTest::newRow("info 4") << 0xF003 << 4
        << "The message in not targeting to this NVU, or failed when processing the previous command: BOOTLOAD_ENTRY";
    QTest::newRow("info 6") << 0xF003 << 6 << "SFT mismatch, bad version, image is too big etc";
    QTest::newRow("file 1") << 0xF004 << 1 << "CRC Failure";
    QTest::newRow("file 2") << 0xF004 << 2 << "Failed to write the data block into NVU flash/EEPROM/SRAM";
    QTest::newRow("file 4") << 0xF004 << 4
        << "The message is not targeting to this NVU, or failed when processing the previous command "
           "BOOTLOAD_IMAGE_INFO";
    QTest::newRow("file 6") << 0xF004 << 6
        << "This packet sequence is not expected, or more data was sent than expected, or SFT mismatch";
    QTest::newRow("begin 2") << 0xF006 << 2 << "Failed to set NVM bit or start sub-device bootloading";
    QTest::newRow("begin 4") << 0xF006 << 4 << "This message in not targeting to this NVU";
    // nodeRefusalEndsTheRun's "code without a text" row shows this empty text as an empty
    // "Message:".
    QTest::newRow("code not in the table") << 0xF008 << 9 << QString();
    QTest::newRow("status has no table") << 0xF007 << 4 << QString();
}

void tst_WvkFirmwareUpdateInterface::errorMessages()
{
    QFETCH(int, pid);
    QFETCH(int, code);
    QFETCH(QString, text);
    QCOMPARE(WvkFirmwareUpdateInterface::errorMessage(quint16(pid), quint16(code)), text);
}

void tst_WvkFirmwareUpdateInterface::blockCounts_data()
{
    // The counts match splitting each flash block into pieces of at most 228 bytes. For example,
    // 2000 bytes in 1000-byte flash blocks gives 2 × 5 = 10 pieces, and 2100 bytes adds a 100-byte
    // flash block of 1 piece, giving 11. A flash block size of 0 returns -1 instead of dividing.
    QTest::addColumn<qint64>("length");
    QTest::addColumn<int>("flashBlockSize");
    QTest::addColumn<qint64>("count");
    QTest::newRow("1000-byte flash blocks: 5 blocks each") << qint64(2000) << 1000 << qint64(10);
    QTest::newRow("part of a flash block at the end") << qint64(2100) << 1000 << qint64(11);
    QTest::newRow("flash block smaller than a block") << qint64(2000) << 200 << qint64(10);
    QTest::newRow("flash block of exactly one block") << qint64(456) << 228 << qint64(2);
    QTest::newRow("empty image") << qint64(0) << 1000 << qint64(0);
    QTest::newRow("flash block size 0") << qint64(2000) << 0 << qint64(-1);
    QTest::newRow("1 MiB in 1-byte flash blocks") << qint64(0x100000) << 1 << qint64(0x100000);
}

void tst_WvkFirmwareUpdateInterface::blockCounts()
{
    QFETCH(qint64, length);
    QFETCH(int, flashBlockSize);
    QFETCH(qint64, count);
    QCOMPARE(WvkFirmwareUpdateInterface::blockCount(length, quint16(flashBlockSize)), count);
}

void tst_WvkFirmwareUpdateInterface::firmwareLabels_data()
{
    // The SFT number is padded to six digits, while variant and version are padded to two. Wider
    // values are not cut, as variant 255 in the widest row shows.
    QTest::addColumn<int>("sft");
    QTest::addColumn<int>("variant");
    QTest::addColumn<int>("version");
    QTest::addColumn<QString>("label");
    QTest::newRow("padded") << 5 << 1 << 6 << "SFT-000005-01 V06";
    QTest::newRow("widest") << 65535 << 255 << 255 << "SFT-065535-255 V255";
    QTest::newRow("zeros") << 0 << 0 << 0 << "SFT-000000-00 V00";
}

void tst_WvkFirmwareUpdateInterface::firmwareLabels()
{
    QFETCH(int, sft);
    QFETCH(int, variant);
    QFETCH(int, version);
    QFETCH(QString, label);
    QCOMPARE(WvkFirmwareUpdateInterface::firmwareLabel(quint16(sft), quint8(variant), quint8(version)), label);
}

// ---- Runs against the simulated node ------------------------------------------------------

void tst_WvkFirmwareUpdateInterface::updateOfHundredTargets()
{
    // Flash blocks are 1000 bytes, each block is held for 5 ms, and status_polls and busy_modes
    // are set to 1.
    const QJsonObject wvk{{"flash_block_size", 1000}, {"hold_ms", 5}, {"begin_wait", 2},
                          {"status_polls", 1}, {"busy_modes", 1}};
    QVERIFY(startSimulator(nodeConfiguration(100, wvk)));
    const QStringList targets = targetSerials(100);
    auto engine = makeEngine();
    const RunResult result = run(*engine, kRunLimits, [&] {
        engine->startFirmwareUpdate(ip(), targets, QString(), m_hexFile);
    });

    // Two 1000-byte flash blocks, each sent as four 228-byte blocks and one 88-byte block: 4 × 228
    // + 88 = 1000.
    const QList<int> blocks{228, 228, 228, 228, 88, 228, 228, 228, 228, 88};
    QStringList expected{
        QStringLiteral("Status: In Progress, State: Input Sanitation, Details - Serial number list contains supported "
                       "devices. Type: WVK_DEVICE"),
        QStringLiteral("Status: In Progress, State: Input Sanitization, Details - File integrity check passed, "
                       "File: %1").arg(m_hexFile),
        QStringLiteral("Status: Complete, State: Input Sanitation, Details - Valid device discovered at IP:%1 "
                       "Serial:%2 Type:WVK_DEVICE").arg(ip(), kNodeSerialText),
        QStringLiteral("Status: Complete, State: Bootload Entry, Details - ") + prefix()};
    // Serials go out in packets of at most 38, so 100 targets need three packets. The counts shown
    // are cumulative (38, 76, 100), while the node's report holds the per-packet sizes 38, 38 and
    // 24.
    for (const auto &[index, count] : {std::pair{0, 38}, std::pair{1, 76}, std::pair{2, 100}})
        expected << QStringLiteral("Status: Part Complete, State: Bootload SNList, Details - IP:%1 Packet Index:%2 SN "
                                   "Count:%3").arg(ip()).arg(index).arg(count);
    // The closing line repeats the last packet's index and total count.
    expected << QStringLiteral("Status: Complete, State: Bootload SNList, Details - IP:%1 Packet Index:2 SN Count:100")
                    .arg(ip())
             << QStringLiteral("Status: Complete, State: Bootload Image Info, Details - %1 Flash Block Size:1000")
                    .arg(prefix());
    expected << expectedBlockLines(blocks, 5);
    // These lines cover the begin step, then the two status replies with their progress and status
    // codes, then the device mode queries until Mode 0.
    expected << QStringLiteral("Status: Complete, State: Device Firmware Update Begin, Details - IP:%1").arg(ip())
             << QStringLiteral("Firmware Update Summary IP:%1 Firmware Update Device :50 / 100  Status : 1").arg(ip())
             << QStringLiteral("Firmware Update Summary IP:%1 Firmware Update Device :100 / 100  Status : 2").arg(ip())
             << QStringLiteral("Device - IP:%1, is in Mode 1.").arg(ip())
             << QStringLiteral("Device - IP:%1, is in Mode 0.").arg(ip());
    expected << expectedSummaryLines(targets, true);
    QCOMPARE(result.lines, expected);
    QCOMPARE(result.completions, QList<bool>{true});

    using State = VyrexFirmwareUpdateInterface;
    // The expected states are one STARTED carrying every target, then one FINISHED per target with
    // just that serial, in target order.
    QList<QList<QVariant>> states{{QVariant::fromValue(State::FIRMWARE_UPDATE_STARTED), targets}};
    for (const QString &target : targets)
        states.append({QVariant::fromValue(State::FIRMWARE_UPDATE_FINISHED), QStringList{target}});
    QCOMPARE(result.states, states);

    // What the node received: three serial packets, the blocks around the
    // flash blocks, the image and its description.
    const QJsonObject report = readJson(m_reportFile);
    QCOMPARE(intList(report.value("packets")), QList<int>({38, 38, 24}));
    QCOMPARE(intList(report.value("blocks")), blocks);
    // The node reports the image as hex text; decoded, it must equal the bytes written to the HEX
    // file, so the transfer lost and reordered nothing.
    QCOMPARE(QByteArray::fromHex(report.value("image").toString().toLatin1()), m_image);
    const QJsonObject info = report.value("info").toObject();
    QCOMPARE(info.value("length").toInt(), kImageSize);
    QCOMPARE(info.value("version").toInt(), int(kImageVersion));
    QCOMPARE(info.value("sft").toInt(), int(kImageSft));
}

// The expected "Requested Wait" is 700 × 100 ms = 70000 ms, and the following line shows that the
// update continues after the cut wait.
void tst_WvkFirmwareUpdateInterface::longBeginWaitIsCut()
{
    // The node asks for 70 s (700 units of 100 ms) before the status polls:
    // the wait is cut to the engine's limit with a line, and the update goes
    // on.
    QVERIFY(startSimulator(nodeConfiguration(1, QJsonObject{{"begin_wait", 700}})));
    auto engine = makeEngine();
    QSignalSpy quiet(engine.get(), &VyrexFirmwareUpdateInterface::signalQuietFor);
    const RunResult result = run(*engine, kRunLimits, [&] {
        engine->startFirmwareUpdate(ip(), targetSerials(1), QString(), m_hexFile);
    });
    const QString limited = QStringLiteral("Status: Wait Limited, State: Device Firmware Update Begin, Details - "
                                           "IP:%1 Requested Wait:70000 ms Wait:%2 ms")
                                .arg(ip())
                                .arg(WvkFirmwareUpdateInterface::kMaxBeginWaitMs);
    // at must be above 0 because sanitation and transfer lines come first; on failure, QVERIFY2
    // prints every line.
    const qsizetype at = result.indexOf(limited);
    QVERIFY2(at > 0, qPrintable(result.lines.join(QLatin1Char('\n'))));
    QCOMPARE(result.lines.at(at + 1),
             QStringLiteral("Status: Complete, State: Device Firmware Update Begin, Details - IP:%1").arg(ip()));
    // The engine announced the cut wait, as its clock runs it.
    const int cutWait = int(std::lround(WvkFirmwareUpdateInterface::kMaxBeginWaitMs * kTimeScale));
    bool announced = false;
    for (const QList<QVariant> &pause : std::as_const(quiet))
        announced = announced || pause.at(0).toInt() == cutWait;
    QVERIFY(announced);
    QCOMPARE(result.lines.mid(result.lines.size() - 1), expectedSummaryLines(targetSerials(1), true));
    QCOMPARE(result.completions, QList<bool>{true});
}

void tst_WvkFirmwareUpdateInterface::blocksFollowTheFlashBlocks_data()
{
    // Two 1000-byte flash blocks of data are sent. At 200 the data splits into 10 whole blocks. At
    // 300, each flash block becomes 228 + 72, giving six such pairs (1800 bytes) and a last block
    // of 200. At 0 the image description is refused, so no block is sent.
    QTest::addColumn<int>("flashBlockSize");
    QTest::addColumn<QList<int>>("blocks");
    QTest::addColumn<bool>("success");
    QTest::newRow("200: whole flash blocks") << 200 << QList<int>(10, 200) << true;
    QTest::newRow("300: a short block ends each flash block")
        << 300 << QList<int>{228, 72, 228, 72, 228, 72, 228, 72, 228, 72, 228, 72, 200} << true;
    QTest::newRow("0: refused before any block") << 0 << QList<int>() << false;
}

void tst_WvkFirmwareUpdateInterface::blocksFollowTheFlashBlocks()
{
    QFETCH(int, flashBlockSize);
    QFETCH(QList<int>, blocks);
    QFETCH(bool, success);
    QVERIFY(startSimulator(nodeConfiguration(2, QJsonObject{{"flash_block_size", flashBlockSize}})));
    auto engine = makeEngine();
    const RunResult result = run(*engine, kRunLimits, [&] {
        engine->startFirmwareUpdate(ip(), targetSerials(2), QString(), m_hexFile);
    });
    QCOMPARE(result.completions, QList<bool>{success});
    QCOMPARE(intList(readJson(m_reportFile).value("blocks")), blocks);
    if (success) {
        // Joining the lines lets contains() check that the block lines appear consecutively. Hold
        // is 0 because this configuration sets no hold_ms.
        QVERIFY(result.lines.join('\n').contains(expectedBlockLines(blocks, 0).join('\n')));
        QCOMPARE(result.lines.mid(result.lines.size() - 2), expectedSummaryLines(targetSerials(2), true));
        return;
    }
    // The summary still asks the accepted targets, which run the old image.
    const QStringList tail{
        QStringLiteral("Status: Failed, State: Bootload Image Info, Details - %1 Flash Block Size:0 cannot hold an "
                       "image block").arg(prefix())};
    QCOMPARE(result.lines.mid(result.lines.size() - 3), tail + expectedSummaryLines(targetSerials(2), false));
}

void tst_WvkFirmwareUpdateInterface::emptyTargetListStillTransfersTheImage()
{
    QVERIFY(startSimulator(nodeConfiguration(0, QJsonObject{{"flash_block_size", 1000}})));
    auto engine = makeEngine();
    const RunResult result = run(*engine, kRunLimits, [&] {
        engine->startFirmwareUpdate(ip(), QStringList(), QString(), m_hexFile);
    });
    // With no serials the engine sends no packet, so the closing SNList line reports Packet
    // Index:-1 and SN Count:0.
    QVERIFY(result.lines.contains(QStringLiteral("Status: Complete, State: Bootload SNList, Details - IP:%1 Packet "
                                                 "Index:-1 SN Count:0").arg(ip())));
    // All 10 blocks are still sent to the node, even though no target was listed.
    QCOMPARE(intList(readJson(m_reportFile).value("blocks")).size(), 10);
    // No target was updated, so the run is no success.
    QCOMPARE(result.completions, QList<bool>{false});
}

void tst_WvkFirmwareUpdateInterface::serialListFollowsTheNodeCount_data()
{
    QTest::addColumn<int>("acceptAtMost");
    QTest::addColumn<QList<int>>("packets");
    QTest::addColumn<QStringList>("lines");
    QTest::addColumn<bool>("success");
    // value() returns an empty string rather than asserting if the list were empty.
    const QString ip = m_peerAddresses.value(0);
    const QString part = QStringLiteral("Status: Part Complete, State: Bootload SNList, Details - IP:%1 Packet "
                                        "Index:%2 SN Count:%3");
    // Serials the node did not take are sent again in the next packet.
    QTest::newRow("node takes two of three") << 2 << QList<int>{3, 1}
        << QStringList{part.arg(ip).arg(0).arg(2), part.arg(ip).arg(1).arg(3),
                       QStringLiteral("Status: Complete, State: Bootload SNList, Details - IP:%1 Packet Index:1 SN "
                                      "Count:3").arg(ip)}
        << true;
    // A node that takes nothing would be sent the same packet for ever.
    QTest::newRow("node takes none") << 0 << QList<int>{3}
        << QStringList{part.arg(ip).arg(0).arg(0),
                       QStringLiteral("Status: Failed, State: Bootload SNList, Details - IP:%1 Packet Index:0 SN "
                                      "Count:0 accepts none of the serials sent").arg(ip)}
        << false;
}

void tst_WvkFirmwareUpdateInterface::serialListFollowsTheNodeCount()
{
    QFETCH(int, acceptAtMost);
    QFETCH(QList<int>, packets);
    QFETCH(QStringList, lines);
    QFETCH(bool, success);
    QVERIFY(startSimulator(nodeConfiguration(3, QJsonObject{{"accept_at_most", acceptAtMost}})));
    auto engine = makeEngine();
    const RunResult result = run(*engine, kRunLimits, [&] {
        engine->startFirmwareUpdate(ip(), targetSerials(3), QString(), m_hexFile);
    });
    // first is above 0 because sanitation and entry lines come before the serial packets.
    const qsizetype first = result.lines.indexOf(lines.first());
    QVERIFY(first > 0);
    QCOMPARE(result.lines.mid(first, lines.size()), lines);
    QCOMPARE(intList(readJson(m_reportFile).value("packets")), packets);
    QCOMPARE(result.completions, QList<bool>{success});
}

void tst_WvkFirmwareUpdateInterface::nodeRefusalEndsTheRun_data()
{
    QTest::addColumn<QString>("pid");
    QTest::addColumn<int>("code");
    QTest::addColumn<QString>("line");
    QTest::addColumn<int>("accepted");
    // accepted is how many targets the closing summary still asks about: 3 when the refusal comes
    // after the serial list, and 0 when entry itself is refused.
    QTest::newRow("image description refused") << "0xF003" << 6
        << "Status: Failed, State: Bootload Image Info, Details - IP:%1 Error:6 Message:SFT mismatch, bad version, "
           "image is too big etc" << 3;
    QTest::newRow("entry refused") << "0xF008" << 4
        << "Status: Failed, State: Bootload Entry, Details - IP:%1 Error:4 Message:Already in bootloader mode "
           "initiated by this or any other host" << 0;
    QTest::newRow("code without a text") << "0xF006" << 7
        << "Status: Failed, State: Device Firmware Update Begin, Details - IP:%1 Error:7 Message:" << 3;
}

void tst_WvkFirmwareUpdateInterface::nodeRefusalEndsTheRun()
{
    QFETCH(QString, pid);
    QFETCH(int, code);
    QFETCH(QString, line);
    QFETCH(int, accepted);
    QVERIFY(startSimulator(nodeConfiguration(3, QJsonObject{{"nack", QJsonObject{{pid, code}}}})));
    auto engine = makeEngine();
    const RunResult result = run(*engine, kRunLimits, [&] {
        engine->startFirmwareUpdate(ip(), targetSerials(3), QString(), m_hexFile);
    });
    // The refusal, then the summary of the targets the node had accepted.
    const QStringList tail = QStringList{line.arg(ip())} + expectedSummaryLines(targetSerials(accepted), false);
    QCOMPARE(result.lines.mid(result.lines.size() - tail.size()), tail);
    QCOMPARE(result.completions, QList<bool>{false});
    // Only the STARTED state is emitted, with no FINISHED for any target, because the run ended
    // before the begin step completed.
    QCOMPARE(result.states.size(), 1);
}

void tst_WvkFirmwareUpdateInterface::silentNodeTimesOut_data()
{
    QTest::addColumn<QString>("pid");
    QTest::addColumn<QStringList>("tail");
    QTest::addColumn<bool>("updated");
    const QString ip = m_peerAddresses.value(0);
    const QString prefix = QStringLiteral("IP:%1 Serial:%2").arg(ip, kNodeSerialText);
    // With image blocks unanswered, the target never gets the new image, so its summary still
    // shows version 5.
    QTest::newRow("image blocks unanswered") << "0xF004"
        << QStringList{"Status: Timeout, State: Bootload Image File, Details - No response from " + prefix} << false;
    // Status polls and device mode queries each repeat up to the engine's limit before timing out.
    // Both happen after the image was sent and begun, so the target reports version 6.
    QStringList polls(WvkFirmwareUpdateInterface::kMaxStatusReplyTimeouts,
                      QStringLiteral("Status: In Progress, State: Firmware Update Status, Details - No status reply "
                                     "from IP:%1, polling again").arg(ip));
    QTest::newRow("status polls unanswered") << "0xF007"
        << (polls << QStringLiteral("Status: Timeout, State: Firmware Update Status, Details - IP:%1").arg(ip)) << true;
    QStringList modes(WvkFirmwareUpdateInterface::kMaxDeviceModeQueries,
                      QStringLiteral("Status: In Progress, State: Device Mode Query, Details - IP:%1").arg(ip));
    QTest::newRow("device mode unanswered") << "0x8204"
        << (modes << QStringLiteral("Status: Timeout, State: Device Mode Query, Details - IP:%1").arg(ip)) << true;
}

void tst_WvkFirmwareUpdateInterface::silentNodeTimesOut()
{
    QFETCH(QString, pid);
    QFETCH(QStringList, tail);
    QFETCH(bool, updated);
    QVERIFY(startSimulator(nodeConfiguration(1, QJsonObject{{"silent", QJsonArray{pid}}})));
    auto engine = makeEngine();
    const RunResult result = run(*engine, kRunLimits, [&] {
        engine->startFirmwareUpdate(ip(), targetSerials(1), QString(), m_hexFile);
    });
    // Even when the target reports the new image, a run that timed out is
    // no success.
    const QStringList expected = tail + expectedSummaryLines(targetSerials(1), updated);
    QCOMPARE(result.lines.mid(result.lines.size() - expected.size()), expected);
    QCOMPARE(result.completions, QList<bool>{false});
}

void tst_WvkFirmwareUpdateInterface::abortDuringTheTransferGoesToTheSummary()
{
    // hold_ms 100 shows in the expected block line as Hold Time:100.
    QVERIFY(startSimulator(nodeConfiguration(2, QJsonObject{{"flash_block_size", 1000}, {"hold_ms", 100}})));
    auto engine = makeEngine();
    // Aborted on the first accepted block, from the status line itself.
    connect(engine.get(), &VyrexFirmwareUpdateInterface::signalFirmwareUpdateStatus, engine.get(),
            [&](const QString &line) {
                // The abort is called from inside the status signal for the first accepted block,
                // so the engine must handle an abort raised during its own emission.
                if (line.contains(QStringLiteral("Bootload Image File, Details - IP:%1 Packet Index:0").arg(ip())))
                    engine->abortFirmwareUpdate();
            });
    const RunResult result = run(*engine, kRunLimits, [&] {
        engine->startFirmwareUpdate(ip(), targetSerials(2), QString(), m_hexFile);
    });
    QCOMPARE(result.lines.mid(result.lines.size() - 3),
             expectedBlockLines({228}, 100) + expectedSummaryLines(targetSerials(2), false));
    QCOMPARE(result.completions, QList<bool>{false});
    const QJsonObject report = readJson(m_reportFile);
    // Only the first block reached the node, and begun is false, so the begin step was never sent
    // after the abort.
    QCOMPARE(intList(report.value("blocks")), QList<int>{228});
    QCOMPARE(report.value("begun").toBool(), false);
}

void tst_WvkFirmwareUpdateInterface::abortFromAnotherThread()
{
    QVERIFY(startSimulator(nodeConfiguration(2, QJsonObject{{"flash_block_size", 1000}})));
    auto engine = makeEngine();
    // The caller's thread only asks; the engine ends the run in its own.
    connect(engine.get(), &VyrexFirmwareUpdateInterface::signalFirmwareUpdateStatus, engine.get(),
            [&](const QString &line) {
                // The slot joins a thread that calls abortFirmwareUpdate. If that call waited for
                // the engine's thread, which is blocked in this slot, the join would never return.
                if (line.contains(QStringLiteral("Bootload Image File, Details - IP:%1 Packet Index:0").arg(ip())))
                    std::thread([&] { engine->abortFirmwareUpdate(); }).join();
            });
    const RunResult result = run(*engine, kRunLimits, [&] {
        engine->startFirmwareUpdate(ip(), targetSerials(2), QString(), m_hexFile);
    });
    QCOMPARE(result.lines.mid(result.lines.size() - 2), expectedSummaryLines(targetSerials(2), false));
    QCOMPARE(result.completions, QList<bool>{false});
    const QJsonObject report = readJson(m_reportFile);
    // The limit is fewer than 10 blocks, not exactly one, because blocks already under way when
    // the abort takes effect may still reach the node.
    QVERIFY(intList(report.value("blocks")).size() < 10);
    QCOMPARE(report.value("begun").toBool(), false);
}

void tst_WvkFirmwareUpdateInterface::corruptSetReplyEndsTheRun()
{
    QJsonObject configuration = nodeConfiguration(1, QJsonObject());
    // With the node's checksum faulted, the run must stop right after discovery with a Bootload
    // Process failure.
    configuration.insert(QStringLiteral("faults"), QJsonObject{{"corrupt_rdm_checksum", true}});
    QVERIFY(startSimulator(configuration));
    auto engine = makeEngine();
    const RunResult result = run(*engine, kRunLimits, [&] {
        engine->startFirmwareUpdate(ip(), targetSerials(1), QString(), m_hexFile);
    });
    QCOMPARE(result.lines.mid(result.lines.size() - 2),
             QStringList({QStringLiteral("Status: Complete, State: Input Sanitation, Details - Valid device "
                                         "discovered at IP:%1 Serial:%2 Type:WVK_DEVICE").arg(ip(), kNodeSerialText),
                          QStringLiteral("Status: Failed, State: Bootload Process, Details - Invalid Set Response "
                                         "from IP:%1").arg(ip())}));
    QCOMPARE(result.completions, QList<bool>{false});
}

void tst_WvkFirmwareUpdateInterface::sanitationRefusesTheRun_data()
{
    QTest::addColumn<QString>("nodeSerial");
    QTest::addColumn<QStringList>("targets");
    QTest::addColumn<QString>("fileName");
    QTest::addColumn<QStringList>("lines");
    const QString ip = m_peerAddresses.value(0);
    const QString binFile = m_dir.filePath(QStringLiteral("image.bin"));
    const QString hexFile = m_dir.filePath(QStringLiteral("image.HEX"));
    const QString head = QStringLiteral("Status: In Progress, State: Input Sanitation, Details - Serial number list "
                                        "contains supported devices. Type: WVK_DEVICE");
    // A .bin file is refused for its format, and the integrity check then fails too.
    QTest::newRow("binary image") << kNodeSerial << targetSerials(1) << binFile
        << QStringList{head,
                       "Status: Failed, State: Input Sanitation, Details - File format is unsupported File: " + binFile,
                       "Status: Failed, State: Input Sanitization, Details - File integrity check failed, File: "
                           + binFile};
    // A target of the wrong type is caught by the serial list check before the file is read, so
    // only one line is emitted.
    QTest::newRow("NVU target that is not the Wvk model") << kNodeSerial
        << QStringList{targetSerial(0), kPlainNvuSerial} << hexFile
        << QStringList{QStringLiteral("Status: Failed, State: Input Sanitation, Details - Serial number list contains "
                                      "different type of device (%1-%2)")
                           .arg(kPlainNvuSerial, DeviceDictionary::deviceTypeToString(DeviceDictionary::NVU))};
    // The node's serial appears without its leading zeros, as discovery reports it.
    QTest::newRow("node of another type") << kPlainNvuSerial << targetSerials(1) << hexFile
        << QStringList{head,
                       "Status: In Progress, State: Input Sanitization, Details - File integrity check passed, File: "
                           + hexFile,
                       QStringLiteral("Status: Failed, State: Input Sanitation, Details - Incompatible device "
                                      "discovered at IP:%1 (100001-%2)")
                           .arg(ip, DeviceDictionary::deviceTypeToString(DeviceDictionary::NVU))};
    // No simulator is started for this row, so nothing answers at the address.
    QTest::newRow("no node at the address") << QString() << targetSerials(1) << hexFile
        << QStringList{head,
                       "Status: In Progress, State: Input Sanitization, Details - File integrity check passed, File: "
                           + hexFile,
                       QStringLiteral("Status: Failed, State: Input Sanitation, Details - Cannot discover device at "
                                      "IP:%1").arg(ip)};
}

void tst_WvkFirmwareUpdateInterface::sanitationRefusesTheRun()
{
    QFETCH(QString, nodeSerial);
    QFETCH(QStringList, targets);
    QFETCH(QString, fileName);
    QFETCH(QStringList, lines);
    // The .bin file is written only for its row, from the same bytes as the HEX image, so the
    // format alone decides the refusal.
    if (fileName.endsWith(QLatin1String(".bin")))
        QVERIFY(writeFile(fileName, m_image));
    if (!nodeSerial.isEmpty())
        QVERIFY(startSimulator(nodeConfiguration(1, QJsonObject(), nodeSerial)));
    auto engine = makeEngine();
    const RunResult result = run(*engine, kRunLimits, [&] {
        engine->startFirmwareUpdate(ip(), targets, QString(), fileName);
    });
    // Nothing was sent to the node, so the summary has no target to ask.
    QCOMPARE(result.lines, lines);
    QCOMPARE(result.completions, QList<bool>{false});
}

void tst_WvkFirmwareUpdateInterface::targetsFoundByBlinkScan_data()
{
    QTest::addColumn<QJsonObject>("faults");
    QTest::addColumn<bool>("found");
    // With no fault the three lights behind the node are found.
    QTest::newRow("lights behind the node") << QJsonObject() << true;
    // A reply from the second peer address, or one with a wrong sequence number, must be ignored.
    QTest::newRow("replies from a foreign sender")
        << QJsonObject{{"reply_from", m_peerAddresses.value(1)}} << false;
    QTest::newRow("replies with another sequence number") << QJsonObject{{"wrong_sequence", true}} << false;
}

void tst_WvkFirmwareUpdateInterface::targetsFoundByBlinkScan()
{
    QFETCH(QJsonObject, faults);
    QFETCH(bool, found);
    QJsonObject configuration = nodeConfiguration(3, QJsonObject());
    configuration.insert(QStringLiteral("faults"), faults);
    QVERIFY(startSimulator(configuration));
    auto engine = makeEngine();
    // Discovery is turned on through the bool argument, so targets come from the blink scan rather
    // than from a list.
    const RunResult result = run(*engine, kRunLimits, [&] { engine->startFirmwareUpdate(ip(), true, m_hexFile); });
    QVERIFY(!result.lines.isEmpty());
    QCOMPARE(result.lines.first(), QStringLiteral("Status: In Progress, State: Discover Targets Devices, Details - "
                                                  "Discover devices for firmware update at IP:%1").arg(ip()));
    if (!found) {
        // Nothing the engine did not ask for, from the node itself, counts.
        QCOMPARE(result.lines.mid(1), QStringList{QStringLiteral("Status: Timeout, State: Discover Devices, Details - "
                                                                 "Lights discovery timed out at IP:%1").arg(ip())});
        // No STARTED state is emitted when discovery finds nothing.
        QVERIFY(result.states.isEmpty());
        QCOMPARE(result.completions, QList<bool>{false});
        return;
    }
    QStringList discovered;
    for (const QString &target : targetSerials(3))
        discovered << QStringLiteral("Status: In Progress, State: Discover Devices, Details - Lights discovered at "
                                     "IP:%1 %2").arg(ip(), target);
    discovered << QStringLiteral("Status: Complete, State: Discover Devices, Details - Lights discovery complete");
    QCOMPARE(result.lines.mid(1, discovered.size()), discovered);
    // The STARTED state carries the serials found by the scan.
    QCOMPARE(result.states.value(0).value(1).toStringList(), targetSerials(3));
    QCOMPARE(result.lines.mid(result.lines.size() - 3), expectedSummaryLines(targetSerials(3), true));
    QCOMPARE(result.completions, QList<bool>{true});
}

void tst_WvkFirmwareUpdateInterface::startWithoutDiscoveryFails()
{
    auto engine = makeEngine();
    const RunResult result = run(*engine, kRunLimits, [&] {
        // With discovery turned off and no serials, the run fails at once with a single line.
        engine->startFirmwareUpdate(kUnusedAddress, false, m_hexFile);
        // A second start and the unsupported device list change nothing.
        engine->startFirmwareUpdate(kUnusedAddress, targetSerials(1), QString(), m_hexFile);
        engine->startFirmwareUpdate(QList<QPair<QString, QString>>{{kUnusedAddress, targetSerial(0)}}, m_hexFile);
    });
    QCOMPARE(result.lines, QStringList{QStringLiteral("Status: Failed, State: Discover Devices, Details - No devices "
                                                      "specified for firmware update at IP:%1").arg(kUnusedAddress)});
    QCOMPARE(result.completions, QList<bool>{false});
    QVERIFY(result.states.isEmpty());
}

void tst_WvkFirmwareUpdateInterface::receiverMayDeleteTheEngineOnCompletion()
{
    // A receiver that takes no argument, deleting the
    // engine from it; the last summary reply ends the run.
    QVERIFY(startSimulator(nodeConfiguration(1, QJsonObject())));
    // The engine is released from its unique_ptr because the completion lambda deletes it; keeping
    // both owners would delete it twice.
    WvkFirmwareUpdateInterface *engine = makeEngine().release();
    QStringList lines;
    int completions = 0;
    connect(engine, &VyrexFirmwareUpdateInterface::signalFirmwareUpdateStatus, this,
            [&](const QString &line) { lines << line; });
    // This lambda takes none of the signal's bool, so it also checks that a receiver dropping the
    // argument may delete the sender.
    connect(engine, &VyrexFirmwareUpdateInterface::signalFirmwareUpdateComplete, this, [&] {
        ++completions;
        delete engine;
    });
    engine->startFirmwareUpdate(ip(), targetSerials(1), QString(), m_hexFile);
    QTRY_COMPARE_WITH_TIMEOUT(completions, 1, kRunTimeoutMs);
    // Waiting 300 ms after deletion gives any stray second completion or late signal time to show
    // up.
    QTest::qWait(300);
    QCOMPARE(completions, 1);
    QCOMPARE(lines.mid(lines.size() - 1), expectedSummaryLines(targetSerials(1), true));
}

// The GUI-less main supplies the event loop that the runs and the QTRY waits depend on.
QTEST_GUILESS_MAIN(tst_WvkFirmwareUpdateInterface)
#include "tst_wvkfirmwareupdateinterface.moc"
