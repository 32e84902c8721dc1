// VyrexCli's controller commands end to end, as a user runs them: the program
// in the lab's program namespace; the simulated Pharos and Qmt controller
// (tests/peers/controllerpeer.py) in the peer namespace; the HTTPS stand-in of
// the asset service (tests/peers/assetservice.py) on loopback in the program
// namespace, with a certificate authority the test makes. Every check reads
// what the program printed, its exit code, or what the peers logged.
#include "vyrexclirunner.h"

#include "assetservicestub.h"
#include "labpeer.h"
#include "peerprocess.h"
#include "testcertificates.h"

#include <QJsonArray>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

namespace {

constexpr int kRunTimeoutMs = 60000;
// How often a discovery is run at most until the controller's name answer
// came within the 100 ms the command waits for it.
constexpr int kNameTries = 5;
const QString kNameTooLate = QStringLiteral("not named: no answer within");
const QString kPharosSerial = QStringLiteral("5150");
const QString kControllerSerial = QStringLiteral("00A1B2C3");
const QString kClientSecret = QStringLiteral("lab-Secret+&=/x9");
const QString kDeviceAnswer = QStringLiteral("{\"controller\": \"00A1B2C3\",\n \"state\": \"online\"}");

QString namesAnswer(const QString &serial)
{
    return QStringLiteral(R"({"controllers": [{"serial": "%1", "name": "Hall"}]})").arg(serial);
}

QStringList propertyPairs(const QJsonObject &record)
{
    QStringList pairs;
    const QJsonArray properties = record.value("properties").toArray();
    for (const QJsonValue &property : properties)
        pairs << property["name"].toString() + '=' + property["value"].toString();
    return pairs;
}

} // namespace

class TestVyrexCliControllersLab : public QObject
{
    Q_OBJECT

private:
    QString peerAddress() const { return Lab::env(QStringLiteral("PEER1_ADDR")); }
    QStringList nic() const { return {QStringLiteral("--nic"), Lab::env(QStringLiteral("PROG_ADDR"))}; }
    // Starts the controller peer; its /api/controller answers with `names`
    // (a 404 when it is empty).
    bool startController(const QString &names, int delayMs = 0)
    {
        m_controller = std::make_unique<PeerProcess>(QStringLiteral(CONTROLLER_PEER_SCRIPT));
        m_controller->setNamespace(Lab::env(QStringLiteral("PEER1_NS")));
        QStringList arguments{"--address", peerAddress(), "--pair", "serial=" + kPharosSerial, "--pair",
                              "variant=LPC", "--qmt-answer-port", "9000"};
        if (!names.isEmpty())
            arguments << "--controller-body" << names << "--controller-delay-ms" << QString::number(delayMs);
        return m_controller->start(arguments);
    }
    QProcessEnvironment environment(const QString &caFile) const
    {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("XDG_CONFIG_HOME"), m_dir.filePath(QStringLiteral("config")));
        env.insert(QStringLiteral("VYREXCLI_ASSET_URL"), QStringLiteral("https://127.0.0.1:%1").arg(m_stub.port()));
        env.insert(QStringLiteral("VYREXCLI_ASSET_CLIENT_SECRET"), kClientSecret);
        env.insert(QStringLiteral("SSL_CERT_FILE"), caFile);
        return env;
    }
    QList<QJsonObject> stubRequests(qsizetype from) const { return m_stub.requests().mid(from); }

    // Runs discover-controllers until the controller's answer to the name
    // request came within the 100 ms the command waits for it, at most
    // kNameTries times. On a loaded machine the answer may come later: the
    // program then logs that it gave up on it and prints the controller
    // OFFLINE, and such a run shows nothing of what the answer makes of the
    // record. `getsBefore` is how many name requests the controller had
    // received before the run returned.
    VyrexCliRun discoverWithTheNameInTime(const QStringList &arguments, qsizetype *getsBefore = nullptr)
    {
        VyrexCliRun run;
        for (int attempt = 0; attempt < kNameTries; ++attempt) {
            if (getsBefore)
                *getsBefore = m_controller->events(QStringLiteral("http-get")).size();
            run = runVyrexCli(arguments + nic(), kRunTimeoutMs, environment(m_certificates.caFile()));
            if (!run.err.contains(kNameTooLate))
                break;
            qInfo("the controller's name came too late on try %d", attempt + 1);
        }
        return run;
    }

    QTemporaryDir m_dir;
    TestCertificates m_certificates;
    AssetServiceStub m_stub;
    std::unique_ptr<PeerProcess> m_controller;

