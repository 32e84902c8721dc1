#include "firmwarestepstest.h"
#include "wvkfirmwareupdateinterface.h"
#include "wvktestimage.h"

#include <QCoreApplication>
#include <QFile>
#include <QMap>
#include <QSet>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QtEndian>

#include <functional>

// The Wvk engine's boot-load dialogue in-process: a node written from the
// wire tables answers through the recording transport, and every wait of
// the engine runs on the manual clock, so each request's time of sending,
// each time-out and each retry is read to the millisecond.
namespace {

using Engine = WvkFirmwareUpdateInterface;
using namespace WvkTestImage;

// The node: an RDM NVU of the test dictionary (tests/dictionary/data/methods),
// reported by its discovery without leading zeros.
constexpr quint32 kNodeSerial = 0x00130001;
const QString kNodeSerialText = QStringLiteral("130001");
constexpr quint64 kOtherUid = 0x000000130002ull;

constexpr quint16 kEntry = 0xF008;
constexpr quint16 kSerialList = 0xF000;
constexpr quint16 kImageInfo = 0xF003;
constexpr quint16 kImageFile = 0xF004;
constexpr quint16 kUpdateBegin = 0xF006;
constexpr quint16 kStatus = 0xF007;
constexpr quint16 kDeviceMode = Engine::kDeviceModePid;
constexpr quint16 kSftVersion = Engine::kSftVersionPid;

// The targets' version before the update; the image in 1000-byte flash
// blocks goes as 228, 228, 228, 228, 88 twice.
constexpr quint8 kOldVersion = 5;
constexpr int kBlockCount = 10;

// How long the rig lets the engine run on the manual clock before a test
// gives up: longer than any schedule asserted here.
constexpr qint64 kDriveLimitMs = 600000;

QByteArray be16(quint16 value)
{
    QByteArray bytes(2, '\0');
    qToBigEndian(value, bytes.data());
    return bytes;
}

QByteArray be32(quint32 value)
{
    QByteArray bytes(4, '\0');
    qToBigEndian(value, bytes.data());
    return bytes;
}

// The summary's line for each target: the new image reported (passed) or
// the old one (failed).
QStringList summaryLines(const QStringList &targets, bool passed)
{
    QStringList lines;
    for (const QString &target : targets)
        lines << QStringLiteral("Current Firmware on IP:%1 Serial:%2 is SFT-000005-01 V%3. Firmware Update Status: %4")
                     .arg(kNode, target)
                     .arg(passed ? int(kImageVersion) : int(kOldVersion), 2, 10, QLatin1Char('0'))
                     .arg(passed ? QStringLiteral("Passed") : QStringLiteral("Failed"));
    return lines;
}

QString pidText(quint16 pid)
{
    return QLatin1String("0x") + QString::number(pid, 16).toUpper().rightJustified(4, QLatin1Char('0'));
}

// A node with an RDM boot loader as the wire tables describe it: each
// boot-load set and get answered at once (from the event loop), the targets'
// firmware read with PID 0x80C0. A PID in `silent` is never answered.
struct WvkNode
{
    quint16 flashBlockSize = 1000;
    quint32 holdMs = 5;
    quint16 beginWait = 2;  // units of 100 ms
    int busyStatusPolls = 1;
    int busyModes = 1;
    QSet<quint16> silent;
    bool targetsAnswer = true;

    int serials = 0;
    int polls = 0;
    int modes = 0;
    bool begun = false;

    // The answer's data; false when the node does not answer.
    bool answer(const VyrexReplies::RdmRequest &request, QByteArray &data)
    {
        if (silent.contains(request.pid))
            return false;
        switch (request.pid) {
        case kEntry:
            data.clear();
            return true;
        case kSerialList:
            serials += request.data.size() > 1 ? quint8(request.data.at(1)) : 0;
            data = QByteArray(1, char(serials & 0xFF));
            return true;
        case kImageInfo:
            data = be16(flashBlockSize);
            return true;
        case kImageFile:
            data = request.data.left(2) + be32(holdMs);
            return true;
        case kUpdateBegin:
            begun = true;
            data = be16(beginWait);
            return true;
        case kStatus: {
            const quint8 total = quint8(serials);
            ++polls;
            const bool busy = polls <= busyStatusPolls;
            const quint8 current = busy ? quint8(total * polls / (busyStatusPolls + 1)) : total;
            data = QByteArray(1, char(total)) + QByteArray(1, char(current)) + QByteArray(8, '\0')
                   + QByteArray(1, char(busy ? 1 : Engine::kStatusFinished));
            return true;
        }
        case kDeviceMode:
            data = QByteArray(1, char(modes++ < busyModes ? 1 : Engine::kModeNormal));
            return true;
        case kSftVersion:
            data = be16(kImageSft) + QByteArray(1, 1)
                   + QByteArray(1, char(begun ? quint8(kImageVersion) : kOldVersion));
            return targetsAnswer;
        default:
            return false;
        }
    }
};

} // namespace

