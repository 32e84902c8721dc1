// VyrexCli --enableRestPublish end to end: the program in the lab's program
// namespace discovers 120 simulated supplies (tests/peers/vyrexsim.py in the
// peer namespace) and publishes them to the HTTPS stand-in of the asset
// service (tests/peers/assetservice.py) on loopback in the program namespace,
// whose certificate comes from an authority the test makes. The checks read
// the stub's request log, the program's output and its exit code.
#include "vyrexclirunner.h"

#include "assetservicestub.h"
#include "labpeer.h"
#include "testcertificates.h"

#include <QDeadlineTimer>
#include <QFile>
#include <QDir>
#include <QJsonArray>
#include <QJsonDocument>
#include <QProcess>
#include <QSet>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

namespace {

constexpr int kSupplyCount = 120;
constexpr int kBatchSize = 50;
constexpr int kRunTimeoutMs = 120000;
const QString kClientSecret = QStringLiteral("Pub-Lab+Secret&=/42");
const QString kSuppliesPath = QStringLiteral("/assets-api/site/0/assets/supplies");
const QString kRelationsPath = QStringLiteral("/assets-api/site/0/assets/devicerelations");
const QString kTokenPath = QStringLiteral("/auth/oauth/token");

// 120 supplies of one described type behind one address.
QByteArray simulatorConfig(const QString &address)
{
    QJsonArray supplies;
    for (int i = 1; i <= kSupplyCount; ++i) {
        supplies.append(QJsonObject{{"serial", QStringLiteral("%1").arg(0x120000 + i, 8, 16, QLatin1Char('0')).toUpper()},
                                    {"address", address},
                                    {"type", "NVU"},
                                    {"name", QStringLiteral("Supply %1").arg(i)},
                                    {"version_text", "Maker One : Node16 : 3.2 : 7"},
                                    {"discovery_reply", 1}});
    }
    return QJsonDocument(QJsonObject{{"supplies", supplies}}).toJson();
}

QStringList serialsOf(const QJsonObject &request)
{
    QStringList serials;
    const QJsonArray body = request["body"].toArray();
    for (const QJsonValue &record : body)
        serials << record["serial"].toString();
    return serials;
}

} // namespace

class TestVyrexCliPublishLab : public QObject
{
    Q_OBJECT

private:
    QStringList arguments() const
    {
        return {"discover-supplies", "--enableRestPublish", "--format", "csv", "--nic",
                Lab::env(QStringLiteral("PROG_ADDR"))};
    }
    QProcessEnvironment environment(quint16 port, const QString &caFile) const
    {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("XDG_CONFIG_HOME"), m_dir.filePath(QStringLiteral("config")));
        env.insert(QStringLiteral("VYREXCLI_ASSET_URL"), QStringLiteral("https://127.0.0.1:%1").arg(port));
        env.insert(QStringLiteral("VYREXCLI_ASSET_CLIENT_SECRET"), kClientSecret);
        env.insert(QStringLiteral("SSL_CERT_FILE"), caFile);
        return env;
    }
    // A stub of its own for each test, so that its log holds that run only.
    bool startStub(AssetServiceStub &stub, const QString &name, const QStringList &extra)
    {
        const QString folder = m_dir.filePath(name);
        QString error;
        if (!QDir().mkpath(folder))
            return false;
        const bool started = stub.start(folder, m_certificates.serverCertificateFile(),
                                        m_certificates.serverKeyFile(), kClientSecret, extra, &error);
        if (!started)
            qWarning().noquote() << error;
        return started;
    }
    static void verifyNoSecret(const VyrexCliRun &run, const AssetServiceStub &stub)
    {
        QVERIFY(!run.out.contains(kClientSecret));
        QVERIFY(!run.err.contains(kClientSecret));
        QVERIFY(!stub.rawLog().contains(kClientSecret.toUtf8()));
    }

    QTemporaryDir m_dir;
    TestCertificates m_certificates;
    LabSimulator m_simulator;

