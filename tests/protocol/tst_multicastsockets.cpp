// The Pharos and mDNS sockets: a writer and a reader on every multicast
// interface, readers in the group only after a join. Runs inside the network
// lab with two networks (tests/lab/labrun.sh --nets 2): the program has
// 198.18.0.1 on lab0 and 198.18.1.1 on lab1; peer 1 (198.18.0.2) and peer 2
// (198.18.1.2) run tests/lab/udppeer.py in the groups.
#include "labpeer.h"
#include "messagelog.h"
#include "mdnssocket.h"
#include "pharossocket.h"
#include "socketthread.h"

#include <QRegularExpression>
#include <QTest>

#include <memory>

namespace {

constexpr qsizetype kOversizedDatagram = 70000;   // above the largest UDP payload
// A quiet check that lasts longer would slow every row without adding certainty.
constexpr int kQuietMs = 300;                     // how long "nothing arrives" is watched

enum class Kind { Pharos, Mdns };

// Unlike the fixed-port probe, this interface also exposes group membership, so the tests can
// order joins and leaves.
class Probe
{
public:
    virtual ~Probe() = default;
    virtual QObject *object() const = 0;
    virtual bool sendMulticast(const QByteArray &datagram) = 0;
    virtual bool sendTo(const QString &address, const QByteArray &datagram, quint16 port) = 0;
    virtual void join() = 0;
    virtual void leave() = 0;
};

template <typename Socket>
class ProbeOf : public Probe
{
public:
    // The start-up member is passed in because the two socket classes name their start-up
    // differently.
    template <typename StartUp>
    ProbeOf(const QNetworkAddressEntry *entry, StartUp startUp) : m_thread(entry)
    {
        m_thread.start(startUp);
    }
    QObject *object() const override { return m_thread.socket(); }
    bool sendMulticast(const QByteArray &datagram) override { return m_thread->sendMulticast(datagram); }
    bool sendTo(const QString &address, const QByteArray &datagram, quint16 port) override
    {
        return m_thread->sendTo(address, datagram, port);
    }
    // joinMulticastGroups and leaveMulticastGroups are invoked through m_thread.run, as start-up
    // was.
    void join() override { m_thread.run(&Socket::joinMulticastGroups); }
    void leave() override { m_thread.run(&Socket::leaveMulticastGroups); }

private:
    Lab::SocketThread<Socket> m_thread;
};

// For mDNS this uses initializeSocket, the start-up that gives one writer and one reader per
// interface; mdnsSingleSocketStartUp covers initialize separately.
std::unique_ptr<Probe> makeProbe(Kind kind, const QNetworkAddressEntry *entry)
{
    if (kind == Kind::Pharos)
        return std::make_unique<ProbeOf<PharosSocket>>(entry, &PharosSocket::initialize);
    return std::make_unique<ProbeOf<mDNSSocket>>(entry, &mDNSSocket::initializeSocket);
}

int socketsBoundAt(const QString &address, quint16 port)
{
    int count = 0;
    for (const Lab::BoundSocket &socket : Lab::boundUdpSockets())
        count += socket.address == address && socket.port == port ? 1 : 0;
    return count;
}

} // namespace

Q_DECLARE_METATYPE(Kind)

class TestMulticastSockets : public QObject
{
    Q_OBJECT

private:
    QString net(int index) const { return Lab::env(QStringLiteral("NET%1_ADDR").arg(index)); }
    QString iface(int index) const { return Lab::env(QStringLiteral("NET%1_IFACE").arg(index)); }
    QString peerAddress(int index) const { return Lab::env(QStringLiteral("PEER%1_ADDR").arg(index)); }
    // Any index other than 1 selects peer 2.
    Lab::Peer &peer(int index) { return index == 1 ? *m_peer1 : *m_peer2; }

    void addRows()
    {
        QTest::addColumn<Kind>("kind");
        QTest::addColumn<QString>("group");
        QTest::addColumn<quint16>("port");
        QTest::newRow("Pharos") << Kind::Pharos << "239.192.38.7" << quint16(38007);
        QTest::newRow("mDNS") << Kind::Mdns << "224.0.0.251" << quint16(5353);
    }

    // This holds net(0)'s entry only, yet the sockets still cover both lab interfaces, as
    // writerAndReaderOnEveryInterface checks.
    QNetworkAddressEntry m_entry;
    std::unique_ptr<Lab::Peer> m_peer1;
    std::unique_ptr<Lab::Peer> m_peer2;

private Q_SLOTS:
    void initTestCase()
    {
        const QString reason = Lab::missingLabReason();
        QVERIFY2(reason.isEmpty(), qPrintable(reason));
        // An empty NET1_ADDR means the lab was started with one network.
        QVERIFY2(!net(1).isEmpty(), "this test needs labrun.sh --nets 2");
        m_entry = Lab::addressEntry(net(0));
        // Each peer joins both groups on the listed ports, so it hears either protocol's
        // multicast.
        const QStringList joins{QStringLiteral("239.192.38.7:38007"), QStringLiteral("224.0.0.251:5353")};
        m_peer1 = std::make_unique<Lab::Peer>();
        m_peer2 = std::make_unique<Lab::Peer>();
        // No listen ports are given, only the group joins and the peer's own address.
        QVERIFY2(m_peer1->start(Lab::env("PEER1_NS"), {}, joins, peerAddress(1)), qPrintable(m_peer1->errorText()));
        QVERIFY2(m_peer2->start(Lab::env("PEER2_NS"), {}, joins, peerAddress(2)), qPrintable(m_peer2->errorText()));
    }

