/*
 * Tests PharosInterface against a FakeTransport and a peer script that serves the controller API
 * over loopback. With an empty address, discover() multicasts the Pharos discover datagram. Each
 * discover reply becomes a controller object, with the sender's address as its "ip". With an IPv4
 * address, discover() makes an HTTP GET of /api/system and turns the JSON answer into a controller
 * record through controllerFromSystem. Other tests cover addresses that are refused, answers that
 * are errors or time out, and a call from a worker thread whose result is still handled on the
 * interface's own thread.
 */
#include "faketransport.h"
#include "peerprocess.h"
#include "pharosdiscover.h"
#include "pharosinterface.h"

#include <QJsonArray>
#include <QNetworkAccessManager>
#include <QThread>

#include <memory>
#include <QSignalSpy>
#include <QTest>

namespace {
// The length field counts the 4 bytes of type and length as well as the pairs. An empty text gives
// length 4, "01 02 00 04".
QByteArray reply(const QByteArray &pairs)
{
    QByteArray datagram = QByteArray::fromHex("01 02");
    const int length = int(pairs.size()) + 4;
    datagram.append(char(length >> 8)).append(char(length & 0xff));
    return datagram + pairs;
}

// Builds the controller record expected from an HTTP system description. The address is stored
// under both "ip" and "ipv4", the subnet is a prefix length as text, and the remaining fields are
// constants.
QJsonObject controller(const QString &ip, const QString &subnet, const QString &serial, const QString &variant,
                       const QString &version)
{
    return {{"dhcp", "no"}, {"ip", ip}, {"ipv4", ip}, {"port", "38008"}, {"revision", "1"},
            {"serial", serial}, {"subnet", subnet}, {"type", "Pharos"}, {"variant", variant},
            {"version", version}, {"web", "80/443"}};
}

// Compact JSON text lets a data row hold the expected controller as a plain string, with an empty
// string meaning none.
QString compact(const QJsonObject &object)
{
    return QString::fromUtf8(QJsonDocument(object).toJson(QJsonDocument::Compact));
}

// After the answer has been served, its handling is immediate; this window
// only lets a wrong emission show.
constexpr int kSettleMs = 300;
// Short so the hang and failure rows finish quickly. The waits below are this time-out plus
// kSettleMs.
constexpr int kHttpTimeoutMs = 300;
} // namespace

