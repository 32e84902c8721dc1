/*
 * Drives CorvoInterface end to end against a simulated device run as a child process, with the
 * mDNS question and answers carried over loopback UDP by LoopbackTransport. Each test starts a
 * peer with its own flags, reads the ports from the peer's ready line, builds a Run and waits for
 * finished. It then checks the emitted signals against the requests the peer logged. Other tests
 * inject hand-built answers with no peer behind them, to show which answers the interface drops.
 */
#include "corvointerface.h"
#include "discoverytransport.h"
#include "dnsserviceanswer.h"
#include "peerprocess.h"
#include "serviceanswerbuilder.h"

#include <QHostAddress>
#include <QNetworkDatagram>
#include <QSignalSpy>
#include <QTest>
#include <QUdpSocket>

using Table = QHash<QString, QString>;
using Range = QPair<int, int>;

namespace {
// Time scaled down from the real 2000 ms phases.
constexpr int kPhaseMs = 300;
constexpr int kConnectMs = 2000;
constexpr int kRunMs = 15000;
const QString kPeerAddress = QStringLiteral("127.0.0.1");

// Sends the mDNS question over loopback to the simulated device, which
// answers its sender, and relays every answer as the network manager would.
class LoopbackTransport : public DiscoveryTransport
{
public:
    // Binds an ephemeral localhost port. Every datagram arriving there, including the peer's
    // replies to queries sent from it, is re-emitted as dnsMessageReceived with its sender's
    // address and port.
    explicit LoopbackTransport(quint16 peerPort = 0) : m_peerPort(peerPort)
    {
        m_socket.bind(QHostAddress::LocalHost, 0);
        connect(&m_socket, &QUdpSocket::readyRead, this, [this] {
            while (m_socket.hasPendingDatagrams()) {
                const QNetworkDatagram datagram = m_socket.receiveDatagram();
                Q_EMIT dnsMessageReceived(datagram.data(), datagram.senderAddress().toString(),
                                        quint16(datagram.senderPort()));
            }
        });
    }

    // Records the query even when no peer port is set, so a test can wait for the query before
    // injecting. With port 0 nothing is sent and false is returned; a short write also counts as
    // failure.
    bool sendMdnsQuery(const QByteArray &datagram) override
    {
        queries.append(datagram);
        return m_peerPort != 0
               && m_socket.writeDatagram(datagram, QHostAddress::LocalHost, m_peerPort) == datagram.size();
    }
    bool sendPharosMulticast(const QByteArray &) override { return false; }
    bool broadcastQmt(const QString &, const QByteArray &) override { return false; }
    QString currentNetworkInterface() const override { return kPeerAddress; }

    // Delivers a datagram as if it came from the peer address on port 5353, bypassing the socket.
    void inject(const QByteArray &datagram) { Q_EMIT dnsMessageReceived(datagram, kPeerAddress, 5353); }