class tst_WvkSteps : public FirmwareStepsTest
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void init();
    void cleanup();

    void updateRunsOnSchedule();
    void setRequestsTimeOutOnceEach_data();
    void setRequestsTimeOutOnceEach();
    void statusPollsRetryOnSchedule();
    void deviceModeQueriesRetryOnSchedule();
    void repliesThatAnswerNothingAreIgnored_data();
    void repliesThatAnswerNothingAreIgnored();
    void statusRepliesCountBySenderAlone_data();
    void statusRepliesCountBySenderAlone();
    void truncatedSetReplyEndsTheRunAtOnce();
    void blockAcknowledgedUnderAnotherIndexIsNoAnswer();
    void summaryWaitsItsTimeOut();
    void summaryRepliesDuringTheSendsDoNotEndIt();
    void abortFromAStatusLineEndsTheStepFirst();
    void deviceModeWithoutItsModeIsNoAnswer();
    void hexNotInOneRunIsRefusedBeforeTheDialogue();

private:
    // An engine on the rig's clock and transport over the node, started on
    // `targets` and `imageFile` (after `prepare`, which may connect to it
    // first).
    void startEngine(int targets, const QString &imageFile, const std::function<void()> &prepare = {});
    // An engine on the rig's clock and transport over the node, started on
    // `targets` (after `prepare`, which may connect to it first); returns
    // once its boot-load entry has left.
    void startRun(int targets, const std::function<void()> &prepare = {});
    // Runs posted events, then the manual clock from single-shot to
    // single-shot, until `done` holds; false when it never does.
    // The node answers the requests of `pid` as usual, but under the
    // request's number moved by `sequenceOffset`, from the UID `source` (0:
    // the node's) and the address `sender`.
    void answerAltered(quint16 pid, int sequenceOffset, quint64 source, const QString &sender);
    bool drive(const std::function<bool()> &done, qint64 limitMs = kDriveLimitMs);
    bool driveToCompletion();
    // "<PID>@<ms after the entry>" for every RDM request sent, in order.
    QStringList requestSchedule() const;
    // The sends of one PID: their times on the clock.
    QList<qint64> sendTimes(quint16 pid) const;
    QString prefix() const { return QStringLiteral("IP:%1 Serial:%2").arg(kNode, kNodeSerialText); }
    QStringList lines() const { return linesOf(*m_lines); }
    QString dump() const { return lines().join(QLatin1Char('\n')); }

    QTemporaryDir m_dir;
    QString m_hexFile;
    WvkNode m_node;
    // Set by a test to answer a request its own way; true when it did.
    std::function<bool(const VyrexReplies::RdmRequest &)> m_intercept;
    std::unique_ptr<Engine> m_engine;
    std::unique_ptr<QSignalSpy> m_lines;
    std::unique_ptr<QSignalSpy> m_completions;
    qint64 m_entryAt = -1;
};

void tst_WvkSteps::initTestCase()
{
    loadDictionaries();
    QVERIFY(m_dir.isValid());
    m_hexFile = m_dir.filePath(QStringLiteral("image.hex"));
    QFile file(m_hexFile);
    QVERIFY(file.open(QIODevice::WriteOnly));
    QVERIFY(file.write(IntelHexWriter::write(imageData(), 0, 16)) > 0);
}

void tst_WvkSteps::init()
{
    startRig();
    m_node = WvkNode();
    m_intercept = {};
    RecordingTransport *transport = m_transport.get();
    m_transport->setResponder([this, transport](const SentDatagrams::Entry &sent) {
        if (sent.address != kNode || sent.protocol != DeviceTransport::VYREX)
            return;
        if (SentDatagrams::typeOf(sent.datagram) == VyrexReplies::kDiscoveryType) {
            transport->injectLater(DeviceTransport::VYREX,
                                   VyrexReplies::discoveryReply(SentDatagrams::sequenceOf(sent.datagram), kNode,
                                                                kNodeSerial, QStringLiteral("V1"),
                                                                QStringLiteral("node")),
                                   kNode);
            return;
        }
        const VyrexReplies::RdmRequest request = VyrexReplies::rdmRequest(sent.datagram);
        if (!request.valid || (m_intercept && m_intercept(request)))
            return;
        QByteArray data;
        if (m_node.answer(request, data))
            transport->injectLater(DeviceTransport::VYREX,
                                   VyrexReplies::rdmReplyTo(request, VyrexReplies::kRdmAck, data), kNode);
    });
}

