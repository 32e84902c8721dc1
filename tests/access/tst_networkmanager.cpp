// Runs inside the network lab with two networks (tests/lab/labrun.sh --nets 2):
// the program has 198.18.0.1/24 on lab0 and 198.18.1.1/24 on lab1; peer 1
// (198.18.0.2) and peer 2 (198.18.1.2) run tests/lab/udppeer.py.
#include "labpeer.h"
#include "networkmanager.h"
#include "protocolports.h"
#include "vyrexheader.h"

#include <QNetworkInterface>
#include <QScopeGuard>
#include <QSignalSpy>
#include <QTest>

#include <atomic>
#include <memory>
#include <thread>
#include <vector>

namespace {

// Ports each lab peer listens on; receivedOn filters what a peer got by these local ports.
const QList<quint16> kPeerPorts{6038, 5568, 6454, 38007, 69, 5353, 6775};
// The six ports the manager binds at every interface address; any other port bound there is taken
// as the device-protocol socket's.
const QList<quint16> kFixedPorts{5568, 6454, 38007, 8081, 69, 5353};
// Groups, as address:port, that each peer joins so it receives the manager's group sends.
const QString kPharosJoin = QStringLiteral("239.192.38.7:38007");
const QString kMdnsJoin = QStringLiteral("224.0.0.251:5353");
constexpr int kSettleMs = 300;   // lets a duplicate, if any, arrive before counting

// A device-protocol discovery header; the sequence makes each sent datagram distinct.
QByteArray discoveryHeader(quint32 sequence)
{
    return VyrexHeader(Vyrex::kMagic, Vyrex::kHeaderVersion,
                       Vyrex::typeValue(VyrexMessageType::Discovery), sequence)
        .toByteArray();
}

// The ports bound to one local address in this namespace.
QList<quint16> portsBoundAt(const QString &address)
{
    QList<quint16> ports;
    // A port bound by more than one socket is counted once, so the size checks below count ports,
    // not sockets.
    for (const Lab::BoundSocket &socket : Lab::boundUdpSockets()) {
        if (socket.address == address && !ports.contains(socket.port))
            ports.append(socket.port);
    }
    // Sorted so that the first port not in kFixedPorts is the same on every call.
    std::sort(ports.begin(), ports.end());
    return ports;
}

// The device-protocol socket's port: the one port at the address that the
// operating system chose.
quint16 vyrexPortAt(const QString &address)
{
    // Returns 0 when every bound port is a fixed one, which the callers reject with a port != 0
    // check.
    for (quint16 port : portsBoundAt(address)) {
        if (!kFixedPorts.contains(port))
            return port;
    }
    return 0;
}

} // namespace

class TestNetworkManager : public QObject
{
    Q_OBJECT

private:
    // Empty when the lab runs without that network; initTestCase stops early if the second one is
    // missing.
    QString net(int index) const { return Lab::env(QStringLiteral("NET%1_ADDR").arg(index)); }
    QString peerAddress(int index) const { return Lab::env(QStringLiteral("PEER%1_ADDR").arg(index)); }
    // Any index other than 1 means peer 2.
    Lab::Peer &peer(int index) { return index == 1 ? *m_peer1 : *m_peer2; }
    QList<Lab::Datagram> receivedOn(int peerIndex, quint16 port)
    {
        QList<Lab::Datagram> found;
        for (const Lab::Datagram &datagram : peer(peerIndex).received()) {
            // Keeps only what arrived on the peer's socket for that port.
            if (datagram.localPort == port)
                found.append(datagram);
        }
        return found;
    }
    // Sends a marker the peer must see, then returns everything the peer got
    // before it: datagrams on one link arrive in order, so a refused send that
    // went out anyway would show up here.
    QList<Lab::Datagram> receivedBeforeMarker(int peerIndex)
    {
        const QByteArray marker("marker");
        // Peer 1 gets a device-protocol unicast and peer 2 a controller broadcast on the second
        // network; each is a send the manager accepts.
        const bool sent = peerIndex == 1
            ? m_manager->send(peerAddress(1), marker, NetworkManager::VYREX)
            : m_manager->broadcastOnInterface(net(1), marker, NetworkManager::QMT);
        // If the marker cannot be sent or never arrives, one placeholder datagram is returned so
        // the caller's size-0 check fails.
        if (!sent || !peer(peerIndex).waitForDatagrams(1))
            return {Lab::Datagram{0, {}, 0, {}, "no marker"}};
        QList<Lab::Datagram> before = peer(peerIndex).received();
        // Drops the marker itself from the end of the list, leaving only what arrived before it.
        while (!before.isEmpty() && before.last().data == marker)
            before.removeLast();
        return before;
    }

