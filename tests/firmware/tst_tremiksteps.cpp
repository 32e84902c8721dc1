/*
 * Runs the Tremik update engine against an emulated supply and fixture and checks what it sends,
 * when it sends it and which status lines it emits. serveSupply installs a responder on the
 * recording transport. Discovery and blink-scan datagrams get fixed replies, and each RDM request
 * goes through answerRdm, which takes the next queued fault for that request's kind from m_faults
 * and builds the reply from fixtureAnswer. runEngine alternates between draining posted events and
 * jumping the manual clock to its next due single-shot, so every recorded send time is exact. init
 * resets the fixture state (faults, pages, page count, version) before each test, and cleanup
 * stops the rig.
 */
#include "firmwarestepstest.h"
#include "tremikfirmwareupdateinterface.h"

#include <QCoreApplication>
#include <QFile>
#include <QHash>
#include <QSet>
#include <QSignalSpy>
#include <QTest>

#include <functional>

// The Tremik engine's steps in-process on the manual clock: the supply and
// its fixture are emulated from the wire tables (discovery, blink scan and
// the RDM page-write dialogue), so every request's time and sequence number
// is read from the recording transport and every time-out is checked to the
// millisecond.
namespace {

using VyrexReplies::RdmRequest;

// What the emulated fixture does with one request.
enum Fault {
    // Faults are used up one per request of a kind, front first, from m_faults; once a kind's list
    // is empty, every later request of that kind gets Answer.
    Answer,          // what a working fixture answers
    Drop,            // nothing
    Nack,            // NACK_REASON, hardware fault
    CorruptChecksum, // its answer with a spoilt RDM checksum
    AckTimer,        // ACK_TIMER with the estimate kAckTimerEstimate
    WrongSequence,   // its answer under another sequence number
    ForeignSender,   // its answer from another address
    OtherUid,        // its answer from another fixture's UID
};

// The requests of the dialogue.
enum Ask { DeviceInfo, Version, PageSize, Unlock, Erase, PageCount, Page, Poll, Checksum, Reset, Other };
// Lies outside the Ask values, so requests() given it keeps every valid RDM request whatever its
// kind.
constexpr int kAnyAsk = -1;

// askOf maps these PIDs to kinds; the upload-parameter PID alone carries several kinds, told apart
// by its third data byte.
constexpr quint16 kPidDeviceInfo = 0x0060;
constexpr quint16 kPidVersion = 0x00C0;
constexpr quint16 kPidQueuedMessage = 0x0020;
constexpr quint16 kPidUnlock = 0xA000;
constexpr quint16 kPidUploadParameter = 0xA00C;
constexpr quint16 kPidPageWrite = 0xA00D;
// Sent as the NACK reason body; the engine reports it as "Error:2" in its retry and failure lines.
constexpr quint16 kNackHardwareFault = 0x0002;
// Both appear in the device-info answer and come back in the status line as "DeviceID: 20
// SoftwareID: 0x01000000", which pins the field offsets the engine reads.
constexpr quint16 kModel = 20;
constexpr quint32 kSoftwareId = 0x01000000;
// With the 130-byte image this gives three pages of 64, 64 and 2 bytes, hence the three Page
// entries in the expected schedule and image.mid(kPageSize) as "everything but page 0".
constexpr quint8 kPageSize = 64;
// Units of 100 ms.
constexpr quint16 kAckTimerEstimate = 20;
// Longer than any run of the test image on the real schedule.
constexpr qint64 kRunLimitMs = 300000;

// initTestCase requires this file to hold exactly 130 bytes; the page arithmetic in the tests
// depends on that size.
const QString kImage = QStringLiteral(FIRMWARE_TEST_DATA "/good-130.bin");
// m_version starts at the old version on each init and only a Reset request turns it into the new
// one, which the final verification and summary lines must show.
const QString kOldVersion = QStringLiteral("1.0.0");
const QString kNewVersion = QStringLiteral("2.0.0");

// Classifies a request by PID; for the upload-parameter PID the kind is the third data byte, e.g.
// data {x, y, 3} gives Erase and {x, y, 4} gives PageCount.
Ask askOf(const RdmRequest &request)
{
    switch (request.pid) {
    case kPidDeviceInfo:
        return DeviceInfo;
    case kPidVersion:
        return Version;
    case kPidQueuedMessage:
        return Poll;
    case kPidUnlock:
        return Unlock;
    case kPidPageWrite:
        return Page;
    case kPidUploadParameter:
        // A body of any length other than three selects 0xFF, which matches no case and falls to
        // Other without reading past the data.
        switch (request.data.size() == 3 ? quint8(request.data.at(2)) : 0xFF) {
        case 0:
            return Reset;
        case 1:
            return Checksum;
        case 2:
            return PageSize;
        case 3:
            return Erase;
        case 4:
            return PageCount;
        default:
            return Other;
        }
    default:
        return Other;
    }
}

// Most significant byte first: 0x0102 becomes {0x01, 0x02}.
QByteArray be16(quint16 value)
{
    QByteArray bytes(2, '\0');
    bytes[0] = char(value >> 8);
    bytes[1] = char(value & 0xFF);
    return bytes;
}

QByteArray be32(quint32 value)
{
    // High half then low half, so 0x01000000 becomes the bytes 01 00 00 00.
    return be16(quint16(value >> 16)) + be16(quint16(value));
}

// Each byte is cast to quint8 so values from 0x80 up add as 128 to 255 instead of negatives; the
// sum wraps modulo 2^32.
quint32 byteSum(const QByteArray &data)
{
    quint32 sum = 0;
    for (const char byte : data)
        sum += quint8(byte);
    return sum;
}

QByteArray imageBytes()
{
    QFile file(kImage);
    // Gives an empty array when the file cannot be opened, which makes the size check in
    // initTestCase fail.
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

} // namespace

// Builds on the rig of FirmwareStepsTest, whose m_transport, m_clock, m_reader and
// m_tremikDictionary each test uses; the members below are the emulated fixture's memory, reset in
// init.
class tst_TremikSteps : public FirmwareStepsTest
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void init();
    void cleanup();

