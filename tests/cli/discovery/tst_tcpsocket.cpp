/*
 * Checks TCPSocket against a QTcpServer on the loopback address. A connected socket sends bytes
 * that the peer reads back unchanged. Bytes the peer writes come back through messageReceived,
 * together with the peer's address and port. The other cases make the connect fail through a
 * closed port, a host name, a port out of range, port zero or no connect at all. In each of them
 * isConnected must be false and send must return false.
 */
#include "tcpsocket.h"

#include <QSignalSpy>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTest>

#include <memory>

// Runs on loopback inside a network namespace of its own.
class TestTCPSocket : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void sendsAndReceives()
    {
        QTcpServer server;
        QVERIFY(server.listen(QHostAddress::LocalHost));
        TCPSocket socket;
        socket.connectToHost(QStringLiteral("127.0.0.1"), server.serverPort());
        // isConnected is checked straight after connectToHost, with no wait, so the connect is
        // expected to be finished when the call returns.
        QVERIFY(socket.isConnected());
        QVERIFY(server.waitForNewConnection(2000));
        std::unique_ptr<QTcpSocket> peer(server.nextPendingConnection());
        QVERIFY(peer);

        const QByteArray request = QByteArray::fromHex("ac 04 82 da 00 01 64 00 01 01 03 00 05 00 05 00 00 00 5c 80");
        QCOMPARE(socket.send(request), true);
        QTRY_COMPARE(peer->bytesAvailable(), qint64(request.size()));
        QCOMPARE(peer->readAll(), request);

        // The spy is made before the peer writes, so the signal cannot be missed.
        QSignalSpy received(&socket, &TCPSocket::messageReceived);
        const QByteArray reply = QByteArray::fromHex("ac 04 83 da 00 01 64 00 01 02 01 03 00 05 00 05 04");
        peer->write(reply);
        QTRY_COMPARE(received.size(), 1);
        QCOMPARE(received.at(0).at(0).toByteArray(), reply);
        QCOMPARE(received.at(0).at(1).toString(), QStringLiteral("127.0.0.1"));
        // The port in the signal is the server's listening port, which is the remote end of the
        // socket, not its local port.
        QCOMPARE(received.at(0).at(2).value<ushort>(), ushort(server.serverPort()));
    }

    void refusedConnection()
    {
        QTcpServer server;
        QVERIFY(server.listen(QHostAddress::LocalHost));
        // Listening and then closing gives a port that nothing holds, so the later connect is
        // refused.
        const quint16 port = server.serverPort();
        server.close();
        TCPSocket socket;
        socket.connectToHost(QStringLiteral("127.0.0.1"), port);
        QCOMPARE(socket.isConnected(), false);
        QCOMPARE(socket.send(QByteArray("x")), false);
    }

    void refusesBadTargets_data()
    {
        QTest::addColumn<QString>("address");
        QTest::addColumn<quint64>("port");
        QTest::newRow("host name, not an address") << "localhost" << quint64(80);
        // 65536 + 80 is 65616, whose low 16 bits are 80; the row expects this value to be turned
        // down rather than cut to port 80.
        QTest::newRow("port above 16 bits") << "127.0.0.1" << quint64(65536 + 80);
        QTest::newRow("port 0") << "127.0.0.1" << quint64(0);
    }

    void refusesBadTargets()
    {
        QFETCH(QString, address);
        QFETCH(quint64, port);
        TCPSocket socket;
        socket.connectToHost(address, port);
        QCOMPARE(socket.isConnected(), false);
        QCOMPARE(socket.send(QByteArray("x")), false);
    }

    void sendBeforeConnectFails()
    {
        TCPSocket socket;
        QCOMPARE(socket.send(QByteArray("x")), false);
    }
};

QTEST_GUILESS_MAIN(TestTCPSocket)
#include "tst_tcpsocket.moc"
