#pragma once

#include "socketsupport.h"

#include <QByteArray>
#include <QNetworkAddressEntry>
#include <QObject>
#include <QString>

#include <atomic>

// The device-protocol (Vyrex) endpoint on one local IPv4 address. Requests
// leave from a port the operating system picks at start-up; devices answer to
// that port, so this socket is also the only receiving path of the protocol.
// The UDP socket is created by initialize() on the worker thread the network
// manager gives this object; sends come from any thread, are serialised and
// return the write's result to the caller.
class VyrexSocket : public QObject
{
    Q_OBJECT
    Q_DISABLE_COPY(VyrexSocket)

public:
    // entry belongs to the caller and must outlive this object.
    explicit VyrexSocket(const QNetworkAddressEntry *entry, QObject *parent = nullptr);
    ~VyrexSocket() override;

    bool sendTo(const QString &address, const QByteArray &datagram, quint16 port);
    // To port 6038 of 255.255.255.255 in limited mode, else of the directed
    // broadcast address of this socket's subnet.
    bool sendBroadcast(const QByteArray &datagram);
    void setLimitedBroadcast(bool limited);
    bool isLimitedBroadcast() const;

Q_SIGNALS:
    void messageReceived(const QByteArray &datagram, const QString &returnAddress, quint16 returnPort);
    void finished();

public Q_SLOTS:
    void initialize();
    void handleReadReady();
    void handleDisconnected();

private:
    std::atomic<bool> m_limitedBroadcast{false};
    LockedUdpSocket m_socket;
    const QNetworkAddressEntry *m_entry;
};