    NetworkManager *m_manager = nullptr;
    std::unique_ptr<Lab::Peer> m_peer1;
    std::unique_ptr<Lab::Peer> m_peer2;

private Q_SLOTS:
    void initTestCase()
    {
        // An empty reason means the lab environment is present.
        const QString reason = Lab::missingLabReason();
        QVERIFY2(reason.isEmpty(), qPrintable(reason));
        QVERIFY2(!net(1).isEmpty(), "this test needs labrun.sh --nets 2");
        m_peer1 = std::make_unique<Lab::Peer>();
        m_peer2 = std::make_unique<Lab::Peer>();
        // Each peer runs in its own namespace, listens on kPeerPorts, joins both groups and is
        // bound to its own address.
        QVERIFY2(m_peer1->start(Lab::env("PEER1_NS"), kPeerPorts, {kPharosJoin, kMdnsJoin}, peerAddress(1)),
                 qPrintable(m_peer1->errorText()));
        QVERIFY2(m_peer2->start(Lab::env("PEER2_NS"), kPeerPorts, {kPharosJoin, kMdnsJoin}, peerAddress(2)),
                 qPrintable(m_peer2->errorText()));
        // One manager is shared by every test; tests that change the current interface or
        // broadcast mode set them back to the first network and directed mode.
        m_manager = NetworkManager::instance();
        QVERIFY(m_manager);
    }

    void init()
    {
        // Called before each data row as well, so every row counts from an empty receive list.
        m_peer1->clear();
        m_peer2->clear();
    }

    void interfaceTableHoldsOneRowPerUsableAddress()
    {
        const NetworkManager::InterfaceTable table = m_manager->getNetworkInterfaces();
        // Keys are the interface addresses in the lab's order; the first network is also the
        // current one after start.
        QCOMPARE(table.keys(), QStringList({net(0), net(1)}));
        for (int index : {0, 1}) {
            const QString name = Lab::env(QStringLiteral("NET%1_IFACE").arg(index));
            const QMap<QString, QString> row = table.value(net(index));
            QCOMPARE(row.value("name"), name);
            QCOMPARE(row.value("hw_addr"), QNetworkInterface::interfaceFromName(name).hardwareAddress());
            QCOMPARE(row.value("sub_mask"), QStringLiteral("255.255.255.0"));
            // Exactly three entries per row: name, hardware address and mask.
            QCOMPARE(row.size(), 3);
        }
        QCOMPARE(m_manager->getCurrentNetworkInterface(), net(0));
    }

    void sevenSocketsPerAddress_data()
    {
        QTest::addColumn<int>("network");
        QTest::newRow("lab0") << 0;
        QTest::newRow("lab1") << 1;
    }

    void sevenSocketsPerAddress()
    {
        QFETCH(int, network);
        // Six fixed ports plus the device-protocol port the system picked, all
        // bound by the time the enumeration returned.
        QCOMPARE(portsBoundAt(net(network)).size(), 7);
        // The fixed ports must all be present; the seventh is the one the system picked.
        const QList<quint16> ports = portsBoundAt(net(network));
        for (quint16 port : kFixedPorts)
            QVERIFY2(ports.contains(port), qPrintable(QString::number(port)));
        QVERIFY(vyrexPortAt(net(network)) != 0);
        // The Pharos and mDNS readers wait on the wildcard address.
        QVERIFY(portsBoundAt(QStringLiteral("0.0.0.0")).contains(ProtocolPort::kPharos));
        QVERIFY(portsBoundAt(QStringLiteral("0.0.0.0")).contains(ProtocolPort::kMdns));
    }

    void enumeratingAgainAddsNothing()
    {
        // The socket count before re-enumeration; an equal count afterwards shows that no address
        // was bound twice.
        const auto before = Lab::boundUdpSockets().size();
        const NetworkManager::InterfaceTable table = m_manager->initializeNetworkInterfaces();
        // Re-enumeration returns the same table the getter reports and keeps the first network
        // current.
        QCOMPARE(table, m_manager->getNetworkInterfaces());
        QCOMPARE(table.size(), 2);
        QCOMPARE(m_manager->getCurrentNetworkInterface(), net(0));
        QCOMPARE(Lab::boundUdpSockets().size(), before);
    }

    // Relies on the test order: no earlier test selects an interface, so the groups must not be
    // joined yet.
    void groupsJoinedOnlyAfterSelection()
    {
        for (int index : {0, 1}) {
            const QStringList groups = Lab::joinedGroups(Lab::env(QStringLiteral("NET%1_IFACE").arg(index)));
            QVERIFY2(!groups.contains("239.192.38.7"), qPrintable(groups.join(' ')));
            QVERIFY2(!groups.contains("224.0.0.251"), qPrintable(groups.join(' ')));
        }
        // Selecting the first network joins both groups on every multicast interface, not only on
        // the selected one.
        m_manager->setCurrentNetworkInterface(net(0));
        QCOMPARE(m_manager->getCurrentNetworkInterface(), net(0));
        // The joins ran on the sockets' threads before the call returned, on
        // every multicast interface.
        for (int index : {0, 1}) {
            const QStringList groups = Lab::joinedGroups(Lab::env(QStringLiteral("NET%1_IFACE").arg(index)));
            QVERIFY2(groups.contains("239.192.38.7"), qPrintable(groups.join(' ')));
            QVERIFY2(groups.contains("224.0.0.251"), qPrintable(groups.join(' ')));
        }
    }

