#include "devicedictionary.h"
#include "firmwarerun.h"
#include "intelhexwriter.h"
#include "labpeer.h"
#include "labsimulator.h"
#include "networkmanager.h"
#include "propertymapper.h"
#include "tftpfirmwareupdateinterface.h"
#include "tftpmessage.h"
#include "tftptestimage.h"
#include "vyrexidentifier.h"
#include "vyrexreadinterface.h"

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
#include <memory>

using FirmwareRun::RunResult;
using FirmwareRun::run;

// The TFTP firmware engine inside the network lab: against the simulated
// supplies' TFTP receivers (tests/peers/vyrexsim, port 69 of each supply),
// against a scripted UDP peer for the lock-step rules, and its input checks.
using namespace TftpTestImage;

namespace {

constexpr int kRealStateTimeoutMs = TFTPFirmwareUpdateInterface::kStateTimeoutMs;
constexpr int kFastStateTimeoutMs = 150;
constexpr int kRestartPauseMs = 1500;
constexpr double kReadTimeScale = 0.2;
constexpr int kRunTimeoutMs = 90000;
constexpr int kSettleMs = 100;
constexpr FirmwareRun::Limits kRunLimits{kRunTimeoutMs, kSettleMs};

const QString kSupplySerial = QStringLiteral("00500001");        // NVU, major 3
const QString kSilentSerial = QStringLiteral("00500002");        // NVU, major 3
const QString kBridgeSerial = QStringLiteral("00510001");        // ETHERNET, major 4
const QString kExemptSerial = QStringLiteral("00520001");        // exempt model, major 9
const QString kExemptCaseSerial = QStringLiteral("00550001");    // exempt name in capitals, major 9
const QString kFixtureSerial = QStringLiteral("00530001");       // FIXTURE
const QString kNoGeometrySerial = QStringLiteral("00540001");    // no word size or count
const QString kUnusedAddress = QStringLiteral("198.18.0.250");

bool writeFile(const QString &path, const QByteArray &content)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(content) == content.size();
}

QByteArray readFile(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

} // namespace

class tst_TFTPFirmwareUpdateInterface : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void init();
    void cleanup();

    void updateOfTwoSuppliesWhereOneNeverAcknowledges();
    void imagePlacedByTheDeviceGoesThroughUnchanged_data();
    void imagePlacedByTheDeviceGoesThroughUnchanged();
    void imageChangedAfterItsCheckIsNotSent();
    void sanitizationRefusesTheDevice_data();
    void sanitizationRefusesTheDevice();
    void exemptModelSkipsTheVersionCheck_data();
    void exemptModelSkipsTheVersionCheck();
    void deviceWithoutSerialIsABadHexFile();
    void wrongAcknowledgementIsIgnoredUntilTheTimeOut();
    void duplicatedAckAndErrorPacket();
    void noDeviceGivenCompletesTrue();
    void secondStartIsIgnored();

private:
    std::unique_ptr<TFTPFirmwareUpdateInterface> makeEngine(int stateTimeoutMs);
    bool startSimulator(const QJsonObject &configuration);
    // One supply (kSupplySerial at `address`) that takes the transfer, saves
    // the file it received to `received` and captures its traffic in `pcap`.
    bool startSupply(const QString &address, const QString &received, const QString &pcap);
    void stopSimulator();
    QString pcapFields(const QString &pcap, const QString &fields,
                       const QString &filter = QStringLiteral("tftp"));

    QTemporaryDir m_dir;
    QStringList m_peerAddresses;
    std::unique_ptr<DeviceDictionary> m_dictionary;
    std::unique_ptr<PropertyMapper> m_mapper;
    std::unique_ptr<VyrexReadInterface> m_reader;
    LabSimulator m_simulator;
    QString m_goodHex;
};

void tst_TFTPFirmwareUpdateInterface::initTestCase()
{
    QVERIFY2(Lab::missingLabReason().isEmpty(), qPrintable(Lab::missingLabReason()));
    m_peerAddresses = Lab::env(QStringLiteral("PEER1_ADDRS")).split(QLatin1Char(' '), Qt::SkipEmptyParts);
    QVERIFY2(m_peerAddresses.size() >= 2, "the lab must give the peer two addresses");
    NetworkManager::instance()->setCurrentNetworkInterface(Lab::env(QStringLiteral("PROG_ADDR")));
    QCOMPARE(NetworkManager::instance()->getCurrentNetworkInterface(), Lab::env(QStringLiteral("PROG_ADDR")));
    m_dictionary = std::make_unique<DeviceDictionary>(QStringLiteral(FIRMWARE_TEST_DATA "/tftpdictionary"));
    QCOMPARE(m_dictionary->getDeviceType(serialNumberFromString(kSupplySerial)), DeviceDictionary::NVU);
    m_mapper = std::make_unique<PropertyMapper>(QStringLiteral(DICTIONARY_TEST_DATA "/propertymaps/main.json"),
                                                QStringLiteral(DICTIONARY_TEST_DATA "/propertymaps/rdm.json"));
    QVERIFY(m_dir.isValid());
    m_goodHex = m_dir.filePath(QStringLiteral("good.hex"));
    QVERIFY(writeFile(m_goodHex, blockAlignedHex()));
}

