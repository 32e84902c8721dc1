#include "firmwarestepstest.h"
#include "secureuuimage.h"
#include "zvdmxsecurefirmwareupdateinterface.h"

#include <QEventLoop>
#include <QFile>
#include <QHash>
#include <QPointer>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <functional>
#include <memory>
#include <thread>

// The secure DMX engine's steps in-process on the manual clock: the node's
// discovery, the SFT reads of a fixture behind it, the update frames and the
// version read-back, answered by a simulated node from the wire tables. Each
// wait is read from the clock: when a request left, and the exact
// millisecond its time-out ends the step.
namespace {

using Engine = ZVDMXSecureFirmwareUpdateInterface;

// The fixture behind the node (secure test dictionary: UU family, profile
// SFT 274) and one that is not asked for.
constexpr quint32 kFixture = 0x0A600001;
constexpr quint32 kOtherFixture = 0x0A600002;
const QString kFixtureText = QStringLiteral("0A600001");
// The fixture as the status lines name it: the blink scan's text, upper-case
// hexadecimal without leading zeros.
const QString kFixtureLine = QStringLiteral("A600001");
const QString kFixtureHex = QStringLiteral("a600001");
// The image: SFT 274 (number 18 + 256 x variant 1), version 260; four pages.
constexpr quint16 kImageSft = 274;
constexpr quint16 kImageVersion = 260;
constexpr int kImageSize = 1000;
// The fixture's EEPROM: SFT number and variant, the version in two bytes.
constexpr quint16 kVersionLowAddress = 16;
constexpr quint16 kVersionHighAddress = 17;
const QHash<quint16, quint8> kEeprom{{Engine::kSftNumberAddress, 18},
                                     {Engine::kSftVariantAddress, 1},
                                     {kVersionLowAddress, quint8(kImageVersion & 0xFF)},
                                     {kVersionHighAddress, quint8(kImageVersion >> 8)}};
// The read interface's own real-time waits (the sync broadcasts before a
// discovery, each read's resends) at half length: an injected reply comes
// from the event loop long before its read gives up.
constexpr double kSecureReadTimeScale = 0.5;
// Room on the clock for a whole run.
constexpr qint64 kRunLimitMs = 120000;
// The answers of the node are matched to the request kinds by these keys: the
// discovery, or the EEPROM address read.
constexpr int kDiscoveryKey = -1;
constexpr quint16 kCommandUniverseOffset = 16;
constexpr quint16 kDmxOutType = 0x0101;
constexpr quint16 kEEReadSerialOffset = 12;
constexpr quint16 kEEReadAddressOffset = 16;

// How the simulated node answers one kind of request; by default at once,
// from the node, as asked.
struct Answer
{
    bool answered = true;
    QString from = kNode;
    int sequenceOffset = 0;
    quint32 serial = 0;   // 0: the fixture asked for
    int address = -1;     // -1: the address asked for
    int delayMs = 0;      // on the manual clock
    int times = -1;       // answers given so before the default ones; -1: all
};

} // namespace

class tst_ZVDMXSecureSteps : public FirmwareStepsTest
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void init();
    void cleanup();

    void nodeDiscoveryTakesOnlyItsAnswer_data();
    void nodeDiscoveryTakesOnlyItsAnswer();
    void sftValuesMustComeWithinTheFixturesWindow_data();
    void sftValuesMustComeWithinTheFixturesWindow();
    void sftReadIsAskedAgainAfterAnAnswerForAnotherAddress();
    void oneFixtureIsUpdatedOnSchedule();
    void statusLinesNameTheFixtureOneWay_data();
    void statusLinesNameTheFixtureOneWay();
    void versionReadTimesOutOnSchedule_data();
    void versionReadTimesOutOnSchedule();
    void versionKnownFromTheDescriptionIsTakenAtOnce();
    void deletedDuringThePageLoopEndsTheRunAtOnce();