    void unknownInterfaceChangesNothing()
    {
        // The warning is expected, and the test fails if it is not logged; the current interface
        // must stay the first.
        QTest::ignoreMessage(QtWarningMsg, "Error setting new NIC");
        m_manager->setCurrentNetworkInterface(QStringLiteral("198.18.9.9"));
        QCOMPARE(m_manager->getCurrentNetworkInterface(), net(0));
    }

    void discoveryBroadcast_data()
    {
        QTest::addColumn<int>("network");
        QTest::addColumn<bool>("limited");
        QTest::addColumn<QString>("address");   // "own" stands for the interface's address
        QTest::addColumn<QString>("destination");
        // In directed mode an empty address, the interface's own address or the all-ones address
        // all go to the subnet broadcast; limited mode sends to all-ones instead.
        QTest::newRow("directed, empty address") << 0 << false << "" << "198.18.0.255";
        QTest::newRow("directed, own address") << 0 << false << "own" << "198.18.0.255";
        QTest::newRow("directed, 255.255.255.255 given") << 0 << false << "255.255.255.255" << "198.18.0.255";
        QTest::newRow("limited, empty address") << 0 << true << "" << "255.255.255.255";
        QTest::newRow("limited, own address") << 0 << true << "own" << "255.255.255.255";
        QTest::newRow("directed on lab1") << 1 << false << "" << "198.18.1.255";
        QTest::newRow("limited on lab1") << 1 << true << "" << "255.255.255.255";
    }

    void discoveryBroadcast()
    {
        QFETCH(int, network);
        QFETCH(bool, limited);
        QFETCH(QString, address);
        QFETCH(QString, destination);
        m_manager->setCurrentNetworkInterface(net(network));
        m_manager->setLimitedBroadcast(limited);
        // Static so the sequence keeps rising across rows and each row's datagram differs.
        static quint32 sequence = 0x100;
        const QByteArray datagram = discoveryHeader(++sequence);
        QVERIFY(m_manager->send(address == "own" ? net(network) : address, datagram, NetworkManager::VYREX));
        // Peer n sits on network n-1.
        const int peerIndex = network + 1;
        // Waits for one datagram, then takes only those on the device-protocol port, which must
        // number exactly one.
        QVERIFY(peer(peerIndex).waitForDatagrams(1));
        const QList<Lab::Datagram> got = receivedOn(peerIndex, Vyrex::kUdpPort);
        QCOMPARE(got.size(), 1);
        QCOMPARE(got[0].to, destination);
        QCOMPARE(got[0].from, net(network));
        // The datagram leaves from the device-protocol socket of the interface it was sent on.
        QCOMPARE(got[0].fromPort, vyrexPortAt(net(network)));
        QCOMPARE(got[0].data, datagram);
        // Puts back the first network and directed mode for the tests that follow.
        m_manager->setCurrentNetworkInterface(net(0));
        m_manager->setLimitedBroadcast(false);
    }

    void limitedModeOutlivesInterfaceChange()
    {
        // The mode is set before the interface change, so the limited destination shows that the
        // mode survived the switch.
        m_manager->setLimitedBroadcast(true);
        m_manager->setCurrentNetworkInterface(net(1));
        // An empty address asks for a broadcast.
        QVERIFY(m_manager->send(QString(), discoveryHeader(7), NetworkManager::VYREX));
        // Peer 2 is on the second network, which is now current.
        QVERIFY(m_peer2->waitForDatagrams(1));
        QCOMPARE(receivedOn(2, Vyrex::kUdpPort).value(0).to, QStringLiteral("255.255.255.255"));
        m_manager->setLimitedBroadcast(false);
        m_manager->setCurrentNetworkInterface(net(0));
    }

    void unicastToPeer_data()
    {
        QTest::addColumn<int>("protocol");
        QTest::addColumn<QString>("address");   // "peer" stands for peer 1's address
        QTest::addColumn<quint16>("port");
        // The port is the peer's local port that must receive the datagram; "peer" is replaced by
        // peer 1's address at run time.
        QTest::newRow("device protocol") << int(NetworkManager::VYREX) << "peer" << quint16(6038);
        QTest::newRow("device protocol to the subnet broadcast")
            << int(NetworkManager::VYREX) << "198.18.0.255" << quint16(6038);
        QTest::newRow("sACN") << int(NetworkManager::SACN) << "peer" << quint16(5568);
        QTest::newRow("Art-Net") << int(NetworkManager::ARTNET) << "peer" << quint16(6454);
        QTest::newRow("Pharos") << int(NetworkManager::PHAROS) << "peer" << quint16(38007);
        QTest::newRow("TFTP") << int(NetworkManager::TFTP) << "peer" << quint16(69);
        QTest::newRow("mDNS") << int(NetworkManager::MDNS) << "peer" << quint16(5353);
    }

