// The sockets bound to a fixed port of one local address: sACN, TFTP, the
// controller socket and Art-Net. Runs inside the network lab
// (tests/lab/labrun.sh): the sockets serve 198.18.0.1/24, peer 1
// (198.18.0.2) runs tests/lab/udppeer.py.
#include "artnetsocket.h"
#include "labpeer.h"
#include "messagelog.h"
#include "qmtsocket.h"
#include "sacnsocket.h"
#include "socketthread.h"
#include "tftpsocket.h"

#include <QRegularExpression>
#include <QTest>

#include <memory>

namespace {

// At 70000 bytes the datagram is larger than the 65507-byte maximum UDP payload over IPv4, so the
// write fails and the socket logs its write error; writeFailureIsReported depends on this.
constexpr qsizetype kOversizedDatagram = 70000;   // above the largest UDP payload

// Each enumerator selects one socket class in makeProbe; Q_DECLARE_METATYPE below lets it serve as
// a QTest data column.
enum class Kind { Sacn, Tftp, ArtNet, Qmt };

// One socket under test on its own thread, behind the operations these
// sockets share.
class Probe
{
public:
    // Through this interface one data table can drive four unrelated socket classes with a single
    // virtual send.
    virtual ~Probe() = default;
    virtual QObject *object() const = 0;
    virtual bool send(const QString &peer, const QByteArray &datagram) = 0;
};

template <typename Socket>
class ProbeOf : public Probe
{
public:
    // The constructor runs the socket's initialize, so the fixed port is already bound when a test
    // step first looks; peerPort is used only by the socket types whose sendTo takes a port.
    ProbeOf(const QNetworkAddressEntry *entry, quint16 peerPort) : m_thread(entry), m_peerPort(peerPort)
    {
        m_thread.start(&Socket::initialize);
    }
    // This is the socket object itself, which MessageLog watches for relayed datagrams.
    QObject *object() const override { return m_thread.socket(); }
    bool send(const QString &peer, const QByteArray &datagram) override
    {
        if constexpr (std::is_same_v<Socket, QmtSocket>)
            return m_thread->sendBroadcast(datagram);
        else if constexpr (std::is_same_v<Socket, ArtNetSocket>)
            return m_thread->sendTo(peer, datagram);
        else
            return m_thread->sendTo(peer, datagram, m_peerPort);
    }

private:
    Lab::SocketThread<Socket> m_thread;
    quint16 m_peerPort;
};

// Only a value outside the four enumerators reaches the final return, which yields an empty
// pointer.
std::unique_ptr<Probe> makeProbe(Kind kind, const QNetworkAddressEntry *entry, quint16 peerPort)
{
    switch (kind) {
    case Kind::Sacn:
        return std::make_unique<ProbeOf<SACNSocket>>(entry, peerPort);
    case Kind::Tftp:
        return std::make_unique<ProbeOf<TFTPSocket>>(entry, peerPort);
    case Kind::ArtNet:
        return std::make_unique<ProbeOf<ArtNetSocket>>(entry, peerPort);
    case Kind::Qmt:
        return std::make_unique<ProbeOf<QmtSocket>>(entry, peerPort);
    }
    return {};
}

QList<quint16> portsBoundAt(const QString &address)
{
    QList<quint16> ports;
    for (const Lab::BoundSocket &socket : Lab::boundUdpSockets()) {
        if (socket.address == address)
            ports.append(socket.port);
    }
    return ports;
}

} // namespace

Q_DECLARE_METATYPE(Kind)

class TestFixedPortSockets : public QObject
{
    Q_OBJECT

private:
    QString own() const { return Lab::env("PROG_ADDR"); }
    QString peerAddress() const { return Lab::env("PEER1_ADDR"); }

    QNetworkAddressEntry m_entry;
    // The peer is started once for the whole case and cleared before each row.
    std::unique_ptr<Lab::Peer> m_peer;

