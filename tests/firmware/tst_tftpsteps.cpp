#include "firmwarestepstest.h"
#include "tftpfirmwareupdateinterface.h"
#include "tftptestimage.h"

#include <QCoreApplication>
#include <QFile>
#include <QTemporaryDir>

#include <climits>
#include <functional>
#include <memory>

// The TFTP engine's steps in-process on the manual clock: the write request
// and every block as one request with its time-out and its tries, the
// acknowledgements that answer them (block number and sender), the restart
// pause and the discovery that checks the new version, each at its exact
// time of the real schedule.
namespace {

const QString kSerial = QStringLiteral("00500001");
constexpr quint32 kOtherSupply = 0x00500002;
constexpr int kTimeoutMs = TFTPFirmwareUpdateInterface::kStateTimeoutMs;
constexpr int kRestartMs = TFTPFirmwareUpdateInterface::kRestartPauseMs;
constexpr int kTries = 1 + TFTPFirmwareUpdateInterface::kMaxRetries;
constexpr quint16 kWriteRequestOpcode = 2;
constexpr int kNever = INT_MAX;
// Long enough for any run of these tests on the manual clock.
constexpr qint64 kRunLimitMs = 10 * 60 * 1000;
// Passes over the posted events that settle one exchange (injected replies
// and the state machine's transitions post events that post more).
constexpr int kSettlePasses = 50;

// The write request as it goes on the wire: opcode, file name, mode.
const QByteArray kWriteRequest = QByteArray("\0\x02" "firmware\0netascii\0", 20);

// The block a TFTP datagram carries; the write request counts as block 0.
int blockOfSent(const QByteArray &datagram)
{
    return SentDatagrams::be16(datagram, 0) == kWriteRequestOpcode ? 0 : TftpTestImage::blockOf(datagram);
}

QString deviceText()
{
    return QStringLiteral("IP:%1 Serial:%2").arg(kNode, kSerial);
}

QString errorsLine()
{
    return QStringLiteral("Status: Failed, Devices with errors:%1  ").arg(kSerial);
}

QString notDiscoveredLine()
{
    return QStringLiteral("Status: Failed, Not Discovered devices:%1  ").arg(kSerial);
}

QString discoverTimeoutLine()
{
    return QStringLiteral("Status: Failed, State: Discover, Details - Discover timeout for %1 : %2")
        .arg(kNode, kSerial);
}

} // namespace

class tst_TftpSteps : public FirmwareStepsTest
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void init();
    void cleanup();

    void successfulRunOnTheRealSchedule();
    void writeRequestIsTriedSixTimes();
    void unansweredBlockIsTriedSixTimes_data();
    void unansweredBlockIsTriedSixTimes();
    void replyThatIsNotTheAcknowledgementIsIgnored_data();
    void replyThatIsNotTheAcknowledgementIsIgnored();
    void errorPacketEndsTheDevice_data();
    void errorPacketEndsTheDevice();
    void discoveryReply_data();
    void discoveryReply();
    void writeRequestThatCannotLeaveIsTriedAgain();
    void blockThatCannotLeaveFailsTheDevice();

private:
    // The supply at kNode acknowledges each TFTP request (the write request
    // as block 0) on its `answerOnTry`-th send, except from block
    // `silentFrom` on; with `discovery` it answers the discovery with the
    // image's version.
    void answer(int answerOnTry, int silentFrom, bool discovery);
    // Starts an update of the supply at kNode; true once the write request
    // has been sent.
    bool startEngine();
    // Runs the posted events, then the clock to each time-out in turn, until
    // `done` holds; false when it does not within kRunLimitMs.
    bool runUntil(const std::function<bool()> &done);
    void settle();
    // When each send of `block` (0: the write request) left.
    QList<qint64> sendsOf(int block) const;
    qsizetype tftpSendCount() const;
    QList<SentDatagrams::Entry> discoveries() const;
    QStringList lines() const { return linesOf(*m_lines); }
    // The run completes with false and ends with `summaryLine` and the end.
    void expectFailedRun(const QString &summaryLine);

    QTemporaryDir m_dir;
    QString m_image;
    QByteArray m_hex;
    int m_blocks = 0;
    std::unique_ptr<TFTPFirmwareUpdateInterface> m_engine;
    std::unique_ptr<QSignalSpy> m_lines;
    std::unique_ptr<QSignalSpy> m_completions;
};