void tst_WvkSteps::cleanup()
{
    m_completions.reset();
    m_lines.reset();
    m_engine.reset();
    stopRig();
}

void tst_WvkSteps::startEngine(int targets, const QString &imageFile, const std::function<void()> &prepare)
{
    m_engine = std::make_unique<Engine>(m_reader.get(), m_transport.get(), m_methodDictionary.get());
    m_engine->setClock(m_clock.get());
    if (prepare)
        prepare();
    m_lines = std::make_unique<QSignalSpy>(m_engine.get(), &VyrexFirmwareUpdateInterface::signalFirmwareUpdateStatus);
    m_completions = std::make_unique<QSignalSpy>(
        m_engine.get(), qOverload<bool>(&VyrexFirmwareUpdateInterface::signalFirmwareUpdateComplete));
    m_engine->startFirmwareUpdate(kNode, targetSerials(targets), QString(), imageFile);
}

void tst_WvkSteps::startRun(int targets, const std::function<void()> &prepare)
{
    startEngine(targets, m_hexFile, prepare);
    // The node's discovery follows the read interface's own (real) waits.
    QTRY_VERIFY2_WITH_TIMEOUT(!sendTimes(kEntry).isEmpty(), qPrintable(dump()), kEventWaitMs);
    m_entryAt = sendTimes(kEntry).constFirst();
}

bool tst_WvkSteps::drive(const std::function<bool()> &done, qint64 limitMs)
{
    const qint64 limit = m_clock->now() + limitMs;
    const auto settle = [] {
        for (int i = 0; i < 20; ++i)
            QCoreApplication::processEvents();
    };
    settle();
    while (!done()) {
        const qint64 due = m_clock->nextDue();
        if (due < 0 || due > limit)
            return false;
        m_clock->advance(due - m_clock->now());
        settle();
    }
    return true;
}

bool tst_WvkSteps::driveToCompletion()
{
    return drive([this] { return !m_completions->isEmpty(); });
}

QStringList tst_WvkSteps::requestSchedule() const
{
    QStringList schedule;
    for (const SentDatagrams::Entry &sent : m_transport->sentWith(DeviceTransport::VYREX)) {
        const VyrexReplies::RdmRequest request = VyrexReplies::rdmRequest(sent.datagram);
        if (request.valid)
            schedule << QStringLiteral("%1@%2").arg(pidText(request.pid)).arg(sent.atMs - m_entryAt);
    }
    return schedule;
}

QList<qint64> tst_WvkSteps::sendTimes(quint16 pid) const
{
    QList<qint64> times;
    for (const SentDatagrams::Entry &sent : m_transport->sentWith(DeviceTransport::VYREX)) {
        const VyrexReplies::RdmRequest request = VyrexReplies::rdmRequest(sent.datagram);
        if (request.valid && request.pid == pid)
            times << sent.atMs;
    }
    return times;
}

// ---- A whole update -------------------------------------------------------------------