    void unicastToPeer()
    {
        QFETCH(int, protocol);
        QFETCH(QString, address);
        QFETCH(quint16, port);
        const QString destination = address == "peer" ? peerAddress(1) : address;
        // The row's tag is part of the data, so each row's datagram is distinct.
        const QByteArray datagram = QByteArray("unicast ") + QTest::currentDataTag();
        QVERIFY(m_manager->send(destination, datagram, NetworkManager::Protocol(protocol)));
        QVERIFY(m_peer1->waitForDatagrams(1));
        const QList<Lab::Datagram> got = m_peer1->received();
        QCOMPARE(got.size(), 1);
        QCOMPARE(got[0].localPort, port);
        QCOMPARE(got[0].to, destination);
        QCOMPARE(got[0].from, net(0));
        QCOMPARE(got[0].data, datagram);
    }

    void groupSendsReachPeersOnEveryInterface_data()
    {
        QTest::addColumn<int>("protocol");
        QTest::addColumn<QString>("group");
        QTest::addColumn<quint16>("port");
        QTest::newRow("Pharos") << int(NetworkManager::PHAROS) << "239.192.38.7" << quint16(38007);
        QTest::newRow("mDNS") << int(NetworkManager::MDNS) << "224.0.0.251" << quint16(5353);
    }

    void groupSendsReachPeersOnEveryInterface()
    {
        QFETCH(int, protocol);
        QFETCH(QString, group);
        QFETCH(quint16, port);
        const QByteArray datagram = QByteArray("group ") + QTest::currentDataTag();
        // An empty address sends to the protocol's group on each interface: each peer must get one
        // copy, from the address on its own network.
        QVERIFY(m_manager->send(QString(), datagram, NetworkManager::Protocol(protocol)));
        for (int index : {1, 2}) {
            QVERIFY(peer(index).waitForDatagrams(1));
            const QList<Lab::Datagram> got = receivedOn(index, port);
            QCOMPARE(got.size(), 1);
            QCOMPARE(got[0].to, group);
            QCOMPARE(got[0].from, net(index - 1));
            QCOMPARE(got[0].data, datagram);
        }
    }

    void refusedSendsSendNothing_data()
    {
        QTest::addColumn<QString>("address");
        QTest::addColumn<int>("protocol");
        QTest::addColumn<int>("peerIndex");   // the peer that must see nothing
        const QString peer1 = peerAddress(1);
        const QString peer2 = peerAddress(2);
        // Rows aimed at the second network's peer are refused because that peer is not on the
        // current network; the rest check peer 1 for anything sent.
        QTest::newRow("device protocol to another subnet") << peer2 << int(NetworkManager::VYREX) << 2;
        QTest::newRow("sACN to another subnet") << peer2 << int(NetworkManager::SACN) << 2;
        QTest::newRow("TFTP to another subnet") << peer2 << int(NetworkManager::TFTP) << 2;
        QTest::newRow("outside every lab subnet") << "198.19.0.5" << int(NetworkManager::VYREX) << 1;
        QTest::newRow("not an address") << "device-7" << int(NetworkManager::VYREX) << 1;
        QTest::newRow("sACN has no broadcast") << "" << int(NetworkManager::SACN) << 1;
        QTest::newRow("sACN to 255.255.255.255") << "255.255.255.255" << int(NetworkManager::SACN) << 1;
        QTest::newRow("TFTP has no broadcast") << "" << int(NetworkManager::TFTP) << 1;
        QTest::newRow("controller protocol unicast") << peer1 << int(NetworkManager::QMT) << 1;
        QTest::newRow("controller protocol broadcast") << "" << int(NetworkManager::QMT) << 1;
        QTest::newRow("protocol 6 unicast") << peer1 << 6 << 1;
        QTest::newRow("protocol 6 broadcast") << "" << 6 << 1;
        QTest::newRow("protocol 9 unicast") << peer1 << 9 << 1;
    }

    void refusedSendsSendNothing()
    {
        QFETCH(QString, address);
        QFETCH(int, protocol);
        QFETCH(int, peerIndex);
        QCOMPARE(m_manager->send(address, QByteArray("refused"), NetworkManager::Protocol(protocol)), false);
        // Nothing may have reached that peer before the marker.
        QCOMPARE(receivedBeforeMarker(peerIndex).size(), 0);
    }