void tst_TftpSteps::initTestCase()
{
    loadDictionaries();
    QVERIFY(m_dir.isValid());
    m_image = m_dir.filePath(QStringLiteral("image.hex"));
    m_hex = TftpTestImage::blockAlignedHex();
    QFile file(m_image);
    QVERIFY(file.open(QIODevice::WriteOnly));
    QCOMPARE(file.write(m_hex), m_hex.size());
    m_blocks = int(m_hex.size() / TFTPFirmwareUpdateInterface::kBlockSize);
    QVERIFY(m_blocks >= 3);
}

void tst_TftpSteps::init()
{
    startRig();
    m_reader = std::make_unique<VyrexReadInterface>(m_tftpDictionary.get(), m_mapper.get(), m_transport.get());
    m_reader->setTimeScale(kReadTimeScale);
}

void tst_TftpSteps::cleanup()
{
    m_lines.reset();
    m_completions.reset();
    m_engine.reset();
    stopRig();
}

void tst_TftpSteps::answer(int answerOnTry, int silentFrom, bool discovery)
{
    RecordingTransport *transport = m_transport.get();
    m_transport->setResponder([this, transport, answerOnTry, silentFrom, discovery](const SentDatagrams::Entry &sent) {
        if (sent.address != kNode)
            return;
        if (sent.protocol == DeviceTransport::TFTP) {
            const int block = blockOfSent(sent.datagram);
            if (block < silentFrom && sendsOf(block).size() >= answerOnTry)
                transport->injectLater(DeviceTransport::TFTP, TftpTestImage::ack(quint16(block)), kNode);
        } else if (discovery && SentDatagrams::typeOf(sent.datagram) == VyrexReplies::kDiscoveryType) {
            transport->injectLater(DeviceTransport::VYREX,
                                   VyrexReplies::discoveryReply(SentDatagrams::sequenceOf(sent.datagram), kNode,
                                                                kTftpSupply, TftpTestImage::kNewVersionText,
                                                                QStringLiteral("node")),
                                   kNode);
        }
    });
}

bool tst_TftpSteps::startEngine()
{
    m_engine = std::make_unique<TFTPFirmwareUpdateInterface>(m_reader.get(), m_transport.get(), m_tftpDictionary.get());
    m_engine->setClock(m_clock.get());
    m_lines = std::make_unique<QSignalSpy>(m_engine.get(), &VyrexFirmwareUpdateInterface::signalFirmwareUpdateStatus);
    m_completions = std::make_unique<QSignalSpy>(
        m_engine.get(), qOverload<bool>(&VyrexFirmwareUpdateInterface::signalFirmwareUpdateComplete));
    m_engine->startFirmwareUpdate(QList<QPair<QString, QString>>{{kNode, kSerial}}, m_image);
    return QTest::qWaitFor([this] { return !sendsOf(0).isEmpty(); }, kEventWaitMs);
}

void tst_TftpSteps::settle()
{
    for (int pass = 0; pass < kSettlePasses; ++pass)
        QCoreApplication::processEvents();
}

bool tst_TftpSteps::runUntil(const std::function<bool()> &done)
{
    const qint64 limit = m_clock->now() + kRunLimitMs;
    for (;;) {
        settle();
        if (done())
            return true;
        const qint64 due = m_clock->nextDue();
        if (due < 0 || due > limit)
            return false;
        m_clock->advance(due - m_clock->now());
    }
}

QList<qint64> tst_TftpSteps::sendsOf(int block) const
{
    QList<qint64> times;
    for (const SentDatagrams::Entry &sent : m_transport->sentWith(DeviceTransport::TFTP)) {
        if (blockOfSent(sent.datagram) == block)
            times << sent.atMs;
    }
    return times;
}

qsizetype tst_TftpSteps::tftpSendCount() const
{
    return m_transport->sentWith(DeviceTransport::TFTP).size();
}

QList<SentDatagrams::Entry> tst_TftpSteps::discoveries() const
{
    QList<SentDatagrams::Entry> list;
    for (const SentDatagrams::Entry &sent : m_transport->sentWith(DeviceTransport::VYREX)) {
        if (SentDatagrams::typeOf(sent.datagram) == VyrexReplies::kDiscoveryType)
            list << sent;
    }
    return list;
}

