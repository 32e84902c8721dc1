#pragma once

#include <QByteArray>
#include <QMap>
#include <QMutex>
#include <QNetworkAddressEntry>
#include <QNetworkInterface>
#include <QObject>
#include <QString>

#include "devicetransport.h"

#include <map>
#include <memory>
#include <vector>

class QThread;
class VyrexSocket;
class ArtNetSocket;
class SACNSocket;
class PharosSocket;
class QmtSocket;
class TFTPSocket;
class mDNSSocket;

// The process-wide owner of the program's network endpoints. It enumerates the
// interfaces and, for every usable local IPv4 address (the first IPv4 address
// of each valid, running interface; 127.0.0.1 excluded), starts seven protocol
// sockets, each on a thread of its own, that live until the process ends. One
// address is the current interface: every send goes through its sockets, and
// selecting it makes the Pharos and mDNS readers join their groups. Datagrams
// received on any address are relayed through one signal per protocol.
//
// The interface table, the socket tables, the current interface and the
// subnet cache are guarded by one lock; sends look their socket up under the
// lock and write outside it (each socket serialises its own writes).
//
// It is the real device transport: sendDatagram is send, and every datagram
// relayed through the protocol signals is also relayed through
// datagramReceived with its protocol.
class NetworkManager : public DeviceTransport
{
    Q_OBJECT
    Q_DISABLE_COPY(NetworkManager)

public:
    // Protocol (the sockets of a send) comes from DeviceTransport: 6 has no
    // socket; QMT is sent only through broadcastOnInterface.

    // Local address text -> {"name", "hw_addr", "sub_mask"}.
    using InterfaceTable = QMap<QString, QMap<QString, QString>>;

    // Creates the manager on first use and enumerates the interfaces. Needs a
    // QCoreApplication; the sockets' threads are stopped when it is destroyed.
    static NetworkManager *instance();

    InterfaceTable initializeNetworkInterfaces();
    // Lists the interfaces as initializeNetworkInterfaces does (starting
    // sockets for new addresses) but returns only the first IPv4 address of
    // each interface that is running now.
    InterfaceTable presentNetworkInterfaces();
    InterfaceTable getNetworkInterfaces() const;
    void setCurrentNetworkInterface(const QString &localAddress);
    QString getCurrentNetworkInterface() const;

    bool send(const QString &address, const QByteArray &datagram, Protocol protocol);
    bool sendDatagram(Protocol protocol, const QString &address, const QByteArray &datagram) override;
    // By the rule send follows, among the networks the system lists now: an
    // address send takes goes out only while the current address is listed
    // (else CurrentNetworkDown); one it refuses is placed on the subnet of
    // another address listed now, or on none.
    Reach reachOf(const QString &address) override;
    bool broadcastOnInterface(const QString &localAddress, const QByteArray &datagram, Protocol protocol);
    void setLimitedBroadcast(bool limited);
    bool isAddressOnCurrentNetwork(const QString &address);
    QString getLocalAddressFor(const QString &address);

Q_SIGNALS:
    void messageReceived(const QByteArray &datagram, const QString &returnAddress, quint16 returnPort);
    void artNetMessageReceived(const QByteArray &datagram, const QString &returnAddress, quint16 returnPort);
    void pharosMessageReceived(const QByteArray &datagram, const QString &returnAddress, quint16 returnPort);
    void sacnMessageReceived(const QByteArray &datagram, const QString &returnAddress, quint16 returnPort);
    void qmtMessageReceived(const QByteArray &datagram, const QString &returnAddress, quint16 returnPort);
    void tftpMessageReceived(const QByteArray &datagram, const QString &returnAddress, quint16 returnPort);
    void dnsMessageReceived(const QByteArray &datagram, const QString &returnAddress, quint16 returnPort);

private:
    NetworkManager();
    ~NetworkManager() override;
    static void destroyInstance();

    // The seven sockets of one local address.
    struct AddressSockets
    {
        VyrexSocket *vyrex = nullptr;
        ArtNetSocket *artNet = nullptr;
        SACNSocket *sacn = nullptr;
        PharosSocket *pharos = nullptr;
        QmtSocket *qmt = nullptr;
        TFTPSocket *tftp = nullptr;
        mDNSSocket *mdns = nullptr;
    };

    static QList<QPair<QNetworkInterface, QNetworkAddressEntry>> listedAddressEntries();
    void recordAddress(const QNetworkInterface &interface, const QNetworkAddressEntry &entry);
    void setUpSockets(const QString &address, const QNetworkAddressEntry *entry);
    template <typename Socket>
    Socket *createSocket(const QNetworkAddressEntry *entry, void (Socket::*startUp)(),
                         std::vector<QThread *> &threads);
    void stopSockets();
    bool sendBroadcast(const AddressSockets &sockets, const QByteArray &datagram, Protocol protocol);
    bool sendUnicast(const AddressSockets &sockets, const QString &address, const QByteArray &datagram,
                     Protocol protocol);
    bool isOnCurrentNetworkLocked(const QString &address);
    bool goesOutLocked(const QString &address, bool *broadcast);

    mutable QMutex m_lock;
    std::map<std::pair<quint32, quint32>, bool> m_networkCache;
    std::map<QString, std::unique_ptr<QNetworkAddressEntry>> m_addressEntries;
    std::map<QString, AddressSockets> m_sockets;
    QString m_currentInterface;
    QString m_joinedInterface;   // whose Pharos and mDNS readers are in their groups
    InterfaceTable m_interfaces;
    bool m_limitedBroadcast = false;
    // Every socket lives on one of these threads; the sockets are deleted on
    // their own thread when it finishes.
    std::vector<std::unique_ptr<QThread>> m_threads;
    std::vector<QObject *> m_threadSockets;   // the socket living on m_threads[i]
};
