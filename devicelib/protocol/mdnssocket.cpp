/*
 * Runs the mDNS group and port over the shared endpoint table: initializeSocket() opens a writer
 * and a reader per multicast interface, and joinMulticastGroups() connects each newly joined
 * reader to handleReadReady, which drains that reader and re-emits its datagrams. initialize()
 * instead binds one socket on the entry's address, joins the group and feeds
 * processPendingDatagrams. Sends always go through the table, so before initializeSocket() has run
 * sendTo returns false.
 */
#include "mdnssocket.h"

#include "protocollog.h"
#include "protocolports.h"

#include <QDebug>
#include <QUdpSocket>

namespace {
// The last two flags keep the local address out of multicast write errors and log each interface
// address that joined.
const MulticastGroupEndpoints::Texts kMdnsTexts{
    "Write Socket failed to bind to port:",
    "Read Socket failed to bind to port:",
    "mDNSSocket write error: ",
    "mDNSSocket  write error: ",
    "mDNS Socket failed to join multicast group",
    false,
    true,
};
} // namespace

mDNSSocket::mDNSSocket(const QNetworkAddressEntry *entry, QObject *parent)
    : QObject(parent),
      m_endpoints(QHostAddress(QString::fromLatin1(ProtocolPort::kMdnsGroup)), ProtocolPort::kMdns,
                  kMdnsTexts),
      m_group(QString::fromLatin1(ProtocolPort::kMdnsGroup)),
      m_entry(entry)
{
}

mDNSSocket::~mDNSSocket() = default;

void mDNSSocket::initializeSocket()
{
    m_endpoints.open(m_entry->ip());
}

bool mDNSSocket::initialize()
{
    qCDebug(lcProtocol).noquote() << "bind" << m_entry->ip().toString();
    m_singleSocket = std::make_unique<QUdpSocket>();
    // Bind and join are chained, so a failed bind skips the join; readyRead is connected either
    // way.
    const bool ok = m_singleSocket->bind(m_entry->ip(), ProtocolPort::kMdns, SocketSupport::kSharedBindMode)
        && m_singleSocket->joinMulticastGroup(m_group);
    if (!ok)
        qCDebug(lcProtocol) << "Something is wrong with the bind or join";
    connect(m_singleSocket.get(), &QUdpSocket::readyRead, this, &mDNSSocket::processPendingDatagrams,
            Qt::DirectConnection);
    return ok;
}

void mDNSSocket::processPendingDatagrams()
{
    if (!m_singleSocket)
        return;
    const auto datagrams = SocketSupport::drain(*m_singleSocket);
    for (const auto &datagram : datagrams) {
        qCDebug(lcProtocol).noquote() << datagram.address << datagram.data.size();
        Q_EMIT messageReceived(datagram.data, datagram.address, datagram.port);
    }
}

void mDNSSocket::joinMulticastGroups()
{
    // UniqueConnection stops a reader that rejoins after leaveMulticastGroups() from gaining a
    // second connection.
    m_endpoints.join([this](QUdpSocket *reader) {
        connect(reader, &QUdpSocket::readyRead, this, &mDNSSocket::handleReadReady,
                Qt::UniqueConnection);
    });
}

void mDNSSocket::leaveMulticastGroups()
{
    m_endpoints.leave();
}

void mDNSSocket::handleReadReady()
{
    // sender() gives the reader that signalled, so only it is drained; a direct call has no sender
    // and drains every reader.
    const auto datagrams = m_endpoints.drain(qobject_cast<QUdpSocket *>(sender()));
    for (const auto &datagram : datagrams)
        Q_EMIT messageReceived(datagram.data, datagram.address, datagram.port);
}

bool mDNSSocket::sendTo(const QString &address, const QByteArray &datagram, quint16 port)
{
    return m_endpoints.sendTo(address, datagram, port);
}

bool mDNSSocket::sendMulticast(const QByteArray &datagram)
{
    return m_endpoints.sendMulticast(datagram);
}