private:
    // One run of the engine and what it said.
    struct Run
    {
        std::unique_ptr<Engine> engine;
        std::unique_ptr<QSignalSpy> lines;
        std::unique_ptr<QSignalSpy> completions;
        QStringList all() const { return linesOf(*lines); }
        QByteArray said() const { return all().join(QLatin1Char('\n')).toLocal8Bit(); }
        bool has(const QString &line) const { return all().contains(line); }
    };

    // Updates kFixture behind kNode with the test image, over the secure test
    // dictionary and the rig's read interface unless others are given.
    Run start(VyrexReadInterface *reader = nullptr, DeviceDictionary *dictionary = nullptr,
              const QString &target = kFixtureText);
    // Runs the thread's events and the clock's single-shots in order until
    // `done`, or until the clock has moved on by `limitMs`.
    bool runUntil(const std::function<bool()> &done, qint64 limitMs);

    void respond(const SentDatagrams::Entry &sent);
    Answer takeAnswer(int key);
    void deliver(const QByteArray &reply, const QString &from, int delayMs);

    QList<SentDatagrams::Entry> sentOfType(quint16 type) const;
    // The EEPROM reads to the node of `address`, in order.
    QList<SentDatagrams::Entry> eeReads(quint16 address) const;
    // The command frames to the node (DMX out to the command universe).
    QList<SentDatagrams::Entry> commandFrames() const;

    QTemporaryDir m_dir;
    QString m_image;
    std::unique_ptr<PropertyMapper> m_versionMapper;
    QHash<int, Answer> m_answers;
};

void tst_ZVDMXSecureSteps::initTestCase()
{
    loadDictionaries();
    QCOMPARE(m_secureDictionary->getDeviceType(kFixture), DeviceDictionary::FIXTURE);
    QCOMPARE(m_secureDictionary->getSftNumber(kFixture, QString()), kImageSft);
    // A property map that names the fixture's "Firmware Version".
    m_versionMapper = std::make_unique<PropertyMapper>(
        QStringLiteral(DICTIONARY_TEST_DATA "/../../access/data/readinterface/PropertyMap/PropertyMap.json"),
        QStringLiteral(DICTIONARY_TEST_DATA "/../../access/data/readinterface/PropertyMap/KRDMPropertyMap.json"));
    QVERIFY(m_dir.isValid());
    m_image = m_dir.filePath(QStringLiteral("image.uu"));
    QFile file(m_image);
    QVERIFY(file.open(QIODevice::WriteOnly));
    const QByteArray image = SecureUuImage::build(kImageSize, kImageSft, kImageVersion);
    QCOMPARE(file.write(image), image.size());
}

void tst_ZVDMXSecureSteps::init()
{
    startRig();
    m_reader = std::make_unique<VyrexReadInterface>(m_secureDictionary.get(), m_versionMapper.get(),
                                                    m_transport.get());
    m_reader->setTimeScale(kSecureReadTimeScale);
    m_answers.clear();
    m_transport->setResponder([this](const SentDatagrams::Entry &sent) { respond(sent); });
}

void tst_ZVDMXSecureSteps::cleanup()
{
    stopRig();
}

tst_ZVDMXSecureSteps::Run tst_ZVDMXSecureSteps::start(VyrexReadInterface *reader, DeviceDictionary *dictionary,
                                                      const QString &target)
{
    Run run;
    run.engine = std::make_unique<Engine>(reader ? reader : m_reader.get(), m_transport.get(),
                                          dictionary ? dictionary : m_secureDictionary.get());
    run.engine->setClock(m_clock.get());
    run.lines =
        std::make_unique<QSignalSpy>(run.engine.get(), &VyrexFirmwareUpdateInterface::signalFirmwareUpdateStatus);
    run.completions = std::make_unique<QSignalSpy>(
        run.engine.get(), qOverload<bool>(&VyrexFirmwareUpdateInterface::signalFirmwareUpdateComplete));
    run.engine->startFirmwareUpdate(kNode, QStringList{target}, QString(), m_image);
    return run;
}

bool tst_ZVDMXSecureSteps::runUntil(const std::function<bool()> &done, qint64 limitMs)
{
    constexpr int kEventRounds = 20;
    const qint64 limit = m_clock->now() + limitMs;
    for (;;) {
        for (int round = 0; round < kEventRounds && !done(); ++round)
            QCoreApplication::processEvents();
        if (done())
            return true;
        const qint64 due = m_clock->nextDue();
        if (due < 0 || due > limit)
            return false;
        m_clock->advance(due - m_clock->now());
    }
}

// ---- The simulated node ------------------------------------------------------

