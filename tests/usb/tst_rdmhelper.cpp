// RDM over the widget against the emulator's responders: the E1.20 packet
// byte for byte, GET and SET outcomes, and discovery with 0 to 32
// responders, collisions, wrong transaction numbers, bad checksums, a
// responder that never stays muted and a collision that never resolves,
// and the request and line-time bounds that end any discovery.
#include "enttecdevice.h"
#include "fakeftdidriver.h"
#include "ftdiengine.h"
#include "propertymapper.h"
#include "rdmhelper.h"
#include "usbconstants.h"
#include "usbsleeper.h"
#include "widgetemulator.h"

#include <QRandomGenerator>
#include <QSet>
#include <QTest>

using namespace UsbConstants;

namespace {

constexpr quint64 kBroadcast = Q_UINT64_C(0xFFFFFFFFFFFF);

QStringList g_debugLines;

void collectDebug(QtMsgType, const QMessageLogContext &, const QString &text)
{
    g_debugLines.append(text);
}

} // namespace

class TestRdmHelper : public QObject
{
    Q_OBJECT

private:
    FakeFtdiDriver *m_fake = nullptr;
    std::shared_ptr<WidgetEmulator> m_widget;
    std::unique_ptr<EnttecDevice> m_device;

    RDMHelper *start(const QList<quint64> &uids)
    {
        auto fake = std::make_unique<FakeFtdiDriver>();
        m_fake = fake.get();
        FTDIEngine::setDriver(std::move(fake));
        m_widget = std::make_shared<WidgetEmulator>();
        m_widget->parameters = QByteArray::fromHex("0402150328");
        for (quint64 uid : uids) {
            RdmResponder r;
            r.uid = uid;
            r.modelDescription = "Strip_RGBW";
            m_widget->responders.append(r);
        }
        FakeFtdiDevice device;
        device.description = "DMX USB PRO";
        device.peer = m_widget;
        m_fake->addDevice(device);
        m_device = std::make_unique<EnttecDevice>(FTDIEngine::instance()->listDevices().value(0).first);
        m_widget->messages.clear();
        return m_device->rdm();
    }

    static QList<quint64> seededUids(int count, quint32 seed)
    {
        QRandomGenerator random(seed);
        QSet<quint64> uids;
        while (uids.size() < count)
            uids.insert(Q_UINT64_C(0x7A70) << 32 | random.generate());
        return uids.values();
    }

private Q_SLOTS:
    void initTestCase() { UsbSleeper::setSleeper([](int) {}); }
    void cleanup()
    {
        if (m_widget)
            QVERIFY2(m_widget->errors.isEmpty(), qPrintable(m_widget->errors.join("; ")));
        m_device.reset();
        m_widget.reset();
        FTDIEngine::setDriver(nullptr);
    }
    void cleanupTestCase() { UsbSleeper::setSleeper({}); }

    void packetLayout()
    {
        RDMHelper *rdm = start({});
        const QByteArray packet = rdm->buildPacket(Q_UINT64_C(0x000102030405), 0x20, 0x00F0, nullptr, 0);
        const QByteArray expected = QByteArray::fromHex(
            "cc 01"               // start code, sub-start code
            "18"                  // message length 24
            "00 01 02 03 04 05"   // destination
            "45 4e 12 34 56 78"   // source: the widget
            "01"                  // transaction number
            "01 00 00 00"         // port 1, message count, sub-device
            "20 00 f0 00");       // GET DMX_START_ADDRESS, no data
        QCOMPARE(packet.left(24), expected);
        quint16 sum = 0;
        for (char b : expected)
            sum = quint16(sum + uchar(b));
        QCOMPARE(packet.mid(24), QByteArray(1, char(sum >> 8)) + char(sum & 0xFF));
        QCOMPARE(rdm->transactionNumber(), quint8(1));
    }

    void decodesDiscoveryResponses()
    {
        quint64 uid = 0;
        QVERIFY(RDMHelper::decodeDiscoveryResponse(WidgetEmulator::discoveryResponse(Q_UINT64_C(0x454E01020304)), &uid));
        QCOMPARE(uid, Q_UINT64_C(0x454E01020304));
        QVERIFY(!RDMHelper::decodeDiscoveryResponse(WidgetEmulator::discoveryResponse(1, true), &uid));
        QVERIFY(!RDMHelper::decodeDiscoveryResponse(WidgetEmulator::discoveryResponse(1).chopped(1), &uid));
        QVERIFY(!RDMHelper::decodeDiscoveryResponse(QByteArray(24, char(0xFE)), &uid));
    }

