// Runs inside the network lab with no network at all (labrun.sh --nets 0):
// the namespace has only the loopback interface, which the manager never uses.
#include "labpeer.h"
#include "networkmanager.h"

#include <QTest>

// Checks that the NetworkManager singleton stays inert when the lab gives it no network: it lists
// no interfaces, selects none, opens no UDP socket, fails every send, broadcast and address
// lookup, and refuses loopback as its current interface. initTestCase runs before the other slots
// and stops the run unless the lab is present and configured with zero networks.
class TestNetworkManagerLoopback : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase()
    {
        const QString reason = Lab::missingLabReason();
        QVERIFY2(reason.isEmpty(), qPrintable(reason));
        // Without this guard, a lab that did give the manager a network would make the assertions
        // below meaningless.
        QCOMPARE(Lab::env("NETS"), QStringLiteral("0"));
    }

    void noUsableInterface()
    {
        NetworkManager *manager = NetworkManager::instance();
        QVERIFY(manager->getNetworkInterfaces().isEmpty());
        // A fresh initialization must also come back empty, not just the cached list.
        QVERIFY(manager->initializeNetworkInterfaces().isEmpty());
        QCOMPARE(manager->getCurrentNetworkInterface(), QString());
        // No socket was opened anywhere, loopback included.
        QCOMPARE(Lab::boundUdpSockets().size(), 0);
    }

    void everySendFails_data()
    {
        QTest::addColumn<QString>("address");
        QTest::newRow("broadcast") << "";
        QTest::newRow("limited broadcast") << "255.255.255.255";
        QTest::newRow("loopback") << "127.0.0.1";
        QTest::newRow("lab address") << "198.18.0.2";
    }

    void everySendFails()
    {
        QFETCH(QString, address);
        NetworkManager *manager = NetworkManager::instance();
        // Each protocol value from 0 to 7 is cast from an int and must fail for this address.
        for (int protocol = 0; protocol <= 7; ++protocol) {
            QCOMPARE(manager->send(address, "x", NetworkManager::Protocol(protocol)), false);
        }
        QCOMPARE(manager->isAddressOnCurrentNetwork(address), false);
        QCOMPARE(manager->getLocalAddressFor(address), QString());
    }

    void controllerBroadcastFails()
    {
        NetworkManager *manager = NetworkManager::instance();
        QCOMPARE(manager->broadcastOnInterface("127.0.0.1", "x", NetworkManager::QMT), false);
        QCOMPARE(manager->broadcastOnInterface("", "x", NetworkManager::QMT), false);
    }

    void selectingLoopbackIsRefused()
    {
        NetworkManager *manager = NetworkManager::instance();
        // QTest fails the test if this expected warning is never emitted, so the refusal is
        // checked as well as its result.
        QTest::ignoreMessage(QtWarningMsg, "Error setting new NIC");
        manager->setCurrentNetworkInterface("127.0.0.1");
        QCOMPARE(manager->getCurrentNetworkInterface(), QString());
    }
};

QTEST_GUILESS_MAIN(TestNetworkManagerLoopback)
#include "tst_networkmanagerloopback.moc"