private Q_SLOTS:
    void initTestCase()
    {
        const QString reason = Lab::missingLabReason();
        QVERIFY2(reason.isEmpty(), qPrintable(reason));
        QVERIFY(m_dir.isValid());
        QString error;
        QVERIFY2(m_certificates.create(m_dir.path(), &error), qPrintable(error));
        const QString configPath = m_dir.filePath(QStringLiteral("devices.json"));
        QFile config(configPath);
        QVERIFY(config.open(QIODevice::WriteOnly));
        config.write(simulatorConfig(Lab::env(QStringLiteral("PEER1_ADDR"))));
        config.close();
        QVERIFY2(m_simulator.start(QStringLiteral(VYREXSIM_SCRIPT), Lab::env(QStringLiteral("PEER1_NS")),
                                   configPath),
                 qPrintable(m_simulator.errorText()));
    }

    void cleanupTestCase()
    {
        m_simulator.stop();
    }

    void publishesEverySupplyInBatchesThenTheRelations()
    {
        AssetServiceStub stub;
        QVERIFY(startStub(stub, QStringLiteral("batches"), {}));
        const VyrexCliRun run = runVyrexCli(arguments(), kRunTimeoutMs, environment(stub.port(), m_certificates.caFile()));
        QVERIFY(run.finished);
        COMPARE_EXIT_CODE(run, 0);
        // CSV output, and still every record is published as JSON.
        QCOMPARE(run.outLines().size(), kSupplyCount);

        const QList<QJsonObject> requests = stub.requests();
        QCOMPARE(requests.size(), 6);
        // The first post goes without a token and is refused...
        QCOMPARE(requests.at(0)["path"].toString(), kSuppliesPath);
        QCOMPARE(requests.at(0)["status"].toInt(), 401);
        QCOMPARE(requests.at(0)["bearer"].toString(), QString());
        // ...which asks for one token, with good credentials...
        QCOMPARE(requests.at(1)["path"].toString(), kTokenPath);
        QCOMPARE(requests.at(1)["basic_ok"].toBool(), true);
        QCOMPARE(requests.at(1)["form_ok"].toBool(), true);
        const QString token = requests.at(1)["issued"].toString();
        // ...and the same batch goes again with it, then the rest: 50, 50, 20.
        QCOMPARE(serialsOf(requests.at(2)), serialsOf(requests.at(0)));
        QSet<QString> published;
        const QList<int> batchSizes{kBatchSize, kBatchSize, kSupplyCount - 2 * kBatchSize};
        for (int i = 0; i < 3; ++i) {
            const QJsonObject &post = requests.at(2 + i);
            QCOMPARE(post["path"].toString(), kSuppliesPath);
            QCOMPARE(post["status"].toInt(), 200);
            QCOMPARE(post["bearer"].toString(), token);
            QCOMPARE(post["content_type"].toString(), QStringLiteral("application/json"));
            const QStringList serials = serialsOf(post);
            QCOMPARE(serials.size(), batchSizes.at(i));
            for (const QString &serial : serials)
                published.insert(serial);
            QCOMPARE(post["body"].toArray().at(0)["type"].toString(), QStringLiteral("supply"));
        }
        QCOMPARE(published.size(), kSupplyCount);
        // Then the gateway - supply relations.
        QCOMPARE(requests.at(5)["path"].toString(), kRelationsPath);
        QCOMPARE(requests.at(5)["status"].toInt(), 200);
        QCOMPARE(requests.at(5)["bearer"].toString(), token);
        QVERIFY(!requests.at(5)["body"].toArray().isEmpty());
        verifyNoSecret(run, stub);
    }

    void aRefusedTokenGetsOneNewToken()
    {
        // The stub forgets its token after every second accepted post.
        AssetServiceStub stub;
        QVERIFY(startStub(stub, QStringLiteral("revoke"), {"--revoke-after", "2"}));
        const VyrexCliRun run = runVyrexCli(arguments(), kRunTimeoutMs, environment(stub.port(), m_certificates.caFile()));
        COMPARE_EXIT_CODE(run, 0);
        const QList<QJsonObject> requests = stub.requests();
        QSet<QString> published;
        int refused = 0;
        for (int i = 0; i < requests.size(); ++i) {
            const QJsonObject &request = requests.at(i);
            if (request["path"].toString() == kTokenPath)
                continue;
            if (request["status"].toInt() == 401) {
                ++refused;
                // Each refusal is followed by exactly one token request, and
                // the refused batch is sent again with the new token.
                QVERIFY(i + 2 < requests.size());
                QCOMPARE(requests.at(i + 1)["path"].toString(), kTokenPath);
                QCOMPARE(requests.at(i + 2)["bearer"].toString(), requests.at(i + 1)["issued"].toString());
                QCOMPARE(serialsOf(requests.at(i + 2)), serialsOf(request));
                continue;
            }
            QCOMPARE(request["status"].toInt(), 200);
            if (request["path"].toString() != kSuppliesPath)
                continue;
            const QStringList serials = serialsOf(request);
            for (const QString &serial : serials)
                published.insert(serial);
        }
        int tokens = 0;
        for (const QJsonObject &request : requests)
            tokens += request["path"].toString() == kTokenPath ? 1 : 0;
        // Posts: 3 supply batches and 1 relation request; the token is
        // forgotten after the 2nd, so the first and the third need a new one.
        QCOMPARE(refused, 2);
        QCOMPARE(tokens, 2);
        QCOMPARE(published.size(), kSupplyCount);
        verifyNoSecret(run, stub);
    }

    void anUnknownCertificateAuthorityFailsThePublish()
    {
        AssetServiceStub stub;
        QVERIFY(startStub(stub, QStringLiteral("wrongca"), {}));
        const VyrexCliRun run =
            runVyrexCli(arguments(), kRunTimeoutMs, environment(stub.port(), m_certificates.otherCaFile()));
        QVERIFY(run.finished);
        COMPARE_EXIT_CODE(run, 2);
        // What was discovered is still printed.
        QCOMPARE(run.outLines().size(), kSupplyCount);
        QVERIFY2(run.err.contains(QStringLiteral("TLS failure")), qPrintable(run.err.right(2000)));
        QVERIFY(run.err.contains(QStringLiteral("[ERROR] Publishing to the asset service failed.")));
        // No request got through the handshake.
        QCOMPARE(stub.requests().size(), 0);
        verifyNoSecret(run, stub);
    }
};

QTEST_GUILESS_MAIN(TestVyrexCliPublishLab)
#include "tst_vyrexcli_publish_lab.moc"