    void addRows()
    {
        QTest::addColumn<Kind>("kind");
        QTest::addColumn<quint16>("localPort");
        QTest::addColumn<quint16>("peerPort");
        // A real address here is compared as given.
        QTest::addColumn<QString>("destination");   // "peer" stands for the peer's address
        QTest::addColumn<QString>("writeError");
        // localPort is the port the socket binds, and peerPort is where the peer listens.
        // writeError is the log prefix expected when a write fails.
        QTest::newRow("sACN") << Kind::Sacn << quint16(5568) << quint16(5568) << "peer" << "SACNSocket write error: ";
        QTest::newRow("TFTP") << Kind::Tftp << quint16(69) << quint16(69) << "peer" << "TFTPSocket write error: ";
        QTest::newRow("Art-Net") << Kind::ArtNet << quint16(6454) << quint16(6454) << "peer"
                                 << "ArtNet Socket write error: ";
        // The controller row is the only one where the two ports differ and the datagram goes to
        // the subnet broadcast address, not to the peer.
        QTest::newRow("controller") << Kind::Qmt << quint16(8081) << quint16(6775) << "198.18.0.255"
                                    << "Qmt Socket write error: ";
    }

private Q_SLOTS:
    void initTestCase()
    {
        // A non-empty reason means the lab environment is absent, and every later test would be
        // meaningless.
        const QString reason = Lab::missingLabReason();
        QVERIFY2(reason.isEmpty(), qPrintable(reason));
        m_entry = Lab::addressEntry(own());
        m_peer = std::make_unique<Lab::Peer>();
        // The peer listens on each peerPort of the table, so every row's datagram can be received.
        QVERIFY2(m_peer->start(Lab::env("PEER1_NS"), {5568, 69, 6454, 6775}), qPrintable(m_peer->errorText()));
    }

    // QTest calls init before each row, so received().first() is always the datagram from the
    // current row.
    void init() { m_peer->clear(); }

    void sendsFromItsPort_data() { addRows(); }
    void sendsFromItsPort()
    {
        QFETCH(Kind, kind);
        QFETCH(quint16, localPort);
        QFETCH(quint16, peerPort);
        QFETCH(QString, destination);
        // Each row builds its own probe and destroys it at the end, which frees the fixed port for
        // the next row.
        const auto probe = makeProbe(kind, &m_entry, peerPort);
        // The port must be bound on the own address itself; a wildcard bind would not pass this
        // check.
        QVERIFY(portsBoundAt(own()).contains(localPort));
        const QByteArray datagram = QByteArray("to peer ") + QTest::currentDataTag();
        QVERIFY(probe->send(peerAddress(), datagram));
        QVERIFY(m_peer->waitForDatagrams(1));
        const Lab::Datagram got = m_peer->received().first();
        QCOMPARE(got.localPort, peerPort);
        QCOMPARE(got.to, destination == "peer" ? peerAddress() : destination);
        QCOMPARE(got.from, own());
        // Because the source port equals localPort, the datagram left from the socket's fixed port
        // rather than from an ephemeral one.
        QCOMPARE(got.fromPort, localPort);
        QCOMPARE(got.data, datagram);
    }

    void emptyDatagramIsSent_data() { addRows(); }
    void emptyDatagramIsSent()
    {
        QFETCH(Kind, kind);
        QFETCH(quint16, peerPort);
        const auto probe = makeProbe(kind, &m_entry, peerPort);
        // An empty datagram must count as sent and arrive as a zero-length datagram.
        QVERIFY(probe->send(peerAddress(), QByteArray()));
        QVERIFY(m_peer->waitForDatagrams(1));
        QCOMPARE(m_peer->received().first().data, QByteArray());
    }

    void writeFailureIsReported_data() { addRows(); }
    void writeFailureIsReported()
    {
        QFETCH(Kind, kind);
        QFETCH(quint16, peerPort);
        QFETCH(QString, writeError);
        const auto probe = makeProbe(kind, &m_entry, peerPort);
        // The pattern is the row's prefix, then digits, a space and some text; QTest fails the row
        // if that message is never logged.
        QTest::ignoreMessage(QtDebugMsg, QRegularExpression("^" + QRegularExpression::escape(writeError) + "\\d+ .+"));
        // QCOMPARE against false reports the actual value when it differs.
        QCOMPARE(probe->send(peerAddress(), QByteArray(kOversizedDatagram, 'x')), false);
    }

