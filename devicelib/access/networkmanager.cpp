#include "networkmanager.h"

#include "accesslog.h"
#include "artnetsocket.h"
#include "mdnssocket.h"
#include "pharossocket.h"
#include "protocolports.h"
#include "qmtsocket.h"
#include "sacnsocket.h"
#include "tftpsocket.h"
#include "vyrexmessagetype.h"
#include "vyrexsocket.h"

#include <QCoreApplication>
#include <QDebug>
#include <QMutexLocker>
#include <QNetworkInterface>
#include <QThread>

#include <algorithm>

namespace {

// The subnet cache only ever grows with new (local, target) pairs; past this
// size it starts over rather than grow without bound.
constexpr std::size_t kNetworkCacheLimit = 65536;
const QString kLoopbackAddress = QStringLiteral("127.0.0.1");

QMutex g_instanceLock;
NetworkManager *g_instance = nullptr;

// Runs a slot of a socket on the socket's own thread and returns after it ran.
template <typename Object>
void runOnOwnThread(Object *object, void (Object::*slot)())
{
    if (!object)
        return;
    if (object->thread() == QThread::currentThread())
        (object->*slot)();
    else
        QMetaObject::invokeMethod(object, slot, Qt::BlockingQueuedConnection);
}

quint32 ipv4Value(const QString &text)
{
    bool ok = false;
    const quint32 value = QHostAddress(text).toIPv4Address(&ok);
    return ok ? value : 0;
}

// Whether `target` lies on the subnet of the local address `own` with
// `mask`; the subnet's own network and broadcast addresses count as on it.
bool isOnSubnet(quint32 own, quint32 mask, quint32 target)
{
    return target == own || ((own & mask) <= target && target <= (own | ~mask));
}

} // namespace

NetworkManager *NetworkManager::instance()
{
    QMutexLocker locker(&g_instanceLock);
    if (!g_instance) {
        g_instance = new NetworkManager;
        // Socket threads must stop while Qt is still alive: stop them when the
        // application object goes away.
        qAddPostRoutine(&NetworkManager::destroyInstance);
        g_instance->initializeNetworkInterfaces();
    }
    return g_instance;
}

void NetworkManager::destroyInstance()
{
    QMutexLocker locker(&g_instanceLock);
    delete g_instance;
    g_instance = nullptr;
}

NetworkManager::NetworkManager()
{
    // Every protocol signal is relayed once more through the transport's
    // signal, in the manager's thread, with its protocol.
    const auto relay = [this](void (NetworkManager::*signal)(const QByteArray &, const QString &, quint16),
                              Protocol protocol) {
        connect(this, signal, this, [this, protocol](const QByteArray &datagram, const QString &address, quint16 port) {
            Q_EMIT datagramReceived(protocol, datagram, address, port);
        });
    };
    relay(&NetworkManager::messageReceived, VYREX);
    relay(&NetworkManager::artNetMessageReceived, ARTNET);
    relay(&NetworkManager::pharosMessageReceived, PHAROS);
    relay(&NetworkManager::sacnMessageReceived, SACN);
    relay(&NetworkManager::qmtMessageReceived, QMT);
    relay(&NetworkManager::tftpMessageReceived, TFTP);
    relay(&NetworkManager::dnsMessageReceived, MDNS);
}

bool NetworkManager::sendDatagram(Protocol protocol, const QString &address, const QByteArray &datagram)
{
    return send(address, datagram, protocol);
}

NetworkManager::~NetworkManager()
{
    stopSockets();
}

void NetworkManager::stopSockets()
{
    for (const auto &thread : m_threads)
        thread->quit();
    for (const auto &thread : m_threads)
        thread->wait();
    m_threads.clear();
    m_threadSockets.clear();
    m_sockets.clear();
}

