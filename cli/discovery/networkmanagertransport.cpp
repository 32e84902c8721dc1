/*
 * Adapts the process-wide NetworkManager to the DiscoveryTransport interface. The constructor
 * forwards the manager's three receive signals to this object's signals, and each send or query
 * method passes straight through to the manager, which is fetched on every call. There is a single
 * shared instance, so all discovery code sees the same datagrams.
 */
#include "networkmanagertransport.h"

#include "networkmanager.h"

NetworkManagerTransport *NetworkManagerTransport::instance()
{
    // A function-local static is initialised once, even when threads race on the first call, and
    // is never deleted.
    static NetworkManagerTransport *const transport = new NetworkManagerTransport();
    return transport;
}

NetworkManagerTransport::NetworkManagerTransport()
{
    NetworkManager *manager = NetworkManager::instance();
    // Signal to signal, direct: the receivers' own connections decide whether
    // the datagram is queued to their thread.
    connect(manager, &NetworkManager::dnsMessageReceived, this, &DiscoveryTransport::dnsMessageReceived,
            Qt::DirectConnection);
    connect(manager, &NetworkManager::pharosMessageReceived, this, &DiscoveryTransport::pharosMessageReceived,
            Qt::DirectConnection);
    connect(manager, &NetworkManager::qmtMessageReceived, this, &DiscoveryTransport::qmtMessageReceived,
            Qt::DirectConnection);
}

bool NetworkManagerTransport::sendMdnsQuery(const QByteArray &datagram)
{
    return NetworkManager::instance()->send(QString(), datagram, NetworkManager::MDNS);
}

bool NetworkManagerTransport::sendPharosMulticast(const QByteArray &datagram)
{
    return NetworkManager::instance()->send(QString(), datagram, NetworkManager::PHAROS);
}

bool NetworkManagerTransport::broadcastQmt(const QString &localAddress, const QByteArray &datagram)
{
    return NetworkManager::instance()->broadcastOnInterface(localAddress, datagram, NetworkManager::QMT);
}

QString NetworkManagerTransport::currentNetworkInterface() const
{
    return NetworkManager::instance()->getCurrentNetworkInterface();
}