void tst_TFTPFirmwareUpdateInterface::init()
{
    m_reader = std::make_unique<VyrexReadInterface>(m_dictionary.get(), m_mapper.get(),
                                                    NetworkManager::instance());
    m_reader->setTimeScale(kReadTimeScale);
}

void tst_TFTPFirmwareUpdateInterface::cleanup()
{
    stopSimulator();
    m_reader.reset();
}

std::unique_ptr<TFTPFirmwareUpdateInterface> tst_TFTPFirmwareUpdateInterface::makeEngine(int stateTimeoutMs)
{
    auto engine = std::make_unique<TFTPFirmwareUpdateInterface>(m_reader.get(), NetworkManager::instance(),
                                                                m_dictionary.get());
    engine->setStateTimeout(stateTimeoutMs);
    engine->setRestartPause(kRestartPauseMs);
    return engine;
}

bool tst_TFTPFirmwareUpdateInterface::startSimulator(const QJsonObject &configuration)
{
    const QString configPath = m_dir.filePath(QStringLiteral("devices.json"));
    if (!writeFile(configPath, QJsonDocument(configuration).toJson()))
        return false;
    m_simulator.setForwardErrors(true);
    return m_simulator.start(QStringLiteral(VYREXSIM_SCRIPT), Lab::env(QStringLiteral("PEER1_NS")), configPath);
}

bool tst_TFTPFirmwareUpdateInterface::startSupply(const QString &address, const QString &received,
                                                  const QString &pcap)
{
    return startSimulator(QJsonObject{{"supplies", QJsonArray{
        QJsonObject{{"serial", kSupplySerial}, {"address", address}, {"version_text", kOldVersionText},
                    {"tftp", QJsonObject{{"new_version_text", kNewVersionText}, {"restart_ms", 200},
                                         {"idle_ms", 200}, {"save_to", received}, {"pcap", pcap}}}}}}});
}

void tst_TFTPFirmwareUpdateInterface::stopSimulator()
{
    m_simulator.stop();
}

// The chosen fields of every TFTP packet of a capture, as tshark decodes them.
QString tst_TFTPFirmwareUpdateInterface::pcapFields(const QString &pcap, const QString &fields,
                                                   const QString &filter)
{
    QStringList command{QStringLiteral("tshark"), QStringLiteral("-r"), pcap, QStringLiteral("-Y"), filter, QStringLiteral("-T"), QStringLiteral("fields"),
                        QStringLiteral("-E"), QStringLiteral("separator=,")};
    for (const QString &field : fields.split(QLatin1Char(' ')))
        command << QStringLiteral("-e") << field;
    return Lab::run(command);
}