    void updatesOneFixtureOnSchedule();
    // Each _data slot supplies rows for the slot of the same name after it, and QtTest runs that
    // slot once per row.
    void discoveryTimesOutAfterTwoSeconds_data();
    void discoveryTimesOutAfterTwoSeconds();
    void stepTimesOutOnSchedule_data();
    void stepTimesOutOnSchedule();
    void foreignRepliesAreIgnored_data();
    void foreignRepliesAreIgnored();
    void failuresOfEveryKindCountTogether_data();
    void failuresOfEveryKindCountTogether();
    void requestThatCannotLeaveEndsTheRun_data();
    void requestThatCannotLeaveEndsTheRun();
    void replyWaitsKeepTheRealScheduleUnderATimeScale();

private:
    // The emulated supply at kNode with the fixture kLightA: it answers the
    // discovery (unless `discovery` says otherwise), the blink scan and the
    // fixture's requests, each after the send, from the event loop.
    void serveSupply(Fault discovery = Answer);
    // Dispatches one sent datagram by its type; called by the responder for every datagram the
    // engine sends.
    void answer(const SentDatagrams::Entry &sent, Fault discovery);
    // Applies the next queued fault for the request's kind and injects the resulting reply.
    void answerRdm(const RdmRequest &request);
    // Returns the reply type and body of a working fixture and updates its memory; sets silent
    // when no reply should go out.
    std::pair<quint8, QByteArray> fixtureAnswer(const RdmRequest &request, Ask ask, bool &silent);

    // Engines from here run on the manual clock; the time-scale test builds its own without one.
    std::unique_ptr<TremikFirmwareUpdateInterface> makeEngine();
    // Runs the posted events, then the clock to its next single-shot, until
    // `done` holds; false when it never does within `limitMs` of the schedule.
    bool runEngine(const std::function<bool()> &done, qint64 limitMs = kRunLimitMs);
    // Drains posted events only and never moves the clock, so any time-out due later stays
    // pending.
    static void settle();
    // The RDM requests sent (of one kind), with the time each left.
    QList<std::pair<RdmRequest, qint64>> requests(int ask = kAnyAsk) const;
    // Counts requests the transport recorded, including one it refused, which the refusal test
    // relies on.
    int sent(Ask ask) const { return int(requests(ask).size()); }
    // The "IP:... Serial:..." text that status lines put after "Details - ".
    QString ipSerial() const
    {
        return QStringLiteral("IP:%1 Serial:%2").arg(kNode, lightText(kLightA));
    }

    // Keyed by Ask cast to int; a missing key or an empty list means every request of that kind is
    // answered normally.
    QHash<int, QList<Fault>> m_faults;
    // The fixture's page memory by page number; QMap iterates in key order, so concatenating its
    // values yields the pages in page order.
    QMap<quint16, QByteArray> m_pages;
    // Set only by a PageCount request; the checksum sums pages 0 up to this count minus one.
    quint16 m_pageCount = 0;
    // Reported to Version requests; changes only on Reset.
    QString m_version;
};

void tst_TremikSteps::initTestCase()
{
    // The engine under test needs the Tremik dictionary that this loads into the rig.
    loadDictionaries();
    QCOMPARE(imageBytes().size(), 130);
}

void tst_TremikSteps::init()
{
    // Every test starts with no faults, no pages, a count of zero and the old version, so rows of
    // a data-driven test do not affect each other.
    startRig();
    m_faults.clear();
    m_pages.clear();
    m_pageCount = 0;
    m_version = kOldVersion;
}

void tst_TremikSteps::cleanup()
{
    stopRig();
}

// ---- The emulated supply --------------------------------------------------------

void tst_TremikSteps::serveSupply(Fault discovery)
{
    // The discovery fault is captured by value; every datagram the engine sends passes through
    // answer.
    m_transport->setResponder([this, discovery](const SentDatagrams::Entry &sent) { answer(sent, discovery); });
}

void tst_TremikSteps::answer(const SentDatagrams::Entry &sent, Fault discovery)
{
    // Only VYREX datagrams to kNode are answered; everything else goes unanswered, as if no device
    // were there.
    if (sent.protocol != DeviceTransport::VYREX || sent.address != kNode)
        return;
    // Read from the outgoing datagram so the reply can echo it, or deliberately miss it.
    const quint32 sequence = SentDatagrams::sequenceOf(sent.datagram);
    switch (SentDatagrams::typeOf(sent.datagram)) {
    case VyrexReplies::kDiscoveryType: {
        if (discovery == Drop)
            return;
        // The reply names its address in its body: another one there is
        // another device's answer.
        const QString named = discovery == ForeignSender ? kForeign : kNode;
        // An offset of 1000 ensures the reply matches no outstanding discovery, so the engine must
        // keep waiting.
        const quint32 number = discovery == WrongSequence ? sequence + 1000 : sequence;
        m_transport->injectLater(DeviceTransport::VYREX,
                                 VyrexReplies::discoveryReply(number, named, kTremikSupply, QStringLiteral("V1"),
                                                              QStringLiteral("node")),
                                 kNode);
        return;
    }
    // kLightA is the only fixture reported, and the only destination answerRdm responds to.
    case VyrexReplies::kBlinkScan2Type:
        m_transport->injectLater(DeviceTransport::VYREX, VyrexReplies::blinkScan2Reply(sequence, false, 1, {kLightA}),
                                 kNode);
        return;
    case VyrexReplies::kRdmGetType:
    case VyrexReplies::kRdmSetType:
        // GET and SET datagrams decode into the same RdmRequest and share one emulation.
        answerRdm(VyrexReplies::rdmRequest(sent.datagram));
        return;
    default:
        return;
    }
}

