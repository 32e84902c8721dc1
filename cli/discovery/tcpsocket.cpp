/*
 * Holds at most one TCP connection, opened by a blocking connect and checked before each send.
 * Incoming bytes are passed on unframed as messageReceived. The other socket signals are only
 * logged.
 */
#include "tcpsocket.h"

#include "corvoconstants.h"
#include "discoverylog.h"

#include <QDebug>
#include <QHostAddress>
#include <QTcpSocket>

namespace {
// Highest valid TCP port; the argument is 64-bit so larger values can be detected and refused
// instead of wrapped.
constexpr quint64 kMaxPort = 65535;
}

TCPSocket::TCPSocket(QObject *parent) : QObject(parent), m_connectTimeoutMs(Corvo::kConnectTimeoutMs)
{
}

TCPSocket::~TCPSocket()
{
    qCDebug(lcDiscovery) << "TCPSocket::~TCPSocket";
}

void TCPSocket::connectToHost(const QString &address, quint64 port)
{
    // Only one socket is created per object; a second call is refused and logged, whether or not
    // the first call connected.
    if (m_socket) {
        qCDebug(lcDiscovery) << "Error: " << "already connecting to" << m_socket->peerName();
        return;
    }
    m_socket = new QTcpSocket(this);
    connect(m_socket, &QTcpSocket::connected, this, &TCPSocket::connected);
    connect(m_socket, &QTcpSocket::disconnected, this, &TCPSocket::disconnected);
    connect(m_socket, &QTcpSocket::bytesWritten, this, &TCPSocket::bytesWritten);
    connect(m_socket, &QTcpSocket::readyRead, this, &TCPSocket::readyRead);

    qCDebug(lcDiscovery) << "connecting to " << address << port;
    // Only a literal is parsed here; a host name gives a null address and is refused below.
    const QHostAddress host(address);
    // A port outside 1..65535 is refused instead of being cut to another port.
    if (host.isNull() || port == 0 || port > kMaxPort) {
        qCDebug(lcDiscovery) << "Error: " << "not an address and port:" << address << port;
        return;
    }
    m_socket->connectToHost(host, static_cast<quint16>(port), QIODevice::ReadWrite);
    // Blocks the calling thread for up to m_connectTimeoutMs; on failure the socket is kept and
    // isConnected() stays false.
    if (!m_socket->waitForConnected(m_connectTimeoutMs))
        qCDebug(lcDiscovery) << "Error: " << m_socket->errorString();
}

bool TCPSocket::send(const QByteArray &data)
{
    if (!isConnected()) {
        qCDebug(lcDiscovery) << "TCPSocket write error: " << QAbstractSocket::UnconnectedState << "the socket is not connected";
        return false;
    }
    const qint64 written = m_socket->write(data);
    // A partial write counts as a failure just like an error (-1), because the caller cannot
    // resend only the remainder.
    if (written != data.size()) {
        qCDebug(lcDiscovery) << "TCPSocket write error: " << m_socket->error() << m_socket->errorString();
        return false;
    }
    return true;
}

bool TCPSocket::isConnected() const
{
    return m_socket && m_socket->state() == QAbstractSocket::ConnectedState;
}

void TCPSocket::connected()
{
    qCDebug(lcDiscovery) << m_socket->peerAddress().toString() << " connected...";
}

void TCPSocket::disconnected()
{
    qCDebug(lcDiscovery) << m_socket->peerAddress().toString() << " disconnected...";
}

void TCPSocket::bytesWritten(qint64)
{
}

void TCPSocket::readyRead()
{
    const QByteArray data = m_socket->readAll();
    // A readyRead that yields no bytes emits nothing.
    if (data.isEmpty())
        return;
    // Each call passes on whatever has arrived, so one device reply can be split across several
    // signals, or two replies merged into one.
    Q_EMIT messageReceived(data, m_socket->peerAddress().toString(), m_socket->peerPort());
}
