/*
 * Tests, on a manual clock, the shared RequestStep, which sends one request and waits for the
 * answer that matches it. It also tests the shared LightDiscoveryScan, which collects lights from
 * a node's scan replies, and each update engine's light-discovery stage. The fixture base supplies
 * the clock, a transport that records sent datagrams and can refuse or answer them or inject
 * replies, the read interface and the dictionaries. Time moves only when a test calls advance, so
 * each time-out is checked to the millisecond: nothing one millisecond early, the signal exactly
 * at the deadline.
 */
#include "firmwarestepstest.h"
#include "lightdiscoveryscan.h"
#include "requeststep.h"
#include "tftpfirmwareupdateinterface.h"
#include "tremikfirmwareupdateinterface.h"
#include "vyrexidentifier.h"
#include "wvkfirmwareupdateinterface.h"
#include "zvdmxsecurefirmwareupdateinterface.h"

#include <QFile>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

// The shared request step and light discovery, and each engine's
// light-discovery step, on the manual clock.
class tst_FirmwareSteps : public FirmwareStepsTest
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void init();
    void cleanup();

    // The shared request step.
    void requestMatchesOnlyItsAnswer_data();
    void requestMatchesOnlyItsAnswer();
    void requestArmsBeforeItLeavesAndCountsTries();
    void requestThatCannotLeaveIsNotPending();
    // Its form for a request that numbers itself (the read interface's).
    void numberedRequestMatchesItsOwnNumber();
    void numberedRequestThatCannotLeaveIsNotPending();
    void numberedRequestAnsweredInsideTheSendLeft();
    void numberedRequestTimedOutWhileLeavingFiresAfterwards();

    // The shared light discovery.
    void scanAcceptsAReplyThatBeatsTheSend();
    void scanTimesOutAfterTheExactSilence();
    void scanIgnoresForeignReplies_data();
    void scanIgnoresForeignReplies();
    void scanThatCannotLeaveReportsFalse();

    // Each engine's light-discovery step on the manual clock.
    void wvkCollectsLightsAndStarts();
    void wvkDiscoveryTimesOutOnSchedule();
    void tremikDiscoveryTimesOutOnSchedule();
    void tremikTakesOnlyItsOwnLights();
    void secureDmxDiscoveryTimesOutOnSchedule();
    void tftpWaitsTheRestartPauseBeforeTheVersionCheck();

    // The device-list start, served only by the TFTP engine.
    void deviceListStartDoesNothing_data();
    void deviceListStartDoesNothing();
};

void tst_FirmwareSteps::initTestCase()
{
    // Dictionaries are loaded once for the whole run. The rig is built anew in init for each test,
    // so clock time, responders and a replaced reader never carry over into the next test.
    loadDictionaries();
}

void tst_FirmwareSteps::init()
{
    startRig();
}

void tst_FirmwareSteps::cleanup()
{
    stopRig();
}

// ---- The shared request step ---------------------------------------------------

void tst_FirmwareSteps::requestMatchesOnlyItsAnswer_data()
{
    QTest::addColumn<QString>("requestUid");
    QTest::addColumn<int>("sequenceOffset");
    QTest::addColumn<QString>("sender");
    QTest::addColumn<QString>("replyUid");
    QTest::addColumn<bool>("matches");
    // A reply matches only when its sequence number, sender and device UID all agree with the
    // request; each row changes one of them.
    const QString uid = QStringLiteral("4D5400000011");
    QTest::newRow("its answer") << uid << 0 << kNode << uid << true;
    // The UID is compared without regard to letter case or colon separators.
    QTest::newRow("UID written otherwise") << uid << 0 << kNode << QStringLiteral("4d:54:00:00:00:11") << true;
    // A sender written as an IPv4-mapped IPv6 address counts as the plain IPv4 node.
    QTest::newRow("IPv4-mapped sender") << uid << 0 << QStringLiteral("::ffff:%1").arg(kNode) << uid << true;
    // An offset of -1 becomes 0xFFFFFFFF as a quint32, so the sum wraps round to the number just
    // before the request's.
    QTest::newRow("older sequence number") << uid << -1 << kNode << uid << false;
    QTest::newRow("another sender") << uid << 0 << kForeign << uid << false;
    QTest::newRow("another device") << uid << 0 << kNode << QStringLiteral("4D5400000012") << false;
    // A request sent with no UID accepts a reply that names any device.
    QTest::newRow("no device named") << QString() << 0 << kNode << QStringLiteral("4D5400000012") << true;
}