    void init()
    {
        m_peer1->clear();
        m_peer2->clear();
    }

    void writerAndReaderOnEveryInterface_data() { addRows(); }
    void writerAndReaderOnEveryInterface()
    {
        QFETCH(Kind, kind);
        QFETCH(quint16, port);
        const auto probe = makeProbe(kind, &m_entry);
        // Each interface address carries exactly one socket on the protocol port, which is the
        // writer.
        QCOMPARE(socketsBoundAt(net(0), port), 1);
        QCOMPARE(socketsBoundAt(net(1), port), 1);
        // The two readers both bind the wildcard address with the same port.
        QCOMPARE(socketsBoundAt(QStringLiteral("0.0.0.0"), port), 2);
    }

    void multicastGoesOutOnEveryInterface_data() { addRows(); }
    void multicastGoesOutOnEveryInterface()
    {
        QFETCH(Kind, kind);
        QFETCH(QString, group);
        QFETCH(quint16, port);
        const auto probe = makeProbe(kind, &m_entry);
        const QByteArray datagram = QByteArray("query ") + QTest::currentDataTag();
        QVERIFY(probe->sendMulticast(datagram));
        // Peer index maps to network index - 1, so each peer must receive the copy sent by the
        // writer on its own network.
        for (int index : {1, 2}) {
            QVERIFY(peer(index).waitForDatagrams(1));
            const Lab::Datagram got = peer(index).received().first();
            QCOMPARE(got.to, group);
            QCOMPARE(got.localPort, port);
            QCOMPARE(got.from, net(index - 1));
            // Multicast goes out from the protocol port, not from an ephemeral one.
            QCOMPARE(got.fromPort, port);
            QCOMPARE(got.data, datagram);
        }
    }

    void zeroLengthMulticastFailsOnEveryInterface_data()
    {
        QTest::addColumn<Kind>("kind");
        QTest::addColumn<QString>("errorPattern");
        QTest::newRow("Pharos") << Kind::Pharos << "^Pharos Socket write error: 198\\.18\\.\\d\\.1 -?\\d+ ";
        QTest::newRow("mDNS") << Kind::Mdns << "^mDNSSocket write error: -?\\d+ ";
    }

    void zeroLengthMulticastFailsOnEveryInterface()
    {
        QFETCH(Kind, kind);
        QFETCH(QString, errorPattern);
        const auto probe = makeProbe(kind, &m_entry);
        // Registering the pattern twice expects one error per interface: two lab networks give two
        // messages.
        QTest::ignoreMessage(QtDebugMsg, QRegularExpression(errorPattern));
        QTest::ignoreMessage(QtDebugMsg, QRegularExpression(errorPattern));
        // A failure on the interfaces makes the whole multicast report false.
        QCOMPARE(probe->sendMulticast(QByteArray()), false);
    }

    void unicastLeavesFromOwnWriter_data()
    {
        QTest::addColumn<Kind>("kind");
        QTest::addColumn<quint16>("port");
        QTest::addColumn<QString>("writeError");
        QTest::newRow("Pharos") << Kind::Pharos << quint16(38007) << "Pharos Socket write error: ";
        QTest::newRow("mDNS") << Kind::Mdns << quint16(5353) << "mDNSSocket  write error: ";
    }

    void unicastLeavesFromOwnWriter()
    {
        QFETCH(Kind, kind);
        QFETCH(quint16, port);
        QFETCH(QString, writeError);
        const auto probe = makeProbe(kind, &m_entry);
        // Peer 1 is on lab0, so a unicast to it must leave through the lab0 writer.
        QVERIFY(probe->sendTo(peerAddress(1), "direct", port));
        // Skip what earlier group sends may still deliver.
        auto direct = [this] {
            const QList<Lab::Datagram> received = m_peer1->received();
            const auto found = std::find_if(received.cbegin(), received.cend(),
                                            [](const Lab::Datagram &d) { return d.data == "direct"; });
            // The default Datagram has empty data, so the QTRY below keeps polling until "direct"
            // arrives.
            return found == received.cend() ? Lab::Datagram{} : *found;
        };
        QTRY_COMPARE_WITH_TIMEOUT(direct().data, QByteArray("direct"), Lab::kWaitMs);
        const Lab::Datagram got = direct();
        QCOMPARE(got.to, peerAddress(1));
        // The source is net(0) with the protocol port, which means the datagram left through that
        // interface's writer and not through an ephemeral socket.
        QCOMPARE(got.from, net(0));
        QCOMPARE(got.fromPort, port);
        QTest::ignoreMessage(QtDebugMsg, QRegularExpression("^" + QRegularExpression::escape(writeError) + "\\d+ "));
        // The oversized unicast must fail, and it must be reported with the writeError prefix and
        // a number.
        QCOMPARE(probe->sendTo(peerAddress(1), QByteArray(kOversizedDatagram, 'x'), port), false);
    }