void tst_TftpSteps::expectFailedRun(const QString &summaryLine)
{
    QVERIFY2(runUntil([this] { return !m_completions->isEmpty(); }), qPrintable(lines().join(QLatin1Char('\n'))));
    QCOMPARE(m_completions->size(), 1);
    QCOMPARE(m_completions->at(0).at(0).toBool(), false);
    const QStringList tail{QStringLiteral("Status: Success, State: FINISH SUMMARY"), summaryLine,
                           QStringLiteral("Status: Finish, State: End, Details - Update Finish")};
    QCOMPARE(lines().mid(lines().size() - tail.size()), tail);
}

// Every block leaves as soon as the one before is acknowledged (no time
// passes), the discovery exactly the restart pause after the last block, and
// its reply with the image's version completes the run, every line as the
// engine has always written it.
void tst_TftpSteps::successfulRunOnTheRealSchedule()
{
    answer(1, kNever, true);
    QVERIFY(startEngine());
    const qint64 start = m_clock->now();
    const QString discovering = QStringLiteral("Status: Success, State: Discover device, Details - Discovering device ")
                                + kSerial;
    QVERIFY(runUntil([this, &discovering] { return lines().contains(discovering); }));
    QCOMPARE(m_clock->now(), start);

    const QList<SentDatagrams::Entry> sent = m_transport->sentWith(DeviceTransport::TFTP);
    QCOMPARE(sent.size(), 1 + m_blocks);
    QCOMPARE(sent.at(0).datagram, kWriteRequest);
    for (int block = 1; block <= m_blocks; ++block) {
        const SentDatagrams::Entry &data = sent.at(block);
        QCOMPARE(data.address, kNode);
        QCOMPARE(data.atMs, start);
        QCOMPARE(data.datagram.left(4), QByteArray("\0\x03", 2) + char(block >> 8) + char(block & 0xFF));
        QCOMPARE(data.datagram.mid(4), m_hex.mid((block - 1) * TFTPFirmwareUpdateInterface::kBlockSize,
                                                 TFTPFirmwareUpdateInterface::kBlockSize));
    }

    m_clock->advance(kRestartMs - 1);
    QCOMPARE(discoveries().size(), 0);
    m_clock->advance(1);
    QCOMPARE(discoveries().size(), 1);
    QCOMPARE(discoveries().at(0).atMs, start + kRestartMs);
    QCOMPARE(discoveries().at(0).address, kNode);
    QVERIFY(runUntil([this] { return !m_completions->isEmpty(); }));
    QCOMPARE(m_completions->size(), 1);
    QCOMPARE(m_completions->at(0).at(0).toBool(), true);

    QStringList expected{
        QStringLiteral("Status: Start, State: Input sanitization, Details - Starting input sanitization for ")
            + deviceText(),
        QStringLiteral("Status: Success, State: Input sanitization State, Details - Input sanitization done for ")
            + deviceText(),
        QStringLiteral("Status: Success, State: Write Request, Details: Sending Write Request Packet to ")
            + deviceText(),
        QStringLiteral("Status: Success, State: Send Data, Details: Entering state for ") + deviceText(),
    };
    for (int block = 1; block <= m_blocks; ++block)
        expected << QStringLiteral("Status: Success, State: Send Data, Details - Packet %1 of %2 sent to %3")
                        .arg(block)
                        .arg(m_blocks)
                        .arg(kSerial);
    expected << QStringLiteral("Status: Success, State: Send Data State, Details - Firmware update completed - "
                               "100% for %1 : %2")
                    .arg(kNode, kSerial)
             << discovering
             << QStringLiteral("Status: Success, State: Discover device, Details: Device discovered, ") + deviceText()
             << QStringLiteral("Status: Success, State: FINISH SUMMARY")
             << QStringLiteral("Status: Success, Devices with success updates: %1  ").arg(kSerial)
             << QStringLiteral("Status: Finish, State: End, Details - Update Finish");
    QCOMPARE(lines(), expected);
}

// An unanswered write request goes six times, 2 s apart; the device fails
// when the sixth try's time-out runs out, to the millisecond.
void tst_TftpSteps::writeRequestIsTriedSixTimes()
{
    answer(1, 0, true);
    QVERIFY(startEngine());
    const qint64 start = m_clock->now();
    const QString failed = QStringLiteral("Status: Failed, State: Write Request, Details - Reached max number of "
                                          "retries for %1 : %2")
                               .arg(kNode, kSerial);
    m_clock->advance(qint64(kTries) * kTimeoutMs - 1);
    QList<qint64> expected;
    for (int attempt = 0; attempt < kTries; ++attempt)
        expected << start + qint64(attempt) * kTimeoutMs;
    QCOMPARE(sendsOf(0), expected);
    QVERIFY(!lines().contains(failed));
    m_clock->advance(1);
    QVERIFY2(lines().contains(failed), qPrintable(lines().join(QLatin1Char('\n'))));
    QCOMPARE(lines().count(QStringLiteral("Status: Success, State: Write Request, Details: Sending Write Request "
                                          "Packet to ")
                           + deviceText()),
             kTries);
    expectFailedRun(errorsLine());
    QCOMPARE(tftpSendCount(), kTries);
    for (const SentDatagrams::Entry &sent : m_transport->sentWith(DeviceTransport::TFTP))
        QCOMPARE(sent.datagram, kWriteRequest);
}