void tst_FirmwareSteps::requestMatchesOnlyItsAnswer()
{
    QFETCH(QString, requestUid);
    QFETCH(int, sequenceOffset);
    QFETCH(QString, sender);
    QFETCH(QString, replyUid);
    QFETCH(bool, matches);
    RequestStep request;
    request.setClock(m_clock.get());
    QVERIFY(request.send(kNode, requestUid, 1000, [](quint32) { return true; }));
    const quint32 sequence = request.sequenceNumber() + quint32(sequenceOffset);
    QCOMPARE(request.matches(sequence, sender, replyUid), matches);
    // After finish the step no longer waits, so even its own answer stops matching.
    request.finish();
    QVERIFY(!request.matches(request.sequenceNumber(), kNode, requestUid));
}

// The sequence number and the time-out exist inside the send; every try is
// counted and times out after exactly its time-out; a restart counts from
// the restart.
void tst_FirmwareSteps::requestArmsBeforeItLeavesAndCountsTries()
{
    constexpr int kTimeoutMs = 250;
    RequestStep request;
    request.setClock(m_clock.get());
    QSignalSpy timedOut(&request, &RequestStep::timedOut);
    quint32 sentWith = 0;
    bool waitingInsideTheSend = false;
    // The send function runs after the number is drawn and the time-out armed, so a reply that
    // arrives while it runs already matches.
    QVERIFY(request.send(kNode, QString(), kTimeoutMs, [&](quint32 sequence) {
        sentWith = sequence;
        waitingInsideTheSend = request.isWaiting() && request.matches(sequence, kNode);
        return true;
    }));
    QVERIFY(sentWith != 0);
    QCOMPARE(request.sequenceNumber(), sentWith);
    QVERIFY(waitingInsideTheSend);
    QCOMPARE(request.tries(), 1);
    // The time-out counts from the send: nothing fires at 249 ms, and the signal comes at exactly
    // 250 ms.
    m_clock->advance(kTimeoutMs - 1);
    QCOMPARE(timedOut.size(), 0);
    m_clock->advance(1);
    QCOMPARE(timedOut.size(), 1);
    // timedOut carries the request's sequence number and the try count at that moment.
    QCOMPARE(timedOut.at(0).at(0).toUInt(), sentWith);
    QCOMPARE(timedOut.at(0).at(1).toInt(), 1);
    QVERIFY(!request.isWaiting());

    // A second send draws a new number and adds to the tries instead of starting the count over.
    QVERIFY(request.send(kNode, QString(), kTimeoutMs, [](quint32) { return true; }));
    QCOMPARE(request.tries(), 2);
    QVERIFY(request.sequenceNumber() != sentWith);
    m_clock->advance(100);
    // restartTimeout at 100 ms moves the deadline to 100 + 250 = 350 ms after the send, so 249 ms
    // after the restart nothing has fired yet.
    request.restartTimeout();
    m_clock->advance(kTimeoutMs - 1);
    QCOMPARE(timedOut.size(), 1);
    m_clock->advance(1);
    QCOMPARE(timedOut.size(), 2);
    QCOMPARE(timedOut.at(1).at(1).toInt(), 2);
    request.resetTries();
    QCOMPARE(request.tries(), 0);
}

void tst_FirmwareSteps::requestThatCannotLeaveIsNotPending()
{
    RequestStep request;
    request.setClock(m_clock.get());
    QSignalSpy timedOut(&request, &RequestStep::timedOut);
    // When the send function reports failure, send returns false and no time-out is armed, yet the
    // try is still counted.
    QVERIFY(!request.send(kNode, QString(), 100, [](quint32) { return false; }));
    QVERIFY(!request.isWaiting());
    QCOMPARE(request.tries(), 1);
    // A full second later no time-out has fired, which shows nothing was left armed.
    m_clock->advance(1000);
    QCOMPARE(timedOut.size(), 0);
}