void tst_ZVDMXSecureSteps::respond(const SentDatagrams::Entry &sent)
{
    if (sent.protocol != DeviceTransport::VYREX || sent.address != kNode)
        return;
    const QByteArray &request = sent.datagram;
    const quint16 type = SentDatagrams::typeOf(request);
    const quint32 sequence = SentDatagrams::sequenceOf(request);
    if (type == VyrexReplies::kBlinkScan2Type) {
        deliver(VyrexReplies::blinkScan2Reply(sequence, false, 1, {kFixture}), kNode, 0);
        return;
    }
    int key = 0;
    if (type == VyrexReplies::kDiscoveryType)
        key = kDiscoveryKey;
    else if (type == VyrexReplies::kEEReadType && request.size() >= kEEReadAddressOffset + 2)
        key = SentDatagrams::le16(request, kEEReadAddressOffset);
    else
        return;
    const Answer answer = takeAnswer(key);
    if (!answer.answered)
        return;
    const quint32 replySequence = sequence + quint32(answer.sequenceOffset);
    QByteArray reply;
    if (key == kDiscoveryKey) {
        // A discovery reply carries its sender's address, and the read
        // interface reports that one.
        reply = VyrexReplies::discoveryReply(replySequence, answer.from, kSecureNode, QStringLiteral("V1"),
                                             QStringLiteral("node"));
    } else {
        const quint32 serial = answer.serial != 0 ? answer.serial : SentDatagrams::le32(request, kEEReadSerialOffset);
        const quint16 address = answer.address >= 0 ? quint16(answer.address) : quint16(key);
        reply = VyrexReplies::eeReadReply(replySequence, serial, address, kEeprom.value(quint16(key)));
    }
    deliver(reply, answer.from, answer.delayMs);
}

Answer tst_ZVDMXSecureSteps::takeAnswer(int key)
{
    auto it = m_answers.find(key);
    if (it == m_answers.end())
        return Answer();
    const Answer answer = it.value();
    if (it->times > 0 && --it->times == 0)
        m_answers.erase(it);
    return answer;
}

void tst_ZVDMXSecureSteps::deliver(const QByteArray &reply, const QString &from, int delayMs)
{
    RecordingTransport *transport = m_transport.get();
    if (delayMs <= 0) {
        transport->injectLater(DeviceTransport::VYREX, reply, from);
        return;
    }
    m_clock->singleShot(delayMs, transport,
                        [transport, reply, from] { transport->inject(DeviceTransport::VYREX, reply, from); });
}

QList<SentDatagrams::Entry> tst_ZVDMXSecureSteps::sentOfType(quint16 type) const
{
    QList<SentDatagrams::Entry> found;
    for (const SentDatagrams::Entry &sent : m_transport->sentWith(DeviceTransport::VYREX)) {
        if (sent.address == kNode && SentDatagrams::typeOf(sent.datagram) == type)
            found << sent;
    }
    return found;
}

QList<SentDatagrams::Entry> tst_ZVDMXSecureSteps::eeReads(quint16 address) const
{
    QList<SentDatagrams::Entry> found;
    for (const SentDatagrams::Entry &sent : sentOfType(VyrexReplies::kEEReadType)) {
        if (sent.datagram.size() >= kEEReadAddressOffset + 2
            && SentDatagrams::le16(sent.datagram, kEEReadAddressOffset) == address)
            found << sent;
    }
    return found;
}

QList<SentDatagrams::Entry> tst_ZVDMXSecureSteps::commandFrames() const
{
    QList<SentDatagrams::Entry> found;
    for (const SentDatagrams::Entry &sent : sentOfType(kDmxOutType)) {
        if (sent.datagram.size() > kCommandUniverseOffset + 4
            && SentDatagrams::le32(sent.datagram, kCommandUniverseOffset) == 0xFFFFFFFF)
            found << sent;
    }
    return found;
}

void tst_ZVDMXSecureSteps::nodeDiscoveryTakesOnlyItsAnswer_data()
{
    QTest::addColumn<bool>("answered");
    QTest::addColumn<QString>("from");
    QTest::addColumn<int>("sequenceOffset");
    QTest::addColumn<bool>("accepted");
    QTest::newRow("its answer") << true << kNode << 0 << true;
    QTest::newRow("no answer") << false << kNode << 0 << false;
    QTest::newRow("answer of a device at another address") << true << kForeign << 0 << false;
    QTest::newRow("answer to an older discovery") << true << kNode << -1 << false;
    QTest::newRow("answer to a newer discovery") << true << kNode << 1 << false;
}