void tst_WvkSteps::updateRunsOnSchedule()
{
    startRun(3);
    QVERIFY2(driveToCompletion(), qPrintable(dump()));

    QStringList expected{
        QStringLiteral("Status: In Progress, State: Input Sanitation, Details - Serial number list contains supported "
                       "devices. Type: WVK_DEVICE"),
        QStringLiteral("Status: In Progress, State: Input Sanitization, Details - File integrity check passed, "
                       "File: %1").arg(m_hexFile),
        QStringLiteral("Status: Complete, State: Input Sanitation, Details - Valid device discovered at IP:%1 "
                       "Serial:%2 Type:WVK_DEVICE").arg(kNode, kNodeSerialText),
        QStringLiteral("Status: Complete, State: Bootload Entry, Details - ") + prefix(),
        QStringLiteral("Status: Part Complete, State: Bootload SNList, Details - IP:%1 Packet Index:0 SN Count:3")
            .arg(kNode),
        QStringLiteral("Status: Complete, State: Bootload SNList, Details - IP:%1 Packet Index:0 SN Count:3")
            .arg(kNode),
        QStringLiteral("Status: Complete, State: Bootload Image Info, Details - %1 Flash Block Size:1000")
            .arg(prefix())};
    const QList<int> blocks{228, 228, 228, 228, 88, 228, 228, 228, 228, 88};
    int transferred = 0;
    for (int index = 0; index < blocks.size(); ++index) {
        transferred += blocks.at(index);
        expected << QStringLiteral("Status: Part Complete, State: Bootload Image File, Details - IP:%1 Packet Index:%2 "
                                   "Hold Time:5 Bytes Transferred: %3").arg(kNode).arg(index).arg(transferred);
    }
    expected << QStringLiteral("Status: Complete, State: Device Firmware Update Begin, Details - IP:%1").arg(kNode)
             << QStringLiteral("Firmware Update Summary IP:%1 Firmware Update Device :1 / 3  Status : 1").arg(kNode)
             << QStringLiteral("Firmware Update Summary IP:%1 Firmware Update Device :3 / 3  Status : 2").arg(kNode)
             << QStringLiteral("Device - IP:%1, is in Mode 1.").arg(kNode)
             << QStringLiteral("Device - IP:%1, is in Mode 0.").arg(kNode);
    expected << summaryLines(targetSerials(3), true);
    QCOMPARE(lines(), expected);
    QCOMPARE(m_completions->size(), 1);
    QCOMPARE(m_completions->at(0).at(0).toBool(), true);

    // Each set follows its answer at once; each block its 5 ms hold; the
    // status polls 2 s after the 200 ms begin wait and 4 s apart; the device
    // mode 1 s after the last status and again 3 s after a busy answer; the
    // summary requests 20 ms apart.
    QStringList schedule{QStringLiteral("0xF008@0"), QStringLiteral("0xF000@0"), QStringLiteral("0xF003@0")};
    for (int block = 0; block < kBlockCount; ++block)
        schedule << QStringLiteral("0xF004@%1").arg(block * 5);
    schedule << QStringLiteral("0xF006@50") << QStringLiteral("0xF007@2250") << QStringLiteral("0xF007@6250")
             << QStringLiteral("0x8204@7250") << QStringLiteral("0x8204@10250") << QStringLiteral("0x80C0@10250")
             << QStringLiteral("0x80C0@10270") << QStringLiteral("0x80C0@10290");
    QCOMPARE(requestSchedule(), schedule);

    // Every request went to the node's UID except the summary's, one to each
    // target, and each took a sequence number of its own.
    QSet<quint32> sequences;
    QStringList summaryTargets;
    for (const SentDatagrams::Entry &sent : m_transport->sentWith(DeviceTransport::VYREX)) {
        const VyrexReplies::RdmRequest request = VyrexReplies::rdmRequest(sent.datagram);
        if (!request.valid)
            continue;
        QVERIFY(!sequences.contains(request.sequence));
        sequences.insert(request.sequence);
        if (request.pid == kSftVersion)
            summaryTargets << QStringLiteral("%1").arg(request.destination, 12, 16, QLatin1Char('0')).toUpper();
        else
            QCOMPARE(request.destination, quint64(kNodeSerial));
    }
    QCOMPARE(summaryTargets, targetSerials(3));
}

// ---- Time-outs and retries ------------------------------------------------------------

void tst_WvkSteps::setRequestsTimeOutOnceEach_data()
{
    QTest::addColumn<int>("pid");
    QTest::addColumn<QString>("state");
    QTest::addColumn<int>("accepted");
    QTest::newRow("boot-load entry") << int(kEntry) << "Bootload Entry" << 0;
    QTest::newRow("serial list") << int(kSerialList) << "Bootload SNList" << 0;
    QTest::newRow("image description") << int(kImageInfo) << "Bootload Image Info" << 2;
    QTest::newRow("image block") << int(kImageFile) << "Bootload Image File" << 2;
    QTest::newRow("update begin") << int(kUpdateBegin) << "Device Firmware Update Begin" << 2;
}

void tst_WvkSteps::setRequestsTimeOutOnceEach()
{
    QFETCH(int, pid);
    QFETCH(QString, state);
    QFETCH(int, accepted);
    m_node.silent.insert(quint16(pid));
    startRun(2);
    QVERIFY2(drive([&] { return !sendTimes(quint16(pid)).isEmpty(); }), qPrintable(dump()));
    const qint64 sentAt = sendTimes(quint16(pid)).constFirst();
    const QString timeout =
        QStringLiteral("Status: Timeout, State: %1, Details - No response from %2").arg(state, prefix());

    // Silence one millisecond short of the time-out is still a wait.
    m_clock->advance(sentAt + Engine::kSetReplyTimeoutMs - 1 - m_clock->now());
    QVERIFY(!lines().contains(timeout));
    m_clock->advance(1);
    QVERIFY2(lines().contains(timeout), qPrintable(dump()));
    QVERIFY2(driveToCompletion(), qPrintable(dump()));

    // The set is never sent again; the summary asks the targets the node
    // had accepted, which still run the old image.
    QCOMPARE(sendTimes(quint16(pid)).size(), 1);
    const QStringList tail = QStringList{timeout} + summaryLines(targetSerials(accepted), false);
    QCOMPARE(lines().mid(lines().size() - tail.size()), tail);
    QCOMPARE(m_completions->at(0).at(0).toBool(), false);
}

