/*
 * Runs one UDP endpoint of the device protocol on a local interface address. initialize() must run
 * first: it binds a fresh socket to that address on a system-chosen port and connects the read and
 * disconnect handlers only when the bind succeeds, so after a failed bind nothing is received.
 * Incoming datagrams are drained in batches and emitted one by one with their sender; every send
 * goes through the locked socket wrapper.
 */
#include "vyrexsocket.h"

#include "protocollog.h"
#include "protocolports.h"
#include "readtrace.h"
#include "vyrexmessagetype.h"

#include <QDebug>
#include <QUdpSocket>

VyrexSocket::VyrexSocket(const QNetworkAddressEntry *entry, QObject *parent)
    : QObject(parent), m_entry(entry)
{
}

VyrexSocket::~VyrexSocket() = default;

void VyrexSocket::initialize()
{
    bool bound = false;
    QString error;
    QUdpSocket *socket = m_socket.recreate(m_entry->ip(), ProtocolPort::kAnyPort, &bound, &error);
    if (!bound) {
        qCDebug(lcProtocol).noquote() << "VyrexSocket failed to bind to port:" << error;
        return;
    }
    // A direct connection, so the handler runs in the thread that emits readyRead instead of being
    // queued to this object's thread.
    connect(socket, &QUdpSocket::readyRead, this, &VyrexSocket::handleReadReady, Qt::DirectConnection);
    connect(socket, &QUdpSocket::disconnected, this, &VyrexSocket::handleDisconnected);
}

void VyrexSocket::handleReadReady()
{
    const auto datagrams = m_socket.drain();
    // Every datagram of the batch is marked as arrived before any is emitted, so the receivers'
    // handling does not delay the marks of later datagrams.
    if (ReadTrace::isOn()) {
        for (const auto &datagram : datagrams)
            ReadTrace::markDatagram(datagram.data, ReadTrace::Arrived);
    }
    for (const auto &datagram : datagrams)
        Q_EMIT messageReceived(datagram.data, datagram.address, datagram.port);
}

void VyrexSocket::handleDisconnected()
{
    qCDebug(lcProtocol) << "Disconnected";
}

bool VyrexSocket::sendTo(const QString &address, const QByteArray &datagram, quint16 port)
{
    QString error;
    // A negative result from the wrapper means the write failed.
    if (m_socket.write(datagram, QHostAddress(address), port, &error) >= 0)
        return true;
    if (!error.isEmpty())   // empty: no socket yet, nothing was written
        qCDebug(lcProtocol).noquote() << "VyrexSocket write error: " + error;
    return false;
}

bool VyrexSocket::sendBroadcast(const QByteArray &datagram)
{
    // The flag is read atomically on each send, so a change made from another thread applies to
    // the next broadcast.
    const QString destination = m_limitedBroadcast.load()
        ? QString::fromLatin1(ProtocolPort::kLimitedBroadcast)
        : m_entry->broadcast().toString();
    return sendTo(destination, datagram, Vyrex::kUdpPort);
}

void VyrexSocket::setLimitedBroadcast(bool limited)
{
    m_limitedBroadcast.store(limited);
}

bool VyrexSocket::isLimitedBroadcast() const
{
    return m_limitedBroadcast.load();
}