void tst_TremikSteps::answerRdm(const RdmRequest &request)
{
    // Invalid requests and requests to any other UID are left unanswered.
    if (!request.valid || request.destination != kLightA)
        return;
    const Ask ask = askOf(request);
    // operator[] inserts an empty list for kinds with no faults, which the next line turns into
    // Answer.
    QList<Fault> &faults = m_faults[ask];
    const Fault fault = faults.isEmpty() ? Answer : faults.takeFirst();
    // Returning before fixtureAnswer leaves the fixture untouched: a dropped Page is not kept and
    // a dropped PageCount is not recorded.
    if (fault == Drop)
        return;
    bool silent = false;
    // Runs for every non-Drop fault, so the fixture's state changes even when the reply is then
    // spoilt or replaced.
    auto [type, data] = fixtureAnswer(request, ask, silent);
    // Only Reset sets silent; no fault can force a reply to it.
    if (silent)
        return;
    // A poll's reply is built with the page-write PID; every other kind passes 0.
    quint16 pid = ask == Poll ? kPidPageWrite : 0;
    // The page fixtureAnswer just stored is removed again, so a NACKed page is missing from the
    // checksum; the page-0 row of the failures test relies on this.
    if (fault == Nack) {
        type = VyrexReplies::kRdmNackReason;
        data = be16(kNackHardwareFault);
        if (ask == Page)
            m_pages.remove(quint16(SentDatagrams::be16(request.data, 0)));
    } else if (fault == AckTimer) {
        // The body becomes the estimate in units of 100 ms; the engine must then poll with
        // queued-message requests rather than take this as the page's result.
        type = VyrexReplies::kRdmAckTimer;
        data = be16(kAckTimerEstimate);
    }
    // The identity faults differ from Answer only in one field of the reply: sequence number,
    // responder UID or sender address.
    const quint32 sequence = fault == WrongSequence ? request.sequence + 1000 : request.sequence;
    const quint64 responder = fault == OtherUid ? kLightB : kLightA;
    const QString from = fault == ForeignSender ? kForeign : kNode;
    m_transport->injectLater(DeviceTransport::VYREX,
                             VyrexReplies::rdmReplyTo(request, type, data, responder, pid, sequence,
                                                      fault == CorruptChecksum),
                             from);
}

// A working fixture, as the simulated ones of the lab: it keeps the pages it
// is sent and sums them for the checksum; the reset is not answered and
// brings up the new version.
std::pair<quint8, QByteArray> tst_TremikSteps::fixtureAnswer(const RdmRequest &request, Ask ask, bool &silent)
{
    const quint8 ack = VyrexReplies::kRdmAck;
    switch (ask) {
    case DeviceInfo:
        // A 19-byte body (2 + 2 + 2 + 4 + 9): model in bytes 2 to 3 and software ID in bytes 6 to
        // 9, as the expected status line confirms.
        return {ack, be16(0x0100) + be16(kModel) + be16(0x0101) + be32(kSoftwareId) + QByteArray(9, '\0')};
    case Version:
        // The version text as UTF-8 with no terminator.
        return {ack, m_version.toUtf8()};
    case PageSize:
        return {ack, QByteArray(1, char(kPageSize))};
    case Checksum: {
        // A page never kept adds nothing, because value() returns an empty array; with all three
        // pages the sum equals byteSum of the image.
        QByteArray kept;
        for (quint16 page = 0; page < m_pageCount; ++page)
            kept += m_pages.value(page);
        return {ack, be32(byteSum(kept))};
    }
    case Erase:
        // Clears the pages but keeps m_pageCount.
        m_pages.clear();
        return {ack, {}};
    case PageCount:
        // The count is the first two data bytes; a later PageCount overwrites it.
        m_pageCount = quint16(SentDatagrams::be16(request.data, 0));
        return {ack, {}};
    case Page:
        // The first two bytes name the page and the rest is its content; writing the same page
        // number again replaces what was kept.
        m_pages.insert(quint16(SentDatagrams::be16(request.data, 0)), request.data.mid(2));
        return {ack, {}};
    case Reset:
        // The new version is visible to the next Version request, the one the engine sends after
        // its reset pause.
        m_version = kNewVersion;
        silent = true;
        return {ack, {}};
    case Unlock:
    case Poll:
        return {ack, {}};
    case Other:
        break;
    }
    // Any request the emulation does not know is NACKed with the hardware-fault reason.
    return {VyrexReplies::kRdmNackReason, be16(kNackHardwareFault)};
}

// ---- Running the engine on the manual clock ----------------------------------------

std::unique_ptr<TremikFirmwareUpdateInterface> tst_TremikSteps::makeEngine()
{
    // The engine is given the rig's reader, transport and dictionary; setClock makes its timers
    // fire only when m_clock advances.
    auto engine = std::make_unique<TremikFirmwareUpdateInterface>(m_reader.get(), m_transport.get(),
                                                                  m_tremikDictionary.get());
    engine->setClock(m_clock.get());
    return engine;
}

// Twenty-five passes bound how long a chain of posted events can be and still complete within one
// settle.
void tst_TremikSteps::settle()
{
    // A reply leads to a transition, the next step's entry and its request:
    // each link is one more pass of the posted events.
    for (int pass = 0; pass < 25; ++pass)
        QCoreApplication::processEvents();
}