    QList<QByteArray> queries;

private:
    QUdpSocket m_socket;
    quint16 m_peerPort;
};

// Collects the (first, last) channel pairs of the peer's logged address-map requests, subcommand
// 4, in the order the peer logged them.
QList<Range> addressMapRanges(PeerProcess &peer)
{
    QList<Range> ranges;
    for (const QJsonObject &request : peer.events(QStringLiteral("request"))) {
        if (request.value("subcommand").toInt() == 4)
            ranges.append({request.value("first").toInt(), request.value("last").toInt()});
    }
    return ranges;
}

// Expected status table of one driver; the DALI address and DMX Address entries both take the dali
// argument.
Table status(const QString &ballast, const QString &lampFailure, const QString &lamp, int dali, int channel)
{
    return {{"Ballast Status", ballast}, {"Lamp Failure", lampFailure}, {"Lamp Status", lamp},
            {"DALI address", QString::number(dali)}, {"DMX Address", QString::number(dali)},
            {"Channel number", QString::number(channel)}};
}

// Member order matters: transport is built before corvo, which is given its address, and the spies
// after corvo, which they connect to. Members are destroyed in reverse order.
struct Run
{
    explicit Run(quint16 peerPort) : transport(peerPort), corvo(&transport, nullptr)
    {
        // Shortened phase time and connection timeout, so a whole run fits well inside kRunMs.
        corvo.setTimeouts(kPhaseMs, kConnectMs);
    }
    LoopbackTransport transport;
    CorvoInterface corvo;
    QSignalSpy devices{&corvo, &CorvoInterface::signalDiscoveredDaliDevice};
    QSignalSpy drivers{&corvo, &CorvoInterface::signalDriverDiscovered};
    QSignalSpy statuses{&corvo, &CorvoInterface::signalReadDriverStatus};
    QSignalSpy failures{&corvo, &CorvoInterface::signalReadFailed};
    QSignalSpy finished{&corvo, &CorvoInterface::finished};
};

// Box 3 with two drivers; the expectations below tie channel 12 to DALI address 7 and channel 70
// to DALI address 9. The mDNS port is given as 0, and Run is handed the port the peer reports in
// its ready line.
const QStringList kTwoDrivers = {"--address", kPeerAddress, "--mdns-port", "0", "--box", "3",
                                 "--driver", "12:7:ones:5", "--driver", "70:9:12345678:0"};
} // namespace