    void controllerBroadcastOnNamedInterface_data()
    {
        QTest::addColumn<int>("network");
        QTest::addColumn<QString>("destination");
        QTest::newRow("current interface") << 0 << "198.18.0.255";
        QTest::newRow("other interface") << 1 << "198.18.1.255";
    }

    void controllerBroadcastOnNamedInterface()
    {
        QFETCH(int, network);
        QFETCH(QString, destination);
        const QByteArray datagram = QByteArray("controller discovery ") + QTest::currentDataTag();
        // Unlike send, this call names the interface, so the second network is reachable without
        // selecting it.
        QVERIFY(m_manager->broadcastOnInterface(net(network), datagram, NetworkManager::QMT));
        QVERIFY(peer(network + 1).waitForDatagrams(1));
        const QList<Lab::Datagram> got = receivedOn(network + 1, ProtocolPort::kQmtBroadcast);
        QCOMPARE(got.size(), 1);
        QCOMPARE(got[0].to, destination);
        QCOMPARE(got[0].from, net(network));
        // The source port is the controller listening port, so the broadcast goes out of the
        // listening socket.
        QCOMPARE(got[0].fromPort, ProtocolPort::kQmtListen);
        QCOMPARE(got[0].data, datagram);
    }

    void controllerBroadcastRefused_data()
    {
        QTest::addColumn<QString>("address");
        QTest::addColumn<int>("protocol");
        QTest::newRow("empty address") << "" << int(NetworkManager::QMT);
        QTest::newRow("address without sockets") << "198.18.9.9" << int(NetworkManager::QMT);
        QTest::newRow("device protocol") << "own" << int(NetworkManager::VYREX);
        QTest::newRow("Art-Net") << "own" << int(NetworkManager::ARTNET);
    }

    void controllerBroadcastRefused()
    {
        QFETCH(QString, address);
        QFETCH(int, protocol);
        // "own" stands for the first network's address.
        const QString local = address == "own" ? net(0) : address;
        QCOMPARE(m_manager->broadcastOnInterface(local, "refused", NetworkManager::Protocol(protocol)), false);
        // Peer 1, on the first network, must have received nothing before the marker.
        QCOMPARE(receivedBeforeMarker(1).size(), 0);
    }

    void subnetTest_data()
    {
        QTest::addColumn<QString>("address");
        QTest::addColumn<bool>("onNetwork");
        // The network and broadcast addresses of the first subnet count as on it; the next subnet
        // and empty or non-address text do not.
        QTest::newRow("own address") << "198.18.0.1" << true;
        QTest::newRow("peer") << "198.18.0.2" << true;
        QTest::newRow("network address") << "198.18.0.0" << true;
        QTest::newRow("subnet broadcast") << "198.18.0.255" << true;
        QTest::newRow("next subnet") << "198.18.1.0" << false;
        QTest::newRow("below the subnet") << "198.17.255.255" << false;
        QTest::newRow("empty") << "" << false;
        QTest::newRow("not an address") << "fixture" << false;
    }

    void subnetTest()
    {
        QFETCH(QString, address);
        QFETCH(bool, onNetwork);
        QCOMPARE(m_manager->isAddressOnCurrentNetwork(address), onNetwork);
        QCOMPARE(m_manager->isAddressOnCurrentNetwork(address), onNetwork);   // read back from the cache
        // An on-network address maps to the first network's address; anything else maps to an
        // empty string.
        QCOMPARE(m_manager->getLocalAddressFor(address), onNetwork ? net(0) : QString());
    }

    // Where a device-protocol datagram goes, as a caller asks before it
    // writes: what send takes is on the current network; what it refuses
    // lies on the other lab network or on none.
    void reachOf_data()
    {
        QTest::addColumn<int>("current");
        QTest::addColumn<QString>("address");
        QTest::addColumn<int>("reach");
        const int here = int(DeviceTransport::Reach::CurrentNetwork);
        const int other = int(DeviceTransport::Reach::OtherNetwork);
        const int none = int(DeviceTransport::Reach::NoNetwork);
        // Rows with current 1 select the second network, so its peer becomes current-network and
        // peer 1 becomes other-network.
        QTest::newRow("own address") << 0 << net(0) << here;
        QTest::newRow("peer") << 0 << peerAddress(1) << here;
        QTest::newRow("subnet broadcast") << 0 << "198.18.0.255" << here;
        QTest::newRow("broadcast") << 0 << "" << here;
        QTest::newRow("peer of the other network") << 0 << peerAddress(2) << other;
        QTest::newRow("other network's own address") << 0 << net(1) << other;
        QTest::newRow("other network's broadcast") << 0 << "198.18.1.255" << other;
        QTest::newRow("outside every lab subnet") << 0 << "198.19.0.5" << none;
        // An unspecified address and non-address text are on no network.
        QTest::newRow("no address") << 0 << "0.0.0.0" << none;
        QTest::newRow("not an address") << 0 << "device-7" << none;
        QTest::newRow("other network current, its peer") << 1 << peerAddress(2) << here;
        QTest::newRow("other network current, first peer") << 1 << peerAddress(1) << other;
    }