void tst_WvkSteps::statusPollsRetryOnSchedule()
{
    m_node.silent.insert(kStatus);
    startRun(1);
    QVERIFY2(driveToCompletion(), qPrintable(dump()));

    // The first poll 2 s after the node's 200 ms update-begin wait; each
    // unanswered poll waits 5 s, says so and polls again 2 s later,
    // until the fifth missed reply after the first ends the run.
    const qint64 begunAt = sendTimes(kUpdateBegin).constFirst();
    QList<qint64> expectedTimes;
    for (int poll = 0; poll <= Engine::kMaxStatusReplyTimeouts; ++poll)
        expectedTimes << begunAt + 200 + Engine::kStatusPollDelayMs
                             + poll * (Engine::kStatusReplyTimeoutMs + Engine::kStatusPollDelayMs);
    QCOMPARE(sendTimes(kStatus), expectedTimes);
    QStringList tail(Engine::kMaxStatusReplyTimeouts,
                     QStringLiteral("Status: In Progress, State: Firmware Update Status, Details - No status reply "
                                    "from IP:%1, polling again").arg(kNode));
    tail << QStringLiteral("Status: Timeout, State: Firmware Update Status, Details - IP:%1").arg(kNode)
         << summaryLines(targetSerials(1), true);
    QCOMPARE(lines().mid(lines().size() - tail.size()), tail);
    // The summary followed the last time-out at once.
    QCOMPARE(sendTimes(kSftVersion), QList<qint64>{expectedTimes.constLast() + Engine::kStatusReplyTimeoutMs});
    QCOMPARE(m_completions->at(0).at(0).toBool(), false);
}

void tst_WvkSteps::deviceModeQueriesRetryOnSchedule()
{
    m_node.silent.insert(kDeviceMode);
    startRun(1);
    QVERIFY2(driveToCompletion(), qPrintable(dump()));

    // The first query 1 s after the last status; an unanswered one is asked
    // again as its 2 s run out, 25 times, and the last time-out ends the run.
    const qint64 firstAt = sendTimes(kStatus).constLast() + Engine::kStatusFinishedDelayMs;
    QList<qint64> expectedTimes;
    for (int query = 0; query <= Engine::kMaxDeviceModeQueries; ++query)
        expectedTimes << firstAt + query * Engine::kDeviceModeTimeoutMs;
    QCOMPARE(sendTimes(kDeviceMode), expectedTimes);
    QStringList tail(Engine::kMaxDeviceModeQueries,
                     QStringLiteral("Status: In Progress, State: Device Mode Query, Details - IP:%1").arg(kNode));
    tail << QStringLiteral("Status: Timeout, State: Device Mode Query, Details - IP:%1").arg(kNode)
         << summaryLines(targetSerials(1), true);
    QCOMPARE(lines().mid(lines().size() - tail.size()), tail);
    QCOMPARE(sendTimes(kSftVersion), QList<qint64>{expectedTimes.constLast() + Engine::kDeviceModeTimeoutMs});
    QCOMPARE(m_completions->at(0).at(0).toBool(), false);
}

// ---- Matching --------------------------------------------------------------------------

void tst_WvkSteps::repliesThatAnswerNothingAreIgnored_data()
{
    QTest::addColumn<int>("pid");
    QTest::addColumn<QString>("fault");
    QTest::addColumn<QString>("timeout");
    const QString entry = QStringLiteral("Status: Timeout, State: Bootload Entry, Details - No response from IP:%1 "
                                         "Serial:%2").arg(kNode, kNodeSerialText);
    const QString status = QStringLiteral("Status: In Progress, State: Firmware Update Status, Details - No status "
                                          "reply from IP:%1, polling again").arg(kNode);
    const QString mode = QStringLiteral("Status: In Progress, State: Device Mode Query, Details - IP:%1").arg(kNode);
    // A set reply must carry the set's number and the node's UID; status
    // and device-mode replies count by their sender alone.
    for (const QString &fault : {QStringLiteral("sender"), QStringLiteral("sequence"), QStringLiteral("uid")})
        QTest::addRow("entry, another %s", qPrintable(fault)) << int(kEntry) << fault << entry;
    QTest::addRow("status, another sender") << int(kStatus) << QStringLiteral("sender") << status;
    QTest::addRow("device mode, another sender") << int(kDeviceMode) << QStringLiteral("sender") << mode;
}

