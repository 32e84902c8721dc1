#pragma once

#include "socketsupport.h"

#include <QByteArray>
#include <QHostAddress>
#include <QMutex>
#include <QNetworkAddressEntry>
#include <QString>

#include <functional>
#include <map>
#include <memory>

class QUdpSocket;

// The socket tables of a multicast protocol endpoint (Pharos, mDNS). For every
// running, multicast-capable, non-loopback interface it holds a write socket
// bound to the interface's first IPv4 address and the group's port, and a
// reader bound to the wildcard address and that port. Readers receive nothing
// until they join the group on their interface. The tables are filled and read
// on the worker thread and read by sends from other threads under one lock.
class MulticastGroupEndpoints
{
public:
    struct Texts
    {
        const char *writeBindFailure;
        const char *readBindFailure;
        const char *multicastWriteError;
        const char *unicastWriteError;
        const char *joinFailure;
        bool multicastErrorNamesLocalAddress;   // Pharos puts the write socket's address first
        bool logsJoinedAddress;                 // mDNS logs each interface it joined
    };

    MulticastGroupEndpoints(const QHostAddress &group, quint16 port, const Texts &texts);
    ~MulticastGroupEndpoints();
    Q_DISABLE_COPY(MulticastGroupEndpoints)

    // Start-up on the worker thread; ownAddress selects the own write socket.
    void open(const QHostAddress &ownAddress);
    // Joins the group on every interface whose reader has not joined yet and
    // calls onJoined for each reader that joined. Runs on the worker thread.
    void join(const std::function<void(QUdpSocket *)> &onJoined);
    // Leaves every joined membership (the program selected another interface).
    void leave();
    // Drains one reader (the one that signalled), or every reader when
    // reader is null.
    QList<SocketSupport::ReceivedDatagram> drain(QUdpSocket *reader = nullptr);
    // True when at least one interface's write succeeded.
    bool sendMulticast(const QByteArray &datagram);
    bool sendTo(const QString &address, const QByteArray &datagram, quint16 port);

private:
    struct Endpoint
    {
        std::unique_ptr<QUdpSocket> writer;
        std::unique_ptr<QUdpSocket> reader;
        QNetworkInterface interface;
        bool joined = false;
    };

    const QHostAddress m_group;
    const quint16 m_port;
    const Texts m_texts;
    mutable QMutex m_lock;
    std::map<QString, Endpoint> m_endpoints;    // by local address text
    std::unique_ptr<QUdpSocket> m_spareWriter;  // own writer when no interface matches
    QUdpSocket *m_ownWriter = nullptr;
};
