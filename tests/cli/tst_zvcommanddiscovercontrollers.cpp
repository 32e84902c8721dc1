// The discover-controllers command without discovery traffic: the discovery
// answers are handed to its slots directly. Controller-name requests go to
// loopback addresses of the test's own network namespace, where nothing
// listens on the HTTP port, so they fail at once.
#include "zvcommanddiscovercontrollers.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSignalSpy>
#include <QTest>

namespace {

// Ceiling for QTRY_COMPARE_WITH_TIMEOUT while the failed name requests come back.
constexpr int kReplyWaitMs = 5000;

// publish carries the record as a JSON string. Text that is not a JSON object gives an empty
// QJsonObject, so a malformed record fails the field comparisons instead of crashing.
QJsonObject recordOf(const QVariant &published)
{
    return QJsonDocument::fromJson(published.toString().toUtf8()).object();
}

// The (name, value) pairs of a record's properties, in order.
QStringList propertyPairs(const QJsonObject &record)
{
    // Each property becomes "name=value". A missing key leaves that side empty, e.g. "=x".
    QStringList pairs;
    const QJsonArray properties = record.value("properties").toArray();
    for (const QJsonValue &property : properties)
        pairs << property["name"].toString() + '=' + property["value"].toString();
    return pairs;
}

// A Pharos discovery answer with the fixed name "Ctl" and type "LPC". Both keys reappear as record
// properties after "type=Pharos", because ip and serial are dropped.
QJsonObject controller(const QString &ip, const QString &serial)
{
    return QJsonObject{{"ip", ip}, {"serial", serial}, {"name", "Ctl"}, {"type", "LPC"}};
}

} // namespace

class TestZvCommandDiscoverControllers : public QObject
{
    Q_OBJECT

private:
    // Builds the command with two null pointers and only the options it filters on. An empty ip or
    // serial means that filter is not set.
    std::unique_ptr<ZvCommandDiscoverControllers> command(const QString &ip = {}, const QString &serial = {})
    {
        auto made = std::make_unique<ZvCommandDiscoverControllers>(nullptr, nullptr);
        ZvCommandOptions options;
        options.command = QStringLiteral("discover-controllers");
        options.ipAddress = ip;
        options.serialNumber = serial;
        made->setOptions(options);
        return made;
    }

private Q_SLOTS:
    // A Qmt answer is published synchronously on both signals. The port becomes the serial (9000
    // gives "9000"), with status 2/ONLINE, empty name and access, and a single "type=Qmt"
    // property. The ip and serial options set here match nothing, yet they do not suppress it.
    void qmtAnswerIsPrintedAtOnce()
    {
        auto discover = command(QStringLiteral("198.18.0.99"), QStringLiteral("FFFF"));
        QSignalSpy published(discover.get(), &ZvCommandAbstract::publish);
        QSignalSpy forAssets(discover.get(), &ZvCommandAbstract::publishRecordJson);
        // Qmt controllers are printed whatever the filter options say.
        discover->handleQmtDiscoveredControllers(QStringLiteral("10.0.0.7"), 9000);
        QCOMPARE(published.size(), 1);
        const QJsonObject record = recordOf(published.at(0).at(0));
        QCOMPARE(record["address"].toString(), QStringLiteral("10.0.0.7"));
        QCOMPARE(record["serial"].toString(), QStringLiteral("9000"));
        QCOMPARE(record["type"].toString(), QStringLiteral("controller"));
        QCOMPARE(record["name"].toString(), QString());
        QCOMPARE(record["access"].toString(), QString());
        QCOMPARE(record["status"].toInt(), 2);
        QCOMPARE(record["statusDescription"].toString(), QStringLiteral("ONLINE"));
        QCOMPARE(propertyPairs(record), QStringList{"type=Qmt"});
        QCOMPARE(forAssets.size(), 1);
        QCOMPARE(recordOf(forAssets.at(0).at(0)), record);
    }