    void receivedDatagramsAreRelayed_data() { addRows(); }
    void receivedDatagramsAreRelayed()
    {
        QFETCH(Kind, kind);
        QFETCH(quint16, localPort);
        QFETCH(quint16, peerPort);
        const auto probe = makeProbe(kind, &m_entry, peerPort);
        // The log is attached before the peer sends, so no early datagram is missed.
        const Lab::MessageLog log(probe->object());
        // The peer returns the source port it used, so comparing with the requested 40100 checks
        // that the sender port was really taken.
        QCOMPARE(m_peer->send(own(), localPort, "one", 40100), quint16(40100));
        QCOMPARE(m_peer->send(own(), localPort, "two", 40100), quint16(40100));
        QTRY_COMPARE_WITH_TIMEOUT(log.size(), 2, Lab::kWaitMs);
        // The two datagrams must arrive in send order.
        QCOMPARE(log[0].data, QByteArray("one"));
        QCOMPARE(log[1].data, QByteArray("two"));
        QCOMPARE(log[1].sender, peerAddress());
        QCOMPARE(log[1].senderPort, quint16(40100));
    }

    void artNetBroadcastIsDirectedAndHeard()
    {
        Lab::SocketThread<ArtNetSocket> socket(&m_entry);
        socket.start(&ArtNetSocket::initialize);
        // The broadcast goes to the subnet's broadcast address, derived from the /24 entry, rather
        // than to the limited broadcast address.
        QVERIFY(socket->sendBroadcast("poll"));
        QVERIFY(m_peer->waitForDatagrams(1));
        QCOMPARE(m_peer->received().first().to, QStringLiteral("198.18.0.255"));
        // A node's broadcast on the subnet reaches the broadcast reader.
        const Lab::MessageLog log(socket.socket());
        // A return of zero means the peer could not send.
        QVERIFY(m_peer->send(QStringLiteral("198.18.0.255"), 6454, "reply", 40200) != 0);
        // any_of only requires a matching message, so other traffic in the log does not matter.
        QTRY_VERIFY_WITH_TIMEOUT(std::any_of(log.messages().cbegin(), log.messages().cend(),
                                             [](const Lab::Message &message) {
                                                 return message.data == "reply" && message.senderPort == 40200;
                                             }),
                                 Lab::kWaitMs);
    }

    void bindFailure_data()
    {
        QTest::addColumn<Kind>("kind");
        QTest::addColumn<QString>("bindError");
        // True means the bind failure leaves the probe with no socket.
        QTest::addColumn<bool>("dropsSocket");   // then every send fails
        QTest::newRow("sACN keeps its socket") << Kind::Sacn << "SACNSocket failed to bind to port:" << false;
        QTest::newRow("TFTP keeps its socket") << Kind::Tftp << "TFTPSocket failed to bind to port:" << false;
        QTest::newRow("Art-Net drops its sockets") << Kind::ArtNet << "Art-Net socket failed to bind:" << true;
        QTest::newRow("controller drops its socket") << Kind::Qmt << "Qmt socket failed to bind:" << true;
    }

    void bindFailure()
    {
        QFETCH(Kind, kind);
        QFETCH(QString, bindError);
        QFETCH(bool, dropsSocket);
        // 198.18.0.77 belongs to no interface here, so the bind fails.
        const QNetworkAddressEntry foreign = Lab::addressEntry(QStringLiteral("198.18.0.77"));
        // The expected message is registered before makeProbe because the bind happens inside the
        // constructor.
        QTest::ignoreMessage(QtDebugMsg, QRegularExpression("^" + QRegularExpression::escape(bindError) + " .+"));
        const auto probe = makeProbe(kind, &foreign, 5568);
        // Sockets that keep their socket are not probed with a send.
        if (dropsSocket)
            QCOMPARE(probe->send(peerAddress(), "x"), false);
        // Whichever way a socket handles the failure, nothing may end up bound at the foreign
        // address.
        QCOMPARE(portsBoundAt(QStringLiteral("198.18.0.77")).size(), 0);
    }
};

QTEST_GUILESS_MAIN(TestFixedPortSockets)
#include "tst_fixedportsockets.moc"