void tst_TftpSteps::unansweredBlockIsTriedSixTimes_data()
{
    QTest::addColumn<int>("silentBlock");   // -1: the last block
    QTest::addColumn<int>("earlierTry");    // the try that answers the requests before it

    QTest::newRow("first block") << 1 << 1;
    QTest::newRow("second block") << 2 << 1;
    QTest::newRow("last block") << -1 << 1;
    // The tries count per request: requests answered only on their last try
    // leave the next one all of its own.
    QTest::newRow("after requests answered on their last try") << 2 << kTries;
}

// A block without its acknowledgement goes six times, 2 s apart, and the
// device fails at the sixth try's time-out; the requests before it were sent
// until answered, 2 s apart.
void tst_TftpSteps::unansweredBlockIsTriedSixTimes()
{
    QFETCH(int, silentBlock);
    QFETCH(int, earlierTry);
    const int silent = silentBlock < 0 ? m_blocks : silentBlock;
    answer(earlierTry, silent, true);
    QVERIFY(startEngine());
    QVERIFY2(runUntil([this, silent] { return !sendsOf(silent).isEmpty(); }),
             qPrintable(lines().join(QLatin1Char('\n'))));
    for (int block = 0; block < silent; ++block) {
        const QList<qint64> times = sendsOf(block);
        QCOMPARE(times.size(), earlierTry);
        for (int attempt = 1; attempt < times.size(); ++attempt)
            QCOMPARE(times.at(attempt) - times.at(attempt - 1), qint64(kTimeoutMs));
    }
    // The next request leaves with the acknowledgement of the one before.
    const qint64 first = sendsOf(silent).at(0);
    QCOMPARE(first, sendsOf(silent - 1).last());
    QCOMPARE(m_clock->now(), first);

    const QString failed = QStringLiteral("Status: Failed, State: Send Data, Details - Packet %1 of %2 unable to "
                                          "send to %3")
                               .arg(silent)
                               .arg(m_blocks)
                               .arg(kSerial);
    m_clock->advance(qint64(kTries) * kTimeoutMs - 1);
    QList<qint64> expected;
    for (int attempt = 0; attempt < kTries; ++attempt)
        expected << first + qint64(attempt) * kTimeoutMs;
    QCOMPARE(sendsOf(silent), expected);
    QVERIFY(!lines().contains(failed));
    m_clock->advance(1);
    QVERIFY2(lines().contains(failed), qPrintable(lines().join(QLatin1Char('\n'))));
    QCOMPARE(lines().count(QStringLiteral("Status: Success, State: Send Data, Details - Packet %1 of %2 sent to %3")
                               .arg(silent)
                               .arg(m_blocks)
                               .arg(kSerial)),
             kTries);
    expectFailedRun(errorsLine());
    QCOMPARE(sendsOf(silent).size(), kTries);
    QCOMPARE(discoveries().size(), 0);
}

void tst_TftpSteps::replyThatIsNotTheAcknowledgementIsIgnored_data()
{
    QTest::addColumn<int>("awaited");   // the block in flight; 0: the write request
    QTest::addColumn<QByteArray>("reply");
    QTest::addColumn<QString>("from");

    using TftpTestImage::ack;
    QTest::newRow("write request: ACK of block 1") << 0 << ack(1) << kNode;
    QTest::newRow("write request: ACK from another address") << 0 << ack(0) << kForeign;
    QTest::newRow("write request: ERROR from another address")
        << 0 << TftpTestImage::error(3, "Disk full") << kForeign;
    QTest::newRow("block 1: ACK of the write request again") << 1 << ack(0) << kNode;
    QTest::newRow("block 2: ACK of block 1 again") << 2 << ack(1) << kNode;
    QTest::newRow("block 2: ACK of block 3") << 2 << ack(3) << kNode;
    QTest::newRow("block 2: ACK from another address") << 2 << ack(2) << kForeign;
    QTest::newRow("block 2: ACK without its block number") << 2 << QByteArray("\0\x04", 2) << kNode;
    QTest::newRow("block 2: DATA of block 2") << 2 << QByteArray("\0\x03\0\x02xyz", 7) << kNode;
    QTest::newRow("block 2: ERROR from another address")
        << 2 << TftpTestImage::error(3, "Disk full") << kForeign;
}

