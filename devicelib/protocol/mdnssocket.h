#pragma once

#include "multicastgroupendpoints.h"

#include <QByteArray>
#include <QHostAddress>
#include <QNetworkAddressEntry>
#include <QObject>
#include <QString>

#include <memory>

class QUdpSocket;

// The multicast DNS endpoint used by the console program's driver discovery:
// group 224.0.0.251, port 5353. It works like the Pharos endpoint: write
// sockets and readers on every multicast interface from initializeSocket(),
// readers joining the group only when the network manager selects an
// interface. initialize() is a single-socket start-up (one socket on this
// object's address, joined on the default interface) kept for callers that
// want only that; the network manager does not use it.
class mDNSSocket : public QObject
{
    Q_OBJECT
    Q_DISABLE_COPY(mDNSSocket)

public:
    // entry belongs to the caller and must outlive this object.
    explicit mDNSSocket(const QNetworkAddressEntry *entry, QObject *parent = nullptr);
    ~mDNSSocket() override;

    bool sendTo(const QString &address, const QByteArray &datagram, quint16 port);
    bool sendMulticast(const QByteArray &datagram);

Q_SIGNALS:
    void messageReceived(const QByteArray &datagram, const QString &returnAddress, quint16 returnPort);
    void finished();

public Q_SLOTS:
    void initializeSocket();
    bool initialize();
    void joinMulticastGroups();
    void leaveMulticastGroups();
    void handleReadReady();
    void processPendingDatagrams();

private:
    std::unique_ptr<QUdpSocket> m_singleSocket;   // only for initialize()
    MulticastGroupEndpoints m_endpoints;
    const QHostAddress m_group;
    const QNetworkAddressEntry *m_entry;
};