// The HTTP part runs on loopback inside a network namespace of its own, with
// tests/peers/controllerpeer.py serving the controller's API on port 80.
class TestPharosInterface : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void multicastDiscover_data()
    {
        QTest::addColumn<bool>("sendResult");
        QTest::newRow("sent") << true;
        QTest::newRow("no Pharos socket") << false;
    }

    // The return value follows the transport's send result, but the discover datagram is handed to
    // the transport in both cases.
    void multicastDiscover()
    {
        QFETCH(bool, sendResult);
        FakeTransport transport;
        transport.sendResult = sendResult;
        PharosInterface pharos(&transport);
        QCOMPARE(pharos.discover(QString()), sendResult);
        QCOMPARE(transport.pharosSent, (QList<QByteArray>{QByteArray::fromHex("01 01 00 06 00 f8")}));
    }

    void repliesBecomeControllers()
    {
        FakeTransport transport;
        PharosInterface pharos(&transport);
        QSignalSpy controllers(&pharos, &PharosInterface::signalDiscoveredController);
        const QString sender = QStringLiteral("198.18.0.2");
        // The reply's "variant" and "type" values come out exchanged. Its own "ip" value is
        // replaced by the sender's address.
        Q_EMIT transport.pharosMessageReceived(reply("(name=Ctl 1),(variant=Model A),(type=4),(ip=1.2.3.4)"), sender,
                                             38007);
        // A reply that holds no pairs still yields a controller, one with only the sender's
        // address.
        Q_EMIT transport.pharosMessageReceived(reply(""), sender, 38007);
        // A discover datagram is not a reply, so it adds no controller. That is why the count is
        // 2, not 3.
        Q_EMIT transport.pharosMessageReceived(PharosDiscover().toByteArray(), sender, 38007);
        QCOMPARE(controllers.size(), 2);
        QCOMPARE(controllers.at(0).at(0).toJsonObject(),
                 (QJsonObject{{"name", "Ctl 1"}, {"type", "Model A"}, {"variant", "4"}, {"ip", sender}}));
        QCOMPARE(controllers.at(1).at(0).toJsonObject(), (QJsonObject{{"ip", sender}}));
    }

    void systemDescription_data()
    {
        QTest::addColumn<QJsonObject>("system");
        QTest::addColumn<QJsonObject>("expected");
        QTest::newRow("full") << QJsonObject{{"ip_address", "10.0.0.5"}, {"subnet_mask", "255.255.0.0"},
                                             {"serial_number", "1234"}}
                              << controller("10.0.0.5", "16", "1234", "", "");
        QTest::newRow("every field") << QJsonObject{{"ip_address", "10.0.0.6"}, {"subnet_mask", "255.255.255.0"},
                                                    {"serial_number", "77"}, {"hardware_type", "LPC X"},
                                                    {"firmware_version", "2.1"}}
                                     << controller("10.0.0.6", "24", "77", "LPC X", "2.1");
        // A missing mask gives the subnet "-1". Missing texts give empty strings.
        QTest::newRow("no subnet mask") << QJsonObject{{"ip_address", "10.0.0.5"}}
                                        << controller("10.0.0.5", "-1", "", "", "");
        QTest::newRow("mask not contiguous") << QJsonObject{{"subnet_mask", "255.0.255.0"}}
                                             << controller("", "-1", "", "", "");
        // Values that are not strings are read as if they were absent.
        QTest::newRow("values that are not texts") << QJsonObject{{"ip_address", 5}, {"serial_number", true}}
                                                   << controller("", "-1", "", "", "");
    }

    void systemDescription()
    {
        QFETCH(QJsonObject, system);
        QFETCH(QJsonObject, expected);
        QCOMPARE(PharosInterface::controllerFromSystem(system), expected);
    }

    void refusesAddressesThatAreNotIpv4_data()
    {
        QTest::addColumn<QString>("address");
        QTest::newRow("host name") << "localhost";
        QTest::newRow("short form") << "127.1";
        QTest::newRow("with a port") << "127.0.0.1:80";
        QTest::newRow("with a path") << "127.0.0.1/x";
        QTest::newRow("octet above 255") << "127.0.0.256";
        QTest::newRow("leading zero") << "127.0.0.01";
        QTest::newRow("IPv6") << "::1";
        QTest::newRow("URL") << "http://127.0.0.1";
    }

    // Only an address written as four decimal octets starts an HTTP request. Anything else makes
    // discover() return false.
    void refusesAddressesThatAreNotIpv4()
    {
        QFETCH(QString, address);
        FakeTransport transport;
        PharosInterface pharos(&transport);
        QCOMPARE(pharos.discover(address), false);
    }

    void httpDiscover_data()
    {
        QTest::addColumn<QStringList>("peerArguments");
        QTest::addColumn<QString>("expected");   // compact JSON; empty: no controller
        QTest::newRow("system description")
            << QStringList{"--system-body",
                           R"({"ip_address":"10.0.0.5","subnet_mask":"255.255.0.0","serial_number":"1234"})"}
            << compact(controller("10.0.0.5", "16", "1234", "", ""));
        // A JSON array gives a controller whose fields are all empty, the same as an empty system
        // object.
        QTest::newRow("valid JSON that is not an object") << QStringList{"--system-body", "[1,2]"}
                                                           << compact(controller("", "-1", "", "", ""));
        QTest::newRow("not JSON") << QStringList{"--system-body", "<html>"} << QString();
        // An HTTP error status yields no controller even though the body is valid JSON.
        QTest::newRow("HTTP error with a JSON body")
            << QStringList{"--system-body", R"({"ip_address":"10.0.0.5"})", "--http-status", "500"} << QString();
        // The peer never answers, so the 300 ms time-out must end the request without any
        // controller.
        QTest::newRow("no answer within the time-out") << QStringList{"--http-hang"} << QString();
    }

    void httpDiscover()
    {
        QFETCH(QStringList, peerArguments);
        QFETCH(QString, expected);
        static int nextHost = 2;
        const QString address = QStringLiteral("127.0.0.%1").arg(nextHost++);
        PeerProcess peer(QStringLiteral(CONTROLLER_PEER_SCRIPT));
        QVERIFY(peer.start(QStringList{"--address", address, "--pharos-port", "0", "--qmt-port", "-1"}
                           + peerArguments));
        FakeTransport transport;
        PharosInterface pharos(&transport);
        pharos.setHttpTimeout(kHttpTimeoutMs);
        QSignalSpy controllers(&pharos, &PharosInterface::signalDiscoveredController);
        QCOMPARE(pharos.discover(address), true);
        // Waits until the peer has logged exactly one GET before checking its path.
        QTRY_COMPARE(peer.events(QStringLiteral("http-get")).size(), 1);
        QCOMPARE(peer.events(QStringLiteral("http-get")).at(0).value("path").toString(),
                 QStringLiteral("/api/system"));
        // When no controller is expected, the test waits past the HTTP time-out and the settle
        // window, so that a late emission would still be counted.
        if (expected.isEmpty()) {
            QTest::qWait(kHttpTimeoutMs + kSettleMs);
            QCOMPARE(controllers.size(), 0);
        } else {
            QTRY_COMPARE(controllers.size(), 1);
            QCOMPARE(compact(controllers.at(0).at(0).toJsonObject()), expected);
        }
    }

    // A command calls discover() from its worker thread, which may end right
    // after. The request is still made and answered, and the manager lives on
    // the interface's thread, the thread its reply is handled on.
    void discoverFromAnotherThreadIsHandledOnTheInterfacesThread()
    {
        const QString address = QStringLiteral("127.0.0.200");
        PeerProcess peer(QStringLiteral(CONTROLLER_PEER_SCRIPT));
        QVERIFY(peer.start(QStringList{"--address", address, "--pharos-port", "0", "--qmt-port", "-1",
                                       "--system-body", R"({"ip_address":"10.0.0.7","serial_number":"77"})"}));
        FakeTransport transport;
        PharosInterface pharos(&transport);
        pharos.setHttpTimeout(kHttpTimeoutMs);
        QThread *emittedOn = nullptr;
        // A direct connection runs the lambda on the emitting thread, which records which thread
        // sent the signal.
        connect(&pharos, &PharosInterface::signalDiscoveredController, &pharos,
                [&emittedOn] { emittedOn = QThread::currentThread(); }, Qt::DirectConnection);
        QSignalSpy controllers(&pharos, &PharosInterface::signalDiscoveredController);
        bool issued = false;
        // The worker thread only calls discover() and then ends, well before the HTTP reply can
        // come in.
        std::unique_ptr<QThread> worker(QThread::create([&] { issued = pharos.discover(address); }));
        worker->start();
        QVERIFY(worker->wait(5000));
        QVERIFY(issued);
        QTRY_COMPARE(controllers.size(), 1);
        QCOMPARE(controllers.at(0).at(0).toJsonObject().value("serial").toString(), QStringLiteral("77"));
        // The signal comes from the interface's thread, not from the worker that has already
        // finished.
        QCOMPARE(emittedOn, pharos.thread());
        // The manager is deleted with its reply.
        QTRY_COMPARE(pharos.findChildren<QNetworkAccessManager *>().size(), 0);
    }

    void connectionRefusedGivesNothing()
    {
        FakeTransport transport;
        PharosInterface pharos(&transport);
        QSignalSpy controllers(&pharos, &PharosInterface::signalDiscoveredController);
        // No peer is started on 127.0.0.1. discover() still reports true because the request was
        // issued, but no controller follows.
        QCOMPARE(pharos.discover(QStringLiteral("127.0.0.1")), true);
        QTest::qWait(kSettleMs);
        QCOMPARE(controllers.size(), 0);
    }
};

QTEST_GUILESS_MAIN(TestPharosInterface)
#include "tst_pharosinterface.moc"