    void getAndSet()
    {
        const quint64 uid = Q_UINT64_C(0x7A7000000001);
        RDMHelper *rdm = start({uid});
        m_widget->responder(uid)->dmxAddress = 0x0123;
        QCOMPARE(rdm->getDmxStartAddress(uid), 0x0123);
        QVERIFY(rdm->setDmxStartAddress(uid, 0x01FF));
        QCOMPARE(m_widget->responder(uid)->dmxAddress, 0x01FF);
        QCOMPARE(rdm->getModelDescription(uid), QStringLiteral("Strip_RGBW"));
        QVERIFY(rdm->setStartupChannels(uid, QByteArray::fromHex("010203")));
        QCOMPARE(rdm->getStartupChannels(uid), QByteArray::fromHex("010203"));
        QCOMPARE(rdm->getDmxStartAddress(Q_UINT64_C(0x7A7000000099)), -1);   // nobody answers
    }

    void nackAndAckTimer()
    {
        const quint64 uid = Q_UINT64_C(0x7A7000000001);
        RDMHelper *rdm = start({uid});
        m_widget->responder(uid)->nackPids.insert(0x00F0);
        m_widget->responder(uid)->ackTimerPids.insert(0x00E0);
        g_debugLines.clear();
        const QtMessageHandler previous = qInstallMessageHandler(collectDebug);
        const int address = rdm->getDmxStartAddress(uid);
        const QStringList nackLines = g_debugLines;
        const int personality = rdm->getPersonality(uid);
        const bool set = rdm->setPersonality(uid, 3);
        qInstallMessageHandler(previous);
        QCOMPARE(address, -1);
        QCOMPARE(nackLines, QStringList());   // a NACK is an answer, not a failure to report
        QCOMPARE(personality, -1);
        QCOMPARE(set, false);
        QVERIFY(g_debugLines.last().contains("response type not ACK or NACK (1)"));
    }

    void broadcastSetReadsNothing()
    {
        RDMHelper *rdm = start({Q_UINT64_C(0x7A7000000001), Q_UINT64_C(0x7A7000000002)});
        QVERIFY(rdm->setIdentify(kBroadcast, true));
        QVERIFY(m_widget->responders.at(0).identify);
        QVERIFY(m_widget->responders.at(1).identify);
        QCOMPARE(m_fake->device(0).readTimeoutMs, 200);
        QCOMPARE(m_widget->messages.size(), 1);   // only the request; nothing was read
    }

    void chemistry()
    {
        const quint64 uid = Q_UINT64_C(0x7A7000000001);
        RDMHelper *rdm = start({uid});
        QCOMPARE(rdm->getLedChemistry(uid), PropertyMapper::instance()->toDeviceValue("LED Chemistry", "RGBW").toInt());
        QCOMPARE(rdm->getLedChemistry(uid), 2);
        m_widget->responder(uid)->chemistry = 4;
        QCOMPARE(rdm->getLedChemistry(uid), 4);
        m_widget->responder(uid)->chemistry = -1;
        m_widget->responder(uid)->modelDescription.clear();
        m_widget->responder(uid)->nackPids.insert(0x0080);
        QCOMPARE(rdm->getLedChemistry(uid), -1);
    }

    void noResponder()
    {
        RDMHelper *rdm = start({});
        QVERIFY(rdm->discover().isEmpty());
        QCOMPARE(m_widget->unMuteRequests, 2);
        QCOMPARE(m_widget->uniqueBranchRequests, 6);
        QCOMPARE(m_widget->muteRequests, 0);
    }

    void oneResponder()
    {
        const quint64 uid = Q_UINT64_C(0x7A7000000001);
        RDMHelper *rdm = start({uid});
        QCOMPARE(rdm->discover(), QList<quint64>{uid});
        QCOMPARE(m_widget->muteRequests, 1);
        // one decoded answer and three unanswered in its half, three in the other
        QCOMPARE(m_widget->uniqueBranchRequests, 1 + 3 + 3);
    }

    void upperPartFirst()
    {
        const quint64 low = Q_UINT64_C(0x000000000010);
        const quint64 high = Q_UINT64_C(0x400000000010);   // above the first split of the lower half
        RDMHelper *rdm = start({low, high});
        QCOMPARE(rdm->discover(), (QList<quint64>{high, low}));
    }

    void responderCounts_data()
    {
        QTest::addColumn<int>("count");
        for (int count : {0, 1, 2, 20, 32})
            QTest::newRow(qPrintable(QString::number(count))) << count;
    }
    void responderCounts()
    {
        QFETCH(int, count);
        const QList<quint64> uids = seededUids(count, 4711 + quint32(count));
        RDMHelper *rdm = start(uids);
        const QList<quint64> found = rdm->discover();
        QCOMPARE(found.size(), count);
        QCOMPARE(QSet<quint64>(found.cbegin(), found.cend()), QSet<quint64>(uids.cbegin(), uids.cend()));
        for (const RdmResponder &r : m_widget->responders)
            QCOMPARE(r.mutesReceived, 1);
    }

    void wrongTransactionMuteDoesNotCount()
    {
        const quint64 uid = Q_UINT64_C(0x7A7000000001);
        RDMHelper *rdm = start({uid});
        m_widget->responder(uid)->wrongTransactionMutes = 1;
        QCOMPARE(rdm->discover(), QList<quint64>{uid});
        QCOMPARE(m_widget->responder(uid)->mutesReceived, 2);
    }

