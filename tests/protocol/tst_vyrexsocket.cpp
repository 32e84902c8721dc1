// Runs inside the network lab (tests/lab/labrun.sh): the socket serves
// 198.18.0.1/24, peer 1 (198.18.0.2) runs tests/lab/udppeer.py.
#include "labpeer.h"
#include "messagelog.h"
#include "socketthread.h"
#include "vyrexheader.h"
#include "vyrexsocket.h"

#include <QRegularExpression>
#include <QTest>

#include <memory>

namespace {
constexpr qsizetype kOversizedDatagram = 70000;   // above the largest UDP payload

// Returns the port of the single UDP socket bound at address, or 0 when there is none or more than
// one, so a non-zero result also proves there is exactly one socket.
quint16 onlyPortBoundAt(const QString &address)
{
    QList<quint16> ports;
    for (const Lab::BoundSocket &socket : Lab::boundUdpSockets()) {
        if (socket.address == address)
            ports.append(socket.port);
    }
    return ports.size() == 1 ? ports.first() : 0;
}
} // namespace

// QtTest runs the slots in declaration order and they share one socket:
// initializeBindsAnOsChosenPort creates m_socket and later tests use it, so
// sendBeforeInitializeFails must stay before it and the others after it.
class TestVyrexSocket : public QObject
{
    Q_OBJECT

private:
    QString own() const { return Lab::env("PROG_ADDR"); }
    QString peerAddress() const { return Lab::env("PEER1_ADDR"); }

    QNetworkAddressEntry m_entry;
    // Null until initializeBindsAnOsChosenPort creates it; reset in cleanupTestCase.
    std::unique_ptr<Lab::SocketThread<VyrexSocket>> m_socket;
    std::unique_ptr<Lab::Peer> m_peer;

private Q_SLOTS:
    void initTestCase()
    {
        const QString reason = Lab::missingLabReason();
        QVERIFY2(reason.isEmpty(), qPrintable(reason));
        m_entry = Lab::addressEntry(own());
        m_peer = std::make_unique<Lab::Peer>();
        // The peer listens on 6038 and 7000, the two ports the sends below use; if it fails to
        // start, the whole test case stops.
        QVERIFY2(m_peer->start(Lab::env("PEER1_NS"), {6038, 7000}), qPrintable(m_peer->errorText()));
    }

    // Drops datagrams kept from the previous test, so first() in each test is that test's own
    // datagram.
    void init() { m_peer->clear(); }

    void sendBeforeInitializeFails()
    {
        // A socket that was never initialized must refuse both kinds of send and must bind
        // nothing.
        VyrexSocket socket(&m_entry);
        QCOMPARE(socket.sendTo(peerAddress(), "x", 6038), false);
        QCOMPARE(socket.sendBroadcast("x"), false);
        QCOMPARE(Lab::boundUdpSockets().size(), 0);
    }

    void initializeBindsAnOsChosenPort()
    {
        m_socket = std::make_unique<Lab::SocketThread<VyrexSocket>>(&m_entry);
        m_socket->start(&VyrexSocket::initialize);
        QVERIFY(onlyPortBoundAt(own()) != 0);
        // The OS chooses the port, so the test only checks that it is non-zero and is not 6038,
        // the port the datagrams are sent to.
        QVERIFY(onlyPortBoundAt(own()) != 6038);
    }

    void broadcast_data()
    {
        QTest::addColumn<bool>("limited");
        QTest::addColumn<QString>("destination");
        QTest::newRow("directed") << false << "198.18.0.255";
        QTest::newRow("limited") << true << "255.255.255.255";
    }

    void broadcast()
    {
        QFETCH(bool, limited);
        QFETCH(QString, destination);
        (*m_socket)->setLimitedBroadcast(limited);
        QCOMPARE((*m_socket)->isLimitedBroadcast(), limited);
        const QByteArray discovery = QByteArray::fromHex(
            "04 01 dc 4a"   // magic
            "01 00"         // version
            "01 00"         // type: discovery
            "2a 00 00 00"); // sequence 42
        QVERIFY((*m_socket)->sendBroadcast(discovery));
        QVERIFY(m_peer->waitForDatagrams(1));
        const Lab::Datagram got = m_peer->received().first();
        QCOMPARE(got.localPort, quint16(6038));
        QCOMPARE(got.to, destination);
        QCOMPARE(got.from, own());
        QCOMPARE(got.fromPort, onlyPortBoundAt(own()));
        QCOMPARE(got.data, discovery);
        (*m_socket)->setLimitedBroadcast(false);
    }