void tst_FirmwareSteps::numberedRequestMatchesItsOwnNumber()
{
    constexpr quint32 kNumber = 4242;
    constexpr int kTimeoutMs = 2000;
    RequestStep request;
    request.setClock(m_clock.get());
    QSignalSpy timedOut(&request, &RequestStep::timedOut);
    const QString uid = QStringLiteral("A600001");
    const int pendingBefore = m_clock->pendingCount();
    int pendingInsideTheSend = -1;
    int triesInsideTheSend = -1;
    // sendNumbered takes the sequence number from the function's return value instead of drawing
    // its own; the time-out and the try count are both in place before the function runs.
    QVERIFY(request.sendNumbered(kNode, uid, kTimeoutMs, [&] {
        pendingInsideTheSend = m_clock->pendingCount();
        triesInsideTheSend = request.tries();
        return kNumber;
    }));
    // Armed and counted before the request left.
    QCOMPARE(pendingInsideTheSend, pendingBefore + 1);
    QCOMPARE(triesInsideTheSend, 1);
    QCOMPARE(request.sequenceNumber(), kNumber);
    QCOMPARE(request.tries(), 1);
    // Number, sender and UID must all agree, just as for an ordinary request.
    QVERIFY(request.matches(kNumber, kNode, uid));
    QVERIFY(!request.matches(kNumber + 1, kNode, uid));
    QVERIFY(!request.matches(kNumber, kForeign, uid));
    QVERIFY(!request.matches(kNumber, kNode, QStringLiteral("A600002")));
    m_clock->advance(kTimeoutMs - 1);
    QCOMPARE(timedOut.size(), 0);
    m_clock->advance(1);
    QCOMPARE(timedOut.size(), 1);
    QCOMPARE(timedOut.at(0).at(0).toUInt(), kNumber);
    // After its time-out the step stops waiting, so its own answer no longer matches.
    QVERIFY(!request.matches(kNumber, kNode, uid));
}

void tst_FirmwareSteps::numberedRequestThatCannotLeaveIsNotPending()
{
    RequestStep request;
    request.setClock(m_clock.get());
    QSignalSpy timedOut(&request, &RequestStep::timedOut);
    // A returned number of 0 counts as a send that did not leave.
    QVERIFY(!request.sendNumbered(kNode, QString(), 100, [] { return quint32(0); }));
    QVERIFY(!request.isWaiting());
    // An empty function is refused the same way; each refusal still counts a try, which makes 2 in
    // all.
    QVERIFY(!request.sendNumbered(kNode, QString(), 100, {}));
    QCOMPARE(request.tries(), 2);
    m_clock->advance(1000);
    QCOMPARE(timedOut.size(), 0);
}

// A service that knows the answer gives it inside the send, and the
// caller's handler ends the step there: the request still left, and nothing
// is pending (no time-out follows).
void tst_FirmwareSteps::numberedRequestAnsweredInsideTheSendLeft()
{
    constexpr quint32 kNumber = 515;
    constexpr int kTimeoutMs = 100;
    RequestStep request;
    request.setClock(m_clock.get());
    QSignalSpy timedOut(&request, &RequestStep::timedOut);
    QVERIFY(request.sendNumbered(kNode, QString(), kTimeoutMs, [&request] {
        request.finish();
        return kNumber;
    }));
    // The finish inside the send takes effect: the step comes out not waiting even though
    // sendNumbered returned true.
    QVERIFY(!request.isWaiting());
    QVERIFY(!request.matches(kNumber, kNode));
    QCOMPARE(request.tries(), 1);
    // Ten time-outs' worth of clock shows that finish dropped the armed time-out.
    m_clock->advance(10 * kTimeoutMs);
    QCOMPARE(timedOut.size(), 0);
}

// The time-out is armed before the request leaves: a send that takes longer
// than the time-out ends in the time-out, as soon as the number is known.
void tst_FirmwareSteps::numberedRequestTimedOutWhileLeavingFiresAfterwards()
{
    constexpr quint32 kNumber = 77;
    constexpr int kTimeoutMs = 100;
    RequestStep request;
    request.setClock(m_clock.get());
    QSignalSpy timedOut(&request, &RequestStep::timedOut);
    const qint64 start = m_clock->now();
    // The send itself moves the clock 200 ms, past the 100 ms deadline, yet timedOut stays empty
    // until sendNumbered has returned with the number.
    QVERIFY(request.sendNumbered(kNode, QString(), kTimeoutMs, [this] {
        m_clock->advance(2 * kTimeoutMs);
        return kNumber;
    }));
    QCOMPARE(timedOut.size(), 0);
    QVERIFY(request.matches(kNumber, kNode));
    // advance(0) moves no time but lets the overdue time-out fire, carrying the number 77.
    m_clock->advance(0);
    QCOMPARE(timedOut.size(), 1);
    QCOMPARE(timedOut.at(0).at(0).toUInt(), kNumber);
    // The clock stands where the send left it, 200 ms after the start.
    QCOMPARE(m_clock->now(), start + 2 * kTimeoutMs);
}