NetworkManager::InterfaceTable NetworkManager::initializeNetworkInterfaces()
{
    QMutexLocker locker(&m_lock);
    const std::size_t threadsBefore = m_threads.size();
    for (const auto &[interface, entry] : listedAddressEntries())
        recordAddress(interface, entry);
    const InterfaceTable table = m_interfaces;
    std::vector<QObject *> started;
    for (std::size_t i = threadsBefore; i < m_threads.size(); ++i)
        started.push_back(m_threadSockets[i]);
    locker.unlock();
    // Return only once every new socket has run its start-up on its thread,
    // so the first send never meets a socket that is not bound yet (a fixed
    // pause would not be enough on a loaded machine). A start-up runs
    // directly from the thread's started signal, before the thread handles
    // any queued call, so an empty queued call marks its end.
    for (QObject *socket : started)
        QMetaObject::invokeMethod(socket, [] {}, Qt::BlockingQueuedConnection);
    return table;
}

QList<QPair<QNetworkInterface, QNetworkAddressEntry>> NetworkManager::listedAddressEntries()
{
    QList<QPair<QNetworkInterface, QNetworkAddressEntry>> listed;
    for (const QNetworkInterface &interface : QNetworkInterface::allInterfaces()) {
        if (!interface.isValid() || !interface.flags().testFlag(QNetworkInterface::IsRunning))
            continue;
        // An interface contributes its first IPv4 address at most; meeting
        // 127.0.0.1 first means it contributes nothing.
        for (const QNetworkAddressEntry &entry : interface.addressEntries()) {
            if (entry.ip().toString() == kLoopbackAddress)
                break;
            if (entry.ip().protocol() != QAbstractSocket::IPv4Protocol)
                continue;
            listed.append({interface, entry});
            break;
        }
    }
    return listed;
}

NetworkManager::InterfaceTable NetworkManager::presentNetworkInterfaces()
{
    // The manager's own table keeps every address it has listed (their
    // sockets stay); the device tree wants only the ones present now.
    const InterfaceTable known = initializeNetworkInterfaces();
    InterfaceTable present;
    for (const auto &[interface, entry] : listedAddressEntries()) {
        const QString address = entry.ip().toString();
        if (known.contains(address))
            present.insert(address, known.value(address));
    }
    return present;
}

void NetworkManager::recordAddress(const QNetworkInterface &interface, const QNetworkAddressEntry &entry)
{
    const QString address = entry.ip().toString();
    m_interfaces[address] = {{QStringLiteral("name"), interface.humanReadableName()},
                             {QStringLiteral("hw_addr"), interface.hardwareAddress()},
                             {QStringLiteral("sub_mask"), entry.netmask().toString()}};
    if (m_addressEntries.find(address) == m_addressEntries.end()) {
        auto stored = std::make_unique<QNetworkAddressEntry>(entry);
        const QNetworkAddressEntry *pointer = stored.get();
        m_addressEntries.emplace(address, std::move(stored));
        setUpSockets(address, pointer);
    }
    if (m_currentInterface.isEmpty())
        m_currentInterface = address;
}

template <typename Socket>
Socket *NetworkManager::createSocket(const QNetworkAddressEntry *entry, void (Socket::*startUp)(),
                                     std::vector<QThread *> &threads)
{
    auto thread = std::make_unique<QThread>();
    auto *socket = new Socket(entry);
    socket->moveToThread(thread.get());
    connect(thread.get(), &QThread::started, socket, startUp);
    connect(socket, &Socket::finished, thread.get(), &QThread::quit);
    // The socket and its UDP sockets belong to the thread: delete them there
    // when the thread ends (only at shut-down).
    connect(thread.get(), &QThread::finished, socket, &QObject::deleteLater);
    threads.push_back(thread.get());
    m_threads.push_back(std::move(thread));
    m_threadSockets.push_back(socket);
    return socket;
}