    void receivesOnlyAfterJoinAndOncePerDatagram_data() { addRows(); }
    void receivesOnlyAfterJoinAndOncePerDatagram()
    {
        QFETCH(Kind, kind);
        QFETCH(QString, group);
        QFETCH(quint16, port);
        const auto probe = makeProbe(kind, &m_entry);
        const Lab::MessageLog log(probe->object());
        // Before the join the readers are not in the group, so nothing may arrive within kQuietMs.
        QVERIFY(m_peer1->send(group, port, "before join") != 0);
        QTest::qWait(kQuietMs);
        QCOMPARE(log.size(), 0);

        if (kind == Kind::Mdns) {   // mDNS logs each interface it joined
            // With a plain string, ignoreMessage expects a message exactly equal to each interface
            // address.
            QTest::ignoreMessage(QtDebugMsg, qPrintable(net(0)));
            QTest::ignoreMessage(QtDebugMsg, qPrintable(net(1)));
        }
        probe->join();
        // Membership is checked on both lab interfaces, so one join call covers every interface.
        for (int index : {0, 1})
            QVERIFY(Lab::joinedGroups(iface(index)).contains(group));
        // Each peer sends from its own network with a fixed source port, and the return value
        // confirms the port it used.
        const quint16 from1 = m_peer1->send(group, port, "from lab0", 40300);
        const quint16 from2 = m_peer2->send(group, port, "from lab1", 40301);
        QCOMPARE(from1, quint16(40300));
        QCOMPARE(from2, quint16(40301));
        QTRY_COMPARE_WITH_TIMEOUT(log.size(), 2, Lab::kWaitMs);
        QTest::qWait(kQuietMs);   // a duplicate, if any, would arrive now
        // Still two after the quiet wait: each datagram is delivered once even though a reader
        // exists for every interface.
        QCOMPARE(log.size(), 2);
        // The messages are keyed by payload because the order of arrival across the two networks
        // is not fixed.
        QMap<QByteArray, QPair<QString, quint16>> senders;
        for (const Lab::Message &message : log.messages())
            senders.insert(message.data, {message.sender, message.senderPort});
        QCOMPARE(senders.value("from lab0"), qMakePair(peerAddress(1), quint16(40300)));
        QCOMPARE(senders.value("from lab1"), qMakePair(peerAddress(2), quint16(40301)));

        probe->join();   // joining again changes nothing
        QTest::qWait(kQuietMs);
        QCOMPARE(log.size(), 2);
        // Leaving must drop the group on both interfaces.
        probe->leave();
        for (int index : {0, 1})
            QVERIFY(!Lab::joinedGroups(iface(index)).contains(group));
    }

    void mdnsSingleSocketStartUp()
    {
        // The alternative start-up: one socket on the own address and port
        // 5353, in the group on the default (multicast-routed) interface.
        // Bound to a unicast address it hears datagrams sent to that address;
        // the network manager uses the table start-up instead.
        Lab::SocketThread<mDNSSocket> socket(&m_entry);
        // The log is attached before start, so the first datagram cannot be missed.
        const Lab::MessageLog log(socket.socket());
        // This start-up logs a message of the form "bind" followed by the own address.
        QTest::ignoreMessage(QtDebugMsg, qPrintable("bind " + net(0)));
        socket.start(&mDNSSocket::initialize);
        QCOMPARE(socketsBoundAt(net(0), 5353), 1);
        QVERIFY(Lab::joinedGroups(iface(0)).contains("224.0.0.251"));
        // "hello" is 5 bytes, so the expected log line is the sender's address followed by 5.
        QTest::ignoreMessage(QtDebugMsg, qPrintable(peerAddress(1) + " 5"));   // sender and size
        // The datagram goes by unicast to the own address, not to the group, and the socket bound
        // there must still hear it.
        QCOMPARE(m_peer1->send(net(0), 5353, "hello", 40400), quint16(40400));
        QTRY_COMPARE_WITH_TIMEOUT(log.size(), 1, Lab::kWaitMs);
        QCOMPARE(log[0].data, QByteArray("hello"));
        QCOMPARE(log[0].sender, peerAddress(1));
        QCOMPARE(log[0].senderPort, quint16(40400));
    }
};

QTEST_GUILESS_MAIN(TestMulticastSockets)
#include "tst_multicastsockets.moc"