    // With no options every controller is accepted. Otherwise a controller is accepted when its
    // address equals the ip option or its serial equals the serial option, both compared as exact
    // strings. So "05150" rejects serial "5150", while a wrong address with the right serial still
    // passes.
    void pharosFilter_data()
    {
        QTest::addColumn<QString>("ipOption");
        QTest::addColumn<QString>("serialOption");
        QTest::addColumn<int>("accepted");
        QTest::newRow("no options: every controller") << QString() << QString() << 1;
        QTest::newRow("serial matches") << QString() << QStringLiteral("5150") << 1;
        QTest::newRow("serial differs") << QString() << QStringLiteral("5151") << 0;
        QTest::newRow("serial compare is exact") << QString() << QStringLiteral("05150") << 0;
        QTest::newRow("address matches") << QStringLiteral("127.0.0.1") << QString() << 1;
        QTest::newRow("address differs") << QStringLiteral("127.0.0.2") << QString() << 0;
        QTest::newRow("either matches") << QStringLiteral("127.0.0.2") << QStringLiteral("5150") << 1;
    }

    void pharosFilter()
    {
        QFETCH(QString, ipOption);
        QFETCH(QString, serialOption);
        QFETCH(int, accepted);
        auto discover = command(ipOption, serialOption);
        QSignalSpy published(discover.get(), &ZvCommandAbstract::publish);
        discover->handlePharosDiscoveredControllers(controller(QStringLiteral("127.0.0.1"), QStringLiteral("5150")));
        // An accepted controller is stored and asked for its name; nothing
        // is printed before the answer.
        QCOMPARE(discover->pendingRequests(), accepted);
        QCOMPARE(published.size(), 0);
    }

