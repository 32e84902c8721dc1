/*
 * Ties the Pharos group and port to the shared endpoint table. initialize() opens a writer and a
 * reader on every multicast interface, with the entry's address choosing the unicast writer;
 * joinMulticastGroups() connects each newly joined reader to handleReadReady, which drains that
 * reader alone and re-emits its datagrams as messageReceived. Both sends pass straight to the
 * table.
 */
#include "pharossocket.h"

#include "protocollog.h"
#include "protocolports.h"

#include <QDebug>
#include <QUdpSocket>

namespace {
// Pharos write errors name the failing writer's local address, and joined interfaces are not
// logged.
const MulticastGroupEndpoints::Texts kPharosTexts{
    "Write Socket failed to bind to port:",
    "Read Socket failed to bind to port:",
    "Pharos Socket write error: ",
    "Pharos Socket write error: ",
    "Pharos Socket failed to join multicast group",
    true,
    false,
};
} // namespace

PharosSocket::PharosSocket(const QNetworkAddressEntry *entry, QObject *parent)
    : QObject(parent),
      m_endpoints(QHostAddress(QString::fromLatin1(ProtocolPort::kPharosGroup)), ProtocolPort::kPharos,
                  kPharosTexts),
      m_entry(entry)
{
}

PharosSocket::~PharosSocket() = default;

void PharosSocket::initialize()
{
    m_endpoints.open(m_entry->ip());
}

void PharosSocket::joinMulticastGroups()
{
    m_endpoints.join([this](QUdpSocket *reader) {
        connect(reader, &QUdpSocket::readyRead, this, &PharosSocket::handleReadReady,
                Qt::UniqueConnection);
    });
}

void PharosSocket::leaveMulticastGroups()
{
    m_endpoints.leave();
}

void PharosSocket::handleReadReady()
{
    // A direct call without a sender drains every reader.
    const auto datagrams = m_endpoints.drain(qobject_cast<QUdpSocket *>(sender()));
    for (const auto &datagram : datagrams)
        Q_EMIT messageReceived(datagram.data, datagram.address, datagram.port);
}

void PharosSocket::handleDisconnected()
{
    qCDebug(lcProtocol) << "Disconnected";
}

bool PharosSocket::sendTo(const QString &address, const QByteArray &datagram, quint16 port)
{
    return m_endpoints.sendTo(address, datagram, port);
}

bool PharosSocket::sendMulticast(const QByteArray &datagram)
{
    return m_endpoints.sendMulticast(datagram);
}
