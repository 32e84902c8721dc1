/*
 * Owns one locked UDP socket on the entry's address and the controllers' listen port. initialize()
 * asks for a freshly bound socket and drops it when the bind fails; otherwise each readyRead
 * drains it into messageReceived. sendBroadcast() writes to the entry's subnet broadcast address
 * on the discovery port.
 */
#include "qmtsocket.h"

#include "protocollog.h"
#include "protocolports.h"

#include <QDebug>
#include <QUdpSocket>

QmtSocket::QmtSocket(const QNetworkAddressEntry *entry, QObject *parent)
    : QObject(parent), m_entry(entry)
{
}

QmtSocket::~QmtSocket() = default;

void QmtSocket::initialize()
{
    bool bound = false;
    QString error;
    QUdpSocket *socket = m_socket.recreate(m_entry->ip(), ProtocolPort::kQmtListen, &bound, &error);
    if (!bound) {
        qCDebug(lcProtocol).noquote() << "Qmt socket failed to bind:" << error;
        m_socket.reset();
        return;
    }
    connect(socket, &QUdpSocket::readyRead, this, &QmtSocket::handleReadReady, Qt::DirectConnection);
}

void QmtSocket::handleReadReady()
{
    const auto datagrams = m_socket.drain();
    for (const auto &datagram : datagrams)
        Q_EMIT messageReceived(datagram.data, datagram.address, datagram.port);
}

void QmtSocket::handleDisconnected()
{
    qCDebug(lcProtocol) << "Disconnected";
}

bool QmtSocket::sendBroadcast(const QByteArray &datagram)
{
    QString error;
    const qint64 written =
        m_socket.write(datagram, m_entry->broadcast(), ProtocolPort::kQmtBroadcast, &error);
    // A short write, e.g. 100 of 120 bytes, also fails; the error is logged only when the socket
    // gave one.
    if (written == datagram.size())
        return true;
    if (!error.isEmpty())
        qCDebug(lcProtocol).noquote() << "Qmt Socket write error: " + error;
    return false;
}