void tst_WvkSteps::repliesThatAnswerNothingAreIgnored()
{
    QFETCH(int, pid);
    QFETCH(QString, fault);
    QFETCH(QString, timeout);
    // The request of `pid` is answered only from elsewhere, under another
    // sequence number or by another device; everything else as usual.
    answerAltered(quint16(pid), fault == QLatin1String("sequence") ? 0x100 : 0,
                  fault == QLatin1String("uid") ? kOtherUid : 0,
                  fault == QLatin1String("sender") ? kForeign : kNode);
    startRun(1);
    QVERIFY2(drive([&] { return !sendTimes(quint16(pid)).isEmpty(); }), qPrintable(dump()));
    const qint64 sentAt = sendTimes(quint16(pid)).constFirst();
    const int timeoutMs = pid == kEntry ? Engine::kSetReplyTimeoutMs
                          : pid == kStatus ? Engine::kStatusReplyTimeoutMs
                                           : Engine::kDeviceModeTimeoutMs;
    const qsizetype before = lines().size();
    m_clock->advance(sentAt + timeoutMs - 1 - m_clock->now());
    QCoreApplication::processEvents();
    // The reply moved nothing on.
    QCOMPARE(lines().size(), before);
    m_clock->advance(1);
    QCOMPARE(lines().mid(before), QStringList{timeout});
}

void tst_WvkSteps::answerAltered(quint16 pid, int sequenceOffset, quint64 source, const QString &sender)
{
    m_intercept = [this, pid, sequenceOffset, source, sender](const VyrexReplies::RdmRequest &request) {
        if (request.pid != pid)
            return false;
        QByteArray data;
        m_node.answer(request, data);
        VyrexReplies::RdmRequest answered = request;
        answered.sequence = request.sequence + quint32(sequenceOffset);
        m_transport->injectLater(DeviceTransport::VYREX,
                                 VyrexReplies::rdmReplyTo(answered, VyrexReplies::kRdmAck, data, source), sender);
        return true;
    };
}

void tst_WvkSteps::statusRepliesCountBySenderAlone_data()
{
    QTest::addColumn<int>("pid");
    QTest::addColumn<int>("sequenceOffset");
    QTest::addColumn<quint64>("source");   // 0: the node
    QTest::newRow("status under the previous poll's number") << int(kStatus) << -1 << quint64(0);
    QTest::newRow("status under another number") << int(kStatus) << 0x100 << quint64(0);
    QTest::newRow("status from another UID") << int(kStatus) << 0 << kOtherUid;
    QTest::newRow("device mode under the previous query's number") << int(kDeviceMode) << -1 << quint64(0);
    QTest::newRow("device mode from another UID") << int(kDeviceMode) << 0 << kOtherUid;
}

// The node's status and device-mode replies are taken from its address
// whatever sequence number or UID they carry: the update goes on at once, on
// the same schedule as when every reply carries its request's number.
void tst_WvkSteps::statusRepliesCountBySenderAlone()
{
    QFETCH(int, pid);
    QFETCH(int, sequenceOffset);
    QFETCH(quint64, source);
    answerAltered(quint16(pid), sequenceOffset, source, kNode);
    startRun(3);
    QVERIFY2(driveToCompletion(), qPrintable(dump()));
    QCOMPARE(m_completions->at(0).at(0).toBool(), true);
    QVERIFY(!dump().contains(QLatin1String("No status reply")));
    QVERIFY(!dump().contains(QLatin1String("State: Device Mode Query")));
    const QStringList schedule = requestSchedule();
    const QStringList polling{QStringLiteral("0xF007@2250"), QStringLiteral("0xF007@6250"),
                              QStringLiteral("0x8204@7250"), QStringLiteral("0x8204@10250")};
    QCOMPARE(schedule.mid(schedule.indexOf(QStringLiteral("0xF006@50")) + 1, polling.size()), polling);
}

// A set reply with the set's number whose RDM packet is cut short (its UID
// reads as 0) is a broken answer: the run ends at once, not at the set's
// time-out.
void tst_WvkSteps::truncatedSetReplyEndsTheRunAtOnce()
{
    // The Vyrex header, then the RDM packet up to its destination UID.
    constexpr int kTruncatedLength = 12 + 9;
    m_intercept = [this](const VyrexReplies::RdmRequest &request) {
        if (request.pid != kEntry)
            return false;
        m_transport->injectLater(DeviceTransport::VYREX,
                                 VyrexReplies::rdmReplyTo(request, VyrexReplies::kRdmAck, QByteArray())
                                     .left(kTruncatedLength),
                                 kNode);
        return true;
    };
    startRun(1);
    const QString invalid =
        QStringLiteral("Status: Failed, State: Bootload Process, Details - Invalid Set Response from IP:%1").arg(kNode);
    QVERIFY2(drive([&] { return lines().contains(invalid); }, 0), qPrintable(dump()));
    QCOMPARE(m_clock->now(), m_entryAt);
    QVERIFY2(driveToCompletion(), qPrintable(dump()));
    QVERIFY(!dump().contains(QLatin1String("Status: Timeout, State: Bootload Entry")));
    QCOMPARE(m_completions->at(0).at(0).toBool(), false);
}