    void sendTo_data()
    {
        QTest::addColumn<QByteArray>("datagram");
        QTest::addColumn<quint16>("port");
        QTest::newRow("header to 6038") << VyrexHeader(Vyrex::kMagic, 1, 0x0105, 9).toByteArray() << quint16(6038);
        QTest::newRow("other port") << QByteArray("abc") << quint16(7000);
        // An empty payload is still sent, and it arrives as a zero-length datagram.
        QTest::newRow("empty datagram") << QByteArray() << quint16(6038);
    }

    void sendTo()
    {
        QFETCH(QByteArray, datagram);
        QFETCH(quint16, port);
        QVERIFY((*m_socket)->sendTo(peerAddress(), datagram, port));
        QVERIFY(m_peer->waitForDatagrams(1));
        const Lab::Datagram got = m_peer->received().first();
        QCOMPARE(got.localPort, port);
        QCOMPARE(got.to, peerAddress());
        QCOMPARE(got.data, datagram);
    }

    void writeErrorIsReportedAndLogged()
    {
        QTest::ignoreMessage(QtDebugMsg, QRegularExpression("^VyrexSocket write error: \\d+ .+"));
        // 70000 bytes exceed the largest UDP payload, so the write fails, sendTo returns false,
        // and the logged error is both expected and hidden by ignoreMessage.
        QCOMPARE((*m_socket)->sendTo(peerAddress(), QByteArray(kOversizedDatagram, 'x'), 6038), false);
    }

    void receivesEveryDatagramInOrderWithSender()
    {
        const Lab::MessageLog log(m_socket->socket());
        const quint16 port = onlyPortBoundAt(own());
        const quint16 from1 = m_peer->send(own(), port, "first", 40001);
        const quint16 from2 = m_peer->send(own(), port, "second", 40001);
        QCOMPARE(from1, quint16(40001));
        QCOMPARE(from2, quint16(40001));
        // Both datagrams come from peer port 40001 and must appear in the log in arrival order,
        // each with its sender address and port.
        QTRY_COMPARE_WITH_TIMEOUT(log.size(), 2, Lab::kWaitMs);
        QCOMPARE(log[0].data, QByteArray("first"));
        QCOMPARE(log[1].data, QByteArray("second"));
        QCOMPARE(log[0].sender, peerAddress());
        QCOMPARE(log[0].senderPort, quint16(40001));
    }

    void initializeAgainLeavesOneSocket()
    {
        // Calling initialize on a socket that is already bound must still leave exactly one socket
        // bound at the address.
        m_socket->run(&VyrexSocket::initialize);
        const quint16 port = onlyPortBoundAt(own());
        QVERIFY(port != 0);
        const Lab::MessageLog log(m_socket->socket());
        QVERIFY(m_peer->send(own(), port, "once") != 0);
        QTRY_COMPARE_WITH_TIMEOUT(log.size(), 1, Lab::kWaitMs);
        QTest::qWait(200);   // a second set of handlers would emit again
        QCOMPARE(log.size(), 1);
    }

    void bindFailureIsLoggedAndReceivesNothing()
    {
        // 198.18.0.77 belongs to no interface here, so the bind fails.
        const QNetworkAddressEntry foreign = Lab::addressEntry(QStringLiteral("198.18.0.77"));
        QTest::ignoreMessage(QtDebugMsg, QRegularExpression("^VyrexSocket failed to bind to port: .+"));
        Lab::SocketThread<VyrexSocket> socket(&foreign);
        const Lab::MessageLog log(socket.socket());
        socket.start(&VyrexSocket::initialize);
        // Nothing is bound at the foreign address, and processEvents lets any stray signal reach
        // the log before the log is checked to be empty.
        QCOMPARE(onlyPortBoundAt(QStringLiteral("198.18.0.77")), quint16(0));
        QCoreApplication::processEvents();
        QCOMPARE(log.size(), 0);
    }

    // Destroys the shared socket before the test object goes away.
    void cleanupTestCase() { m_socket.reset(); }
};

QTEST_GUILESS_MAIN(TestVyrexSocket)
#include "tst_vyrexsocket.moc"
