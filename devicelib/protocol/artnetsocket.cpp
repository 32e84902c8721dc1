/*
 * Binds a UDP socket to the entry's address on the Art-Net port and, when the interface has a
 * subnet broadcast, a second reader bound to that broadcast address. Each reader drains its
 * pending datagrams and emits every one as messageReceived with the sender's address and port, so
 * listeners cannot tell which socket heard it. All sends, broadcasts included, go through the
 * unicast socket, so initialize must run before any send.
 */
#include "artnetsocket.h"

#include "protocollog.h"
#include "protocolports.h"

#include <QDebug>
#include <QUdpSocket>

ArtNetSocket::ArtNetSocket(const QNetworkAddressEntry *entry, QObject *parent)
    : QObject(parent), m_entry(entry)
{
}

ArtNetSocket::~ArtNetSocket() = default;

void ArtNetSocket::initialize()
{
    // A second initialize drops the old broadcast reader first; it is reopened only after the
    // unicast bind succeeds.
    m_broadcastReader.reset();
    bool bound = false;
    QString error;
    QUdpSocket *socket = m_socket.recreate(m_entry->ip(), ProtocolPort::kArtNet, &bound, &error);
    if (!bound) {
        qCDebug(lcProtocol).noquote() << "Art-Net socket failed to bind:" << error;
        m_socket.reset();
        return;
    }
    // Direct connections run the drain in the thread that emits readyRead instead of queueing it
    // to this object's thread.
    connect(socket, &QUdpSocket::readyRead, this, &ArtNetSocket::handleReadReady, Qt::DirectConnection);
    connect(socket, &QUdpSocket::disconnected, this, &ArtNetSocket::handleDisconnected);
    openBroadcastReader();
}

void ArtNetSocket::openBroadcastReader()
{
    const QHostAddress broadcast = m_entry->broadcast();
    if (broadcast.isNull())
        return;   // no subnet broadcast on this interface (point-to-point, /32)
    bool bound = false;
    QString error;
    QUdpSocket *reader = m_broadcastReader.recreate(broadcast, ProtocolPort::kArtNet, &bound, &error);
    if (!bound) {
        qCDebug(lcProtocol).noquote() << "Art-Net socket failed to bind:" << error;
        m_broadcastReader.reset();
        return;
    }
    connect(reader, &QUdpSocket::readyRead, this, &ArtNetSocket::handleBroadcastReadReady,
            Qt::DirectConnection);
}

void ArtNetSocket::handleReadReady()
{
    const auto datagrams = m_socket.drain();
    for (const auto &datagram : datagrams)
        Q_EMIT messageReceived(datagram.data, datagram.address, datagram.port);
}

void ArtNetSocket::handleBroadcastReadReady()
{
    const auto datagrams = m_broadcastReader.drain();
    for (const auto &datagram : datagrams)
        Q_EMIT messageReceived(datagram.data, datagram.address, datagram.port);
}

void ArtNetSocket::handleDisconnected()
{
    qCDebug(lcProtocol) << "Disconnected";
}

bool ArtNetSocket::sendTo(const QString &address, const QByteArray &datagram)
{
    QString error;
    const qint64 written = m_socket.write(datagram, QHostAddress(address), ProtocolPort::kArtNet, &error);
    // A partial write counts as failure: a 530-byte datagram with fewer bytes written returns
    // false.
    if (written == datagram.size())
        return true;
    // A short write that reports no error text is not logged.
    if (!error.isEmpty())
        qCDebug(lcProtocol).noquote() << "ArtNet Socket write error: " + error;
    return false;
}

bool ArtNetSocket::sendBroadcast(const QByteArray &datagram)
{
    // The directed broadcast goes out through the unicast socket, not the broadcast reader.
    return sendTo(m_entry->broadcast().toString(), datagram);
}