void tst_TFTPFirmwareUpdateInterface::updateOfTwoSuppliesWhereOneNeverAcknowledges()
{
    const QString supply = m_peerAddresses.at(0);
    const QString silent = m_peerAddresses.at(1);
    const QString received = m_dir.filePath(QStringLiteral("received.hex"));
    const QString supplyPcap = m_dir.filePath(QStringLiteral("supply.pcap"));
    const QString silentPcap = m_dir.filePath(QStringLiteral("silent.pcap"));
    const QJsonObject tftp{{"new_version_text", kNewVersionText}, {"restart_ms", 200}, {"idle_ms", 200}};
    QJsonObject supplyTftp = tftp;
    supplyTftp.insert(QStringLiteral("save_to"), received);
    supplyTftp.insert(QStringLiteral("pcap"), supplyPcap);
    QJsonObject silentTftp = tftp;
    silentTftp.insert(QStringLiteral("silent"), true);
    silentTftp.insert(QStringLiteral("pcap"), silentPcap);
    const QJsonObject configuration{{"supplies", QJsonArray{
        QJsonObject{{"serial", kSupplySerial}, {"address", supply}, {"version_text", kOldVersionText},
                    {"tftp", supplyTftp}},
        QJsonObject{{"serial", kSilentSerial}, {"address", silent}, {"version_text", kOldVersionText},
                    {"tftp", silentTftp}}}}};
    QVERIFY(startSimulator(configuration));

    auto engine = makeEngine(kRealStateTimeoutMs);
    const QList<QPair<QString, QString>> devices{{supply, kSupplySerial}, {silent, kSilentSerial}};
    const RunResult result = run(*engine, kRunLimits, [&] { engine->startFirmwareUpdate(devices, m_goodHex); });

    const QByteArray file = readFile(m_goodHex);
    const int blocks = int(file.size() / TFTPFirmwareUpdateInterface::kBlockSize);
    QCOMPARE(file.size() % TFTPFirmwareUpdateInterface::kBlockSize, 0);
    const QString supplyId = QStringLiteral("IP:%1 Serial:%2").arg(supply, kSupplySerial);
    const QString silentId = QStringLiteral("IP:%1 Serial:%2").arg(silent, kSilentSerial);
    QStringList expected{
        "Status: Start, State: Input sanitization, Details - Starting input sanitization for " + supplyId,
        "Status: Success, State: Input sanitization State, Details - Input sanitization done for " + supplyId,
        "Status: Success, State: Write Request, Details: Sending Write Request Packet to " + supplyId,
        "Status: Success, State: Send Data, Details: Entering state for " + supplyId};
    for (int k = 1; k <= blocks; ++k)
        expected << QStringLiteral("Status: Success, State: Send Data, Details - Packet %1 of %2 sent to %3")
                        .arg(k).arg(blocks).arg(kSupplySerial);
    expected << QStringLiteral("Status: Success, State: Send Data State, Details - Firmware update completed - "
                               "100% for %1 : %2").arg(supply, kSupplySerial)
             << "Status: Success, State: Discover device, Details - Discovering device " + kSupplySerial
             << "Status: Success, State: Discover device, Details: Device discovered, " + supplyId
             << "Status: Start, State: Input sanitization, Details - Starting input sanitization for " + silentId
             << "Status: Success, State: Input sanitization State, Details - Input sanitization done for " + silentId;
    for (int k = 0; k < 1 + TFTPFirmwareUpdateInterface::kMaxRetries; ++k)
        expected << "Status: Success, State: Write Request, Details: Sending Write Request Packet to " + silentId;
    expected << QStringLiteral("Status: Failed, State: Write Request, Details - Reached max number of retries "
                               "for %1 : %2").arg(silent, kSilentSerial)
             << "Status: Success, State: FINISH SUMMARY"
             << "Status: Failed, Devices with errors:00500002  "
             << "Status: Success, Devices with success updates: 00500001  "
             << "Status: Finish, State: End, Details - Update Finish";
    QCOMPARE(result.lines, expected);
    QCOMPARE(result.completions, QList<bool>{false});

    using State = VyrexFirmwareUpdateInterface;
    const QList<QList<QVariant>> states{
        {QVariant::fromValue(State::FIRMWARE_UPDATE_STARTED), QStringList{kSupplySerial}},
        {QVariant::fromValue(State::FIRMWARE_UPDATE_FINISHED), QStringList{kSupplySerial}},
        {QVariant::fromValue(State::FIRMWARE_UPDATE_STARTED), QStringList{kSilentSerial}}};
    QCOMPARE(result.states, states);

    // The supply received the file itself, byte for byte.
    QCOMPARE(readFile(received), file);

    // tshark decodes the transfer as TFTP: the write request, then blocks
    // 1..n of 512 bytes, each acknowledged, and no empty block after them.
    QCOMPARE(pcapFields(supplyPcap, QStringLiteral("tftp.destination_file tftp.type"),
                        QStringLiteral("tftp.opcode == 2")),
             QStringLiteral("firmware,netascii\n"));
    const QStringList packets = pcapFields(supplyPcap, QStringLiteral("tftp.opcode tftp.block"))
                                    .split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    QStringList expectedPackets{QStringLiteral("2,"), QStringLiteral("4,0")};
    for (int k = 1; k <= blocks; ++k)
        expectedPackets << QStringLiteral("3,%1").arg(k) << QStringLiteral("4,%1").arg(k);
    QCOMPARE(packets, expectedPackets);
    // The silent supply saw the write request six times, 2000 ms apart.
    QCOMPARE(pcapFields(silentPcap, QStringLiteral("tftp.opcode")).split(QLatin1Char('\n'), Qt::SkipEmptyParts),
             QStringList(1 + TFTPFirmwareUpdateInterface::kMaxRetries, QStringLiteral("2")));
}

namespace {

// Intel HEX text of the records of each image in turn, one end-of-file
// record at the end.
QByteArray concatenated(const QList<QByteArray> &records)
{
    constexpr qsizetype kEndOfFileRecord = 12;
    QByteArray text;
    for (const QByteArray &part : records)
        text += part.left(part.size() - kEndOfFileRecord);
    return text + IntelHexWriter::recordLine(1, 0, nullptr, 0);
}

// `image` at address 0, its end-of-file record, then records writing
// `later` at `address` (and their own end-of-file record). This reader
// reads on; a device that ends the image at the first end-of-file record
// keeps `image`.
QByteArray afterEndOfFile(const QByteArray &image, const QByteArray &later, quint32 address)
{
    return IntelHexWriter::write(image, 0, 16) + IntelHexWriter::write(later, address, 16);
}

// The whole 64 KiB image `full`, then records writing `later` at `address`:
// the address buffer takes no more records once the image is read, but the
// device places them.
QByteArray pastTheFullImage(const QByteArray &full, const QByteArray &later, quint32 address)
{
    return concatenated({IntelHexWriter::write(full, 0, 16), IntelHexWriter::write(later, address, 16)});
}

// The little-endian bytes of a 32-bit word, as an image holds it.
QByteArray wordBytes(quint32 value)
{
    QByteArray bytes(4, '\0');
    qToLittleEndian(value, bytes.data());
    return bytes;
}

// imageData(size, magic) with `version` as its version word.
QByteArray imageWithVersion(int size, quint32 version, quint32 magic = kMagicValue)
{
    QByteArray data = imageData(size, magic);
    qToLittleEndian(version, data.data() + kVersionOffset);
    return data;
}

// Versions that keep the image's major version 3 and one that does not.
constexpr quint32 kEarlierMinorVersion = kImageVersion - 1;   // 0x00030102
constexpr quint32 kLaterMinorVersion = kImageVersion + 1;     // 0x00030104
constexpr quint32 kOtherMajorVersion = 0x00020103;            // major 2
constexpr quint32 kFullImageSize = 0x10000;
constexpr quint32 kOtherMagic = 0x12345678;

} // namespace