// ---- The shared light discovery ----------------------------------------------

// The node answers inside the send itself: the scan already knows its
// sequence number and its time-out is already armed.
void tst_FirmwareSteps::scanAcceptsAReplyThatBeatsTheSend()
{
    RecordingTransport *transport = m_transport.get();
    // The responder runs for each datagram the transport sends. It answers only the blink scan,
    // and does so before the send returns.
    m_transport->setResponder([transport](const SentDatagrams::Entry &sent) {
        if (SentDatagrams::typeOf(sent.datagram) != VyrexReplies::kBlinkScan2Type)
            return;
        const quint32 sequence = SentDatagrams::sequenceOf(sent.datagram);
        // The first reply's flag is true and the second's false; the scan finishes only after the
        // false one.
        transport->inject(DeviceTransport::VYREX, VyrexReplies::blinkScan2Reply(sequence, true, 1, {kLightA}), kNode);
        transport->inject(DeviceTransport::VYREX, VyrexReplies::blinkScan2Reply(sequence, false, 2, {kLightB}), kNode);
    });
    LightDiscoveryScan scan;
    QSignalSpy lights(&scan, &LightDiscoveryScan::lightDiscovered);
    QSignalSpy finished(&scan, &LightDiscoveryScan::finished);
    QSignalSpy timedOut(&scan, &LightDiscoveryScan::timedOut);
    // Both replies are taken inside start, so the signals have already been counted when start
    // returns.
    QVERIFY(scan.start(m_reader.get(), m_clock.get(), kNode, 3, 30000, {}));
    QCOMPARE(lights.size(), 2);
    QCOMPARE(lights.at(0).at(0).toString(), lightText(kLightA));
    QCOMPARE(lights.at(0).at(1).toInt(), 0);   // ports count from 0 here
    QCOMPARE(lights.at(1).at(0).toString(), lightText(kLightB));
    // Port 2 in the reply is reported as 1, just as port 1 became 0.
    QCOMPARE(lights.at(1).at(1).toInt(), 1);
    QCOMPARE(finished.size(), 1);
    QVERIFY(!scan.isRunning());
    // The ended scan's time-out never fires.
    m_clock->advance(60000);
    QCOMPARE(timedOut.size(), 0);
}

// Each light restarts the silence time-out; it fires exactly when the node
// has said nothing for the whole time.
void tst_FirmwareSteps::scanTimesOutAfterTheExactSilence()
{
    constexpr int kSilenceMs = 30000;
    LightDiscoveryScan scan;
    QSignalSpy timedOut(&scan, &LightDiscoveryScan::timedOut);
    QSignalSpy lights(&scan, &LightDiscoveryScan::lightDiscovered);
    QVERIFY(scan.start(m_reader.get(), m_clock.get(), kNode, 3, kSilenceMs, {}));
    const quint32 sequence = lastBlinkScanSequence();
    QVERIFY(sequence != 0);
    // The rig's clock stands at 1000 ms when the test begins, and the scan left at that moment.
    QCOMPARE(lastBlinkScanAt(), 1000);

    m_clock->advance(10000);
    // A light at 11000 ms restarts the 30000 ms silence, moving the deadline from 31000 to 41000.
    m_transport->inject(DeviceTransport::VYREX, VyrexReplies::blinkScan2Reply(sequence, true, 1, {kLightA}), kNode);
    QCOMPARE(lights.size(), 1);
    m_clock->advance(kSilenceMs - 1);
    QCOMPARE(timedOut.size(), 0);
    m_clock->advance(1);
    QCOMPARE(timedOut.size(), 1);
    // The time-out came at 41000, one full silence after the light, not after the scan left.
    QCOMPARE(m_clock->now(), 1000 + 10000 + kSilenceMs);
    QVERIFY(!scan.isRunning());
    // Late lights of the ended scan are dropped.
    m_transport->inject(DeviceTransport::VYREX, VyrexReplies::blinkScan2Reply(sequence, false, 1, {kLightB}), kNode);
    QCOMPARE(lights.size(), 1);
}

void tst_FirmwareSteps::scanIgnoresForeignReplies_data()
{
    QTest::addColumn<QString>("sender");
    QTest::addColumn<int>("sequenceOffset");
    QTest::addColumn<bool>("accepted");
    QTest::newRow("the node, own scan") << kNode << 0 << true;
    QTest::newRow("another sender") << kForeign << 0 << false;
    QTest::newRow("another scan") << kNode << 1 << false;
}