private Q_SLOTS:
    void initTestCase()
    {
        const QString reason = Lab::missingLabReason();
        QVERIFY2(reason.isEmpty(), qPrintable(reason));
        QVERIFY(m_dir.isValid());
        QString error;
        QVERIFY2(m_certificates.create(m_dir.path(), &error), qPrintable(error));
        QVERIFY2(m_stub.start(m_dir.path(), m_certificates.serverCertificateFile(), m_certificates.serverKeyFile(),
                              kClientSecret, {"--controller-body", kDeviceAnswer}, &error),
                 qPrintable(error));
    }

    void discoverControllersPrintsPharosAndQmt()
    {
        QVERIFY(startController(namesAnswer(kPharosSerial)));
        qsizetype getsBefore = 0;
        const VyrexCliRun run = discoverWithTheNameInTime(QStringList{"discover-controllers"}, &getsBefore);
        COMPARE_EXIT_CODE(run, 0);
        QVERIFY2(!run.err.contains(kNameTooLate), qPrintable(run.err));
        bool ok = false;
        const QList<QJsonObject> records = run.records(&ok);
        QVERIFY2(ok, qPrintable(run.out));
        QCOMPARE(records.size(), 2);
        QMap<QString, QJsonObject> byKind;
        for (const QJsonObject &record : records) {
            QCOMPARE(record["type"].toString(), QStringLiteral("controller"));
            QCOMPARE(record["address"].toString(), peerAddress());
            byKind.insert(record["properties"].toArray().at(0)["value"].toString(), record);
        }
        QCOMPARE(byKind.keys(), (QStringList{"Pharos", "Qmt"}));
        const QJsonObject qmt = byKind.value("Qmt");
        QCOMPARE(qmt["serial"].toString(), QStringLiteral("9000"));
        QCOMPARE(qmt["statusDescription"].toString(), QStringLiteral("ONLINE"));
        QCOMPARE(propertyPairs(qmt), QStringList{"type=Qmt"});
        const QJsonObject pharos = byKind.value("Pharos");
        QCOMPARE(pharos["serial"].toString(), kPharosSerial);
        QCOMPARE(pharos["name"].toString(), QStringLiteral("Hall"));
        QCOMPARE(pharos["status"].toInt(), 2);
        QCOMPARE(pharos["statusDescription"].toString(), QStringLiteral("ONLINE"));
        // The discover reply's "variant" arrives as "type".
        QCOMPARE(propertyPairs(pharos), (QStringList{"type=Pharos", "type=LPC"}));
        QCOMPARE(m_controller->events(QStringLiteral("http-get")).size(), getsBefore + 1);
        QCOMPARE(m_controller->events(QStringLiteral("http-get")).last()["path"].toString(),
                 QStringLiteral("/api/controller"));
        QVERIFY(run.err.contains(QStringLiteral("Command: 'discover-controllers' finished.")));
    }

    void unnamedPharosControllerIsOffline()
    {
        // No /api/controller answer (404): the controller is printed OFFLINE.
        QVERIFY(startController(QString()));
        qsizetype getsBefore = 0;
        const VyrexCliRun run = discoverWithTheNameInTime(QStringList{"discover-controllers", "--format", "csv"},
                                                          &getsBefore);
        COMPARE_EXIT_CODE(run, 0);
        QVERIFY2(!run.err.contains(kNameTooLate), qPrintable(run.err));
        QStringList lines = run.outLines();
        lines.sort();
        QCOMPARE(lines, (QStringList{QStringLiteral(" %1, 5150, , type, Pharos, type, LPC").arg(peerAddress()),
                                     QStringLiteral(" %1, 9000, , type, Qmt").arg(peerAddress())}));
        QCOMPARE(m_controller->events(QStringLiteral("http-get")).size(), getsBefore + 1);
    }

    void lateNameAnswerIsOffline()
    {
        // The name comes after the 100 ms the command waits for it.
        QVERIFY(startController(namesAnswer(kPharosSerial), 600));
        const VyrexCliRun run = runVyrexCli(QStringList{"discover-controllers", "--format", "csv"} + nic(),
                                            kRunTimeoutMs, environment(m_certificates.caFile()));
        COMPARE_EXIT_CODE(run, 0);
        QVERIFY2(run.err.contains(kNameTooLate), qPrintable(run.err));
        QStringList lines = run.outLines();
        lines.sort();
        QCOMPARE(lines, (QStringList{QStringLiteral(" %1, 5150, , type, Pharos, type, LPC").arg(peerAddress()),
                                     QStringLiteral(" %1, 9000, , type, Qmt").arg(peerAddress())}));
    }

    void discoveredControllersArePublished()
    {
        QVERIFY(startController(namesAnswer(kPharosSerial)));
        const qsizetype before = m_stub.requests().size();
        const VyrexCliRun run =
            runVyrexCli(QStringList{"discover-controllers", "--enableRestPublish", "--format", "csv"} + nic(),
                        kRunTimeoutMs, environment(m_certificates.caFile()));
        COMPARE_EXIT_CODE(run, 0);
        QCOMPARE(run.outLines().size(), 2);
        QStringList posted;
        bool related = false;
        const QList<QJsonObject> requests = stubRequests(before);
        for (const QJsonObject &request : requests) {
            if (request["status"].toInt() != 200)
                continue;
            if (request["kind"].toString() == QLatin1String("controllers")) {
                const QJsonArray body = request["body"].toArray();
                for (const QJsonValue &record : body)
                    posted << record["serial"].toString() + '/' + record["type"].toString();
            }
            related = related || request["kind"].toString() == QLatin1String("devicerelations");
        }
        posted.sort();
        QCOMPARE(posted, (QStringList{"5150/controller", "9000/controller"}));
        QVERIFY(related);
        QVERIFY(!run.err.contains(kClientSecret));
    }

    void serialFilterLeavesOutOtherPharosControllers()
    {
        QVERIFY(startController(namesAnswer(kPharosSerial)));
        const VyrexCliRun run = runVyrexCli(QStringList{"discover-controllers", "-s", "5151"} + nic(),
                                            kRunTimeoutMs, environment(m_certificates.caFile()));
        COMPARE_EXIT_CODE(run, 0);
        const QList<QJsonObject> records = run.records();
        QCOMPARE(records.size(), 1);
        QCOMPARE(propertyPairs(records.first()), QStringList{"type=Qmt"});
        QCOMPARE(m_controller->events(QStringLiteral("http-get")).size(), 0);
    }

    void readController_data()
    {
        QTest::addColumn<QString>("command");
        QTest::newRow("read-controller") << QStringLiteral("read-controller");
        QTest::newRow("ping-controller") << QStringLiteral("ping-controller");
    }

    void readController()
    {
        QFETCH(QString, command);
        const qsizetype before = m_stub.requests().size();
        const VyrexCliRun run = runVyrexCli(QStringList{command, "-i", "198.18.9.9", "-s", kControllerSerial} + nic(), kRunTimeoutMs,
                                            environment(m_certificates.caFile()));
        COMPARE_EXIT_CODE(run, 0);
        // The service's answer, as it stands, followed by one line end.
        QCOMPARE(run.out, kDeviceAnswer + '\n');
        const QList<QJsonObject> requests = stubRequests(before);
        QCOMPARE(requests.size(), 2);
        QCOMPARE(requests.at(0)["path"].toString(), QStringLiteral("/auth/oauth/token"));
        QCOMPARE(requests.at(0)["basic_ok"].toBool(), true);
        QCOMPARE(requests.at(0)["form_ok"].toBool(), true);
        const QString token = requests.at(0)["issued"].toString();
        QVERIFY(!token.isEmpty());
        QCOMPARE(requests.at(1)["method"].toString(), QStringLiteral("GET"));
        QCOMPARE(requests.at(1)["path"].toString(), "/api/device-control/scan/controller/" + kControllerSerial);
        QCOMPARE(requests.at(1)["bearer"].toString(), token);
        QCOMPARE(requests.at(1)["content_type"].toString(), QStringLiteral("application/json"));
        QVERIFY(!run.out.contains(kClientSecret) && !run.err.contains(kClientSecret));
    }

    void readControllerRefusals_data()
    {
        QTest::addColumn<QStringList>("arguments");
        QTest::newRow("no address") << QStringList{"read-controller", "-s", kControllerSerial};
        QTest::newRow("no serial") << QStringList{"read-controller", "-i", "198.18.9.9"};
        QTest::newRow("serial not hexadecimal")
            << QStringList{"ping-controller", "-i", "198.18.9.9", "-s", "../../assets-api/site/0/assets/supplies"};
    }

    void readControllerRefusals()
    {
        QFETCH(QStringList, arguments);
        const qsizetype before = m_stub.requests().size();
        const VyrexCliRun run = runVyrexCli(arguments + nic(), kRunTimeoutMs, environment(m_certificates.caFile()));
        COMPARE_EXIT_CODE(run, 2);
        QCOMPARE(run.out, QString());
        QCOMPARE(stubRequests(before).size(), 0);
    }

    // A thread that used TLS and is still ending while the process exits (a
    // loaded machine makes that happen now and then; the preloaded library
    // makes it happen every time) frees its TLS state: the program ends with
    // its own exit code and no leak report.
    void threadsEndingDuringTheExitLeaveNothingBehind_data()
    {
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<int>("exitCode");
        QTest::newRow("refused") << QStringList{"read-controller", "-i", "198.18.9.9"} << 2;
        QTest::newRow("read") << QStringList{"read-controller", "-i", "198.18.9.9", "-s", kControllerSerial} << 0;
    }

    void threadsEndingDuringTheExitLeaveNothingBehind()
    {
        QFETCH(QStringList, arguments);
        QFETCH(int, exitCode);
        QProcessEnvironment env = environment(m_certificates.caFile());
        env.insert(QStringLiteral("LD_PRELOAD"), QStringLiteral(THREAD_END_AT_EXIT));
        // The preloaded library stands in front of the sanitizers' runtime.
        QStringList sanitizerOptions{env.value(QStringLiteral("ASAN_OPTIONS"))};
        sanitizerOptions.removeAll(QString());
        env.insert(QStringLiteral("ASAN_OPTIONS"),
                   (sanitizerOptions << QStringLiteral("verify_asan_link_order=0")).join(QLatin1Char(':')));
        const VyrexCliRun run = runVyrexCli(arguments + nic(), kRunTimeoutMs, env);
        COMPARE_EXIT_CODE(run, exitCode);
        QVERIFY2(!run.err.contains(QStringLiteral("LeakSanitizer")), qPrintable(run.err));
    }

    void readControllerRejectsAnUnknownCertificateAuthority()
    {
        const qsizetype before = m_stub.requests().size();
        const VyrexCliRun run = runVyrexCli(QStringList{"read-controller", "-i", "198.18.9.9", "-s", kControllerSerial} + nic(),
                                            kRunTimeoutMs, environment(m_certificates.otherCaFile()));
        COMPARE_EXIT_CODE(run, 2);
        QCOMPARE(run.out, QString());
        QVERIFY2(run.err.contains(QStringLiteral("[ERROR] Read controller failed to get access bearer token")),
                 qPrintable(run.err));
        // The handshake failed: no request (and so no secret) reached the peer.
        QCOMPARE(stubRequests(before).size(), 0);
        QVERIFY(!run.err.contains(kClientSecret));
    }
};

QTEST_GUILESS_MAIN(TestVyrexCliControllersLab)
#include "tst_vyrexcli_controllers_lab.moc"