// Runs on loopback inside a network namespace of its own, against the
// simulated device tests/peers/corvopeer.py.
class TestCorvoInterface : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void fullRun()
    {
        PeerProcess peer(QStringLiteral(CORVO_PEER_SCRIPT));
        QVERIFY(peer.start(kTwoDrivers));
        Run run(quint16(peer.readyValue("mdns_port")));
        run.corvo.start(true);
        // finished must be emitted exactly once within kRunMs, so the checks after it see the
        // complete run.
        QTRY_COMPARE_WITH_TIMEOUT(run.finished.size(), 1, kRunMs);

        QCOMPARE(run.transport.queries.size(), 1);
        QCOMPARE(run.devices.size(), 1);
        const QList<QVariant> device = run.devices.at(0);
        QCOMPARE(device.at(0).toString(), kPeerAddress);
        QCOMPARE(device.at(1).toString(), QString::number(quint16(peer.readyValue("tcp_port"))));
        QCOMPARE(device.at(2).toString(), QStringLiteral("corvo-gw1"));
        QCOMPARE(device.at(3).toString(), QStringLiteral("20240001"));
        QCOMPARE(device.at(4).value<Table>(), (Table{{"Port", QString::number(quint16(peer.readyValue("tcp_port")))},
                                                     {"Box Number", "3"},
                                                     {"Device code", DnsServiceAnswer::modelName(100)}}));

        // Every range of channels up to 198, each asked of box 3 with header byte 100.
        QCOMPARE(addressMapRanges(peer), (QList<Range>{{1, 64}, {65, 128}, {129, 192}, {193, 198}}));
        for (const QJsonObject &request : peer.events(QStringLiteral("request"))) {
            QCOMPARE(request.value("box").toInt(), 3);
            QCOMPARE(request.value("byte6").toInt(), 100);
        }
        // The peer must log no request as bad-request.
        QCOMPARE(peer.events(QStringLiteral("bad-request")).size(), 0);

        QCOMPARE(run.drivers.size(), 2);
        // All 64 bits set: box, DALI address and channel make the serial text.
        QCOMPARE(run.drivers.at(0), (QList<QVariant>{kPeerAddress, "DALI Ballast 12", uchar(7), "3712"}));
        // A serial number that is not all ones is shown as its decimal value.
        QCOMPARE(run.drivers.at(1), (QList<QVariant>{kPeerAddress, "DALI Ballast 70", uchar(9), "12345678"}));

        QCOMPARE(run.statuses.size(), 2);
        QCOMPARE(run.statuses.at(0).at(1).toString(), QStringLiteral("3712"));
        QCOMPARE(run.statuses.at(0).at(2).value<Table>(), status("BAD", "NO", "ON", 7, 12));
        QCOMPARE(run.statuses.at(1).at(1).toString(), QStringLiteral("12345678"));
        QCOMPARE(run.statuses.at(1).at(2).value<Table>(), status("OK", "NO", "OFF", 9, 70));
        QCOMPARE(run.failures.size(), 0);
    }

    void devicesOnly()
    {
        PeerProcess peer(QStringLiteral(CORVO_PEER_SCRIPT));
        QVERIFY(peer.start(kTwoDrivers));
        Run run(quint16(peer.readyValue("mdns_port")));
        // start(false) stops after the device phase: the device is found and connected to once,
        // yet no driver request is sent.
        run.corvo.start(false);
        QTRY_COMPARE_WITH_TIMEOUT(run.finished.size(), 1, kRunMs);
        QCOMPARE(run.devices.size(), 1);
        QCOMPARE(run.drivers.size(), 0);
        QCOMPARE(peer.events(QStringLiteral("connected")).size(), 1);
        QCOMPARE(peer.events(QStringLiteral("request")).size(), 0);
    }

    void duplicateAnswerRecordsOneDevice()
    {
        PeerProcess peer(QStringLiteral(CORVO_PEER_SCRIPT));
        // The peer sends its answer twice; the second copy must neither add a device nor open a
        // second connection.
        QVERIFY(peer.start(kTwoDrivers + QStringList{"--repeat-answer", "2"}));
        Run run(quint16(peer.readyValue("mdns_port")));
        run.corvo.start(false);
        QTRY_COMPARE_WITH_TIMEOUT(run.finished.size(), 1, kRunMs);
        QCOMPARE(run.devices.size(), 1);
        QCOMPARE(peer.events(QStringLiteral("connected")).size(), 1);
    }

    // A failed serial read of the last driver still leads on to the status of
    // every driver.
    void lastSerialReadTimesOut()
    {
        PeerProcess peer(QStringLiteral(CORVO_PEER_SCRIPT));
        // The peer stays silent on the serial request for channel 70, so only channel 12 gives a
        // driver signal.
        QVERIFY(peer.start(kTwoDrivers + QStringList{"--silent-serial", "70"}));
        Run run(quint16(peer.readyValue("mdns_port")));
        run.corvo.start(true);
        QTRY_COMPARE_WITH_TIMEOUT(run.finished.size(), 1, kRunMs);
        QCOMPARE(run.drivers.size(), 1);
        QCOMPARE(run.failures.size(), 1);
        // The failure carries the address, an empty serial text and DALI address 9.
        QCOMPARE(run.failures.at(0), (QList<QVariant>{kPeerAddress, QString(), uchar(9)}));
        QCOMPARE(run.statuses.size(), 2);
        // The status of channel 70 is still read, and is reported with an empty serial text.
        QCOMPARE(run.statuses.at(1).at(1).toString(), QString());
        QCOMPARE(run.statuses.at(1).at(2).value<Table>(), status("OK", "NO", "OFF", 9, 70));
    }

    void statusReadTimesOut()
    {
        PeerProcess peer(QStringLiteral(CORVO_PEER_SCRIPT));
        // Silent status for channel 12: its failure carries serial 3712 and DALI address 7, and
        // only channel 70's status arrives.
        QVERIFY(peer.start(kTwoDrivers + QStringList{"--silent-status", "12"}));
        Run run(quint16(peer.readyValue("mdns_port")));
        run.corvo.start(true);
        QTRY_COMPARE_WITH_TIMEOUT(run.finished.size(), 1, kRunMs);
        QCOMPARE(run.failures.size(), 1);
        QCOMPARE(run.failures.at(0), (QList<QVariant>{kPeerAddress, "3712", uchar(7)}));
        QCOMPARE(run.statuses.size(), 1);
        QCOMPARE(run.statuses.at(0).at(2).value<Table>(), status("OK", "NO", "OFF", 9, 70));
    }

    // A device that answers a shorter range than asked is asked again from
    // the channel after its answer, until 198 or until it stops progressing.
    void shortRangeRepliesGoOn()
    {
        PeerProcess peer(QStringLiteral(CORVO_PEER_SCRIPT));
        QVERIFY(peer.start(kTwoDrivers + QStringList{"--cap-last", "150"}));
        Run run(quint16(peer.readyValue("mdns_port")));
        run.corvo.start(true);
        QTRY_COMPARE_WITH_TIMEOUT(run.finished.size(), 1, kRunMs);
        // With answers capped at 150, the third range 129-192 ends at 150. The next request
        // therefore starts at 151 and runs to 198, instead of starting at 193.
        QCOMPARE(addressMapRanges(peer), (QList<Range>{{1, 64}, {65, 128}, {129, 192}, {151, 198}}));
        QCOMPARE(run.statuses.size(), 2);
    }

    void noDriverFound()
    {
        PeerProcess peer(QStringLiteral(CORVO_PEER_SCRIPT));
        // With no --driver and no --box, the device is still found and all four ranges are asked,
        // but no driver or status follows.
        QVERIFY(peer.start({"--address", kPeerAddress, "--mdns-port", "0"}));
        Run run(quint16(peer.readyValue("mdns_port")));
        run.corvo.start(true);
        QTRY_COMPARE_WITH_TIMEOUT(run.finished.size(), 1, kRunMs);
        QCOMPARE(run.devices.size(), 1);
        QCOMPARE(addressMapRanges(peer).size(), 4);
        QCOMPARE(run.drivers.size(), 0);
        QCOMPARE(run.statuses.size(), 0);
    }

    void ignoredAnswers_data()
    {
        QTest::addColumn<QByteArray>("answer");
        ServiceAnswerBuilder builder;
        // 0x8000 keeps the response bit but drops the authoritative bit of the default 0x8400.
        builder.flags = 0x8000;
        QTest::newRow("not authoritative") << builder.build();
        builder = {};
        builder.answerCount = 3;
        QTest::newRow("three answers") << builder.build();
        builder = {};
        builder.questionCount = 1;
        QTest::newRow("with a question") << builder.build();
        builder = {};
        builder.textItems = {"DC=100", "BN=3"};
        QTest::newRow("without serial number") << builder.build();
        // A bare 12-byte header with one question and zero flags, shaped like a query.
        QTest::newRow("our own question") << QByteArray::fromHex("00 00 00 00 00 01 00 00 00 00 00 00");
        QTest::newRow("empty") << QByteArray();
    }

    void ignoredAnswers()
    {
        QFETCH(QByteArray, answer);
        // No peer: the query is recorded but not sent, so only the injected answer can reach the
        // interface.
        Run run(0);
        run.corvo.start(true);
        // Inject only once the query has gone out, so the answer lands inside the device phase.
        QTRY_COMPARE(run.transport.queries.size(), 1);
        run.transport.inject(answer);
        QTRY_COMPARE_WITH_TIMEOUT(run.finished.size(), 1, kRunMs);
        QCOMPARE(run.devices.size(), 0);
    }

    void answerAfterTheDevicePhaseIsIgnored()
    {
        Run run(0);
        run.corvo.start(true);
        QTRY_COMPARE_WITH_TIMEOUT(run.finished.size(), 1, kRunMs);
        run.transport.inject(ServiceAnswerBuilder().build());
        // Lets the event loop run briefly before counting, so any queued handling of the late
        // answer would show.
        QTest::qWait(50);
        QCOMPARE(run.devices.size(), 0);
    }
};

QTEST_GUILESS_MAIN(TestCorvoInterface)
#include "tst_corvointerface.moc"