void tst_WvkSteps::blockAcknowledgedUnderAnotherIndexIsNoAnswer()
{
    // The node acknowledges the first block as block 1: that answers
    // nothing, and the block's own time-out ends the run.
    m_intercept = [this](const VyrexReplies::RdmRequest &request) {
        if (request.pid != kImageFile)
            return false;
        m_transport->injectLater(DeviceTransport::VYREX,
                                 VyrexReplies::rdmReplyTo(request, VyrexReplies::kRdmAck, be16(1) + be32(0)), kNode);
        return true;
    };
    startRun(1);
    QVERIFY2(driveToCompletion(), qPrintable(dump()));
    QCOMPARE(sendTimes(kImageFile).size(), 1);
    const QString timeout =
        QStringLiteral("Status: Timeout, State: Bootload Image File, Details - No response from %1").arg(prefix());
    QVERIFY2(lines().contains(timeout), qPrintable(dump()));
    QVERIFY(!dump().contains(QLatin1String("Part Complete, State: Bootload Image File")));
    // The summary followed the time-out, counted from the block's send.
    QCOMPARE(sendTimes(kSftVersion), QList<qint64>{sendTimes(kImageFile).constFirst() + Engine::kSetReplyTimeoutMs});
    QCOMPARE(m_completions->at(0).at(0).toBool(), false);
}

// ---- Summary ---------------------------------------------------------------------------

void tst_WvkSteps::summaryWaitsItsTimeOut()
{
    m_node.targetsAnswer = false;
    startRun(2);
    QVERIFY2(drive([this] { return sendTimes(kSftVersion).size() == 2; }), qPrintable(dump()));
    const QList<qint64> sent = sendTimes(kSftVersion);
    QCOMPARE(sent.at(1) - sent.at(0), qint64(Engine::kSummaryRequestPauseMs));
    // The time-out runs from the pause after the last request.
    const qint64 endsAt = sent.at(1) + Engine::kSummaryRequestPauseMs + Engine::kSummaryReplyTimeoutMs;
    m_clock->advance(endsAt - 1 - m_clock->now());
    QCoreApplication::processEvents();
    QVERIFY(!dump().contains(QLatin1String("No firmware reply")));
    QCOMPARE(m_completions->size(), 0);
    m_clock->advance(1);
    QVERIFY2(driveToCompletion(), qPrintable(dump()));
    QStringList tail;
    for (const QString &target : targetSerials(2))
        tail << QStringLiteral("Status: Timeout, State: Firmware Update Summary, Details - No firmware reply from "
                               "IP:%1 Serial:%2").arg(kNode, target);
    QCOMPARE(lines().mid(lines().size() - 2), tail);
    QCOMPARE(m_completions->at(0).at(0).toBool(), false);
}

void tst_WvkSteps::summaryRepliesDuringTheSendsDoNotEndIt()
{
    // The targets answer within the 20 ms between the summary requests: the
    // first answer must not end the summary while requests are still to
    // leave, and each target is reported once.
    startRun(3);
    QVERIFY2(driveToCompletion(), qPrintable(dump()));
    QCOMPARE(sendTimes(kSftVersion).size(), 3);
    QCOMPARE(lines().mid(lines().size() - 3), summaryLines(targetSerials(3), true));
    QCOMPARE(m_completions->size(), 1);
    QCOMPARE(m_completions->at(0).at(0).toBool(), true);
    // Nothing more once the run has ended.
    m_clock->advance(Engine::kSummaryReplyTimeoutMs * 2);
    QCOMPARE(m_completions->size(), 1);
    QVERIFY(!dump().contains(QLatin1String("No firmware reply")));
}

