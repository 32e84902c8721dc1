#pragma once

#include "multicastgroupendpoints.h"

#include <QByteArray>
#include <QNetworkAddressEntry>
#include <QObject>
#include <QString>

// The Pharos controllers' endpoint: multicast group 239.192.38.7, port 38007.
// At start-up it opens a write socket and a reader on every multicast
// interface; discovery goes out on all of them. The readers join the group
// only when the network manager selects an interface, so nothing is received
// before that.
class PharosSocket : public QObject
{
    Q_OBJECT
    Q_DISABLE_COPY(PharosSocket)

public:
    // entry belongs to the caller and must outlive this object.
    explicit PharosSocket(const QNetworkAddressEntry *entry, QObject *parent = nullptr);
    ~PharosSocket() override;

    bool sendTo(const QString &address, const QByteArray &datagram, quint16 port);
    bool sendMulticast(const QByteArray &datagram);

Q_SIGNALS:
    void messageReceived(const QByteArray &datagram, const QString &returnAddress, quint16 returnPort);
    void finished();

public Q_SLOTS:
    void initialize();
    void joinMulticastGroups();
    void leaveMulticastGroups();
    void handleReadReady();
    void handleDisconnected();

private:
    MulticastGroupEndpoints m_endpoints;
    const QNetworkAddressEntry *m_entry;
};