// A reply that is not the acknowledgement of the request in flight, from the
// device, changes nothing: the request goes again at its time-out, and the
// right acknowledgement, even of its first send, moves the transfer on.
void tst_TftpSteps::replyThatIsNotTheAcknowledgementIsIgnored()
{
    QFETCH(int, awaited);
    QFETCH(QByteArray, reply);
    QFETCH(QString, from);
    answer(1, awaited, true);
    QVERIFY(startEngine());
    QVERIFY(runUntil([this, awaited] { return !sendsOf(awaited).isEmpty(); }));
    const qint64 sentAt = m_clock->now();
    QCOMPARE(sendsOf(awaited), QList<qint64>{sentAt});
    const qsizetype sends = tftpSendCount();
    const qsizetype lineCount = m_lines->size();

    m_transport->inject(DeviceTransport::TFTP, reply, from);
    settle();
    QCOMPARE(tftpSendCount(), sends);
    QCOMPARE(m_lines->size(), lineCount);
    m_clock->advance(kTimeoutMs - 1);
    QCOMPARE(tftpSendCount(), sends);
    m_clock->advance(1);
    QCOMPARE(sendsOf(awaited), (QList<qint64>{sentAt, sentAt + kTimeoutMs}));
    QCOMPARE(tftpSendCount(), sends + 1);

    m_transport->inject(DeviceTransport::TFTP, TftpTestImage::ack(quint16(awaited)), kNode);
    settle();
    QCOMPARE(sendsOf(awaited + 1), QList<qint64>{sentAt + kTimeoutMs});
    QCOMPARE(m_completions->size(), 0);
}

void tst_TftpSteps::errorPacketEndsTheDevice_data()
{
    QTest::addColumn<int>("awaited");
    QTest::addColumn<QString>("state");

    QTest::newRow("write request") << 0 << QStringLiteral("Write Request");
    QTest::newRow("block 2") << 2 << QStringLiteral("Send Data");
}

// An ERROR packet from the device ends its transfer at once with the code
// and text, and nothing more is sent to it.
void tst_TftpSteps::errorPacketEndsTheDevice()
{
    QFETCH(int, awaited);
    QFETCH(QString, state);
    answer(1, awaited, true);
    QVERIFY(startEngine());
    QVERIFY(runUntil([this, awaited] { return !sendsOf(awaited).isEmpty(); }));
    const qsizetype sends = tftpSendCount();

    m_transport->inject(DeviceTransport::TFTP, TftpTestImage::error(3, "Disk full"), kNode);
    settle();
    const QString failed = QStringLiteral("Status: Failed, State: %1, Details - Error Code:3 Error Message:Disk full "
                                          "from ")
                               .arg(state)
                           + deviceText();
    QVERIFY2(lines().contains(failed), qPrintable(lines().join(QLatin1Char('\n'))));
    expectFailedRun(errorsLine());
    m_clock->advance(qint64(kTries) * kTimeoutMs);
    QCOMPARE(tftpSendCount(), sends);
    QCOMPARE(discoveries().size(), 0);
}

void tst_TftpSteps::discoveryReply_data()
{
    QTest::addColumn<int>("sequenceOffset");
    QTest::addColumn<QString>("from");
    QTest::addColumn<quint32>("serial");
    QTest::addColumn<QString>("versionText");
    QTest::addColumn<QString>("line");
    QTest::addColumn<int>("lineAfterMs");
    QTest::addColumn<QString>("summaryLine");

    const QString newVersion = TftpTestImage::kNewVersionText;
    QTest::newRow("old version") << 0 << kNode << kTftpSupply << TftpTestImage::kOldVersionText
                                 << QStringLiteral("Status: Failed, State: Discover device, Details: Version checked "
                                                   "fail for Serial:%1, file version: %2 - device version 196866")
                                        .arg(kSerial)
                                        .arg(TftpTestImage::kImageVersion)
                                 << 0 << errorsLine();
    QTest::newRow("no reply") << -1 << kNode << kTftpSupply << newVersion << discoverTimeoutLine() << kTimeoutMs
                              << notDiscoveredLine();
    QTest::newRow("another sequence number") << 1 << kNode << kTftpSupply << newVersion << discoverTimeoutLine()
                                             << kTimeoutMs << notDiscoveredLine();
    QTest::newRow("another sender") << 0 << kForeign << kTftpSupply << newVersion << discoverTimeoutLine()
                                    << kTimeoutMs << notDiscoveredLine();
    QTest::newRow("another serial") << 0 << kNode << kOtherSupply << newVersion << discoverTimeoutLine()
                                    << kTimeoutMs << notDiscoveredLine();
}