void tst_WvkSteps::abortFromAStatusLineEndsTheStepFirst()
{
    // Aborted from the first block's line by a receiver connected before
    // the others: every receiver has that line before the summary's, and
    // the summary asks the targets at once, 20 ms apart.
    const QString firstBlock = QStringLiteral("Status: Part Complete, State: Bootload Image File, Details - IP:%1 "
                                              "Packet Index:0 Hold Time:5 Bytes Transferred: 228").arg(kNode);
    startRun(2, [&] {
        connect(m_engine.get(), &VyrexFirmwareUpdateInterface::signalFirmwareUpdateStatus, this,
                [&](const QString &line) {
                    if (line == firstBlock)
                        m_engine->abortFirmwareUpdate();
                });
    });
    QVERIFY2(driveToCompletion(), qPrintable(dump()));
    const QStringList tail = QStringList{firstBlock} + summaryLines(targetSerials(2), false);
    QCOMPARE(lines().mid(lines().size() - tail.size()), tail);
    QCOMPARE(sendTimes(kImageFile).size(), 1);
    const qint64 abortedAt = sendTimes(kImageFile).constFirst() + m_node.holdMs;
    QCOMPARE(sendTimes(kSftVersion),
             (QList<qint64>{abortedAt, abortedAt + Engine::kSummaryRequestPauseMs}));
    QCOMPARE(m_completions->size(), 1);
    QCOMPARE(m_completions->at(0).at(0).toBool(), false);
}

// The node acknowledges the first device-mode query without the mode byte:
// that names no mode (it is not read as mode 0, "normal"), so the query is
// asked again when its time-out runs out, and the next answer counts.
void tst_WvkSteps::deviceModeWithoutItsModeIsNoAnswer()
{
    m_node.busyModes = 0;
    bool cutShort = false;
    m_intercept = [this, &cutShort](const VyrexReplies::RdmRequest &request) {
        if (request.pid != kDeviceMode || cutShort)
            return false;
        cutShort = true;
        m_transport->injectLater(DeviceTransport::VYREX,
                                 VyrexReplies::rdmReplyTo(request, VyrexReplies::kRdmAck, QByteArray()), kNode);
        return true;
    };
    startRun(1);
    QVERIFY2(driveToCompletion(), qPrintable(dump()));
    const QList<qint64> queries = sendTimes(kDeviceMode);
    QCOMPARE(queries.size(), 2);
    QCOMPARE(queries.at(1) - queries.at(0), qint64(Engine::kDeviceModeTimeoutMs));
    const QStringList modes = lines().filter(QStringLiteral("is in Mode"));
    QCOMPARE(modes, QStringList{QStringLiteral("Device - IP:%1, is in Mode 0.").arg(kNode)});
    QVERIFY(lines().contains(QStringLiteral("Status: In Progress, State: Device Mode Query, Details - IP:%1")
                                 .arg(kNode)));
    QCOMPARE(m_completions->size(), 1);
    QCOMPARE(m_completions->at(0).at(0).toBool(), true);
}

// ---- Input sanitation ------------------------------------------------------------------

// The image data goes to the node in file order, so a HEX file whose records
// are not one ascending contiguous run (here its second half comes first) is
// refused in input sanitation: the run ends with its lines and false, and not
// one request of the boot-load dialogue reaches the node.
void tst_WvkSteps::hexNotInOneRunIsRefusedBeforeTheDialogue()
{
    const QByteArray image = imageData();
    const qsizetype half = image.size() / 2;
    QByteArray text = IntelHexWriter::write(image.mid(half), quint32(half), 16);
    text.chop(12); // its end-of-file record
    text += IntelHexWriter::write(image.left(half), 0, 16);
    const QString file = m_dir.filePath(QStringLiteral("two-runs.hex"));
    QFile out(file);
    QVERIFY(out.open(QIODevice::WriteOnly));
    QCOMPARE(out.write(text), text.size());
    out.close();

    QSignalSpy discoveryReplies(m_reader.get(), &VyrexReadInterface::signalDiscoverReply);
    startEngine(2, file);
    QVERIFY2(driveToCompletion(), qPrintable(dump()));
    const QStringList expected{
        QStringLiteral("Status: In Progress, State: Input Sanitation, Details - Serial number list contains supported "
                       "devices. Type: WVK_DEVICE"),
        QStringLiteral("Status: Failed, State: Input Sanitation, Details - Hex file records are not one contiguous "
                       "ascending run, File: %1").arg(file),
        QStringLiteral("Status: Failed, State: Input Sanitization, Details - File integrity check failed, File: %1")
            .arg(file)};
    QCOMPARE(lines(), expected);
    QCOMPARE(m_completions->size(), 1);
    QCOMPARE(m_completions->at(0).at(0).toBool(), false);
    // The node's answer to the discovery (which follows the read interface's
    // own waits) starts nothing.
    QTRY_COMPARE_WITH_TIMEOUT(discoveryReplies.size(), 1, kEventWaitMs);
    m_clock->advance(Engine::kDiscoveryReplyTimeoutMs);
    QCoreApplication::processEvents();
    QCOMPARE(lines(), expected);
    QCOMPARE(requestSchedule(), QStringList());
    QCOMPARE(m_completions->size(), 1);
}

QTEST_GUILESS_MAIN(tst_WvkSteps)
#include "tst_wvksteps.moc"
