// Runs inside the network lab with one network and one peer
// (tests/lab/labrun.sh --nets 1 --peers 1): the program has 198.18.0.1 on
// lab0, the peer namespace runs the simulated building-control device and the
// simulated Pharos/Qmt controller. Everything goes through the device
// library's network manager: mDNS and Pharos multicast, Qmt broadcast, TCP and
// HTTP to the peer.
#include "corvointerface.h"
#include "labpeer.h"
#include "networkmanager.h"
#include "networkmanagertransport.h"
#include "peerprocess.h"
#include "pharosinterface.h"
#include "qmtinterface.h"

#include <QSignalSpy>
#include <QTest>

#include <memory>

namespace {
// Longer phases than the loopback test, with 20 s allowed for a full run before the test fails.
constexpr int kPhaseMs = 500;
constexpr int kConnectMs = 2000;
constexpr int kRunMs = 20000;
} // namespace

class TestDiscoveryLab : public QObject
{
    Q_OBJECT

private:
    // Addresses come from the lab's environment: the peer namespace's address, and this program's
    // address on the lab network.
    QString peerAddress() const { return Lab::env(QStringLiteral("PEER1_ADDR")); }
    QString ownAddress() const { return Lab::env(QStringLiteral("NET0_ADDR")); }

    // Both peers start once in initTestCase and live for all test functions, so the events each
    // one logs add up over the whole test case. The PeerProcess destructor kills a peer that is
    // still running.
    std::unique_ptr<PeerProcess> m_corvoPeer;
    std::unique_ptr<PeerProcess> m_controllerPeer;

private Q_SLOTS:
    void initTestCase()
    {
        // An empty reason means the lab is set up; otherwise the test case fails with the reason
        // given.
        const QString reason = Lab::missingLabReason();
        QVERIFY2(reason.isEmpty(), qPrintable(reason));
        m_corvoPeer = std::make_unique<PeerProcess>(QStringLiteral(CORVO_PEER_SCRIPT));
        // Both simulated devices run in the same peer namespace and share its address.
        m_corvoPeer->setNamespace(Lab::env(QStringLiteral("PEER1_NS")));
        QVERIFY(m_corvoPeer->start({"--address", peerAddress(), "--box", "3", "--driver", "12:7:ones:5",
                                    "--driver", "70:9:12345678:0"}));
        m_controllerPeer = std::make_unique<PeerProcess>(QStringLiteral(CONTROLLER_PEER_SCRIPT));
        m_controllerPeer->setNamespace(Lab::env(QStringLiteral("PEER1_NS")));
        const QString system = QStringLiteral(
            R"({"ip_address":"%1","subnet_mask":"255.255.255.0","serial_number":"5150"})").arg(peerAddress());
        QVERIFY(m_controllerPeer->start({"--address", peerAddress(), "--pair", "name=Stage", "--pair",
                                         "variant=LPC", "--system-body", system, "--qmt-answer-port", "9000"}));
        // Selecting the interface, as the program does with its --nic, joins
        // the Pharos and mDNS groups on it.
        NetworkManager::instance()->setCurrentNetworkInterface(ownAddress());
        QCOMPARE(NetworkManager::instance()->getCurrentNetworkInterface(), ownAddress());
        const QString interface = Lab::env(QStringLiteral("NET0_IFACE"));
        QTRY_VERIFY(Lab::joinedGroups(interface).contains(QStringLiteral("224.0.0.251"))
                    && Lab::joinedGroups(interface).contains(QStringLiteral("239.192.38.7")));
    }

    void corvoDriversOverTheLab()
    {
        CorvoInterface corvo;   // the process-wide network manager
        corvo.setTimeouts(kPhaseMs, kConnectMs);
        QSignalSpy devices(&corvo, &CorvoInterface::signalDiscoveredDaliDevice);
        QSignalSpy drivers(&corvo, &CorvoInterface::signalDriverDiscovered);
        QSignalSpy statuses(&corvo, &CorvoInterface::signalReadDriverStatus);
        QSignalSpy finished(&corvo, &CorvoInterface::finished);
        corvo.start(true);
        QTRY_COMPARE_WITH_TIMEOUT(finished.size(), 1, kRunMs);
        // The peer must log exactly one mDNS query for the whole run.
        QCOMPARE(m_corvoPeer->events(QStringLiteral("query")).size(), 1);
        QCOMPARE(devices.size(), 1);
        QCOMPARE(devices.at(0).at(0).toString(), peerAddress());
        QCOMPARE(devices.at(0).at(3).toString(), QStringLiteral("20240001"));
        QCOMPARE(drivers.size(), 2);
        // The same drivers and serial texts as over loopback, now carried through the network
        // manager.
        QCOMPARE(drivers.at(0), (QList<QVariant>{peerAddress(), "DALI Ballast 12", uchar(7), "3712"}));
        QCOMPARE(drivers.at(1), (QList<QVariant>{peerAddress(), "DALI Ballast 70", uchar(9), "12345678"}));
        QCOMPARE(statuses.size(), 2);
        using Table = QHash<QString, QString>;
        QCOMPARE(statuses.at(0).at(2).value<Table>().value("Ballast Status"), QStringLiteral("BAD"));
    }

    void pharosByMulticast()
    {
        PharosInterface pharos(NetworkManagerTransport::instance());
        QSignalSpy controllers(&pharos, &PharosInterface::signalDiscoveredController);
        // An empty address asks by multicast; the reply gives name and type from the peer's --pair
        // options, together with the peer's own address.
        QVERIFY(pharos.discover(QString()));
        QTRY_COMPARE(controllers.size(), 1);
        QCOMPARE(controllers.at(0).at(0).toJsonObject(),
                 (QJsonObject{{"name", "Stage"}, {"type", "LPC"}, {"ip", peerAddress()}}));
    }

    void pharosByHttp()
    {
        PharosInterface pharos(NetworkManagerTransport::instance());
        QSignalSpy controllers(&pharos, &PharosInterface::signalDiscoveredController);
        // Given the peer's address, the controller is asked directly, and the answer carries the
        // system body's serial number and subnet.
        QVERIFY(pharos.discover(peerAddress()));
        QTRY_COMPARE(controllers.size(), 1);
        const QJsonObject controller = controllers.at(0).at(0).toJsonObject();
        QCOMPARE(controller.value("ip").toString(), peerAddress());
        QCOMPARE(controller.value("serial").toString(), QStringLiteral("5150"));
        QCOMPARE(controller.value("subnet").toString(), QStringLiteral("24"));
    }

    void qmtByBroadcast()
    {
        QmtInterface qmt(NetworkManagerTransport::instance());
        QSignalSpy controllers(&qmt, &QmtInterface::signalDiscoveredController);
        // Broadcast from the program's own address; the controller answers on port 9000, as set by
        // --qmt-answer-port.
        QVERIFY(qmt.discover(ownAddress()));
        QTRY_COMPARE(controllers.size(), 1);
        QCOMPARE(controllers.at(0), (QList<QVariant>{peerAddress(), 9000}));
        const QList<QJsonObject> lines = m_controllerPeer->events(QStringLiteral("qmt-discover"));
        QCOMPARE(lines.size(), 1);
        // The line the peer received carries the program's own address and ends in 8081 and a
        // newline.
        QCOMPARE(lines.at(0).value("line").toString(), QStringLiteral("3166485691:1:%1:8081\n").arg(ownAddress()));
    }
};

// Creates a console application whose event loop the QTRY waits run.
QTEST_GUILESS_MAIN(TestDiscoveryLab)
#include "tst_discoverylab.moc"