void tst_TFTPFirmwareUpdateInterface::imagePlacedByTheDeviceGoesThroughUnchanged_data()
{
    QTest::addColumn<QByteArray>("file");
    using IntelHexWriter::write;
    // Records in several runs: the checks read the image by address.
    QTest::newRow("two runs, the higher one first") << twoSegmentHex();
    // A later record overwrites an earlier one, and the address buffer
    // holds the later value, which is what the device keeps.
    const QByteArray image = imageData(0x200);
    QTest::newRow("the same records twice") << concatenated({write(image, 0, 16), write(image, 0, 16)});
    QTest::newRow("a record repeating the last bytes")
        << concatenated({write(image, 0, 16), write(image.mid(0x1F8, 8), 0x1F8, 16)});
    QByteArray changed = image.mid(0x1F0, 1);
    changed[0] = char(~changed.at(0));
    QTest::newRow("a later record changes a byte")
        << concatenated({write(image, 0, 16), write(changed, 0x1F0, 16)});
    QTest::newRow("a later record writes the magic value over another")
        << concatenated({write(imageData(0x200, 0x12345678), 0, 16),
                         write(image.mid(kMagicOffset, 4), kMagicOffset, 16)});
    // Records after an end-of-file record that leave the magic value and
    // version as they were go through: a device that ends the image there
    // keeps the same words.
    QTest::newRow("the same records after the end-of-file record") << write(image, 0, 16) + write(image, 0, 16);
    QTest::newRow("other bytes after the end-of-file record")
        << write(image, 0, 16) + write(changed, 0x1F0, 16);
    // Once the whole 64 KiB image is read, the buffer takes no more records;
    // those that leave the magic and version words as they are go through.
    const QByteArray full = imageData(0x10000);
    QTest::newRow("past the full image, the magic value again")
        << concatenated({write(full, 0, 16), write(full.mid(kMagicOffset, 8), kMagicOffset, 16)});
    QTest::newRow("past the full image, other bytes changed")
        << concatenated({write(full, 0, 16), write(IntelHexWriter::randomBytes(16, 3), 0x8000, 16)});
    // Records a device keeps otherwise that change only a version's lower
    // bytes: the magic value and the major version a device keeps still pass
    // their checks, and the checks pass on the whole file. (The image before
    // the end-of-file record holds the earlier version, so that the whole
    // file's version is the one the supply reports after the update.)
    QTest::newRow("after the end-of-file record, the version's low byte changes")
        << afterEndOfFile(imageWithVersion(0x200, kEarlierMinorVersion), wordBytes(kImageVersion).left(1),
                          kVersionOffset);
    QTest::newRow("past the full image, the version's low byte changes")
        << pastTheFullImage(full, wordBytes(kLaterMinorVersion).left(1), kVersionOffset);
}

// The checks pass and the device receives the file's text itself.
void tst_TFTPFirmwareUpdateInterface::imagePlacedByTheDeviceGoesThroughUnchanged()
{
    QFETCH(QByteArray, file);
    const QString supply = m_peerAddresses.at(0);
    const QString image = m_dir.filePath(QStringLiteral("placed.hex"));
    const QString received = m_dir.filePath(QStringLiteral("placed-received.hex"));
    const QString pcap = m_dir.filePath(QStringLiteral("placed.pcap"));
    QFile::remove(received);
    QFile::remove(pcap);
    QVERIFY(writeFile(image, file));
    QVERIFY(startSupply(supply, received, pcap));

    auto engine = makeEngine(kRealStateTimeoutMs);
    const QList<QPair<QString, QString>> devices{{supply, kSupplySerial}};
    const RunResult result = run(*engine, kRunLimits, [&] { engine->startFirmwareUpdate(devices, image); });

    const QString id = QStringLiteral("IP:%1 Serial:%2").arg(supply, kSupplySerial);
    QCOMPARE(result.lines.value(1),
             "Status: Success, State: Input sanitization State, Details - Input sanitization done for " + id);
    const QStringList tail{QStringLiteral("Status: Success, State: FINISH SUMMARY"),
                           "Status: Success, Devices with success updates: " + kSupplySerial + "  ",
                           QStringLiteral("Status: Finish, State: End, Details - Update Finish")};
    QCOMPARE(result.lines.mid(result.lines.size() - tail.size()), tail);
    QCOMPARE(result.completions, QList<bool>{true});
    using State = VyrexFirmwareUpdateInterface;
    const QList<QList<QVariant>> states{
        {QVariant::fromValue(State::FIRMWARE_UPDATE_STARTED), QStringList{kSupplySerial}},
        {QVariant::fromValue(State::FIRMWARE_UPDATE_FINISHED), QStringList{kSupplySerial}}};
    QCOMPARE(result.states, states);

    // The supply received the file byte for byte, and tshark reads the
    // blocks that carried it: 1..n.
    QCOMPARE(readFile(received), file);
    const qsizetype blocks = (file.size() + TFTPFirmwareUpdateInterface::kBlockSize - 1)
                             / TFTPFirmwareUpdateInterface::kBlockSize;
    QStringList expectedBlocks;
    for (qsizetype k = 1; k <= blocks; ++k)
        expectedBlocks << QString::number(k);
    QCOMPARE(pcapFields(pcap, QStringLiteral("tftp.block"), QStringLiteral("tftp.opcode == 3"))
                 .split(QLatin1Char('\n'), Qt::SkipEmptyParts),
             expectedBlocks);
}