bool tst_TremikSteps::runEngine(const std::function<bool()> &done, qint64 limitMs)
{
    // An absolute deadline on the manual clock, so a run that keeps rescheduling still ends.
    const qint64 limit = m_clock->now() + limitMs;
    for (;;) {
        settle();
        if (done())
            return true;
        // A negative value is taken as nothing scheduled, and the run cannot progress any further.
        const qint64 due = m_clock->nextDue();
        if (due < 0 || due > limit)
            return false;
        // Jumps exactly to the due time so timers fire on their millisecond: with now at 1000 and
        // due at 1500, it advances by 500.
        m_clock->advance(due - m_clock->now());
    }
}

QList<std::pair<RdmRequest, qint64>> tst_TremikSteps::requests(int ask) const
{
    QList<std::pair<RdmRequest, qint64>> list;
    // Datagrams that do not decode as valid RDM requests, such as the discovery and blink scan,
    // are left out.
    for (const SentDatagrams::Entry &sent : m_transport->sentWith(DeviceTransport::VYREX)) {
        const RdmRequest request = VyrexReplies::rdmRequest(sent.datagram);
        if (request.valid && (ask == kAnyAsk || askOf(request) == ask))
            list.append({request, sent.atMs});
    }
    return list;
}

// ---- Tests ------------------------------------------------------------------------------

// A whole update of one fixture: every request in order, spaced by the
// engine's pauses only (the fixture answers at once), each with a sequence
// number of its own, and a run that completes true with its summary.
void tst_TremikSteps::updatesOneFixtureOnSchedule()
{
    // With no faults queued, every request is answered at once, so the only gaps between sends are
    // the engine's own pauses.
    serveSupply();
    auto engine = makeEngine();
    QSignalSpy lines(engine.get(), &VyrexFirmwareUpdateInterface::signalFirmwareUpdateStatus);
    QSignalSpy completions(engine.get(), qOverload<bool>(&VyrexFirmwareUpdateInterface::signalFirmwareUpdateComplete));
    engine->startFirmwareUpdate(kNode, true, kImage);
    // On failure the message lists every status line so far.
    QVERIFY2(runEngine([&] { return !completions.isEmpty(); }), qPrintable(linesOf(lines).join(QLatin1Char('\n'))));
    QCOMPARE(completions.at(0).at(0).toBool(), true);

    using P = TremikFirmwareUpdateInterface;
    // The first three requests follow each answer with no pause; the final Version comes
    // kResetPauseMs after the unanswered Reset.
    const QList<std::pair<Ask, qint64>> expected{
        {DeviceInfo, 0}, {Version, 0}, {PageSize, 0}, {Unlock, P::kShortPauseMs}, {Erase, P::kUnlockPauseMs},
        {PageCount, P::kErasePauseMs}, {Page, P::kShortPauseMs}, {Page, P::kShortPauseMs}, {Page, P::kShortPauseMs},
        {Checksum, P::kShortPauseMs}, {Reset, P::kShortPauseMs}, {Version, P::kResetPauseMs},
    };
    const QList<std::pair<RdmRequest, qint64>> sentRequests = requests();
    QList<std::pair<Ask, qint64>> schedule;
    QSet<quint32> sequences;
    for (qsizetype k = 0; k < sentRequests.size(); ++k) {
        // The first request's gap is taken as 0, matching the first expected entry.
        const qint64 gap = k == 0 ? 0 : sentRequests.at(k).second - sentRequests.at(k - 1).second;
        schedule.append({askOf(sentRequests.at(k).first), gap});
        sequences.insert(sentRequests.at(k).first.sequence);
    }
    QCOMPARE(schedule, expected);
    // A set as large as the list means no two requests shared a sequence number.
    QCOMPARE(sequences.size(), sentRequests.size());
    // The pages the fixture kept are the image.
    QByteArray written;
    // Key order puts the pages back in sequence, so an exact match with the file proves each page
    // went out whole and in place.
    for (const QByteArray &page : std::as_const(m_pages))
        written += page;
    QCOMPARE(written, imageBytes());

    const QString light = lightText(kLightA);
    const QStringList all = linesOf(lines);
    const QStringList tail{
        QStringLiteral("Status: Complete, State: Verify Firmware Version, Details - %1 Firmware Version: %2")
            .arg(ipSerial(), kNewVersion),
        QStringLiteral("Status: Firmware Update Complete for Device %1, Remaining Devices: 0").arg(light),
        QStringLiteral("Status: All Devices Complete"),
        QStringLiteral("\nSummary:"),
        QStringLiteral("Serial: %1, Firmware Version: %2").arg(light, kNewVersion),
    };
    // Only the last lines are fixed; earlier progress lines may vary in number.
    QCOMPARE(all.mid(all.size() - tail.size()), tail);
    // The engine's current status is its last emitted line.
    QCOMPARE(engine->getCurrentStatus(), tail.last());
    QVERIFY(all.contains(QStringLiteral("Status: Complete, State: Erase Device, Details - %1").arg(ipSerial())));
    QVERIFY(all.contains(QStringLiteral("Status: In Progress, State: Device Info, Details - %1 Port:0 DeviceID: 20 "
                                        "SoftwareID: 0x01000000").arg(ipSerial())));
}

// The supply's discovery waits exactly 2 s from the moment it left; an
// answer with another number or naming another address does not end it.
void tst_TremikSteps::discoveryTimesOutAfterTwoSeconds_data()
{
    QTest::addColumn<int>("discovery");
    QTest::newRow("no answer") << int(Drop);
    QTest::newRow("another sequence number") << int(WrongSequence);
    QTest::newRow("another address") << int(ForeignSender);
}

