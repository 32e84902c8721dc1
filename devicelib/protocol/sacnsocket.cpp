/*
 * Binds one UDP socket in shared mode to the entry's address on the sACN port through
 * LockedUdpSocket. Every datagram drained from it is passed on as messageReceived. Outgoing
 * datagrams go through the same lock. Until initialize has bound a socket, sendTo returns false
 * and logs nothing.
 */
#include "sacnsocket.h"

#include "protocollog.h"
#include "protocolports.h"

#include <QDebug>
#include <QUdpSocket>

SACNSocket::SACNSocket(const QNetworkAddressEntry *entry, QObject *parent)
    : QObject(parent), m_entry(entry)
{
}

SACNSocket::~SACNSocket() = default;

void SACNSocket::initialize()
{
    bool bound = false;
    QString error;
    QUdpSocket *socket = m_socket.recreate(m_entry->ip(), ProtocolPort::kSacn, &bound, &error);
    if (!bound) {
        qCDebug(lcProtocol).noquote() << "SACNSocket failed to bind to port:" << error;
        return;
    }
    // Direct connection: the handler drains in the socket's own thread as soon as readyRead fires.
    connect(socket, &QUdpSocket::readyRead, this, &SACNSocket::handleReadReady, Qt::DirectConnection);
    connect(socket, &QUdpSocket::disconnected, this, &SACNSocket::handleDisconnected);
}

void SACNSocket::handleReadReady()
{
    const auto datagrams = m_socket.drain();
    for (const auto &datagram : datagrams)
        Q_EMIT messageReceived(datagram.data, datagram.address, datagram.port);
}

void SACNSocket::handleDisconnected()
{
    qCDebug(lcProtocol) << "Disconnected";
}

bool SACNSocket::sendTo(const QString &address, const QByteArray &datagram, quint16 port)
{
    QString error;
    // Any non-negative byte count is taken as success.
    if (m_socket.write(datagram, QHostAddress(address), port, &error) >= 0)
        return true;
    if (!error.isEmpty())   // empty: no socket yet, nothing was written
        qCDebug(lcProtocol).noquote() << "SACNSocket write error: " + error;
    return false;
}