// The file is read twice: once for the checks, once for the transfer. When
// it changed in between (rebuilt or replaced while the write request was on
// its way), the bytes to send were never checked: nothing of them is sent.
void tst_TFTPFirmwareUpdateInterface::imageChangedAfterItsCheckIsNotSent()
{
    const QString supply = m_peerAddresses.at(0);
    const QString image = m_dir.filePath(QStringLiteral("changing.hex"));
    const QString received = m_dir.filePath(QStringLiteral("changing-received.hex"));
    const QString pcap = m_dir.filePath(QStringLiteral("changing.pcap"));
    QVERIFY(writeFile(image, IntelHexWriter::write(imageData(0x200), 0, 16)));
    QVERIFY(startSupply(supply, received, pcap));

    auto engine = makeEngine(kRealStateTimeoutMs);
    const QString id = QStringLiteral("IP:%1 Serial:%2").arg(supply, kSupplySerial);
    const QString checked = "Status: Success, State: Input sanitization State, Details - Input sanitization done for "
                            + id;
    // Another image, with a wrong magic value, takes the file's place once
    // the first one has passed the checks.
    bool replaced = false;
    connect(engine.get(), &VyrexFirmwareUpdateInterface::signalFirmwareUpdateStatus, this,
            [&](const QString &line) {
                if (line == checked)
                    replaced = writeFile(image, IntelHexWriter::write(imageData(0x300, 0x12345678), 0, 16));
            });
    const QList<QPair<QString, QString>> devices{{supply, kSupplySerial}};
    const RunResult result = run(*engine, kRunLimits, [&] { engine->startFirmwareUpdate(devices, image); });
    QVERIFY(replaced);

    const QStringList expected{
        "Status: Start, State: Input sanitization, Details - Starting input sanitization for " + id,
        checked,
        "Status: Success, State: Write Request, Details: Sending Write Request Packet to " + id,
        "Status: Success, State: Send Data, Details: Entering state for " + id,
        QStringLiteral("Status: Failed, State: Send Data, Details - Hex file changed since it was checked for "
                       "IP:%1  Serial:%2").arg(supply, kSupplySerial),
        QStringLiteral("Status: Success, State: FINISH SUMMARY"),
        "Status: Failed, Devices with errors:" + kSupplySerial + "  ",
        QStringLiteral("Status: Finish, State: End, Details - Update Finish")};
    QCOMPARE(result.lines, expected);
    QCOMPARE(result.completions, QList<bool>{false});
    // The supply got the write request and not one data block.
    QCOMPARE(pcapFields(pcap, QStringLiteral("tftp.opcode"), QStringLiteral("tftp.opcode == 2"))
                 .split(QLatin1Char('\n'), Qt::SkipEmptyParts),
             QStringList{QStringLiteral("2")});
    QCOMPARE(pcapFields(pcap, QStringLiteral("tftp.block"), QStringLiteral("tftp.opcode == 3")), QString());
    QVERIFY(!QFile::exists(received) || readFile(received).isEmpty());
}