void tst_TremikSteps::discoveryTimesOutAfterTwoSeconds()
{
    QFETCH(int, discovery);
    serveSupply(Fault(discovery));
    auto engine = makeEngine();
    QSignalSpy lines(engine.get(), &VyrexFirmwareUpdateInterface::signalFirmwareUpdateStatus);
    QSignalSpy completions(engine.get(), qOverload<bool>(&VyrexFirmwareUpdateInterface::signalFirmwareUpdateComplete));
    engine->startFirmwareUpdate(kNode, true, kImage);
    // Collects the send time of every discovery to kNode; re-reading it after the time-out shows
    // whether one was resent.
    const auto discoveries = [this] {
        QList<qint64> times;
        for (const SentDatagrams::Entry &sent : m_transport->sentWith(DeviceTransport::VYREX)) {
            if (SentDatagrams::typeOf(sent.datagram) == VyrexReplies::kDiscoveryType && sent.address == kNode)
                times << sent.atMs;
        }
        return times;
    };
    // A real-time wait, since the discovery leaves from the event loop and not on a clock step.
    QTRY_COMPARE_WITH_TIMEOUT(discoveries().size(), 1, kEventWaitMs);
    settle();
    const QString line = QStringLiteral("Status: Timeout, State: Input Sanitization, Details - Cannot discover device "
                                        "at IP:%1").arg(kNode);
    // The discovery left at the current clock time, so the time-out is counted from here.
    QCOMPARE(discoveries().first(), m_clock->now());
    // One millisecond short of the time-out, neither the line nor a completion may appear yet.
    m_clock->advance(TremikFirmwareUpdateInterface::kSanitizationTimeoutMs - 1);
    settle();
    QVERIFY(!linesOf(lines).contains(line));
    QVERIFY(completions.isEmpty());
    m_clock->advance(1);
    // Checked without settling: the time-out line is emitted inside advance, while completion
    // arrives through the event loop.
    QCOMPARE(linesOf(lines).last(), line);
    QTRY_COMPARE_WITH_TIMEOUT(completions.size(), 1, kEventWaitMs);
    QCOMPARE(completions.at(0).at(0).toBool(), false);
    // The discovery was not sent again, nor any request to a fixture.
    QCOMPARE(discoveries().size(), 1);
    // No RDM request left, so the engine never got past discovery.
    QCOMPARE(requests().size(), 0);
}

// A step that is never answered is sent five times, each try its time-out
// after the one before with a number of its own; the fifth time-out ends the
// run to the millisecond.
void tst_TremikSteps::stepTimesOutOnSchedule_data()
{
    QTest::addColumn<int>("ask");
    QTest::addColumn<int>("answeredFirst");
    QTest::addColumn<int>("timeoutMs");
    QTest::addColumn<QString>("state");
    QTest::addColumn<int>("page");

    const int step = TremikFirmwareUpdateInterface::kStepTimeoutMs;
    QTest::newRow("device info") << int(DeviceInfo) << 0 << step << "Device Info" << -1;
    QTest::newRow("version") << int(Version) << 0 << step << "Firmware Version" << -1;
    QTest::newRow("page size") << int(PageSize) << 0 << step << "Firmware Page Size" << -1;
    QTest::newRow("unlock") << int(Unlock) << 0 << step << "Device Unlock" << -1;
    QTest::newRow("erase") << int(Erase) << 0 << step << "Device Erase" << -1;
    QTest::newRow("page count") << int(PageCount) << 0 << step << "Send Number of Firmware Pages" << -1;
    // One answered page, page 0, goes first, so the dropped tries are page 1's.
    QTest::newRow("page 1") << int(Page) << 1 << step << "Write Firmware Pages" << 1;
    // The poll waits its own time-out instead of the step time-out, and its lines name page 1,
    // whose write was answered ACK_TIMER.
    QTest::newRow("queued-message poll") << int(Poll) << 0 << TremikFirmwareUpdateInterface::kAckPollTimeoutMs
                                         << "Write Firmware Pages" << 1;
    QTest::newRow("checksum") << int(Checksum) << 0 << step << "Verify Checksum" << -1;
    // The first Version, before the reset, is answered; only the post-reset ones are dropped.
    QTest::newRow("version after the reset") << int(Version) << 1 << step << "Verify Firmware Version" << -1;
}