// The discovery leaves as the run starts and waits exactly its time-out;
// only the node's answer to it counts.
void tst_ZVDMXSecureSteps::nodeDiscoveryTakesOnlyItsAnswer()
{
    QFETCH(bool, answered);
    QFETCH(QString, from);
    QFETCH(int, sequenceOffset);
    QFETCH(bool, accepted);
    m_answers.insert(kDiscoveryKey, Answer{.answered = answered, .from = from, .sequenceOffset = sequenceOffset});
    const qint64 startedAt = m_clock->now();
    Run run = start();
    const QString valid = QStringLiteral("Status: Complete, State: Input Sanitation, Details - Valid device "
                                         "discovered at IP: %1 Serial: 600001 Type: NVU").arg(kNode);
    const QString timedOut = QStringLiteral("Status: Timeout, State: NVU discovery state , Details - Cannot "
                                            "discover device at IP: %1").arg(kNode);

    QVERIFY2(runUntil([&] { return !sentOfType(VyrexReplies::kDiscoveryType).isEmpty(); }, 0), run.said());
    const QList<SentDatagrams::Entry> discoveries = sentOfType(VyrexReplies::kDiscoveryType);
    QCOMPARE(discoveries.size(), 1);
    QCOMPARE(discoveries.first().atMs, startedAt);
    if (accepted) {
        QVERIFY2(runUntil([&] { return run.has(valid); }, 0), run.said());
        m_clock->advance(Engine::kNodeDiscoveryTimeoutMs);
        QVERIFY(!run.has(timedOut));
        return;
    }
    m_clock->advance(Engine::kNodeDiscoveryTimeoutMs - 1);
    QVERIFY2(!run.has(valid) && !run.has(timedOut), run.said());
    QCOMPARE(run.completions->size(), 0);
    m_clock->advance(1);
    QVERIFY2(run.has(timedOut), run.said());
    QVERIFY(runUntil([&] { return run.completions->size() == 1; }, 0));
    QCOMPARE(run.completions->at(0).at(0).toBool(), false);
    // Nothing else was asked of the node.
    QCOMPARE(sentOfType(VyrexReplies::kDiscoveryType).size(), 1);
    QVERIFY(sentOfType(VyrexReplies::kBlinkScan2Type).isEmpty());
}

// ---- The SFT reads ---------------------------------------------------------------

void tst_ZVDMXSecureSteps::sftValuesMustComeWithinTheFixturesWindow_data()
{
    QTest::addColumn<int>("numberDelayMs");   // -1: never answered
    QTest::addColumn<QString>("numberFrom");
    QTest::addColumn<int>("numberSequenceOffset");
    QTest::addColumn<quint32>("numberSerial");   // 0: the fixture asked
    QTest::addColumn<bool>("numberSendable");
    QTest::addColumn<bool>("variantAsked");
    QTest::newRow("number never answered") << -1 << kNode << 0 << 0u << true << false;
    QTest::newRow("number from another sender") << 0 << kForeign << 0 << 0u << true << false;
    QTest::newRow("number under another sequence number") << 0 << kNode << 1 << 0u << true << false;
    QTest::newRow("number of another fixture") << 0 << kNode << 0 << kOtherFixture << true << false;
    QTest::newRow("number cannot be sent") << 0 << kNode << 0 << 0u << false << false;
    QTest::newRow("number after 10 s, variant never") << 10000 << kNode << 0 << 0u << true << true;
}