void tst_TFTPFirmwareUpdateInterface::sanitizationRefusesTheDevice_data()
{
    QTest::addColumn<QString>("serial");
    QTest::addColumn<QByteArray>("image");
    QTest::addColumn<QString>("line");

    const QByteArray good = IntelHexWriter::write(imageData(0x200), 0, 16);
    const QString id = QStringLiteral("IP:%1 Serial:").arg(kUnusedAddress);
    const QString failed = QStringLiteral("Status: Failed, State: Input sanitization State, Details - ");
    QTest::newRow("not a TFTP device type") << kFixtureSerial << good
        << "Status: Failed, State: Input sanitization, Details -Bad type of " + id + kFixtureSerial;
    QTest::newRow("magic value differs") << kSupplySerial << IntelHexWriter::write(imageData(0x200, 0x12345678), 0, 16)
        << failed + "MagicValue fail for " + id + kSupplySerial;
    QTest::newRow("major version differs") << kBridgeSerial << good
        << failed + "firmware Major Version fail for " + id + kBridgeSerial;
    QTest::newRow("description without geometry") << kNoGeometrySerial << good
        << failed + "Bad hex file for " + id + kNoGeometrySerial;
    QTest::newRow("not Intel HEX") << kSupplySerial << QByteArray("hello\n")
        << failed + "Bad hex file for " + id + kSupplySerial;
    // The checks read the image by address: a magic value that lies at the
    // magic location only in file order does not pass.
    QByteArray fileOrderMagic = IntelHexWriter::write(imageData(0x200).left(0x100), 0x400, 16);
    fileOrderMagic.chop(12); // the end-of-file record
    fileOrderMagic += IntelHexWriter::write(imageData(0x200).mid(0x100), 0x800, 16);
    QTest::newRow("magic value only in file order") << kSupplySerial << fileOrderMagic
        << failed + "MagicValue fail for " + id + kSupplySerial;
    // Records past the address buffer or after the end-of-file record that
    // a device keeps otherwise: the checks read the whole file first, and
    // their own lines stand wherever they fail on it.
    const QByteArray full = imageData(kFullImageSize);
    const QByteArray wrongMagicFull = imageData(kFullImageSize, kOtherMagic);
    const QByteArray wrongMagic = imageData(0x200, kOtherMagic);
    const QByteArray magic = wordBytes(kMagicValue);
    const QByteArray otherMagic = wordBytes(kOtherMagic);
    QTest::newRow("not a TFTP device type, another magic value past the image") << kFixtureSerial
        << pastTheFullImage(full, otherMagic, kMagicOffset)
        << "Status: Failed, State: Input sanitization, Details -Bad type of " + id + kFixtureSerial;
    QTest::newRow("not a TFTP device type, another magic value kept at the end-of-file record") << kFixtureSerial
        << afterEndOfFile(wrongMagic, magic, kMagicOffset)
        << "Status: Failed, State: Input sanitization, Details -Bad type of " + id + kFixtureSerial;
    QTest::newRow("magic value differs, the described one past the image") << kSupplySerial
        << pastTheFullImage(wrongMagicFull, magic, kMagicOffset)
        << failed + "MagicValue fail for " + id + kSupplySerial;
    QTest::newRow("magic value differs, the described one kept at the end-of-file record") << kSupplySerial
        << afterEndOfFile(imageData(0x200), otherMagic, kMagicOffset)
        << failed + "MagicValue fail for " + id + kSupplySerial;
    QTest::newRow("major version differs, another version past the image") << kBridgeSerial
        << pastTheFullImage(full, wordBytes(kLaterMinorVersion).left(1), kVersionOffset)
        << failed + "firmware Major Version fail for " + id + kBridgeSerial;
    QTest::newRow("major version differs, another version kept at the end-of-file record") << kBridgeSerial
        << afterEndOfFile(imageWithVersion(0x200, kEarlierMinorVersion), wordBytes(kImageVersion).left(1),
                          kVersionOffset)
        << failed + "firmware Major Version fail for " + id + kBridgeSerial;
    // The checks pass on the whole file, but the magic value or major
    // version a device keeps would fail them: records past the address
    // buffer that the device places, or an image the device ends at its
    // first end-of-file record.
    const QString placed = "Hex file with its records past the address buffer placed fails the magic value or "
                           "major version check for " + id;
    const QString atEnd = "Hex file as it stands at its end-of-file record fails the magic value or major version "
                          "check for " + id;
    QTest::newRow("another magic value past the image") << kSupplySerial
        << pastTheFullImage(full, otherMagic.mid(1, 2), kMagicOffset + 1) << failed + placed + kSupplySerial;
    QTest::newRow("another major version past the image") << kSupplySerial
        << pastTheFullImage(full, wordBytes(0x00040000).mid(2, 1), kVersionOffset + 2)
        << failed + placed + kSupplySerial;
    QTest::newRow("another magic value kept at the end-of-file record") << kSupplySerial
        << afterEndOfFile(wrongMagic, magic, kMagicOffset) << failed + atEnd + kSupplySerial;
    QTest::newRow("a lower major version kept at the end-of-file record") << kSupplySerial
        << afterEndOfFile(imageWithVersion(0x200, kOtherMajorVersion), wordBytes(kImageVersion).mid(2, 1),
                          kVersionOffset + 2)
        << failed + atEnd + kSupplySerial;
    // The exempt model skips only the version check.
    QTest::newRow("exempt model, another magic value kept at the end-of-file record") << kExemptSerial
        << afterEndOfFile(wrongMagic, magic, kMagicOffset) << failed + atEnd + kExemptSerial;
    // Only the model's name as the description gives it is exempt.
    QTest::newRow("exempt model's name in other letter case") << kExemptCaseSerial << good
        << failed + "firmware Major Version fail for " + id + kExemptCaseSerial;
    // 65535 blocks of 512 bytes hold the most a transfer can carry.
    QByteArray huge(qsizetype(TFTPFirmwareUpdateInterface::kMaxBlocks) * TFTPFirmwareUpdateInterface::kBlockSize + 1,
                    '0');
    QTest::newRow("more than 65535 blocks") << kSupplySerial << huge
        << failed + QStringLiteral("Hex file of %1 bytes needs more than 65535 TFTP blocks for ").arg(huge.size())
               + id + kSupplySerial;
    huge.chop(1);
    QTest::newRow("65535 blocks are read") << kSupplySerial << huge
        << failed + "Bad hex file for " + id + kSupplySerial;
}

void tst_TFTPFirmwareUpdateInterface::sanitizationRefusesTheDevice()
{
    QFETCH(QString, serial);
    QFETCH(QByteArray, image);
    QFETCH(QString, line);
    const QString path = m_dir.filePath(QStringLiteral("refused.hex"));
    QVERIFY(writeFile(path, image));

    auto engine = makeEngine(kFastStateTimeoutMs);
    const RunResult result = run(*engine, kRunLimits, [&] {
        engine->startFirmwareUpdate(kUnusedAddress, QStringList{serial}, QString(), path);
    });
    const QStringList expected{
        QStringLiteral("Status: Start, State: Input sanitization, Details - Starting input sanitization for "
                       "IP:%1 Serial:%2").arg(kUnusedAddress, serial),
        line,
        QStringLiteral("Status: Success, State: FINISH SUMMARY"),
        QStringLiteral("Status: Failed, Devices with errors:") + serial + QStringLiteral("  "),
        QStringLiteral("Status: Finish, State: End, Details - Update Finish")};
    QCOMPARE(result.lines, expected);
    QCOMPARE(result.completions, QList<bool>{false});
}

void tst_TFTPFirmwareUpdateInterface::exemptModelSkipsTheVersionCheck_data()
{
    QTest::addColumn<QByteArray>("image");
    QTest::newRow("the image's major version") << readFile(m_goodHex);
    // What a device keeps has yet another major version: it is not checked
    // either.
    QTest::newRow("another major version kept at the end-of-file record")
        << afterEndOfFile(imageWithVersion(0x200, kOtherMajorVersion), wordBytes(kImageVersion).mid(2, 1),
                          kVersionOffset + 2);
}