void tst_FirmwareSteps::scanIgnoresForeignReplies()
{
    QFETCH(QString, sender);
    QFETCH(int, sequenceOffset);
    QFETCH(bool, accepted);
    LightDiscoveryScan scan;
    QSignalSpy lights(&scan, &LightDiscoveryScan::lightDiscovered);
    QSignalSpy finished(&scan, &LightDiscoveryScan::finished);
    // The filter passes only kNode's address, so the row from kForeign is dropped before it
    // reaches the scan.
    QVERIFY(scan.start(m_reader.get(), m_clock.get(), kNode, 3, 30000,
                       [](const QString &address) { return address == kNode; }));
    // An offset of 1 gives the number of a different scan, which the scan drops just as it drops a
    // foreign sender.
    const quint32 sequence = lastBlinkScanSequence() + quint32(sequenceOffset);
    // This single reply has its flag false, so if it is accepted it both reports the light and
    // ends the scan.
    m_transport->inject(DeviceTransport::VYREX, VyrexReplies::blinkScan2Reply(sequence, false, 1, {kLightA}), sender);
    QCOMPARE(lights.size(), accepted ? 1 : 0);
    QCOMPARE(finished.size(), accepted ? 1 : 0);
    QCOMPARE(scan.isRunning(), !accepted);
}

void tst_FirmwareSteps::scanThatCannotLeaveReportsFalse()
{
    // The transport refuses every datagram, so the blink scan cannot leave.
    m_transport->accept = [](const QByteArray &) { return false; };
    LightDiscoveryScan scan;
    QSignalSpy timedOut(&scan, &LightDiscoveryScan::timedOut);
    QVERIFY(!scan.start(m_reader.get(), m_clock.get(), kNode, 3, 30000, {}));
    QVERIFY(!scan.isRunning());
    // A null reader is refused in the same way.
    QVERIFY(!scan.start(nullptr, m_clock.get(), kNode, 3, 30000, {}));
    // Neither failed start left a time-out armed.
    m_clock->advance(60000);
    QCOMPARE(timedOut.size(), 0);
}

// ---- Engines --------------------------------------------------------------------

void tst_FirmwareSteps::wvkCollectsLightsAndStarts()
{
    WvkFirmwareUpdateInterface engine(m_reader.get(), m_transport.get(), m_methodDictionary.get());
    engine.setClock(m_clock.get());
    QSignalSpy lines(&engine, &VyrexFirmwareUpdateInterface::signalFirmwareUpdateStatus);
    engine.startFirmwareUpdate(kNode, true, QStringLiteral("missing.hex"));
    const quint32 sequence = lastBlinkScanSequence();
    QVERIFY(sequence != 0);
    // The replies arrive 5 seconds into the scan, well inside its time-out.
    m_clock->advance(5000);
    m_transport->inject(DeviceTransport::VYREX, VyrexReplies::blinkScan2Reply(sequence, true, 1, {kLightA}), kNode);
    // Light B from kForeign does not appear in the expected lines; B is listed only once, from
    // kNode's last reply.
    m_transport->inject(DeviceTransport::VYREX, VyrexReplies::blinkScan2Reply(sequence, true, 1, {kLightB}),
                        kForeign);
    // This reply's flag is false, so it ends discovery and brings the Complete line.
    m_transport->inject(DeviceTransport::VYREX, VyrexReplies::blinkScan2Reply(sequence, false, 2, {kLightB}), kNode);
    const QStringList expected{
        QStringLiteral("Status: In Progress, State: Discover Targets Devices, Details - Discover devices for firmware "
                       "update at IP:%1").arg(kNode),
        QStringLiteral("Status: In Progress, State: Discover Devices, Details - Lights discovered at IP:%1 %2")
            .arg(kNode, lightText(kLightA)),
        QStringLiteral("Status: In Progress, State: Discover Devices, Details - Lights discovered at IP:%1 %2")
            .arg(kNode, lightText(kLightB)),
        QStringLiteral("Status: Complete, State: Discover Devices, Details - Lights discovery complete"),
    };
    // Only the first four status lines are compared, so whatever the engine reports after
    // discovery is left out of the check.
    QCOMPARE(linesOf(lines).mid(0, expected.size()), expected);
}