// The number and the variant share one window from the end of the light
// discovery: whatever came or failed meanwhile, the step times out exactly
// at its end, and the fixture's profile is tried instead.
void tst_ZVDMXSecureSteps::sftValuesMustComeWithinTheFixturesWindow()
{
    QFETCH(int, numberDelayMs);
    QFETCH(QString, numberFrom);
    QFETCH(int, numberSequenceOffset);
    QFETCH(quint32, numberSerial);
    QFETCH(bool, numberSendable);
    QFETCH(bool, variantAsked);
    m_answers.insert(Engine::kSftNumberAddress, Answer{.answered = numberDelayMs >= 0,
                                                       .from = numberFrom,
                                                       .sequenceOffset = numberSequenceOffset,
                                                       .serial = numberSerial,
                                                       .delayMs = numberDelayMs});
    m_answers.insert(Engine::kSftVariantAddress, Answer{.answered = false});
    if (!numberSendable) {
        m_transport->accept = [](const QByteArray &datagram) {
            return SentDatagrams::typeOf(datagram) != VyrexReplies::kEEReadType;
        };
    }
    Run run = start();
    const QString discovered =
        QStringLiteral("Status: Complete, State: Device Discovery, Details - Lights discovery complete");
    const QString timedOut = QStringLiteral("Status: Timeout, State: Query device SFT , Details - Cannot discover "
                                            "device at IP: %1 SN: %2").arg(kNode, kFixtureLine);
    const QString unsendable = QStringLiteral("Status: Failed, State: Validation, Details - Unable to send read SFT "
                                              "Number command to IP: %1 SN: %2").arg(kNode, kFixtureLine);
    const QString fromProfile = QStringLiteral("Status: In progress, State: Validation, Details - SFT number "
                                               "retrieved from profile match. %1 (274) vs %2 (274)")
                                    .arg(kFixtureHex, m_image);

    QVERIFY2(runUntil([&] { return run.has(discovered); }, 0), run.said());
    const qint64 windowStart = m_clock->now();
    QCOMPARE(eeReads(Engine::kSftNumberAddress).size(), 1);
    const SentDatagrams::Entry numberRead = eeReads(Engine::kSftNumberAddress).first();
    QCOMPARE(numberRead.atMs, windowStart);
    QCOMPARE(SentDatagrams::le32(numberRead.datagram, kEEReadSerialOffset), kFixture);
    QCOMPARE(run.has(unsendable), !numberSendable);

    m_clock->advance(Engine::kSftQueryTimeoutMs - 1);
    QVERIFY2(!run.has(timedOut), run.said());
    QCOMPARE(eeReads(Engine::kSftNumberAddress).size(), 1);
    const QList<SentDatagrams::Entry> variantReads = eeReads(Engine::kSftVariantAddress);
    QCOMPARE(variantReads.size(), variantAsked ? 1 : 0);
    if (variantAsked)
        QCOMPARE(variantReads.first().atMs, windowStart + numberDelayMs);
    m_clock->advance(1);
    QVERIFY2(run.has(timedOut), run.said());
    QVERIFY2(runUntil([&] { return run.has(fromProfile); }, 0), run.said());
    QVERIFY(!run.has(QStringLiteral("Status: Success, State: SFT query, Details - SFT values collected for Serial: ")
                     + kFixtureLine));
}

// An answer that names another EEPROM address leaves the value unknown: the
// read is asked again at once, under a new sequence number, and the run goes
// on with the variant when the number comes.
void tst_ZVDMXSecureSteps::sftReadIsAskedAgainAfterAnAnswerForAnotherAddress()
{
    constexpr int kForeignAddress = 9;
    m_answers.insert(Engine::kSftNumberAddress, Answer{.address = kForeignAddress, .times = 1});
    Run run = start();
    const QString collected =
        QStringLiteral("Status: Success, State: SFT query, Details - SFT values collected for Serial: %1")
            .arg(kFixtureLine);
    QVERIFY2(runUntil([&] { return run.has(collected); }, 0), run.said());
    const QList<SentDatagrams::Entry> numberReads = eeReads(Engine::kSftNumberAddress);
    const QList<SentDatagrams::Entry> variantReads = eeReads(Engine::kSftVariantAddress);
    QCOMPARE(numberReads.size(), 2);
    QCOMPARE(variantReads.size(), 1);
    const auto sequence = [](const SentDatagrams::Entry &sent) { return SentDatagrams::sequenceOf(sent.datagram); };
    QVERIFY(sequence(numberReads.at(0)) != sequence(numberReads.at(1)));
    QVERIFY(sequence(numberReads.at(1)) != sequence(variantReads.at(0)));
    QCOMPARE(numberReads.at(1).atMs, numberReads.at(0).atMs);
    QCOMPARE(variantReads.at(0).atMs, numberReads.at(0).atMs);
}

// ---- The update and the version read-back --------------------------------------