void NetworkManager::setUpSockets(const QString &address, const QNetworkAddressEntry *entry)
{
    std::vector<QThread *> threads;
    AddressSockets sockets;
    sockets.vyrex = createSocket(entry, &VyrexSocket::initialize, threads);
    sockets.artNet = createSocket(entry, &ArtNetSocket::initialize, threads);
    sockets.sacn = createSocket(entry, &SACNSocket::initialize, threads);
    sockets.pharos = createSocket(entry, &PharosSocket::initialize, threads);
    sockets.qmt = createSocket(entry, &QmtSocket::initialize, threads);
    sockets.tftp = createSocket(entry, &TFTPSocket::initialize, threads);
    sockets.mdns = createSocket(entry, &mDNSSocket::initializeSocket, threads);
    sockets.vyrex->setLimitedBroadcast(m_limitedBroadcast);

    connect(sockets.vyrex, &VyrexSocket::messageReceived, this, &NetworkManager::messageReceived);
    connect(sockets.artNet, &ArtNetSocket::messageReceived, this, &NetworkManager::artNetMessageReceived);
    connect(sockets.sacn, &SACNSocket::messageReceived, this, &NetworkManager::sacnMessageReceived);
    connect(sockets.pharos, &PharosSocket::messageReceived, this, &NetworkManager::pharosMessageReceived);
    connect(sockets.qmt, &QmtSocket::messageReceived, this, &NetworkManager::qmtMessageReceived);
    connect(sockets.tftp, &TFTPSocket::messageReceived, this, &NetworkManager::tftpMessageReceived);
    connect(sockets.mdns, &mDNSSocket::messageReceived, this, &NetworkManager::dnsMessageReceived);
    m_sockets[address] = sockets;

    for (QThread *thread : threads)
        thread->start();
}

NetworkManager::InterfaceTable NetworkManager::getNetworkInterfaces() const
{
    QMutexLocker locker(&m_lock);
    return m_interfaces;
}

QString NetworkManager::getCurrentNetworkInterface() const
{
    QMutexLocker locker(&m_lock);
    return m_currentInterface;
}

void NetworkManager::setCurrentNetworkInterface(const QString &localAddress)
{
    AddressSockets leaving;
    AddressSockets joining;
    {
        QMutexLocker locker(&m_lock);
        const auto found = m_sockets.find(localAddress);
        if (m_addressEntries.find(localAddress) == m_addressEntries.end() || found == m_sockets.end()) {
            qCWarning(lcAccess) << "Error setting new NIC";
            return;
        }
        m_currentInterface = localAddress;
        // Only one address's readers may be in the groups at a time, or every
        // group datagram would be relayed once per joined address.
        if (!m_joinedInterface.isEmpty() && m_joinedInterface != localAddress)
            leaving = m_sockets[m_joinedInterface];
        joining = found->second;
        m_joinedInterface = localAddress;
    }
    runOnOwnThread(leaving.pharos, &PharosSocket::leaveMulticastGroups);
    runOnOwnThread(leaving.mdns, &mDNSSocket::leaveMulticastGroups);
    runOnOwnThread(joining.pharos, &PharosSocket::joinMulticastGroups);
    runOnOwnThread(joining.mdns, &mDNSSocket::joinMulticastGroups);
}

bool NetworkManager::send(const QString &address, const QByteArray &datagram, Protocol protocol)
{
    AddressSockets sockets;
    bool broadcast = false;
    {
        QMutexLocker locker(&m_lock);
        if (!goesOutLocked(address, &broadcast))
            return false;
        sockets = m_sockets.find(m_currentInterface)->second;
    }
    // The sockets live until the process ends and serialise their own writes,
    // so the write itself runs outside the lock.
    return broadcast ? sendBroadcast(sockets, datagram, protocol)
                     : sendUnicast(sockets, address, datagram, protocol);
}

// The one rule of every send: there is a current interface with sockets,
// and the address is a broadcast (none, the interface's own, the limited
// broadcast) or lies on the current network.
bool NetworkManager::goesOutLocked(const QString &address, bool *broadcast)
{
    if (m_currentInterface.isEmpty() || m_sockets.find(m_currentInterface) == m_sockets.end())
        return false;
    *broadcast = address.isEmpty() || address == m_currentInterface
        || address == QLatin1String(ProtocolPort::kLimitedBroadcast);
    return *broadcast || isOnCurrentNetworkLocked(address);
}