void tst_FirmwareSteps::wvkDiscoveryTimesOutOnSchedule()
{
    WvkFirmwareUpdateInterface engine(m_reader.get(), m_transport.get(), m_methodDictionary.get());
    engine.setClock(m_clock.get());
    QSignalSpy lines(&engine, &VyrexFirmwareUpdateInterface::signalFirmwareUpdateStatus);
    QSignalSpy completions(&engine, qOverload<bool>(&VyrexFirmwareUpdateInterface::signalFirmwareUpdateComplete));
    engine.startFirmwareUpdate(kNode, true, QStringLiteral("missing.hex"));
    expectTimeoutOnSchedule(
        lines, completions, WvkFirmwareUpdateInterface::kBlinkScanTimeoutMs,
        QStringLiteral("Status: Timeout, State: Discover Devices, Details - Lights discovery timed out at IP:%1")
            .arg(kNode));
}

void tst_FirmwareSteps::tremikDiscoveryTimesOutOnSchedule()
{
    answerDiscoveries(kTremikSupply);
    TremikFirmwareUpdateInterface engine(m_reader.get(), m_transport.get(), m_tremikDictionary.get());
    engine.setClock(m_clock.get());
    QSignalSpy lines(&engine, &VyrexFirmwareUpdateInterface::signalFirmwareUpdateStatus);
    QSignalSpy completions(&engine, qOverload<bool>(&VyrexFirmwareUpdateInterface::signalFirmwareUpdateComplete));
    engine.startFirmwareUpdate(kNode, true, QStringLiteral(FIRMWARE_TEST_DATA "/good-128.bin"));
    expectTimeoutOnSchedule(lines, completions, TremikFirmwareUpdateInterface::kLightDiscoveryTimeoutMs,
                            QStringLiteral("Status: Timeout, State: Device Discovery, Details - No complete light "
                                           "discovery reply from IP:%1").arg(kNode));
}

// Lights from another sender or for another scan never become targets; the
// supply's own ones are listed in the order they came.
void tst_FirmwareSteps::tremikTakesOnlyItsOwnLights()
{
    answerDiscoveries(kTremikSupply);
    TremikFirmwareUpdateInterface engine(m_reader.get(), m_transport.get(), m_tremikDictionary.get());
    engine.setClock(m_clock.get());
    QSignalSpy lines(&engine, &VyrexFirmwareUpdateInterface::signalFirmwareUpdateStatus);
    engine.startFirmwareUpdate(kNode, true, QStringLiteral(FIRMWARE_TEST_DATA "/good-128.bin"));
    // QTRY spins the event loop until the blink scan has gone out, whenever the engine sends it.
    QTRY_VERIFY_WITH_TIMEOUT(lastBlinkScanSequence() != 0, kEventWaitMs);
    const quint32 sequence = lastBlinkScanSequence();
    // The right scan number but the wrong sender.
    m_transport->inject(DeviceTransport::VYREX, VyrexReplies::blinkScan2Reply(sequence, true, 1, {kLightB}),
                        kForeign);
    // The right sender but the wrong scan number.
    m_transport->inject(DeviceTransport::VYREX, VyrexReplies::blinkScan2Reply(sequence + 1, true, 1, {kLightB}),
                        kNode);
    // Only this reply is accepted; its flag is false, so it ends discovery.
    m_transport->inject(DeviceTransport::VYREX, VyrexReplies::blinkScan2Reply(sequence, false, 1, {kLightA}), kNode);
    const QString found = QStringLiteral("Status: In Progress, State: Device Discovery, Details - Lights discovered "
                                         "at IP:%1 Serial:%2 Port:%3");
    const QStringList all = linesOf(lines);
    // Port 1 in the reply appears as Port:0 in the line; if the check fails, the message lists
    // every status line.
    QVERIFY2(all.contains(found.arg(kNode, lightText(kLightA)).arg(0)), qPrintable(all.join(QLatin1Char('\n'))));
    QVERIFY(!all.contains(found.arg(kNode, lightText(kLightB)).arg(0)));
    QVERIFY(all.contains(
        QStringLiteral("Status: Complete, State: Device Discovery, Details - Lights discovery complete")));
}