// A whole update: the SFT values read from the fixture, the command frames at
// their exact spacing, the version read one restart pause after the last
// frame, and a true completion.
void tst_ZVDMXSecureSteps::oneFixtureIsUpdatedOnSchedule()
{
    Run run = start();
    QVERIFY2(runUntil([&] { return run.completions->size() == 1; }, kRunLimitMs), run.said());
    QVERIFY2(run.completions->at(0).at(0).toBool(), run.said());
    for (const QString &line :
         {QStringLiteral("Status: Success, State: SFT query, Details - SFT values collected for Serial: %1")
              .arg(kFixtureLine),
          QStringLiteral("Status: In Progress, State: Validation, Details - SFT number queried from device match. "
                         "%1 (274) vs %2 (274)").arg(kFixtureHex, m_image),
          QStringLiteral("Status: Success, State: Post update verification, Details - SFT version check completed "
                         "successfully SN: %1").arg(kFixtureLine),
          QStringLiteral("Status: Finished or Terminated, State: End state, Details - Update finished for NVU: %1")
              .arg(kNode)})
        QVERIFY2(run.has(line), qPrintable(line + QStringLiteral("\n---\n") + QString::fromLocal8Bit(run.said())));

    // The SFT number, then the variant, each once with its own number.
    const QList<SentDatagrams::Entry> numberReads = eeReads(Engine::kSftNumberAddress);
    const QList<SentDatagrams::Entry> variantReads = eeReads(Engine::kSftVariantAddress);
    QCOMPARE(numberReads.size(), 1);
    QCOMPARE(variantReads.size(), 1);
    QCOMPARE(SentDatagrams::le32(variantReads.first().datagram, kEEReadSerialOffset), kFixture);
    QVERIFY(SentDatagrams::sequenceOf(numberReads.first().datagram)
            != SentDatagrams::sequenceOf(variantReads.first().datagram));

    // Advanced mode (5 frames), the two boot-request flags, save, reset,
    // boot-loader init, the four pages, boot-loader done.
    const QList<SentDatagrams::Entry> frames = commandFrames();
    const QList<int> gaps{Engine::kAdvancedModeSleepMs, Engine::kAdvancedModeSleepMs, Engine::kAdvancedModeSleepMs,
                          Engine::kAdvancedModeSleepMs, Engine::kAdvancedModeSleepMs, Engine::kEEWriteSleepMs,
                          Engine::kEEWriteSleepMs,      Engine::kSaveSleepMs,         Engine::kResetSleepMs,
                          Engine::kBootloaderInitSleepMs, Engine::kPageSleepMs,       Engine::kPageSleepMs,
                          Engine::kPageSleepMs,         Engine::kPageSleepMs};
    QCOMPARE(frames.size(), gaps.size() + 1);
    for (qsizetype k = 0; k < gaps.size(); ++k)
        QCOMPARE(frames.at(k + 1).atMs - frames.at(k).atMs, qint64(gaps.at(k)));
    for (int k = 0; k < Engine::kAdvancedModeFrames; ++k)
        QCOMPARE(SentDatagrams::describeDatagram(frames.at(k).datagram), QStringLiteral("AdvancedMode"));
    QCOMPARE(SentDatagrams::describeDatagram(frames.at(5).datagram), QStringLiteral("EEWrite 0A600001 48=0xb0"));
    QCOMPARE(SentDatagrams::describeDatagram(frames.at(6).datagram), QStringLiteral("EEWrite 0A600001 49=0x07"));
    QCOMPARE(SentDatagrams::describeDatagram(frames.at(8).datagram), QStringLiteral("Reset"));
    // The first frame follows the SFT check at once.
    QCOMPARE(frames.first().atMs, variantReads.first().atMs);

    // The version, highest byte first, one restart pause after the done frame.
    const QList<SentDatagrams::Entry> versionReads = eeReads(kVersionHighAddress);
    QCOMPARE(versionReads.size(), 1);
    QCOMPARE(versionReads.first().atMs - frames.last().atMs, qint64(Engine::kUuRestartSleepMs));
    QCOMPARE(eeReads(kVersionLowAddress).size(), 1);
}

void tst_ZVDMXSecureSteps::statusLinesNameTheFixtureOneWay_data()
{
    QTest::addColumn<QString>("target");
    QTest::newRow("lower case, no leading zero") << QStringLiteral("a600001");
    QTest::newRow("leading zeros") << QStringLiteral("000A600001");
    QTest::newRow("48-bit form with colon") << QStringLiteral("0000:0a600001");
}