void tst_TFTPFirmwareUpdateInterface::exemptModelSkipsTheVersionCheck()
{
    // The exempt model's description asks for major version 9; the image has
    // 3. It goes on to the write request (unanswered here) without the
    // "Input sanitization done" line.
    QFETCH(QByteArray, image);
    const QString path = m_dir.filePath(QStringLiteral("exempt.hex"));
    QVERIFY(writeFile(path, image));
    auto engine = makeEngine(kFastStateTimeoutMs);
    const QList<QPair<QString, QString>> devices{{kUnusedAddress, kExemptSerial}};
    const RunResult result = run(*engine, kRunLimits, [&] { engine->startFirmwareUpdate(devices, path); });
    const QString id = QStringLiteral("IP:%1 Serial:%2").arg(kUnusedAddress, kExemptSerial);
    QVERIFY(result.lines.size() > 2);
    QCOMPARE(result.lines.at(1), "Status: Success, State: Write Request, Details: Sending Write Request Packet to " + id);
    QVERIFY(result.lines.contains(QStringLiteral("Status: Failed, State: Write Request, Details - Reached max number "
                                                 "of retries for %1 : %2").arg(kUnusedAddress, kExemptSerial)));
    QCOMPARE(result.completions, QList<bool>{false});
}

void tst_TFTPFirmwareUpdateInterface::deviceWithoutSerialIsABadHexFile()
{
    // A device without a serial, given to the first start operation, has no
    // description: its image space is empty.
    auto withoutSerial = makeEngine(kFastStateTimeoutMs);
    const RunResult noSerial = run(*withoutSerial, kRunLimits, [&] {
        withoutSerial->startFirmwareUpdate(kUnusedAddress, true, m_goodHex);
    });
    QCOMPARE(noSerial.lines.value(1), QStringLiteral("Status: Failed, State: Input sanitization State, Details - "
                                                     "Bad hex file for IP:%1 Serial:").arg(kUnusedAddress));
    QCOMPARE(noSerial.completions, QList<bool>{false});
}

void tst_TFTPFirmwareUpdateInterface::wrongAcknowledgementIsIgnoredUntilTheTimeOut()
{
    // A scripted device on port 69 that acknowledges block 2 a second time
    // while block 3 is awaited: that acknowledgement is ignored, and only the
    // time-out sends block 3 again.
    Lab::Peer device;
    QVERIFY2(device.start(Lab::env(QStringLiteral("PEER1_NS")), {TFTP::kPort}),
             qPrintable(device.errorText()));
    const QString address = m_peerAddresses.at(0);
    auto engine = makeEngine(kRealStateTimeoutMs);
    QSignalSpy completions(engine.get(), qOverload<bool>(&VyrexFirmwareUpdateInterface::signalFirmwareUpdateComplete));
    const QList<QPair<QString, QString>> devices{{address, kSupplySerial}};
    engine->startFirmwareUpdate(devices, m_goodHex);

    const QByteArray file = readFile(m_goodHex);
    auto answer = [&](qsizetype count, quint16 block) {
        QVERIFY(device.waitForDatagrams(count));
        QVERIFY(device.send(Lab::env(QStringLiteral("PROG_ADDR")), TFTP::kPort, ack(block),
                            TFTP::kPort));
    };
    answer(1, 0);   // write request
    answer(2, 1);   // block 1
    answer(3, 2);   // block 2
    answer(4, 2);   // block 3, answered with the acknowledgement of block 2
    // Well inside the 2 s time-out nothing follows the duplicate.
    QTest::qWait(kRealStateTimeoutMs / 4);
    QCOMPARE(device.received().size(), 4);
    QVERIFY(device.waitForDatagrams(5));
    const QList<Lab::Datagram> received = device.received();
    QCOMPARE(received.at(0).data.size(), 20);
    for (int k = 1; k <= 3; ++k) {
        QCOMPARE(blockOf(received.at(k).data), quint16(k));
        QCOMPARE(received.at(k).data.mid(4), file.mid((k - 1) * 512, 512));
        QCOMPARE(received.at(k).fromPort, TFTP::kPort);
    }
    QCOMPARE(received.at(4).data, received.at(3).data);
    // The rest goes unanswered: the block is tried again until its six
    // sends are spent.
    QDeadlineTimer deadline(kRunTimeoutMs);
    while (completions.isEmpty() && !deadline.hasExpired())
        completions.wait(500);
    QCOMPARE(completions.size(), 1);
    QCOMPARE(completions.at(0).at(0).toBool(), false);
    QCOMPARE(device.received().size(), 3 + 1 + TFTPFirmwareUpdateInterface::kMaxRetries);
}

namespace {

// Block numbers and how often each arrived, as the simulated supply counts
// them.
QMap<int, int> blockCounts(const QString &path)
{
    QMap<int, int> counts;
    const QJsonObject object = QJsonDocument::fromJson(readFile(path)).object();
    for (auto it = object.constBegin(); it != object.constEnd(); ++it)
        counts.insert(it.key().toInt(), it.value().toInt());
    return counts;
}

} // namespace