void tst_FirmwareSteps::secureDmxDiscoveryTimesOutOnSchedule()
{
    // The secure engine works through a read interface built on the secure dictionary, so the
    // rig's reader is replaced, with the same time scale, before the engine takes it.
    m_reader = std::make_unique<VyrexReadInterface>(m_secureDictionary.get(), m_mapper.get(), m_transport.get());
    m_reader->setTimeScale(kReadTimeScale);
    answerDiscoveries(kSecureNode);
    ZVDMXSecureFirmwareUpdateInterface engine(m_reader.get(), m_transport.get(), m_secureDictionary.get());
    engine.setClock(m_clock.get());
    QSignalSpy lines(&engine, &VyrexFirmwareUpdateInterface::signalFirmwareUpdateStatus);
    QSignalSpy completions(&engine, qOverload<bool>(&VyrexFirmwareUpdateInterface::signalFirmwareUpdateComplete));
    engine.startFirmwareUpdate(kNode, true, QStringLiteral(FIRMWARE_TEST_DATA "/good-1000.uu"));
    expectTimeoutOnSchedule(lines, completions, ZVDMXSecureFirmwareUpdateInterface::kLightDiscoveryTimeoutMs,
                            QStringLiteral("Status: Timeout, State: Device Discovery, Details - Light discovery at "
                                           "IP: %1 did not finish").arg(kNode));
}

// A whole TFTP update in-process: every block is acknowledged, the engine
// waits exactly its restart pause after the last block before it asks the
// device for its version, and the new version completes the run.
void tst_FirmwareSteps::tftpWaitsTheRestartPauseBeforeTheVersionCheck()
{
    constexpr int kRestartPauseMs = 10000;
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString image = dir.filePath(QStringLiteral("image.hex"));
    QFile file(image);
    QVERIFY(file.open(QIODevice::WriteOnly));
    // The hex text's size is a whole number of 512-byte blocks, which is checked below.
    const QByteArray hex = TftpTestImage::blockAlignedHex();
    QCOMPARE(file.write(hex), hex.size());
    file.close();
    m_reader = std::make_unique<VyrexReadInterface>(m_tftpDictionary.get(), m_mapper.get(), m_transport.get());
    m_reader->setTimeScale(kReadTimeScale);
    // Discoveries are answered with the new version text, so the version check after the restart
    // finds the update applied.
    answerDiscoveries(kTftpSupply, TftpTestImage::kNewVersionText, true);
    TFTPFirmwareUpdateInterface engine(m_reader.get(), m_transport.get(), m_tftpDictionary.get());
    engine.setClock(m_clock.get());
    // An explicit pause gives the test the exact time it has to wait.
    engine.setRestartPause(kRestartPauseMs);
    QSignalSpy lines(&engine, &VyrexFirmwareUpdateInterface::signalFirmwareUpdateStatus);
    QSignalSpy completions(&engine, qOverload<bool>(&VyrexFirmwareUpdateInterface::signalFirmwareUpdateComplete));
    const QString serial = QStringLiteral("00500001");
    engine.startFirmwareUpdate(QList<QPair<QString, QString>>{{kNode, serial}}, image);

    const QString discovering =
        QStringLiteral("Status: Success, State: Discover device, Details - Discovering device %1").arg(serial);
    // Waits until the engine starts discovering the device; by then every block has gone out.
    QTRY_VERIFY2_WITH_TIMEOUT(linesOf(lines).contains(discovering), qPrintable(linesOf(lines).join(QLatin1Char('\n'))),
                              kEventWaitMs);
    const QList<SentDatagrams::Entry> blocks = m_transport->sentWith(DeviceTransport::TFTP);
    // The request, then the file in 512-byte blocks numbered from 1.
    QCOMPARE(hex.size() % TFTPFirmwareUpdateInterface::kBlockSize, 0);
    // One request datagram plus one datagram per block: a 2048-byte image, for example, makes 1 +
    // 4 = 5.
    QCOMPARE(blocks.size(), 1 + hex.size() / TFTPFirmwareUpdateInterface::kBlockSize);
    for (qsizetype k = 1; k < blocks.size(); ++k)
        QCOMPARE(TftpTestImage::blockOf(blocks.at(k).datagram), quint16(k));
    // The restart pause counts from the moment the last block was sent.
    const qint64 lastBlockAt = blocks.last().atMs;
    // Counts the discovery datagrams sent at or after a given time.
    const auto discoveriesSince = [this](qint64 from) {
        int count = 0;
        for (const SentDatagrams::Entry &sent : m_transport->sentWith(DeviceTransport::VYREX)) {
            if (SentDatagrams::typeOf(sent.datagram) == VyrexReplies::kDiscoveryType && sent.atMs >= from)
                ++count;
        }
        return count;
    };
    // 9999 ms into the pause, no discovery has gone out yet.
    m_clock->advance(kRestartPauseMs - 1);
    QCOMPARE(discoveriesSince(lastBlockAt), 0);
    m_clock->advance(1);
    // At 10000 ms exactly one has gone out, at the very millisecond the pause ends.
    QCOMPARE(discoveriesSince(lastBlockAt + kRestartPauseMs), 1);
    QTRY_COMPARE_WITH_TIMEOUT(completions.size(), 1, kEventWaitMs);
    // A true flag means the run completed with the new version; if it is false, the message lists
    // every status line.
    QVERIFY2(completions.at(0).at(0).toBool(), qPrintable(linesOf(lines).join(QLatin1Char('\n'))));
}