void tst_TremikSteps::stepTimesOutOnSchedule()
{
    QFETCH(int, ask);
    QFETCH(int, answeredFirst);
    QFETCH(int, timeoutMs);
    QFETCH(QString, state);
    QFETCH(int, page);
    constexpr int kTries = TremikFirmwareUpdateInterface::kMaxTries;
    // answeredFirst Answers, then a Drop for every try, so the step never succeeds.
    QList<Fault> faults(answeredFirst, Answer);
    faults.append(QList<Fault>(kTries, Drop));
    m_faults.insert(ask, faults);
    // The poll follows a page write answered ACK_TIMER: page 1's.
    if (ask == Poll)
        m_faults.insert(Page, {Answer, AckTimer});
    serveSupply();
    auto engine = makeEngine();
    QSignalSpy lines(engine.get(), &VyrexFirmwareUpdateInterface::signalFirmwareUpdateStatus);
    QSignalSpy completions(engine.get(), qOverload<bool>(&VyrexFirmwareUpdateInterface::signalFirmwareUpdateComplete));
    engine->startFirmwareUpdate(kNode, true, kImage);
    const int total = answeredFirst + kTries;
    // Stops as soon as the last try has gone out, before its time-out, so the timing of the final
    // time-out can be checked below.
    QVERIFY2(runEngine([&] { return sent(Ask(ask)) == total; }), qPrintable(linesOf(lines).join(QLatin1Char('\n'))));

    // Only the dropped tries count; answered requests of the same kind come first and are cut off.
    const QList<std::pair<RdmRequest, qint64>> tries = requests(Ask(ask)).mid(answeredFirst);
    QSet<quint32> sequences;
    for (qsizetype k = 0; k < tries.size(); ++k) {
        sequences.insert(tries.at(k).first.sequence);
        if (k > 0)
            QCOMPARE(tries.at(k).second - tries.at(k - 1).second, qint64(timeoutMs));
    }
    QCOMPARE(sequences.size(), kTries);
    // The last try just left, so the advances below are measured from it.
    QCOMPARE(tries.last().second, m_clock->now());

    const QString pageText = page < 0 ? QString() : QStringLiteral(" Page:%1").arg(page);
    QStringList expected;
    // Retry lines for tries 1 to kTries minus 1: with five tries, Tries:1 to Tries:4.
    for (int count = 1; count < kTries; ++count)
        expected << QStringLiteral("Status: Timeout - Retrying, State: %1, Details - %2%3 Tries:%4")
                        .arg(state, ipSerial(), pageText)
                        .arg(count);
    const QString last = QStringLiteral("Status: Failed - Timeout (Max Tries Reached), State: %1, Details - %2%3 "
                                        "Tries:%4").arg(state, ipSerial(), pageText).arg(kTries);
    m_clock->advance(timeoutMs - 1);
    settle();
    QStringList all = linesOf(lines);
    QVERIFY(!all.contains(last));
    QCOMPARE(all.mid(all.size() - expected.size()), expected);
    QVERIFY(completions.isEmpty());
    m_clock->advance(1);
    // The failure line is emitted during advance itself; completion needs a settle afterwards.
    QCOMPARE(linesOf(lines).last(), last);
    settle();
    QCOMPARE(completions.size(), 1);
    QCOMPARE(completions.at(0).at(0).toBool(), false);
    // Nothing more is sent after the end.
    const qsizetype count = requests().size();
    // Far past every time-out, to show that no timer is still pending after the end.
    m_clock->advance(kRunLimitMs);
    settle();
    QCOMPARE(requests().size(), count);
}

// An answer from another address, with another sequence number or from
// another fixture leaves the step waiting: it times out exactly a step
// time-out after its request, and the next try goes on.
void tst_TremikSteps::foreignRepliesAreIgnored_data()
{
    QTest::addColumn<int>("fault");
    QTest::addColumn<bool>("ignored");
    QTest::newRow("its answer") << int(Answer) << false;
    QTest::newRow("another sender") << int(ForeignSender) << true;
    QTest::newRow("another sequence number") << int(WrongSequence) << true;
    QTest::newRow("another fixture") << int(OtherUid) << true;
}

void tst_TremikSteps::foreignRepliesAreIgnored()
{
    QFETCH(int, fault);
    QFETCH(bool, ignored);
    // Only the first DeviceInfo gets the fault; the retry is answered normally.
    m_faults.insert(DeviceInfo, {Fault(fault)});
    serveSupply();
    auto engine = makeEngine();
    QSignalSpy lines(engine.get(), &VyrexFirmwareUpdateInterface::signalFirmwareUpdateStatus);
    engine->startFirmwareUpdate(kNode, true, kImage);
    // Waits for the first try only, so the clock stays short of its time-out.
    QVERIFY(runEngine([&] { return sent(DeviceInfo) == 1; }));
    settle();
    const qint64 sentAt = requests(DeviceInfo).first().second;
    const QString timeout = QStringLiteral("Status: Timeout - Retrying, State: Device Info, Details - %1 Tries:1")
                                .arg(ipSerial());
    const QString info = QStringLiteral("Status: In Progress, State: Device Info, Details - %1 Port:0 DeviceID: 20 "
                                        "SoftwareID: 0x01000000").arg(ipSerial());
    // The device-info line appears only when the reply was accepted.
    QCOMPARE(linesOf(lines).contains(info), !ignored);
    // Moves the clock to one millisecond before the time-out, counted from the send time.
    m_clock->advance(sentAt + TremikFirmwareUpdateInterface::kStepTimeoutMs - 1 - m_clock->now());
    settle();
    QVERIFY(!linesOf(lines).contains(timeout));
    QCOMPARE(sent(DeviceInfo), 1);
    m_clock->advance(1);
    settle();
    QCOMPARE(linesOf(lines).contains(timeout), ignored);
    if (!ignored)
        return;
    // The second try, with a new number, is answered and the run goes on.
    QCOMPARE(sent(DeviceInfo), 2);
    // The retry leaves exactly one step time-out after the first try, on the timer itself.
    QCOMPARE(requests(DeviceInfo).last().second, sentAt + TremikFirmwareUpdateInterface::kStepTimeoutMs);
    QVERIFY(requests(DeviceInfo).last().first.sequence != requests(DeviceInfo).first().first.sequence);
    QVERIFY(linesOf(lines).contains(info));
}