void tst_TFTPFirmwareUpdateInterface::duplicatedAckAndErrorPacket()
{
    // The first supply's acknowledgement of block 1 arrives twice;
    // the second supply refuses block 2 with an ERROR packet.
    const QString supply = m_peerAddresses.at(0);
    const QString refusing = m_peerAddresses.at(1);
    const QString received = m_dir.filePath(QStringLiteral("duplicated.hex"));
    const QString counts = m_dir.filePath(QStringLiteral("duplicated.json"));
    const QString refusedCounts = m_dir.filePath(QStringLiteral("refused.json"));
    const QJsonObject configuration{{"supplies", QJsonArray{
        QJsonObject{{"serial", kSupplySerial}, {"address", supply}, {"version_text", kOldVersionText},
                    {"tftp", QJsonObject{{"new_version_text", kNewVersionText}, {"restart_ms", 200},
                                         {"idle_ms", 200}, {"save_to", received}, {"duplicate_ack", 1},
                                         {"block_counts_to", counts}}}},
        QJsonObject{{"serial", kSilentSerial}, {"address", refusing}, {"version_text", kOldVersionText},
                    {"tftp", QJsonObject{{"new_version_text", kNewVersionText}, {"error_at_block", 2},
                                         {"error_code", 3}, {"error_message", "Disk full"},
                                         {"block_counts_to", refusedCounts}}}}}}};
    QVERIFY(startSimulator(configuration));

    auto engine = makeEngine(kRealStateTimeoutMs);
    const QList<QPair<QString, QString>> devices{{supply, kSupplySerial}, {refusing, kSilentSerial}};
    const RunResult result = run(*engine, kRunLimits, [&] { engine->startFirmwareUpdate(devices, m_goodHex); });

    // Every block reached the first supply exactly once, and the file with
    // them.
    const QByteArray file = readFile(m_goodHex);
    const int blocks = int(file.size() / TFTPFirmwareUpdateInterface::kBlockSize);
    QVERIFY(blocks >= 3);
    QMap<int, int> once;
    for (int k = 1; k <= blocks; ++k)
        once.insert(k, 1);
    QCOMPARE(blockCounts(counts), once);
    QCOMPARE(readFile(received), file);
    // The second supply saw blocks 1 and 2 once each; its error ends its
    // transfer with the code and text, and the run is not a success.
    QCOMPARE(blockCounts(refusedCounts), (QMap<int, int>{{1, 1}, {2, 1}}));
    const QString refusedLine = QStringLiteral("Status: Failed, State: Send Data, Details - Error Code:3 Error "
                                               "Message:Disk full from IP:%1 Serial:%2").arg(refusing, kSilentSerial);
    QVERIFY2(result.lines.contains(refusedLine), qPrintable(result.lines.join(QLatin1Char('\n'))));
    const QStringList tail{QStringLiteral("Status: Success, State: FINISH SUMMARY"),
                           QStringLiteral("Status: Failed, Devices with errors:00500002  "),
                           QStringLiteral("Status: Success, Devices with success updates: 00500001  "),
                           QStringLiteral("Status: Finish, State: End, Details - Update Finish")};
    QCOMPARE(result.lines.mid(result.lines.size() - tail.size()), tail);
    QCOMPARE(result.lines.indexOf(refusedLine), result.lines.size() - tail.size() - 1);
    QCOMPARE(result.completions, QList<bool>{false});
}

void tst_TFTPFirmwareUpdateInterface::noDeviceGivenCompletesTrue()
{
    // Only the summary's first and last lines; with no device given nothing
    // failed, so the completion is true. The receiver may delete the engine
    // from it.
    auto engine = makeEngine(kFastStateTimeoutMs);
    TFTPFirmwareUpdateInterface *raw = engine.release();
    QList<bool> completions;
    QStringList lines;
    connect(raw, &VyrexFirmwareUpdateInterface::signalFirmwareUpdateStatus, this,
            [&](const QString &line) { lines << line; });
    connect(raw, qOverload<bool>(&VyrexFirmwareUpdateInterface::signalFirmwareUpdateComplete), this,
            [&](bool success) {
                completions << success;
                delete raw;
            });
    raw->startFirmwareUpdate(QList<QPair<QString, QString>>(), m_goodHex);
    QTRY_COMPARE_WITH_TIMEOUT(completions.size(), 1, Lab::kWaitMs);
    QCOMPARE(completions.at(0), true);
    QCOMPARE(lines, QStringList({QStringLiteral("Status: Success, State: FINISH SUMMARY"),
                                 QStringLiteral("Status: Finish, State: End, Details - Update Finish")}));
}

void tst_TFTPFirmwareUpdateInterface::secondStartIsIgnored()
{
    auto engine = makeEngine(kFastStateTimeoutMs);
    const RunResult result = run(*engine, kRunLimits, [&] {
        engine->startFirmwareUpdate(QList<QPair<QString, QString>>(), m_goodHex);
        engine->startFirmwareUpdate(kUnusedAddress, QStringList{kSupplySerial}, QString(), m_goodHex);
        engine->abortFirmwareUpdate();
    });
    // The first start's run (no device) is the one that ran.
    QCOMPARE(result.lines.size(), 2);
    QCOMPARE(result.completions, QList<bool>{true});
}

QTEST_GUILESS_MAIN(tst_TFTPFirmwareUpdateInterface)
#include "tst_tftpfirmwareupdateinterface.moc"