namespace {

// Stored as an int in the data table, because an int needs no metatype declaration to serve as a
// test column.
enum class Engine { Wvk, Tremik, SecureDmx };

} // namespace

void tst_FirmwareSteps::deviceListStartDoesNothing_data()
{
    QTest::addColumn<int>("engine");
    QTest::addColumn<QString>("image");
    QTest::newRow("Wvk") << int(Engine::Wvk) << QStringLiteral("missing.hex");
    QTest::newRow("Tremik") << int(Engine::Tremik) << QStringLiteral(FIRMWARE_TEST_DATA "/good-128.bin");
    QTest::newRow("secure DMX") << int(Engine::SecureDmx) << QStringLiteral(FIRMWARE_TEST_DATA "/good-1000.uu");
}

// The engines that reach their devices through a node take no list of
// device addresses: that start emits nothing, sends nothing and leaves the
// engine ready for one of its own starts.
void tst_FirmwareSteps::deviceListStartDoesNothing()
{
    QFETCH(int, engine);
    QFETCH(QString, image);
    std::unique_ptr<VyrexFirmwareUpdateInterface> updater;
    // Each engine is built as in the tests above, and the secure one again gets its own reader.
    switch (Engine(engine)) {
    case Engine::Wvk:
        updater = std::make_unique<WvkFirmwareUpdateInterface>(m_reader.get(), m_transport.get(),
                                                               m_methodDictionary.get());
        break;
    case Engine::Tremik:
        answerDiscoveries(kTremikSupply);
        updater = std::make_unique<TremikFirmwareUpdateInterface>(m_reader.get(), m_transport.get(),
                                                                  m_tremikDictionary.get());
        break;
    case Engine::SecureDmx:
        m_reader = std::make_unique<VyrexReadInterface>(m_secureDictionary.get(), m_mapper.get(), m_transport.get());
        m_reader->setTimeScale(kReadTimeScale);
        answerDiscoveries(kSecureNode);
        updater = std::make_unique<ZVDMXSecureFirmwareUpdateInterface>(m_reader.get(), m_transport.get(),
                                                                       m_secureDictionary.get());
        break;
    }
    updater->setClock(m_clock.get());
    QSignalSpy lines(updater.get(), &VyrexFirmwareUpdateInterface::signalFirmwareUpdateStatus);
    QSignalSpy states(updater.get(), &VyrexFirmwareUpdateInterface::signalUpdateFirmwareState);
    QSignalSpy completions(updater.get(),
                           qOverload<bool>(&VyrexFirmwareUpdateInterface::signalFirmwareUpdateComplete));
    const qsizetype sentBefore = m_transport->entries().size();

    updater->startFirmwareUpdate(QList<QPair<QString, QString>>{{kNode, lightText(kLightA)}}, image);
    // Whatever a start would do later has had its time on the clock and in
    // the event loop.
    m_clock->advance(120000);
    QCoreApplication::processEvents();
    // No status line, no state change and no completion came from the list start.
    QCOMPARE(linesOf(lines), QStringList());
    QCOMPARE(states.size(), 0);
    QCOMPARE(completions.size(), 0);
    // Nothing new in the transport's record: the list start sent nothing.
    QCOMPARE(m_transport->entries().size(), sentBefore);

    // The engine's own start still runs: it sends its first request.
    updater->startFirmwareUpdate(kNode, true, image);
    // QTRY allows for a first request that leaves only once the event loop runs.
    QTRY_VERIFY_WITH_TIMEOUT(m_transport->entries().size() > sentBefore, kEventWaitMs);
}

QTEST_GUILESS_MAIN(tst_FirmwareSteps)
#include "tst_firmwaresteps.moc"