// The one discovery after the restart pause: only its own reply, from the
// device, for its serial, answers it; with anything else the device is not
// discovered when its time-out runs out, to the millisecond, and the
// discovery is not sent again.
void tst_TftpSteps::discoveryReply()
{
    QFETCH(int, sequenceOffset);
    QFETCH(QString, from);
    QFETCH(quint32, serial);
    QFETCH(QString, versionText);
    QFETCH(QString, line);
    QFETCH(int, lineAfterMs);
    QFETCH(QString, summaryLine);
    answer(1, kNever, false);
    QVERIFY(startEngine());
    QVERIFY(runUntil([this] { return !discoveries().isEmpty(); }));
    const SentDatagrams::Entry discovery = discoveries().at(0);
    QCOMPARE(discovery.atMs, sendsOf(m_blocks).last() + kRestartMs);
    QCOMPARE(m_clock->now(), discovery.atMs);

    if (sequenceOffset >= 0) {
        const quint32 sequence = SentDatagrams::sequenceOf(discovery.datagram) + quint32(sequenceOffset);
        m_transport->inject(DeviceTransport::VYREX,
                            VyrexReplies::discoveryReply(sequence, from, serial, versionText, QStringLiteral("node")),
                            from);
        settle();
    }
    if (lineAfterMs > 0) {
        m_clock->advance(lineAfterMs - 1);
        QVERIFY(!lines().contains(line));
        m_clock->advance(1);
    }
    QVERIFY2(lines().contains(line), qPrintable(lines().join(QLatin1Char('\n'))));
    expectFailedRun(summaryLine);
    QCOMPARE(discoveries().size(), 1);
}

// A write request that cannot leave is a try lost on the way: the line says
// so, and the next try goes at its time-out.
void tst_TftpSteps::writeRequestThatCannotLeaveIsTriedAgain()
{
    int refused = 0;
    m_transport->accept = [&refused](const QByteArray &datagram) {
        if (datagram == kWriteRequest && refused == 0) {
            ++refused;
            return false;
        }
        return true;
    };
    answer(1, kNever, true);
    QVERIFY(startEngine());
    const qint64 start = m_clock->now();
    QVERIFY(runUntil([this] {
        return lines().contains(QStringLiteral("Status: Failed, State: Start Write Request State, Details - Send "
                                               "packet to device ")
                                + deviceText());
    }));
    m_clock->advance(kTimeoutMs - 1);
    QCOMPARE(sendsOf(0), QList<qint64>{start});
    m_clock->advance(1);
    QCOMPARE(sendsOf(0), (QList<qint64>{start, start + kTimeoutMs}));
    QVERIFY(runUntil([this] { return !m_completions->isEmpty(); }));
    QCOMPARE(m_completions->at(0).at(0).toBool(), true);
}

// A block that cannot leave fails the device at once: no time-out, no
// further send.
void tst_TftpSteps::blockThatCannotLeaveFailsTheDevice()
{
    m_transport->accept = [](const QByteArray &datagram) {
        return !(datagram.size() >= 4 && datagram.startsWith(QByteArray("\0\x03\0\x02", 4)));
    };
    answer(1, kNever, true);
    QVERIFY(startEngine());
    const QString failed = QStringLiteral("Status: Failed, State: Send Data, Details - Send packet failed for ")
                           + kSerial;
    QVERIFY(runUntil([this, &failed] { return lines().contains(failed); }));
    const qint64 failedAt = m_clock->now();
    QCOMPARE(sendsOf(2), QList<qint64>{failedAt});
    expectFailedRun(errorsLine());
    m_clock->advance(qint64(kTries) * kTimeoutMs);
    QCOMPARE(sendsOf(2).size(), 1);
    QCOMPARE(tftpSendCount(), 3);
}

QTEST_GUILESS_MAIN(tst_TftpSteps)
#include "tst_tftpsteps.moc"