    void reachOf()
    {
        QFETCH(int, current);
        QFETCH(QString, address);
        QFETCH(int, reach);
        m_manager->setCurrentNetworkInterface(net(current));
        // Restores the first network even when a check below fails and returns early.
        const auto restore = qScopeGuard([this] { m_manager->setCurrentNetworkInterface(net(0)); });
        // The reach enum is compared as an int, the type the data column holds.
        QCOMPARE(int(m_manager->reachOf(address)), reach);
        // One rule: the send goes exactly where the answer says it does.
        QCOMPARE(m_manager->send(address, QByteArray("reach"), NetworkManager::VYREX),
                 reach == int(DeviceTransport::Reach::CurrentNetwork));
    }

    void receivedDatagramsRelayedOnce_data()
    {
        QTest::addColumn<int>("peerIndex");
        QTest::addColumn<QString>("target");   // "vyrex" stands for the device-protocol socket's port
        QTest::addColumn<quint16>("port");
        QTest::addColumn<QByteArray>("signal");
        // SIGNAL() strings, so one data column can name the signal that QSignalSpy must watch.
        const QByteArray vyrex = SIGNAL(messageReceived(QByteArray, QString, quint16));
        const QByteArray artNet = SIGNAL(artNetMessageReceived(QByteArray, QString, quint16));
        const QByteArray pharos = SIGNAL(pharosMessageReceived(QByteArray, QString, quint16));
        const QByteArray sacn = SIGNAL(sacnMessageReceived(QByteArray, QString, quint16));
        const QByteArray qmt = SIGNAL(qmtMessageReceived(QByteArray, QString, quint16));
        const QByteArray tftp = SIGNAL(tftpMessageReceived(QByteArray, QString, quint16));
        const QByteArray dns = SIGNAL(dnsMessageReceived(QByteArray, QString, quint16));
        QTest::newRow("device reply, current interface") << 1 << "vyrex" << quint16(0) << vyrex;
        QTest::newRow("device reply, other interface") << 2 << "vyrex" << quint16(0) << vyrex;
        QTest::newRow("sACN") << 1 << net(0) << quint16(5568) << sacn;
        QTest::newRow("Art-Net unicast") << 1 << net(0) << quint16(6454) << artNet;
        QTest::newRow("Art-Net subnet broadcast") << 1 << "198.18.0.255" << quint16(6454) << artNet;
        QTest::newRow("controller") << 1 << net(0) << quint16(8081) << qmt;
        QTest::newRow("TFTP") << 1 << net(0) << quint16(69) << tftp;
        QTest::newRow("TFTP, other interface") << 2 << net(1) << quint16(69) << tftp;
        QTest::newRow("Pharos group, lab0") << 1 << "239.192.38.7" << quint16(38007) << pharos;
        QTest::newRow("Pharos group, lab1") << 2 << "239.192.38.7" << quint16(38007) << pharos;
        QTest::newRow("mDNS group, lab0") << 1 << "224.0.0.251" << quint16(5353) << dns;
        QTest::newRow("mDNS group, lab1") << 2 << "224.0.0.251" << quint16(5353) << dns;
    }

    void receivedDatagramsRelayedOnce()
    {
        QFETCH(int, peerIndex);
        QFETCH(QString, target);
        QFETCH(quint16, port);
        QFETCH(QByteArray, signal);
        if (target == "vyrex") {
            // The device-protocol row targets the sending peer's network address and the
            // system-chosen port found there.
            target = net(peerIndex - 1);
            port = vyrexPortAt(target);
            // A 0 port means no device-protocol socket was found at that address.
            QVERIFY(port != 0);
        }
        QSignalSpy spy(m_manager, signal.constData());
        QVERIFY(spy.isValid());
        // The trailing space keeps apart rows whose tags share a start: without it, the tag "TFTP"
        // would also match the datagram "TFTP, other interface 0".
        const QByteArray tag = QByteArray(QTest::currentDataTag()) + ' ';
        QList<quint16> sourcePorts;
        for (int i = 0; i < 3; ++i) {
            // The peer returns the source port it sent from; 0 counts as a failed send.
            const quint16 sourcePort = peer(peerIndex).send(target, port, tag + QByteArray::number(i));
            QVERIFY(sourcePort != 0);
            sourcePorts.append(sourcePort);
        }
        // Only the spy's emissions that carry this row's tag are kept; other traffic on the same
        // signal is ignored.
        auto relayed = [&] {
            QList<QList<QVariant>> mine;
            for (const QList<QVariant> &arguments : spy) {
                if (arguments.at(0).toByteArray().startsWith(tag))
                    mine.append(arguments);
            }
            return mine;
        };
        // Waits for three, then settles so that a duplicate relay would still arrive before the
        // exact count.
        QTRY_COMPARE_WITH_TIMEOUT(relayed().size(), 3, Lab::kWaitMs);
        QTest::qWait(kSettleMs);
        const QList<QList<QVariant>> got = relayed();
        QCOMPARE(got.size(), 3);
        for (int i = 0; i < 3; ++i) {
            // Relayed in send order, each with the peer's address and the source port of its
            // datagram.
            QCOMPARE(got[i].at(0).toByteArray(), tag + QByteArray::number(i));
            QCOMPARE(got[i].at(1).toString(), peerAddress(peerIndex));
            QCOMPARE(got[i].at(2).value<quint16>(), sourcePorts[i]);
        }
    }