// However the caller writes the target's serial, every status line names the
// fixture as the blink scan does: the run's lines are those of a run started
// with the serial in its usual eight digits. The report of the fixture's
// success names it as the caller did.
void tst_ZVDMXSecureSteps::statusLinesNameTheFixtureOneWay()
{
    QFETCH(QString, target);
    Run reference = start();
    QVERIFY2(runUntil([&] { return reference.completions->size() == 1; }, kRunLimitMs), reference.said());
    const QStringList expected = reference.all();
    QVERIFY(expected.contains(QStringLiteral("Status: Preparation for fixture with serial number %1 finished or "
                                             "terminated").arg(kFixtureLine)));
    reference.engine.reset();

    Run run = start(nullptr, nullptr, target);
    QSignalSpy states(run.engine.get(), &VyrexFirmwareUpdateInterface::signalUpdateFirmwareState);
    QVERIFY2(runUntil([&] { return run.completions->size() == 1; }, kRunLimitMs), run.said());
    QCOMPARE(run.all(), expected);
    QCOMPARE(run.completions->at(0).at(0).toBool(), true);
    QCOMPARE(states.size(), 1);
    QCOMPARE(states.at(0).at(1).toStringList(), QStringList{target});
}

void tst_ZVDMXSecureSteps::versionReadTimesOutOnSchedule_data()
{
    QTest::addColumn<bool>("answered");
    QTest::addColumn<QString>("from");
    QTest::addColumn<quint32>("serial");   // 0: the fixture asked
    QTest::newRow("no answer") << false << kNode << 0u;
    QTest::newRow("answer from another sender") << true << kForeign << 0u;
    QTest::newRow("answer of another fixture") << true << kNode << kOtherFixture;
}

// The version read waits exactly its time-out for the fixture's own answer
// from the node; then the run ends as a failure.
void tst_ZVDMXSecureSteps::versionReadTimesOutOnSchedule()
{
    QFETCH(bool, answered);
    QFETCH(QString, from);
    QFETCH(quint32, serial);
    m_answers.insert(kVersionHighAddress, Answer{.answered = answered, .from = from, .serial = serial});
    Run run = start();
    const QString timedOut = QStringLiteral("Status: Timeout, State: Post update verification state, Details - "
                                            "Cannot read SFT version of serial: %1").arg(kFixtureLine);

    QVERIFY2(runUntil([&] { return !eeReads(kVersionHighAddress).isEmpty(); }, kRunLimitMs), run.said());
    const qint64 sentAt = eeReads(kVersionHighAddress).first().atMs;
    QCOMPARE(sentAt, m_clock->now());
    m_clock->advance(Engine::kVersionReadTimeoutMs - 1);
    QVERIFY2(!run.has(timedOut), run.said());
    QCOMPARE(run.completions->size(), 0);
    m_clock->advance(1);
    QVERIFY2(run.has(timedOut), run.said());
    QVERIFY(runUntil([&] { return run.completions->size() == 1; }, 0));
    QCOMPARE(run.completions->at(0).at(0).toBool(), false);
    QVERIFY(!run.has(QStringLiteral("Status: Success, State: Post update verification, Details - SFT version "
                                    "check completed successfully SN: %1").arg(kFixtureLine)));
}