    // The spy is attached after both controllers are stored, and the event loop never runs here,
    // so only emissions from publishNamedControllers are counted.
    void namedControllersArePrintedOnline()
    {
        auto discover = command();
        discover->handlePharosDiscoveredControllers(controller(QStringLiteral("127.0.0.1"), QStringLiteral("A1")));
        discover->handlePharosDiscoveredControllers(controller(QStringLiteral("127.0.0.12"), QStringLiteral("B2")));
        QSignalSpy published(discover.get(), &ZvCommandAbstract::publish);
        // One answer may name several stored controllers (and unknown ones).
        const QByteArray body = R"({"controllers": [{"serial": "B2", "name": "Hall"},
                                                    {"serial": "C3", "name": "Other"},
                                                    {"serial": "A1"},
                                                    {"serial": "A1", "name": "Foyer"}]})";
        // Records are published in the body's order: B2 comes first. The unknown C3 and the
        // nameless A1 entry are skipped, and the later A1 entry prints Foyer.
        QVERIFY(discover->publishNamedControllers(body));
        QCOMPARE(published.size(), 2);
        const QJsonObject hall = recordOf(published.at(0).at(0));
        QCOMPARE(hall["name"].toString(), QStringLiteral("Hall"));
        QCOMPARE(hall["serial"].toString(), QStringLiteral("B2"));
        QCOMPARE(hall["address"].toString(), QStringLiteral("127.0.0.12"));
        QCOMPARE(hall["statusDescription"].toString(), QStringLiteral("ONLINE"));
        // "type" = Pharos first, then the controller's keys in ascending
        // order without "ip" and "serial".
        QCOMPARE(propertyPairs(hall), (QStringList{"type=Pharos", "name=Ctl", "type=LPC"}));
        QCOMPARE(recordOf(published.at(1).at(0))["name"].toString(), QStringLiteral("Foyer"));
    }

    // Each body makes publishNamedControllers return false and print nothing: invalid JSON, a
    // top-level array, an object without a "controllers" array, or an array naming only serials
    // that were never stored.
    void unusableAnswers_data()
    {
        QTest::addColumn<QByteArray>("body");
        QTest::newRow("not JSON") << QByteArray("<html>");
        QTest::newRow("an array") << QByteArray(R"([{"serial": "A1", "name": "x"}])");
        QTest::newRow("empty object") << QByteArray("{}");
        QTest::newRow("no controllers key") << QByteArray(R"({"serial": "A1", "name": "x"})");
        QTest::newRow("unknown serial only") << QByteArray(R"({"controllers": [{"serial": "Z9", "name": "x"}]})");
        QTest::newRow("controllers not an array") << QByteArray(R"({"controllers": {"serial": "A1"}})");
    }

    void unusableAnswers()
    {
        QFETCH(QByteArray, body);
        auto discover = command();
        discover->handlePharosDiscoveredControllers(controller(QStringLiteral("127.0.0.1"), QStringLiteral("A1")));
        QSignalSpy published(discover.get(), &ZvCommandAbstract::publish);
        QVERIFY(!discover->publishNamedControllers(body));
        QCOMPARE(published.size(), 0);
    }

    void failedRequestPrintsTheControllerAtThatExactAddress()
    {
        auto discover = command();
        QSignalSpy published(discover.get(), &ZvCommandAbstract::publish);
        // "127.0.0.1" is a substring of "127.0.0.12": each failed request must
        // still print the controller it was sent to.
        discover->handlePharosDiscoveredControllers(controller(QStringLiteral("127.0.0.1"), QStringLiteral("A1")));
        discover->handlePharosDiscoveredControllers(controller(QStringLiteral("127.0.0.12"), QStringLiteral("B2")));
        // Spinning the event loop here lets both failed requests complete. Their order is not
        // fixed, which is why the list is sorted below.
        QTRY_COMPARE_WITH_TIMEOUT(published.size(), 2, kReplyWaitMs);
        QStringList printed;
        for (const QList<QVariant> &arguments : std::as_const(published)) {
            const QJsonObject record = recordOf(arguments.at(0));
            QCOMPARE(record["statusDescription"].toString(), QStringLiteral("OFFLINE"));
            QCOMPARE(record["status"].toInt(), 0);
            QCOMPARE(record["name"].toString(), QString());
            printed << record["serial"].toString() + '@' + record["address"].toString();
        }
        printed.sort();
        QCOMPARE(printed, (QStringList{"A1@127.0.0.1", "B2@127.0.0.12"}));
        QCOMPARE(discover->pendingRequests(), 0);
        // Checks that no controller is printed a second time once pendingRequests reaches 0.
        QTest::qWait(200);
        QCOMPARE(published.size(), 2);
    }

    void addressThatIsNoIpv4LiteralIsNeverRequested_data()
    {
        QTest::addColumn<QString>("ip");
        // None of these rows is a bare dotted IPv4 address: one has a path, one user info, one a
        // port, one is a host name, and one is empty.
        QTest::newRow("host with path") << QStringLiteral("127.0.0.1/evil");
        QTest::newRow("user info") << QStringLiteral("x@127.0.0.1");
        QTest::newRow("port") << QStringLiteral("127.0.0.1:8080");
        QTest::newRow("host name") << QStringLiteral("localhost");
        QTest::newRow("empty") << QString();
    }

    void addressThatIsNoIpv4LiteralIsNeverRequested()
    {
        QFETCH(QString, ip);
        auto discover = command();
        QSignalSpy published(discover.get(), &ZvCommandAbstract::publish);
        // Such a controller is published at once as OFFLINE with its address unchanged, and no
        // request is counted for it.
        discover->handlePharosDiscoveredControllers(controller(ip, QStringLiteral("A1")));
        QCOMPARE(published.size(), 1);
        const QJsonObject record = recordOf(published.at(0).at(0));
        QCOMPARE(record["statusDescription"].toString(), QStringLiteral("OFFLINE"));
        QCOMPARE(record["address"].toString(), ip);
        QCOMPARE(discover->pendingRequests(), 0);
    }
};

QTEST_GUILESS_MAIN(TestZvCommandDiscoverControllers)
#include "tst_zvcommanddiscovercontrollers.moc"