    // A responder whose answers never check out is a collision that persists
    // down to a branch of one UID, where the search gives up.
    void badChecksumIsACollision()
    {
        const quint64 uid = Q_UINT64_C(0x7A7000000001);
        RDMHelper *rdm = start({uid});
        m_widget->responder(uid)->badDiscoveryChecksum = true;
        QTest::ignoreMessage(QtDebugMsg, "RDMHelper::discover: collision persists at 7a7000000001; branch given up");
        QVERIFY(rdm->discover().isEmpty());
        QCOMPARE(m_widget->muteRequests, 0);
        QVERIFY(m_widget->uniqueBranchRequests > 47);   // split down to the single UID
    }

    void neverMutedResponderEnds()
    {
        const quint64 stubborn = Q_UINT64_C(0x7A7000000001);
        const quint64 good = Q_UINT64_C(0x900000000001);
        RDMHelper *rdm = start({stubborn, good});
        m_widget->responder(stubborn)->neverMute = true;
        QTest::ignoreMessage(QtDebugMsg, QRegularExpression("keeps answering"));
        QCOMPARE(rdm->discover(), QList<quint64>{good});
        QCOMPARE(m_widget->responder(stubborn)->mutesReceived, 16 * 10);
    }

    // Either bound of one discovery ends it with its debug line, whatever
    // branch or mute round the search is in: not one request follows. The
    // bounds are lowered for the test; line time is the emulator's virtual
    // time, which the two un-mutes (100 ms each) precede.
    void discoveryBounds_data()
    {
        QTest::addColumn<bool>("neverMute");
        QTest::addColumn<int>("maxRequests");
        QTest::addColumn<int>("maxMs");
        QTest::newRow("requests, persistent collisions") << false << 100 << kRdmMaxDiscoveryMs;
        QTest::newRow("requests, never muted") << true << 50 << kRdmMaxDiscoveryMs;
        QTest::newRow("line time, persistent collisions") << false << kRdmMaxDiscoveryRequests << 1000;
        QTest::newRow("line time, never muted") << true << kRdmMaxDiscoveryRequests << 600;
    }
    void discoveryBounds()
    {
        QFETCH(bool, neverMute);
        QFETCH(int, maxRequests);
        QFETCH(int, maxMs);
        // Eight responders across the UID space whose answers never decode,
        // or one that never stays muted beside one that does.
        QList<quint64> uids;
        for (quint64 i = 1; i <= (neverMute ? 2 : 8); ++i)
            uids.append(i * Q_UINT64_C(0x111111111111));
        RDMHelper *rdm = start(uids);
        for (RdmResponder &r : m_widget->responders) {
            r.neverMute = neverMute;
            r.badDiscoveryChecksum = !neverMute;
        }
        if (neverMute)
            m_widget->responders.last().neverMute = false;
        const std::shared_ptr<WidgetEmulator> widget = m_widget;
        rdm->setDiscoveryLimits(maxRequests, maxMs);
        rdm->setDiscoveryClock([widget] { return widget->lineTimeMs; });
        const bool byTime = maxRequests == kRdmMaxDiscoveryRequests;

        g_debugLines.clear();
        const QtMessageHandler previous = qInstallMessageHandler(collectDebug);
        rdm->discover();
        qInstallMessageHandler(previous);

        const QStringList stops = g_debugLines.filter(QStringLiteral("RDMHelper::discover stopped after"));
        QCOMPARE(stops.size(), 1);
        const int requests = m_widget->uniqueBranchRequests + m_widget->muteRequests;
        const qint64 searchMs = m_widget->lineTimeMs - 2 * 100;
        if (byTime) {
            // Every request takes 20 ms of line time, so the bound is met exactly.
            QCOMPARE(searchMs, qint64(maxMs));
            QVERIFY(requests < maxRequests);
        } else {
            QCOMPARE(requests, maxRequests);
            QVERIFY(searchMs < maxMs);
        }
        QCOMPARE(stops.first(), QStringLiteral("RDMHelper::discover stopped after %1 requests, %2 ms").arg(requests).arg(searchMs));
        // Without the bound the same line would have gone on: a fresh
        // discovery with the default bounds asks more and never stops early.
        m_widget->uniqueBranchRequests = m_widget->muteRequests = 0;
        m_widget->lineTimeMs = 0;
        rdm->setDiscoveryLimits(kRdmMaxDiscoveryRequests, kRdmMaxDiscoveryMs);
        g_debugLines.clear();
        qInstallMessageHandler(collectDebug);
        rdm->discover();
        qInstallMessageHandler(previous);
        QVERIFY(g_debugLines.filter(QStringLiteral("stopped after")).isEmpty());
        QVERIFY(byTime ? m_widget->lineTimeMs - 2 * 100 > maxMs : m_widget->uniqueBranchRequests + m_widget->muteRequests > maxRequests);
    }
};

QTEST_GUILESS_MAIN(TestRdmHelper)
#include "tst_rdmhelper.moc"