// Time-outs, NACKs and corrupt answers count together; an ACK clears the
// count; the fifth failure ends the run with the line of its own kind, except
// on page 0, which is skipped.
void tst_TremikSteps::failuresOfEveryKindCountTogether_data()
{
    QTest::addColumn<int>("ask");
    QTest::addColumn<QList<int>>("faults");
    QTest::addColumn<QStringList>("expected");
    QTest::addColumn<bool>("success");

    const QString info = QStringLiteral("State: Device Info, Details - %1");
    // Each row lists the faults for one kind's tries in order and the lines they must produce as
    // one contiguous run.
    QTest::newRow("GET step, timeout fifth")
        << int(DeviceInfo) << QList<int>{Nack, CorruptChecksum, Drop, Nack, Drop}
        << QStringList{"Status: Nack Received - Retrying, " + info + " Error:2 Tries:1",
                       "Status: Invalid Get Response - Retrying, " + info + " Tries:2",
                       "Status: Timeout - Retrying, " + info + " Tries:3",
                       "Status: Nack Received - Retrying, " + info + " Error:2 Tries:4",
                       "Status: Failed - Timeout (Max Tries Reached), " + info + " Tries:5"}
        << false;
    const QString unlock = QStringLiteral("State: Device Unlock, Details - %1");
    QTest::newRow("SET step, NACK fifth")
        << int(Unlock) << QList<int>{CorruptChecksum, Nack, Drop, CorruptChecksum, Nack}
        << QStringList{"Status: Invalid Set Response - Retrying, " + unlock + " Tries:1",
                       "Status: Nack Received - Retrying, " + unlock + " Error:2 Tries:2",
                       "Status: Timeout - Retrying, " + unlock + " Tries:3",
                       "Status: Invalid Set Response - Retrying, " + unlock + " Tries:4",
                       "Status: Failed - Nack Received (Max Tries Reached), " + unlock + " Error:2 Tries:5"}
        << false;
    // The fifth try is answered, so the failure count resets and the run completes.
    QTest::newRow("four failures, then an ACK")
        << int(PageSize) << QList<int>{Drop, Nack, CorruptChecksum, Drop, Answer}
        << QStringList{"Status: Timeout - Retrying, State: Firmware Page Size, Details - %1 Tries:1",
                       "Status: Nack Received - Retrying, State: Firmware Page Size, Details - %1 Error:2 Tries:2",
                       "Status: Invalid Get Response - Retrying, State: Firmware Page Size, Details - %1 Tries:3",
                       "Status: Timeout - Retrying, State: Firmware Page Size, Details - %1 Tries:4",
                       "Status: Complete, State: Firmware Page Size, Details - %1 Firmware Page Size: 64"}
        << true;
    const QString pages = QStringLiteral("State: Write Firmware Pages, Details - %1");
    // After the fifth failure page 0 is skipped; the run still fails because the checksum no
    // longer matches.
    QTest::newRow("page 0 is skipped")
        << int(Page) << QList<int>{Nack, Drop, CorruptChecksum, Nack, Nack}
        << QStringList{"Status: Nack Received - Retrying, " + pages + " Error:2 Page:0 Tries:1",
                       "Status: Timeout - Retrying, " + pages + " Page:0 Tries:2",
                       "Status: Invalid Set Response - Retrying, " + pages + " Page:0 Tries:3",
                       "Status: Nack Received - Retrying, " + pages + " Error:2 Page:0 Tries:4",
                       "Status: Nack Received (Max Tries Reached) - Forcing Next Page, " + pages + " Page:0 Tries:5",
                       "Status: Page Write Complete, " + pages + " Page:1",
                       "Status: Page Write Complete, " + pages + " Page:2"}
        << false;
}

void tst_TremikSteps::failuresOfEveryKindCountTogether()
{
    QFETCH(int, ask);
    QFETCH(QList<int>, faults);
    QFETCH(QStringList, expected);
    QFETCH(bool, success);
    QList<Fault> list;
    for (int fault : faults)
        list << Fault(fault);
    m_faults.insert(ask, list);
    serveSupply();
    auto engine = makeEngine();
    QSignalSpy lines(engine.get(), &VyrexFirmwareUpdateInterface::signalFirmwareUpdateStatus);
    QSignalSpy completions(engine.get(), qOverload<bool>(&VyrexFirmwareUpdateInterface::signalFirmwareUpdateComplete));
    engine->startFirmwareUpdate(kNode, true, kImage);
    QVERIFY(runEngine([&] { return !completions.isEmpty(); }));
    QCOMPARE(completions.at(0).at(0).toBool(), success);

    // Fills the IP and serial into the %1 each row left open.
    for (QString &line : expected)
        line = line.arg(ipSerial());
    const QStringList all = linesOf(lines);
    // Finds where the expected run starts, then requires the lines that follow to match it
    // exactly.
    const qsizetype first = all.indexOf(expected.first());
    QVERIFY2(first >= 0, qPrintable(all.join(QLatin1Char('\n'))));
    QCOMPARE(all.mid(first, expected.size()), expected);
    // Every try went out with a number of its own.
    QSet<quint32> sequences;
    for (const auto &[request, at] : requests(Ask(ask)))
        sequences.insert(request.sequence);
    // Every try of the kind, failed or not, carried a distinct sequence number.
    QCOMPARE(sequences.size(), sent(Ask(ask)));
    if (ask == Page) {
        // The device summed the pages it kept, without page 0: the checksum
        // step catches the loss.
        const QByteArray image = imageBytes();
        // Both checksums are printed as eight zero-padded hex digits; the received one lacks page
        // 0's bytes.
        QCOMPARE(all.last(), QStringLiteral("Status: Failed, State: Verify Checksum, Details - %1 Received "
                                            "Checksum:0x%2 Expected Checksum:0x%3")
                                 .arg(ipSerial())
                                 .arg(byteSum(image.mid(kPageSize)), 8, 16, QLatin1Char('0'))
                                 .arg(byteSum(image), 8, 16, QLatin1Char('0')));
    }
}

