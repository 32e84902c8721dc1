/*
 * Wraps one UDP socket bound to an interface's address on the TFTP port. Each incoming datagram
 * becomes a messageReceived signal carrying its data, sender address and port. initialize() must
 * run before anything can arrive, and a failed bind leaves it with no connections. sendTo() only
 * reports success or failure and logs any error text.
 */
#include "tftpsocket.h"

#include "protocollog.h"
#include "protocolports.h"

#include <QDebug>
#include <QUdpSocket>

TFTPSocket::TFTPSocket(const QNetworkAddressEntry *entry, QObject *parent)
    : QObject(parent), m_entry(entry)
{
}

TFTPSocket::~TFTPSocket() = default;

void TFTPSocket::initialize()
{
    bool bound = false;
    QString error;
    QUdpSocket *socket = m_socket.recreate(m_entry->ip(), ProtocolPort::kTftp, &bound, &error);
    if (!bound) {
        qCDebug(lcProtocol).noquote() << "TFTPSocket failed to bind to port:" << error;
        return;
    }
    // A direct connection calls handleReadReady at once in the thread that emits readyRead, so
    // messageReceived is emitted from that thread too.
    connect(socket, &QUdpSocket::readyRead, this, &TFTPSocket::handleReadReady, Qt::DirectConnection);
    connect(socket, &QUdpSocket::disconnected, this, &TFTPSocket::handleDisconnected);
}

void TFTPSocket::handleReadReady()
{
    const auto datagrams = m_socket.drain();
    for (const auto &datagram : datagrams)
        Q_EMIT messageReceived(datagram.data, datagram.address, datagram.port);
}

void TFTPSocket::handleDisconnected()
{
    qCDebug(lcProtocol) << "Disconnected";
}

bool TFTPSocket::sendTo(const QString &address, const QByteArray &datagram, quint16 port)
{
    QString error;
    // Any non-negative result counts as sent; only a negative one is a failure.
    if (m_socket.write(datagram, QHostAddress(address), port, &error) >= 0)
        return true;
    if (!error.isEmpty())   // empty: no socket yet, nothing was written
        qCDebug(lcProtocol).noquote() << "TFTPSocket write error: " + error;
    return false;
}