    void groupMembershipFollowsTheSelection()
    {
        // Selecting lab1 moves the memberships to lab1's readers; lab0's leave,
        // so a group datagram is still relayed once, not once per selection.
        m_manager->setCurrentNetworkInterface(net(1));
        // Created after the switch, so only the datagram sent below is counted.
        QSignalSpy spy(m_manager, &NetworkManager::pharosMessageReceived);
        QVERIFY(m_peer1->send(QStringLiteral("239.192.38.7"), ProtocolPort::kPharos, "after switch") != 0);
        QTRY_COMPARE_WITH_TIMEOUT(spy.size(), 1, Lab::kWaitMs);
        QTest::qWait(kSettleMs);
        QCOMPARE(spy.size(), 1);
        QCOMPARE(spy[0][0].toByteArray(), QByteArray("after switch"));
        QVERIFY(Lab::joinedGroups(Lab::env("NET0_IFACE")).contains("239.192.38.7"));
        m_manager->setCurrentNetworkInterface(net(0));
    }

    void concurrentSendsAllArrive()
    {
        // Four threads of 25 sends give 100 datagrams; the payloads t*100+n are distinct because n
        // stays below 100, for example thread 2, send 5 gives "concurrent 205".
        constexpr int kThreads = 4;
        constexpr int kPerThread = 25;
        std::atomic<int> succeeded{0};
        std::vector<std::thread> senders;
        for (int t = 0; t < kThreads; ++t) {
            senders.emplace_back([&, t] {
                for (int n = 0; n < kPerThread; ++n) {
                    const QByteArray datagram = QByteArray("concurrent ") + QByteArray::number(t * 100 + n);
                    if (m_manager->send(peerAddress(1), datagram, NetworkManager::SACN))
                        ++succeeded;
                }
            });
        }
        // The main thread changes shared state while the senders run.
        int toggles = 0;
        // Runs until all sends succeed, capped at 10000 toggles so a failing send cannot keep the
        // loop going forever.
        while (succeeded.load() < kThreads * kPerThread && toggles < 10000) {
            m_manager->setLimitedBroadcast(toggles++ % 2 == 0);
            // Varies the queried address so the subnet cache keeps getting new entries.
            m_manager->isAddressOnCurrentNetwork(QStringLiteral("198.18.0.%1").arg(toggles % 250));
            m_manager->getNetworkInterfaces();
        }
        // Joined before the count check so that every send has finished.
        for (std::thread &sender : senders)
            sender.join();
        m_manager->setLimitedBroadcast(false);
        // Every send must report success despite the concurrent state changes.
        QCOMPARE(succeeded.load(), kThreads * kPerThread);
        QVERIFY(m_peer1->waitForDatagrams(kThreads * kPerThread));
        QSet<QByteArray> distinct;
        for (const Lab::Datagram &datagram : m_peer1->received())
            distinct.insert(datagram.data);
        // One distinct payload per send shows that none was lost or merged on the way.
        QCOMPARE(distinct.size(), kThreads * kPerThread);
    }

    // A network taken away while the program runs (its carrier lost, its
    // address removed) is no network to select any more, though the manager
    // keeps its address and sockets: what lies on it is on no network. Taken
    // away while current, it reaches nothing: the answer says the current
    // network is down, and the other network is still there to select.
    void reachOfFollowsTheNetworksListedNow_data()
    {
        QTest::addColumn<int>("outage"); // Lab::NetworkOutage::Kind of the second network
        QTest::addColumn<int>("current");
        QTest::addColumn<QString>("address");
        QTest::addColumn<int>("reach");
        const int here = int(DeviceTransport::Reach::CurrentNetwork);
        const int down = int(DeviceTransport::Reach::CurrentNetworkDown);
        const int other = int(DeviceTransport::Reach::OtherNetwork);
        const int none = int(DeviceTransport::Reach::NoNetwork);
        // Each outage kind gets the same nine rows, named after the kind.
        const QList<std::pair<int, const char *>> outages{{Lab::NetworkOutage::NoCarrier, "no carrier"},
                                                          {Lab::NetworkOutage::NoAddress, "address removed"}};
        for (const auto &[outage, name] : outages) {
            // name is copied into the capture because a structured binding cannot be captured by a
            // lambda before C++20.
            const auto row = [name = name](const char *what) -> QTestData & {
                return QTest::addRow("%s, %s", name, what);
            };
            row("first current, peer of the lost network") << outage << 0 << peerAddress(2) << none;
            row("first current, lost network's own address") << outage << 0 << net(1) << none;
            row("first current, lost network's broadcast") << outage << 0 << "198.18.1.255" << none;
            row("first current, its own peer") << outage << 0 << peerAddress(1) << here;
            // With the lost network current, even its own peer, broadcast and address are reported
            // down rather than on no network.
            row("lost network current, its peer") << outage << 1 << peerAddress(2) << down;
            row("lost network current, broadcast") << outage << 1 << "" << down;
            row("lost network current, its own address") << outage << 1 << net(1) << down;
            row("lost network current, first network's peer") << outage << 1 << peerAddress(1) << other;
            row("lost network current, outside every subnet") << outage << 1 << "198.19.0.5" << none;
        }
    }