// A fixture whose description gives its version as a fixed value: the read
// interface answers the version read inside the read itself. The engine
// takes that answer (here a version without its "V", so the check fails) and
// goes on at once; no time-out comes later.
void tst_ZVDMXSecureSteps::versionKnownFromTheDescriptionIsTakenAtOnce()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QList<QPair<QString, QByteArray>> descriptions{
        {QStringLiteral("nvu.json"),
         R"({"DeviceType": "NVU", "DeviceName": "Supply",
             "SerialNumberRanges": [{"start": "00600000", "end": "0060FFFF"}]})"},
        {QStringLiteral("fixture.json"),
         R"({"DeviceType": "FIXTURE", "DeviceName": "Fixed Version Fixture",
             "SerialNumberRanges": [{"start": "0A600000", "end": "0A60FFFF"}],
             "StaticValues": [{"name": "FIRMWARE_VERSION", "value": 260}],
             "Firmware": {"FileType": "UU", "Number": "274"}})"}};
    for (const auto &[name, content] : descriptions) {
        QFile file(dir.filePath(name));
        QVERIFY(file.open(QIODevice::WriteOnly));
        QCOMPARE(file.write(content), content.size());
    }
    DeviceDictionary dictionary(dir.path());
    QCOMPARE(dictionary.getDeviceType(kFixture), DeviceDictionary::FIXTURE);
    VyrexReadInterface reader(&dictionary, m_versionMapper.get(), m_transport.get());
    reader.setTimeScale(kSecureReadTimeScale);
    Run run = start(&reader, &dictionary);
    // The step signals the verification gives: exactly one, the end of the
    // run (the only fixture is done).
    QSignalSpy terminates(run.engine.get(), &Engine::terminateFirmwareUpdate);
    QSignalSpy nextFixtures(run.engine.get(), &Engine::signalUpdateNextDevice);
    QSignalSpy nextVerifications(run.engine.get(), &Engine::startNextSerialVerification);
    const QString fails = QStringLiteral("Status: Failed, State: Post update verification, Details - SFT version "
                                         "check fails (expected: 260, detected: ) for SN: %1").arg(kFixtureLine);
    const QString timedOut = QStringLiteral("Status: Timeout, State: Post update verification state, Details - "
                                            "Cannot read SFT version of serial: %1").arg(kFixtureLine);
    const QString unableToSend = QStringLiteral("Status: Failed, State: Post update verification, Details - Unable "
                                                "to send read Firmware version read to IP: %1 SN: %2")
                                     .arg(kNode, kFixtureLine);

    QVERIFY2(runUntil([&] { return run.has(fails); }, kRunLimitMs), run.said());
    QCOMPARE(eeReads(kVersionHighAddress).size(), 0);
    // The read was answered, not refused: no send failure is reported.
    QVERIFY2(!run.has(unableToSend), run.said());
    QCOMPARE(terminates.size(), 1);
    QCOMPARE(nextFixtures.size(), 0);
    QCOMPARE(nextVerifications.size(), 0);
    // The run ends without waiting on the clock.
    QVERIFY2(runUntil([&] { return run.completions->size() == 1; }, 0), run.said());
    QCOMPARE(run.completions->at(0).at(0).toBool(), false);
    m_clock->advance(Engine::kVersionReadTimeoutMs);
    QVERIFY2(!run.has(timedOut), run.said());
    run.engine.reset();
}

// The program quits while a fixture's pages are written: the device-control
// task that owns the engine is deleted from another thread (deleteLater, as
// the task bus does it). The event loop deletes the engine between two
// pages, never under one, and the run ends there as aborted: the fixture is
// named as interrupted, the completion is false, and nothing more is sent.
void tst_ZVDMXSecureSteps::deletedDuringThePageLoopEndsTheRunAtOnce()
{
    Run run = start();
    Engine *engine = run.engine.release();
    const QPointer<Engine> alive(engine);
    const QString secondPage = QStringLiteral("Status: Sending part 2 of 4, State: Bootloader Write Mode");
    bool posted = false;
    connect(engine, &VyrexFirmwareUpdateInterface::signalFirmwareUpdateStatus, this, [&](const QString &line) {
        if (line != secondPage || posted)
            return;
        posted = true;
        std::thread([engine] { engine->deleteLater(); }).join();
    });
    // Deferred deletes are carried out only inside an event loop.
    QEventLoop loop;
    bool deleted = false;
    QTimer::singleShot(0, &loop, [&] {
        deleted = runUntil([&] { return alive.isNull(); }, kRunLimitMs);
        loop.quit();
    });
    loop.exec();
    QVERIFY2(deleted, run.said());
    QVERIFY(posted);

    const QStringList ending{
        secondPage,
        QStringLiteral("Status: Aborted, State: Abort, Details - The update of Serial: %1 was interrupted; the "
                       "fixture may wait in its boot loader for a new update").arg(kFixtureLine),
        QStringLiteral("Status: Aborted, State: Abort, Details - Firmware update aborted for IP: %1").arg(kNode)};
    const QStringList lines = run.all();
    QCOMPARE(lines.mid(lines.size() - ending.size()), ending);
    QCOMPARE(run.completions->size(), 1);
    QCOMPARE(run.completions->at(0).at(0).toBool(), false);
    // Advanced mode (5), the flags (2), save and reset, boot-loader init,
    // and the two pages written before the end.
    constexpr int kFramesSent = Engine::kAdvancedModeFrames + 2 + 2 + 1 + 2;
    QCOMPARE(commandFrames().size(), kFramesSent);
    m_clock->advance(kRunLimitMs);
    QCoreApplication::processEvents();
    QCOMPARE(commandFrames().size(), kFramesSent);
    QCOMPARE(run.completions->size(), 1);
}

QTEST_GUILESS_MAIN(tst_ZVDMXSecureSteps)
#include "tst_zvdmxsecuresteps.moc"
