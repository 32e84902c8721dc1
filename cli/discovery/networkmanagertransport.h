#pragma once

#include "discoverytransport.h"

// The discovery transport of the program: the device library's process-wide
// network manager. Its received datagrams are passed on in the thread that
// reads them; sends go through the sockets of the selected interface.
class NetworkManagerTransport : public DiscoveryTransport
{
    Q_OBJECT
    Q_DISABLE_COPY(NetworkManagerTransport)

public:
    // Created on first use on the calling thread; lives until the process ends.
    static NetworkManagerTransport *instance();

    bool sendMdnsQuery(const QByteArray &datagram) override;
    bool sendPharosMulticast(const QByteArray &datagram) override;
    bool broadcastQmt(const QString &localAddress, const QByteArray &datagram) override;
    QString currentNetworkInterface() const override;

private:
    NetworkManagerTransport();
};
