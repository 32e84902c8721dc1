#pragma once

#include "socketsupport.h"

#include <QByteArray>
#include <QNetworkAddressEntry>
#include <QObject>
#include <QString>

// The Art-Net endpoint on one local IPv4 address. The unicast socket is bound
// to the address and port 6454 and sends both unicasts and the directed
// broadcast (Art-Net broadcasts are always directed, whatever the device
// protocol's broadcast mode). A socket bound to one address does not see
// broadcasts, so a second reader bound to the subnet's directed broadcast
// address and port 6454 receives what nodes broadcast on this subnet only.
// When the unicast bind fails both sockets are dropped and every send
// returns false.
class ArtNetSocket : public QObject
{
    Q_OBJECT
    Q_DISABLE_COPY(ArtNetSocket)

public:
    // entry belongs to the caller and must outlive this object.
    explicit ArtNetSocket(const QNetworkAddressEntry *entry, QObject *parent = nullptr);
    ~ArtNetSocket() override;

    // Both true only when the whole datagram was written.
    bool sendTo(const QString &address, const QByteArray &datagram);
    bool sendBroadcast(const QByteArray &datagram);

Q_SIGNALS:
    void messageReceived(const QByteArray &datagram, const QString &returnAddress, quint16 returnPort);
    void finished();

public Q_SLOTS:
    void initialize();
    void handleReadReady();
    void handleBroadcastReadReady();
    void handleDisconnected();

private:
    void openBroadcastReader();

    LockedUdpSocket m_socket;
    LockedUdpSocket m_broadcastReader;
    const QNetworkAddressEntry *m_entry;
};