    // Selects the row's current network first; the guard selects the first network again
    // afterwards.
    void reachOfFollowsTheNetworksListedNow()
    {
        QFETCH(int, outage);
        QFETCH(int, current);
        QFETCH(QString, address);
        QFETCH(int, reach);
        m_manager->setCurrentNetworkInterface(net(current));
        const auto restore = qScopeGuard([this] { m_manager->setCurrentNetworkInterface(net(0)); });
        {
            // The second network is away while this object lives; leaving the block gives it back.
            const Lab::NetworkOutage away(1, Lab::NetworkOutage::Kind(outage));
            QVERIFY2(away.ok(), qPrintable(away.errorText()));
            // The table still lists both addresses during the outage; only the reach answer
            // changes.
            QCOMPARE(m_manager->getNetworkInterfaces().keys(), QStringList({net(0), net(1)}));
            QCOMPARE(int(m_manager->reachOf(address)), reach);
            // What is on another network or none, send refuses as well.
            if (reach == int(DeviceTransport::Reach::OtherNetwork) || reach == int(DeviceTransport::Reach::NoNetwork))
                QVERIFY(!m_manager->send(address, QByteArray("reach"), NetworkManager::VYREX));
        }
        // Given back, the network is reached as before.
        const DeviceTransport::Reach again =
            current == 1 ? DeviceTransport::Reach::CurrentNetwork : DeviceTransport::Reach::OtherNetwork;
        QCOMPARE(int(m_manager->reachOf(peerAddress(2))), int(again));
    }

    void enumerationTakesFirstIpv4OfNewInterfaces()
    {
        // Changes this test's own lab namespace only: a second address on
        // lab1, and a new veth pair that first has only IPv6 link-local
        // addresses, then an IPv4 address.
        const QStringList ip{QStringLiteral("ip")};
        // A second address on an existing interface must not add a row; the table keeps that
        // interface's first address.
        Lab::run(ip + QStringLiteral("addr add 198.18.1.9/24 dev lab1").split(' '));
        Lab::run(ip + QStringLiteral("link add extra0 type veth peer name extra1").split(' '));
        Lab::run(ip + QStringLiteral("link set extra1 up").split(' '));
        Lab::run(ip + QStringLiteral("link set extra0 up").split(' '));
        // Waits until the new link runs, so the enumeration below sees it with IPv6 link-local
        // addresses only and must skip it.
        QTRY_VERIFY_WITH_TIMEOUT(QNetworkInterface::interfaceFromName("extra0").flags().testFlag(QNetworkInterface::IsRunning), Lab::kWaitMs);
        QCOMPARE(m_manager->initializeNetworkInterfaces().keys(), QStringList({net(0), net(1)}));

        // Two IPv4 addresses on the new interface: only the first becomes a row, with its own
        // seven bound ports.
        Lab::run(ip + QStringLiteral("addr add 198.18.5.1/24 dev extra0").split(' '));
        Lab::run(ip + QStringLiteral("addr add 198.18.5.2/24 dev extra0").split(' '));
        const NetworkManager::InterfaceTable table = m_manager->initializeNetworkInterfaces();
        // The new interface is listed after the lab networks, under its first IPv4 address.
        QCOMPARE(table.keys(), QStringList({net(0), net(1), QStringLiteral("198.18.5.1")}));
        QCOMPARE(table.value("198.18.5.1").value("name"), QStringLiteral("extra0"));
        QCOMPARE(portsBoundAt(QStringLiteral("198.18.5.1")).size(), 7);
        // Enumerating a new interface leaves the current selection alone.
        QCOMPARE(m_manager->getCurrentNetworkInterface(), net(0));
    }
};

// Runs the tests with a non-GUI application object and its event loop.
QTEST_GUILESS_MAIN(TestNetworkManager)
#include "tst_networkmanager.moc"