// A request the transport refuses ends the run at once with the step's own
// line; nothing waits for an answer.
void tst_TremikSteps::requestThatCannotLeaveEndsTheRun_data()
{
    QTest::addColumn<int>("ask");
    QTest::addColumn<int>("sentBefore");
    QTest::addColumn<QString>("line");

    const QString failed = QStringLiteral("Status: Failed, State: ");
    QTest::newRow("device info") << int(DeviceInfo) << 0
                                 << failed + "Device Info, Details - Unable to send Device Info command to %1";
    QTest::newRow("version") << int(Version) << 0
                             << failed + "Software Version, Details - Unable to send Software Version command to %1";
    QTest::newRow("page size") << int(PageSize) << 0
                               << failed + "Firmware Page Size, Details - Unable to send Get Page Size command to %1";
    QTest::newRow("unlock") << int(Unlock) << 0
                            << failed + "Device Unlock, Details - Unable to send Device Unlock command to %1";
    QTest::newRow("erase") << int(Erase) << 0
                           << failed + "Device Setup, Details - Unable to send Device Erase command to %1";
    QTest::newRow("page count")
        << int(PageCount) << 0
        << failed + "Send Number of Firmware Pages, Details - Unable to send Number of Pages command to %1";
    QTest::newRow("page 1") << int(Page) << 1
                            << failed + "Write Firmware Pages, Details - Unable to send Write Firmware Page command to "
                                        "%1 Page:1";
    QTest::newRow("queued-message poll")
        << int(Poll) << 0
        << failed + "Write Firmware Pages, Details - Unable to send Write Firmware Page command to %1 Page:0";
    QTest::newRow("checksum") << int(Checksum) << 0
                              << failed + "Verify Checksum, Details - Unable to send Get Checksum command to %1";
    QTest::newRow("reset") << int(Reset) << 0
                           << failed + "Device Reset, Details - Unable to send Device Reset command to %1";
    QTest::newRow("version after the reset")
        << int(Version) << 1
        << failed + "Verify Firmware Version, Details - Unable to send Software Version command to %1";
}

void tst_TremikSteps::requestThatCannotLeaveEndsTheRun()
{
    QFETCH(int, ask);
    QFETCH(int, sentBefore);
    QFETCH(QString, line);
    // The poll only happens after a page write is answered ACK_TIMER, here page 0's, hence Page:0
    // in its line.
    if (ask == Poll)
        m_faults.insert(Page, {AckTimer});
    int seen = 0;
    // Refuses only requests of the given kind after sentBefore of them were let through: with
    // sentBefore 1, the first Version passes (seen goes from 0 to 1) and the second is refused;
    // short-circuiting means seen counts only that kind.
    m_transport->accept = [ask, sentBefore, &seen](const QByteArray &datagram) {
        const RdmRequest request = VyrexReplies::rdmRequest(datagram);
        return !request.valid || askOf(request) != ask || seen++ < sentBefore;
    };
    serveSupply();
    auto engine = makeEngine();
    QSignalSpy lines(engine.get(), &VyrexFirmwareUpdateInterface::signalFirmwareUpdateStatus);
    QSignalSpy completions(engine.get(), qOverload<bool>(&VyrexFirmwareUpdateInterface::signalFirmwareUpdateComplete));
    engine->startFirmwareUpdate(kNode, true, kImage);
    // A refused request is still in the transport's record, so the run waits for sentBefore + 1 of
    // them.
    QVERIFY(runEngine([&] { return sent(Ask(ask)) == sentBefore + 1; }));
    const qint64 refusedAt = m_clock->now();
    settle();
    QVERIFY2(!completions.isEmpty(), qPrintable(linesOf(lines).join(QLatin1Char('\n'))));
    QCOMPARE(completions.at(0).at(0).toBool(), false);
    // The clock did not move between the refusal and the end, so the engine waited for no
    // time-out.
    QCOMPARE(m_clock->now(), refusedAt);
    const QStringList all = linesOf(lines);
    QCOMPARE(all.last(), line.arg(ipSerial()));
    QCOMPARE(sent(Ask(ask)), sentBefore + 1);
}

// With a time scale of its own the engine shortens its pauses, not the
// wait for a device's answer: the discovery still waits 2 s of real time.
void tst_TremikSteps::replyWaitsKeepTheRealScheduleUnderATimeScale()
{
    // At 0.05, the two-second sanitization wait scaled would be 100 ms, well below
    // kWellPastScaledWaitMs.
    constexpr double kTimeScale = 0.05;
    constexpr int kWellPastScaledWaitMs = 500;
    serveSupply(Drop);
    // No setClock here, so the engine's timers run in real time.
    TremikFirmwareUpdateInterface engine(m_reader.get(), m_transport.get(), m_tremikDictionary.get());
    engine.setTimeScale(kTimeScale);
    QSignalSpy lines(&engine, &VyrexFirmwareUpdateInterface::signalFirmwareUpdateStatus);
    QSignalSpy completions(&engine, qOverload<bool>(&VyrexFirmwareUpdateInterface::signalFirmwareUpdateComplete));
    engine.startFirmwareUpdate(kNode, true, kImage);
    const QString line = QStringLiteral("Status: Timeout, State: Input Sanitization, Details - Cannot discover device "
                                        "at IP:%1").arg(kNode);
    // The scaled wait would have been 100 ms.
    QTest::qWait(kWellPastScaledWaitMs);
    QVERIFY(!linesOf(lines).contains(line));
    QVERIFY(completions.isEmpty());
    // A generous real-time limit of ten times the sanitization wait, so a slow machine still sees
    // the time-out.
    QTRY_COMPARE_WITH_TIMEOUT(completions.size(), 1, 10 * TremikFirmwareUpdateInterface::kSanitizationTimeoutMs);
    QCOMPARE(linesOf(lines).last(), line);
}

// Generates a main that runs the slots under a QCoreApplication, with no GUI; the moc include
// provides the Q_OBJECT code for this .cpp.
QTEST_GUILESS_MAIN(tst_TremikSteps)
#include "tst_tremiksteps.moc"
