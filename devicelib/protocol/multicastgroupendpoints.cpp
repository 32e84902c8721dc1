/*
 * Builds and serves the per-interface socket table of a multicast endpoint: open() rebuilds it
 * from scratch and picks the unicast writer, join() and leave() switch the readers' memberships,
 * and reads and sends walk the same table. Every public method holds m_lock for its whole body, so
 * a send from another thread never sees a half-built table. A new open() drops all sockets and
 * memberships, so join() is needed again before anything arrives.
 */
#include "multicastgroupendpoints.h"

#include "protocollog.h"

#include <QDebug>
#include <QMutexLocker>
#include <QNetworkInterface>
#include <QUdpSocket>

namespace {

// All three flags must hold; an interface that is down, loopback or without multicast gets no
// sockets.
bool carriesMulticast(const QNetworkInterface &interface)
{
    const auto flags = interface.flags();
    return flags.testFlag(QNetworkInterface::IsRunning) && !flags.testFlag(QNetworkInterface::IsLoopBack)
        && flags.testFlag(QNetworkInterface::CanMulticast);
}

// Takes the first IPv4 entry in Qt's order; an IPv6-only interface yields a null address and
// open() skips it.
QHostAddress firstIpv4(const QNetworkInterface &interface)
{
    for (const QNetworkAddressEntry &entry : interface.addressEntries()) {
        if (entry.ip().protocol() == QAbstractSocket::IPv4Protocol)
            return entry.ip();
    }
    return {};
}

} // namespace

MulticastGroupEndpoints::MulticastGroupEndpoints(const QHostAddress &group, quint16 port,
                                                 const Texts &texts)
    : m_group(group), m_port(port), m_texts(texts)
{
}

MulticastGroupEndpoints::~MulticastGroupEndpoints() = default;

void MulticastGroupEndpoints::open(const QHostAddress &ownAddress)
{
    QMutexLocker locker(&m_lock);
    // Destroying the old sockets ends their memberships and signal connections; m_ownWriter
    // pointed into them and is reset too.
    m_endpoints.clear();
    m_ownWriter = nullptr;
    m_spareWriter.reset();
    for (const QNetworkInterface &interface : QNetworkInterface::allInterfaces()) {
        const QHostAddress address = firstIpv4(interface);
        if (!carriesMulticast(interface) || address.isNull())
            continue;
        Endpoint endpoint;
        endpoint.interface = interface;
        endpoint.writer = std::make_unique<QUdpSocket>();
        // A failed bind is only logged and the endpoint is kept; only a bound writer gets its
        // multicast interface set.
        if (!endpoint.writer->bind(address, m_port, SocketSupport::kSharedBindMode))
            qCDebug(lcProtocol).noquote() << m_texts.writeBindFailure << endpoint.writer->errorString();
        else
            endpoint.writer->setMulticastInterface(interface);
        endpoint.reader = std::make_unique<QUdpSocket>();
        // The reader binds the wildcard address because group datagrams are addressed to the
        // group, not to an interface address.
        if (!endpoint.reader->bind(QHostAddress::AnyIPv4, m_port, SocketSupport::kSharedBindMode))
            qCDebug(lcProtocol).noquote() << m_texts.readBindFailure << endpoint.reader->errorString();
        else
            SocketSupport::receiveOnlyOwnGroups(*endpoint.reader);
        if (address == ownAddress)
            m_ownWriter = endpoint.writer.get();
        m_endpoints[address.toString()] = std::move(endpoint);
    }
    if (!m_ownWriter) {
        // Unicasts still need a writer when no multicast interface carries
        // the own address; it is bound here, on the worker thread, so a send
        // from another thread never has to bind it.
        m_spareWriter = std::make_unique<QUdpSocket>();
        // Port 0 lets the system pick the source port; after open() m_ownWriter is always set, so
        // sendTo finds a writer.
        m_spareWriter->bind(ownAddress, 0, SocketSupport::kSharedBindMode);
        m_ownWriter = m_spareWriter.get();
    }
}

void MulticastGroupEndpoints::join(const std::function<void(QUdpSocket *)> &onJoined)
{
    QMutexLocker locker(&m_lock);
    for (auto &[address, endpoint] : m_endpoints) {
        // Skipping joined readers lets join() run again: a failed join left joined false and is
        // retried, and only new memberships reach onJoined.
        if (endpoint.joined)
            continue;
        endpoint.reader->setMulticastInterface(endpoint.interface);
        if (!endpoint.reader->joinMulticastGroup(m_group, endpoint.interface)) {
            qCDebug(lcProtocol).noquote() << m_texts.joinFailure;
            continue;
        }
        endpoint.joined = true;
        if (m_texts.logsJoinedAddress)
            qCDebug(lcProtocol).noquote() << address;
        onJoined(endpoint.reader.get());
    }
}

void MulticastGroupEndpoints::leave()
{
    QMutexLocker locker(&m_lock);
    for (auto &[address, endpoint] : m_endpoints) {
        // A membership that fails to leave stays marked joined, so a later leave() retries it and
        // join() skips it.
        if (endpoint.joined && endpoint.reader->leaveMulticastGroup(m_group, endpoint.interface))
            endpoint.joined = false;
    }
}

QList<SocketSupport::ReceivedDatagram> MulticastGroupEndpoints::drain(QUdpSocket *reader)
{
    // A reader is drained on its own readyRead only: Qt does not signal an
    // unbuffered UDP socket again until it was read after its last signal, so
    // emptying reader B from reader A's signal, and then finding B's queued
    // signal with nothing to read, would leave B silent for good.
    QMutexLocker locker(&m_lock);
    QList<SocketSupport::ReceivedDatagram> datagrams;
    for (auto &[address, endpoint] : m_endpoints) {
        if (!reader || endpoint.reader.get() == reader)
            datagrams += SocketSupport::drain(*endpoint.reader);
    }
    return datagrams;
}

bool MulticastGroupEndpoints::sendMulticast(const QByteArray &datagram)
{
    QMutexLocker locker(&m_lock);
    bool anySent = false;
    for (auto &[address, endpoint] : m_endpoints) {
        QUdpSocket &writer = *endpoint.writer;
        // Every interface gets the datagram; a failure on one is logged and the loop goes on.
        if (writer.writeDatagram(datagram, m_group, m_port) > 0) {
            anySent = true;
            continue;
        }
        QString line = QString::fromLatin1(m_texts.multicastWriteError);
        if (m_texts.multicastErrorNamesLocalAddress)
            line += writer.localAddress().toString() + QLatin1Char(' ');
        qCDebug(lcProtocol).noquote() << line + SocketSupport::errorText(writer);
    }
    return anySent;
}

bool MulticastGroupEndpoints::sendTo(const QString &address, const QByteArray &datagram, quint16 port)
{
    QMutexLocker locker(&m_lock);
    if (!m_ownWriter)
        return false;   // start-up has not run yet
    // Zero bytes written counts as success here, so an empty datagram returns true; only -1 means
    // failure.
    if (m_ownWriter->writeDatagram(datagram, QHostAddress(address), port) >= 0)
        return true;
    qCDebug(lcProtocol).noquote() << m_texts.unicastWriteError + SocketSupport::errorText(*m_ownWriter);
    return false;
}