// The manager keeps every address it ever listed, with its sockets; the
// answer counts only the networks the system lists now (running, holding
// their address), as the device tree offers them. So a current network
// that went away (link down, no carrier, address removed) reaches nothing,
// and a network that went away is no other network to select. The system's
// list is read before the lock: sends wait on it.
DeviceTransport::Reach NetworkManager::reachOf(const QString &address)
{
    const QList<QPair<QNetworkInterface, QNetworkAddressEntry>> listed = listedAddressEntries();
    const quint32 target = ipv4Value(address);
    QMutexLocker locker(&m_lock);
    const auto isCurrent = [this](const QPair<QNetworkInterface, QNetworkAddressEntry> &pair) {
        return pair.second.ip().toString() == m_currentInterface;
    };
    bool broadcast = false;
    if (goesOutLocked(address, &broadcast))
        return std::any_of(listed.cbegin(), listed.cend(), isCurrent) ? Reach::CurrentNetwork
                                                                       : Reach::CurrentNetworkDown;
    if (target == 0)
        return Reach::NoNetwork;
    for (const auto &pair : listed) {
        if (!isCurrent(pair)
            && isOnSubnet(pair.second.ip().toIPv4Address(), pair.second.netmask().toIPv4Address(), target))
            return Reach::OtherNetwork;
    }
    return Reach::NoNetwork;
}

bool NetworkManager::sendBroadcast(const AddressSockets &sockets, const QByteArray &datagram,
                                   Protocol protocol)
{
    switch (protocol) {
    case VYREX:
        return sockets.vyrex->sendBroadcast(datagram);
    case ARTNET:
        return sockets.artNet->sendBroadcast(datagram);
    case PHAROS:
        return sockets.pharos->sendMulticast(datagram);
    case MDNS:
        return sockets.mdns->sendMulticast(datagram);
    default:
        return false;
    }
}

bool NetworkManager::sendUnicast(const AddressSockets &sockets, const QString &address,
                                 const QByteArray &datagram, Protocol protocol)
{
    switch (protocol) {
    case VYREX:
        return sockets.vyrex->sendTo(address, datagram, Vyrex::kUdpPort);
    case SACN:
        return sockets.sacn->sendTo(address, datagram, ProtocolPort::kSacn);
    case ARTNET:
        return sockets.artNet->sendTo(address, datagram);
    case PHAROS:
        return sockets.pharos->sendTo(address, datagram, ProtocolPort::kPharos);
    case TFTP:
        return sockets.tftp->sendTo(address, datagram, ProtocolPort::kTftp);
    case MDNS:
        return sockets.mdns->sendTo(address, datagram, ProtocolPort::kMdns);
    default:
        return false;
    }
}

bool NetworkManager::broadcastOnInterface(const QString &localAddress, const QByteArray &datagram,
                                          Protocol protocol)
{
    if (localAddress.isEmpty() || protocol != QMT)
        return false;
    QmtSocket *socket = nullptr;
    {
        QMutexLocker locker(&m_lock);
        const auto found = m_sockets.find(localAddress);
        if (found == m_sockets.end())
            return false;
        socket = found->second.qmt;
    }
    return socket->sendBroadcast(datagram);
}

void NetworkManager::setLimitedBroadcast(bool limited)
{
    QMutexLocker locker(&m_lock);
    m_limitedBroadcast = limited;
    for (const auto &[address, sockets] : m_sockets)
        sockets.vyrex->setLimitedBroadcast(limited);
}

bool NetworkManager::isAddressOnCurrentNetwork(const QString &address)
{
    QMutexLocker locker(&m_lock);
    return isOnCurrentNetworkLocked(address);
}

bool NetworkManager::isOnCurrentNetworkLocked(const QString &address)
{
    const auto entry = m_addressEntries.find(m_currentInterface);
    if (entry == m_addressEntries.end())
        return false;
    const quint32 local = entry->second->ip().toIPv4Address();
    const quint32 mask = entry->second->netmask().toIPv4Address();
    const quint32 target = ipv4Value(address);
    const auto key = std::make_pair(local, target);
    const auto cached = m_networkCache.find(key);
    if (cached != m_networkCache.end())
        return cached->second;
    const bool onNetwork = isOnSubnet(local, mask, target);
    if (m_networkCache.size() >= kNetworkCacheLimit)
        m_networkCache.clear();
    m_networkCache.emplace(key, onNetwork);
    return onNetwork;
}

QString NetworkManager::getLocalAddressFor(const QString &address)
{
    QMutexLocker locker(&m_lock);
    if (!address.isEmpty() && isOnCurrentNetworkLocked(address))
        return m_currentInterface;
    return {};
}
