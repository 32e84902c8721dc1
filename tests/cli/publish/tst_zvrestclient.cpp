// The publishing client against the HTTPS asset service stub, on loopback in
// a network namespace that the test makes for itself.

#include "assetservicestub.h"
#include "loopbacknamespace.h"
#include "testcertificates.h"
#include "zvrestclient.h"

#include <QCoreApplication>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QMutex>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest>

#include <cstdio>
#include <memory>

namespace {

// Made up for these tests; the stub expects exactly this secret.
constexpr char kSecret[] = "s3cr+t/Value&with=odd%chars";
// Parent of the gateway relations: the first relations test expects this exact text as their
// "parent".
constexpr char kMachineId[] = "{6f1c2d3e-0a4b-4c5d-8e9f-112233445566}";
constexpr char kStamp[] = "1765650000000";
// Bound for waitForPublishing in every test except waitingEndsAtItsBound, which needs a short one.
constexpr int kWaitMs = 60000;
// Passed into the settings as retryDelayMs so that retries add little time to a test.
constexpr int kShortRetryDelayMs = 50;

// Shared by captureMessage and the readers below; the mutex guards the list, since the message
// handler can be called from more than one thread.
QMutex logMutex;
QStringList capturedLog;
QtMessageHandler previousHandler = nullptr;

// Keeps each message and then hands it to the handler that was installed before, so the normal
// output still appears.
void captureMessage(QtMsgType type, const QMessageLogContext &context, const QString &message)
{
    {
        QMutexLocker locker(&logMutex);
        capturedLog.append(message);
    }
    if (previousHandler)
        previousHandler(type, context, message);
}

// Returns the log and leaves it empty. init uses it to drop earlier text, and cleanup uses it to
// scan one test's whole log.
QStringList takeLog()
{
    QMutexLocker locker(&logMutex);
    return std::exchange(capturedLog, {});
}

// Returns a copy without clearing it, so that cleanup can still scan the same lines afterwards.
QStringList currentLog()
{
    QMutexLocker locker(&logMutex);
    return capturedLog;
}

// A record as the console prints it: an indented JSON object.
QString recordText(const QString &type, int number, const QString &address)
{
    // The serial is 0x00A10000 + number written as 8 uppercase hex digits, so number 5 gives
    // "00A10005".
    QJsonObject object{{QStringLiteral("name"), QStringLiteral("Device %1").arg(number)},
                       {QStringLiteral("serial"), QStringLiteral("%1").arg(0x00A10000 + number, 8, 16, QLatin1Char('0')).toUpper()},
                       {QStringLiteral("type"), type},
                       {QStringLiteral("status"), 2},
                       {QStringLiteral("statusDescription"), QStringLiteral("ONLINE")}};
    // With an empty address the key is left out altogether.
    if (!address.isEmpty())
        object.insert(QStringLiteral("address"), address);
    // Indented output matches the printed form that collectPublishedRecord receives.
    return QString::fromUtf8(QJsonDocument(object).toJson(QJsonDocument::Indented));
}

// Same formula as the serial in recordText, so relation children can be compared with the records'
// serials.
QString serialOf(int number)
{
    return QStringLiteral("%1").arg(0x00A10000 + number, 8, 16, QLatin1Char('0')).toUpper();
}

QList<QJsonObject> requestsTo(const QList<QJsonObject> &requests, const QString &kind)
{
    QList<QJsonObject> matching;
    for (const QJsonObject &request : requests) {
        if (request.value(QStringLiteral("kind")).toString() == kind)
            matching.append(request);
    }
    return matching;
}

bool isTokenRequest(const QJsonObject &request)
{
    // Token requests are told apart by their path, not by "kind"; exchange depends on this and
    // labels them "token".
    return request.value(QStringLiteral("path")).toString() == QLatin1String("/auth/oauth/token");
}

int countTokenRequests(const QList<QJsonObject> &requests)
{
    return int(std::count_if(requests.cbegin(), requests.cend(), isTokenRequest));
}

// "kind:status" or "token:status" per request, to compare whole exchanges.
QStringList exchange(const QList<QJsonObject> &requests)
{
    QStringList steps;
    for (const QJsonObject &request : requests) {
        const QString what = isTokenRequest(request) ? QStringLiteral("token")
                                                     : request.value(QStringLiteral("kind")).toString();
        // The stub's status is either a number or a string such as "hang", which is kept as it is,
        // giving "controllers:hang".
        const QJsonValue status = request.value(QStringLiteral("status"));
        steps.append(what + QLatin1Char(':')
                     + (status.isString() ? status.toString() : QString::number(status.toInt())));
    }
    return steps;
}

// Body array length of each request of the given kind and status, in the order the requests came;
// 120 supplies accepted in full give {50, 50, 20}.
QList<int> batchSizes(const QList<QJsonObject> &requests, const QString &kind, int status)
{
    QList<int> sizes;
    for (const QJsonObject &request : requestsTo(requests, kind)) {
        if (request.value(QStringLiteral("status")).toInt() == status)
            sizes.append(int(request.value(QStringLiteral("body")).toArray().size()));
    }
    return sizes;
}

// Takes the first integer that follows the marker on each matching line. With 120 supplies the
// lines read 120, 120, 70, 20: the refused first post and its retry both start from 120.
QList<int> postedSupplyCounts(const QStringList &log)
{
    QList<int> counts;
    for (const QString &line : log) {
        const QString marker = QStringLiteral("Post next 50 supplies from: ");
        if (line.contains(marker)) {
            const QStringList words = line.mid(line.indexOf(marker) + marker.size()).split(QLatin1Char(' '));
            for (const QString &word : words) {
                bool ok = false;
                const int number = word.toInt(&ok);
                if (ok) {
                    counts.append(number);
                    break;
                }
            }
        }
    }
    return counts;
}

bool logContains(const QStringList &log, const QString &text)
{
    for (const QString &line : log) {
        if (line.contains(text))
            return true;
    }
    return false;
}

} // namespace

class TstZvRestClient : public QObject
{
    Q_OBJECT

private:
    // Replaces any earlier stub. The error goes through qWarning, so it also lands in the captured
    // log.
    bool startStub(const QStringList &arguments = {}, const QString &secret = QString::fromLatin1(kSecret));
    std::unique_ptr<ZvRestClient> makeClient(const QString &caFile, const QString &secret = QString::fromLatin1(kSecret));
    // withRelations is passed straight to collectPublishedRecord for each record.
    void collect(ZvRestClient &client, const QString &key, const QString &type, int first, int count,
                 const QString &address = QString(), bool withRelations = true);

    // Holds the certificates, and is the folder the stub is started in.
    QTemporaryDir m_folder;
    TestCertificates m_certificates;
    std::unique_ptr<AssetServiceStub> m_stub;
    // Each test may change these two before it calls makeClient; init puts them back.
    int m_requestTimeoutMs = 5000;
    int m_maxAttempts = 3;

private Q_SLOTS:
    void initTestCase();
    void init();
    void cleanup();

    void publishes120SuppliesInBatchesThenRelations();
    void postsEveryKindAndItsRelations();
    void fixtureRelationsGoAtMost50PerRequest();
    void anExpiredTokenIsRenewedOnce();
    void transientFailuresAreRetried();
    void persistentFailureIsReportedAfterBoundedRetries();
    void silentServiceTimesOut();
    void waitingEndsAtItsBound();
    void untrustedCertificateFailsWithTlsError_data();
    void untrustedCertificateFailsWithTlsError();
    void refusedCredentialsFailThePass();
    void tokenAnswerWithoutTokenFailsThePass();
    void missingSecretFailsWhenTokenIsNeeded();
    void refusedBatchIsReportedAndTheRestPosted();
    void recordsThatAreNoAssetsAreLeftOut();
    void textThatIsNoJsonCountsAsFailure();
    void commandWithoutRecordsEndsAtOnce();
    void sameKeyCommandsWaitForTheirOwnPass();
    void joinAsJsonArray_data();
    void joinAsJsonArray();
};

// The stub uses the server certificate and key made in initTestCase and expects the given secret;
// tests pass another secret to make the token exchange fail.
bool TstZvRestClient::startStub(const QStringList &arguments, const QString &secret)
{
    m_stub = std::make_unique<AssetServiceStub>();
    QString error;
    if (!m_stub->start(m_folder.path(), m_certificates.serverCertificateFile(), m_certificates.serverKeyFile(),
                       secret, arguments, &error)) {
        qWarning().noquote() << error;
        return false;
    }
    return true;
}

// Reads m_stub->port(), so startStub has to run first. An empty secret or CA file leaves its
// variable unset; the missing-secret test and the system-store test depend on that.
std::unique_ptr<ZvRestClient> TstZvRestClient::makeClient(const QString &caFile, const QString &secret)
{
    // The settings come in the way a site gives them: through the environment.
    QProcessEnvironment environment;
    environment.insert(QLatin1String(ZvAssetServiceSettings::kUrlVariable),
                       QStringLiteral("https://127.0.0.1:%1").arg(m_stub->port()));
    if (!secret.isEmpty())
        environment.insert(QLatin1String(ZvAssetServiceSettings::kClientSecretVariable), secret);
    if (!caFile.isEmpty())
        environment.insert(QLatin1String(ZvAssetServiceSettings::kCaFileVariable), caFile);
    ZvAssetServiceSettings settings = ZvAssetServiceSettings::load(environment, QString());
    // These overrides come after load, so they win over whatever load took from the environment.
    settings.requestTimeoutMs = m_requestTimeoutMs;
    settings.retryDelayMs = kShortRetryDelayMs;
    settings.maxAttempts = m_maxAttempts;
    return std::make_unique<ZvRestClient>(nullptr, QString::fromLatin1(kMachineId), settings);
}

void TstZvRestClient::collect(ZvRestClient &client, const QString &key, const QString &type, int first, int count,
                              const QString &address, bool withRelations)
{
    // Makes records first up to first + count - 1, all of the same type and address and under the
    // same key.
    for (int number = first; number < first + count; ++number)
        client.collectPublishedRecord(key, withRelations, recordText(type, number, address));
}

void TstZvRestClient::initTestCase()
{
    // The certificates are made once and shared by every test.
    QVERIFY(m_folder.isValid());
    QString error;
    QVERIFY2(m_certificates.create(m_folder.path(), &error), qPrintable(error));
    // Installed once for the whole run; the handler it replaces is kept so that messages are still
    // forwarded.
    previousHandler = qInstallMessageHandler(captureMessage);
}

void TstZvRestClient::init()
{
    // Put back to their defaults because a test such as silentServiceTimesOut lowers them.
    m_requestTimeoutMs = 5000;
    m_maxAttempts = 3;
    // Drops whatever was logged before this test, such as a failed stub start.
    takeLog();
}

// Whatever happened, the secret (plain or as Basic credentials) is in no log
// line of the client and in nothing the stub logged or printed.
void TstZvRestClient::cleanup()
{
    if (m_stub)
        m_stub->stop();
    const QByteArray secret(kSecret);
    // The Basic credentials form: base64 of the default client id, a colon and the secret.
    const QByteArray basic = (QByteArray(ZvAssetServiceSettings::kDefaultClientId) + ':' + secret).toBase64();
    // The percent-encoded form. Together with the plain text and the Basic form, this makes three
    // ways the secret could show up in a log.
    const QByteArray encoded = QUrl::toPercentEncoding(QString::fromLatin1(kSecret));
    const QString logText = takeLog().join(QLatin1Char('\n'));
    QVERIFY2(!logText.contains(QLatin1String(kSecret)), "the client logged the secret");
    QVERIFY2(!logText.contains(QLatin1String(basic)), "the client logged the Basic credentials");
    QVERIFY2(!logText.contains(QLatin1String(encoded)), "the client logged the encoded secret");
    if (m_stub) {
        // Checked only when a stub was started; reset below so the next test starts with none.
        QVERIFY2(!m_stub->rawLog().contains(secret), "the secret reached the service outside the token exchange");
        QVERIFY(!m_stub->rawLog().contains(basic));
        QVERIFY(!m_stub->rawLog().contains(encoded));
        QVERIFY(!m_stub->output().contains(secret));
    }
    m_stub.reset();
}

void TstZvRestClient::publishes120SuppliesInBatchesThenRelations()
{
    QVERIFY(startStub());
    auto client = makeClient(m_certificates.caFile());
    QSignalSpy ends(client.get(), &ZvRestClient::signalPublishEnd);
    QSignalSpy results(client.get(), &ZvRestClient::signalPublishResult);
    collect(*client, QStringLiteral("broadcast"), QStringLiteral("supply"), 0, 120, QStringLiteral("10.0.0.1"));
    // Collecting alone sends nothing; handleCommandFinished is what starts the pass.
    QCOMPARE(ends.count(), 0);

    client->handleCommandFinished(QStringLiteral("broadcast"), QString::fromLatin1(kStamp));
    QVERIFY(client->waitForPublishing(kWaitMs));

    const QList<QJsonObject> requests = m_stub->requests();
    // The first batch goes without a token, is refused, and goes again with
    // the one token; then the rest, then the relations.
    QCOMPARE(exchange(requests), QStringList({"supplies:401", "token:200", "supplies:200", "supplies:200",
                                              "supplies:200", "devicerelations:200"}));
    // The first post carries no bearer token, so its 401 is what sets off the token request.
    QCOMPARE(requests[0].value("bearer").toString(), QString());
    QCOMPARE(requests[1].value("basic_ok").toBool(), true);
    QCOMPARE(requests[1].value("form_ok").toBool(), true);
    QCOMPARE(requests[1].value("content_type").toString(), QStringLiteral("application/x-www-form-urlencoded"));
    QCOMPARE(requests[2].value("bearer").toString(), QStringLiteral("token-1"));
    QCOMPARE(requests[2].value("content_type").toString(), QStringLiteral("application/json"));
    QCOMPARE(batchSizes(requests, "supplies", 401), QList<int>({50}));
    QCOMPARE(batchSizes(requests, "supplies", 200), QList<int>({50, 50, 20}));
    // The retried batch holds the same 50 records as the refused one.
    QCOMPARE(requests[0].value("body"), requests[2].value("body"));

    // Every record is posted once, as printed.
    QJsonArray posted;
    for (const QJsonObject &request : requestsTo(requests, "supplies")) {
        if (request.value("status").toInt() == 200) {
            for (const QJsonValue &record : request.value("body").toArray())
                posted.append(record);
        }
    }
    // Only accepted posts count, so the 50 in the refused first post are not counted twice: 50 +
    // 50 + 20 = 120.
    QCOMPARE(posted.size(), 120);
    for (int number = 0; number < 120; ++number)
        QCOMPARE(posted[number].toObject(),
                 QJsonDocument::fromJson(recordText("supply", number, "10.0.0.1").toUtf8()).object());

    // One gateway - supply relation holding every supply.
    const QJsonArray relations = requests[5].value("body").toArray();
    QCOMPARE(relations.size(), 1);
    const QJsonObject relation = relations[0].toObject();
    QCOMPARE(relation.value("name").toString(), QStringLiteral("Created by gateway: gateway - supply relation"));
    QCOMPARE(relation.value("type").toInt(), 2);
    QCOMPARE(relation.value("parent").toString(), QString::fromLatin1(kMachineId));
    const QJsonArray children = relation.value("children").toArray();
    QCOMPARE(children.size(), 120);
    QCOMPARE(children.first().toString(), serialOf(0));
    QCOMPARE(children.last().toString(), serialOf(119));

    // 120 before the refused post and again before its retry, then 70 after the first accepted 50,
    // then 20.
    QCOMPARE(postedSupplyCounts(currentLog()), QList<int>({120, 120, 70, 20}));
    QVERIFY(logContains(currentLog(), QStringLiteral("ZvRestClient:: Supplies request finished, status code: ")));
    QCOMPARE(ends.count(), 1);
    QCOMPARE(ends[0][0].toString(), QString::fromLatin1(kStamp));
    // The second signal argument is the pass's success flag; here it is true.
    QCOMPARE(results[0][1].toBool(), true);
    QVERIFY(client->isIdle());
}

void TstZvRestClient::postsEveryKindAndItsRelations()
{
    QVERIFY(startStub());
    auto client = makeClient(m_certificates.caFile());
    const QString key = QStringLiteral("10.0.0.1");
    // Everything goes under one key, so all of it belongs to a single pass.
    collect(*client, key, "supply", 0, 3, "10.0.0.1");
    collect(*client, key, "fixture", 100, 30, "10.0.0.1");
    collect(*client, key, "fixture", 200, 30, "10.0.0.2");
    collect(*client, key, "controller", 300, 2, "10.0.0.9");
    client->handleCommandFinished(key, QString::fromLatin1(kStamp));
    QVERIFY(client->waitForPublishing(kWaitMs));

    const QList<QJsonObject> requests = m_stub->requests();
    QCOMPARE(countTokenRequests(requests), 1);
    QCOMPARE(batchSizes(requests, "supplies", 200), QList<int>({3}));
    // 60 fixtures go as 50 and 10, and the supplies and controllers go in one request each.
    QCOMPARE(batchSizes(requests, "fixtures", 200), QList<int>({50, 10}));
    QCOMPARE(batchSizes(requests, "controllers", 200), QList<int>({2}));

    // Fixtures only after the supplies; relations only after every record.
    const QStringList steps = exchange(requests);
    QVERIFY(steps.indexOf("fixtures:200") > steps.lastIndexOf("supplies:200"));
    const qsizetype firstRelations = steps.indexOf("devicerelations:200");
    QVERIFY(firstRelations > steps.lastIndexOf("fixtures:200"));
    QVERIFY(firstRelations > steps.lastIndexOf("controllers:200"));

    // First the gateway's supplies and controllers, then the supplies' fixtures.
    const QList<QJsonObject> relations = requestsTo(requests, "devicerelations");
    QList<QJsonArray> accepted;
    for (const QJsonObject &request : relations) {
        if (request.value("status").toInt() == 200)
            accepted.append(request.value("body").toArray());
    }
    // Two relation requests are expected: one for the gateway's relations and one for the supply -
    // fixture relations.
    QCOMPARE(accepted.size(), 2);
    QCOMPARE(accepted[0].size(), 2);
    // Type 2 is the gateway - supply relation, with the 3 supplies as children; type 3 is the
    // gateway - controller relation.
    QCOMPARE(accepted[0][0].toObject().value("type").toInt(), 2);
    QCOMPARE(accepted[0][0].toObject().value("children").toArray().size(), 3);
    QCOMPARE(accepted[0][1].toObject().value("name").toString(),
             QStringLiteral("Created by gateway: gateway - controller relation"));
    QCOMPARE(accepted[0][1].toObject().value("type").toInt(), 3);
    QCOMPARE(accepted[0][1].toObject().value("children").toArray(), QJsonArray({serialOf(300), serialOf(301)}));
    QCOMPARE(accepted[1].size(), 2);
    for (int index = 0; index < 2; ++index) {
        const QJsonObject object = accepted[1][index].toObject();
        QCOMPARE(object.value("name").toString(), QStringLiteral("Created by gateway: supply - fixture relation"));
        QCOMPARE(object.value("type").toInt(), 1);
        // Each fixture relation's parent is the address its fixtures were collected with, here one
        // for each of the two addresses.
        QCOMPARE(object.value("parent").toString(), index == 0 ? QStringLiteral("10.0.0.1") : QStringLiteral("10.0.0.2"));
        QCOMPARE(object.value("children").toArray().size(), 30);
    }
    QCOMPARE(accepted[1][1].toObject().value("children").toArray().first().toString(), serialOf(200));
}

void TstZvRestClient::fixtureRelationsGoAtMost50PerRequest()
{
    QVERIFY(startStub());
    auto client = makeClient(m_certificates.caFile());
    collect(*client, "broadcast", "supply", 0, 1, "10.0.0.1");
    // Each fixture gets an address of its own, giving 60 supply - fixture relations that must be
    // split across requests.
    for (int number = 0; number < 60; ++number)
        collect(*client, "broadcast", "fixture", 100 + number, 1, QStringLiteral("10.0.1.%1").arg(100 + number));
    client->handleCommandFinished("broadcast", QString::fromLatin1(kStamp));
    QVERIFY(client->waitForPublishing(kWaitMs));

    QList<QJsonArray> accepted;
    for (const QJsonObject &request : requestsTo(m_stub->requests(), "devicerelations")) {
        if (request.value("status").toInt() == 200)
            accepted.append(request.value("body").toArray());
    }
    // The gateway's supply first, then the fixtures' supplies, 50 and 10.
    QCOMPARE(accepted.size(), 3);
    QCOMPARE(accepted[0].size(), 1);
    QCOMPARE(accepted[0][0].toObject().value("type").toInt(), 2);
    QCOMPARE(accepted[1].size(), 50);
    QCOMPARE(accepted[2].size(), 10);
    // The fixture relations keep collection order: the first is for .100 and the tenth of the
    // second request is for .159.
    QCOMPARE(accepted[1][0].toObject().value("parent").toString(), QStringLiteral("10.0.1.100"));
    QCOMPARE(accepted[2][9].toObject().value("parent").toString(), QStringLiteral("10.0.1.159"));
    QCOMPARE(accepted[2][9].toObject().value("children").toArray(), QJsonArray({serialOf(159)}));
}

void TstZvRestClient::anExpiredTokenIsRenewedOnce()
{
    // The service forgets each token after two accepted posts.
    QVERIFY(startStub({"--revoke-after", "2"}));
    auto client = makeClient(m_certificates.caFile());
    // Relations are turned off so that only supply posts and token requests appear in the
    // exchange.
    collect(*client, "broadcast", "supply", 0, 120, "10.0.0.1", false);
    client->handleCommandFinished("broadcast", QString::fromLatin1(kStamp));
    QVERIFY(client->waitForPublishing(kWaitMs));

    const QList<QJsonObject> requests = m_stub->requests();
    // After two accepted posts the third is refused; one new token is fetched, and the same batch
    // goes again with it.
    QCOMPARE(exchange(requests), QStringList({"supplies:401", "token:200", "supplies:200", "supplies:200",
                                              "supplies:401", "token:200", "supplies:200"}));
    // Index 6 is the retried post, which must carry the second token.
    QCOMPARE(requests[6].value("bearer").toString(), QStringLiteral("token-2"));
    QCOMPARE(batchSizes(requests, "supplies", 200), QList<int>({50, 50, 20}));
}

void TstZvRestClient::transientFailuresAreRetried()
{
    // The first two supply posts fail with 503 and the first fixture post with 500.
    QVERIFY(startStub({"--fault", "supplies:503:2", "--fault", "fixtures:500:1"}));
    auto client = makeClient(m_certificates.caFile());
    collect(*client, "broadcast", "supply", 0, 60, "10.0.0.1", false);
    collect(*client, "broadcast", "fixture", 100, 5, "10.0.0.1", false);
    client->handleCommandFinished("broadcast", QString::fromLatin1(kStamp));
    QVERIFY(client->waitForPublishing(kWaitMs));

    const QList<QJsonObject> requests = m_stub->requests();
    // The two 503s and the later 401 come before any supply post is accepted; the fixtures' 500 is
    // followed by one accepted retry.
    QCOMPARE(exchange(requests), QStringList({"supplies:503", "supplies:503", "supplies:401", "token:200",
                                              "supplies:200", "supplies:200", "fixtures:500", "fixtures:200"}));
    QCOMPARE(batchSizes(requests, "supplies", 200), QList<int>({50, 10}));
    QVERIFY(logContains(currentLog(), QStringLiteral("[WARNING] The supplies request failed (attempt 1 of 3)")));
    // Every failure was later made good, so the pass does not count as failed.
    QVERIFY(!client->hasFailed());
}

void TstZvRestClient::persistentFailureIsReportedAfterBoundedRetries()
{
    // The stub answers 503 to every supply post.
    QVERIFY(startStub({"--fault", "supplies:503:-1"}));
    auto client = makeClient(m_certificates.caFile());
    QSignalSpy results(client.get(), &ZvRestClient::signalPublishResult);
    collect(*client, "broadcast", "supply", 0, 120, "10.0.0.1");
    client->handleCommandFinished("broadcast", QString::fromLatin1(kStamp));
    QCOMPARE(client->waitForPublishing(kWaitMs), false);

    // The first batch is tried m_maxAttempts times and then given up. No token is ever asked for,
    // since a 503 is never a 401.
    QCOMPARE(exchange(m_stub->requests()), QStringList({"supplies:503", "supplies:503", "supplies:503"}));
    QVERIFY(logContains(currentLog(), QStringLiteral("[ERROR] The supplies request failed 3 times")));
    // The summary counts every record left unsent, not only the failed batch, plus the pending
    // relations of 1 parent device.
    QVERIFY(logContains(currentLog(),
                        QStringLiteral("[ERROR] Not published: 120 supplies, 0 fixtures, 0 controllers "
                                       "and the relations of 1 parent devices")));
    QCOMPARE(results.count(), 1);
    QCOMPARE(results[0][0].toString(), QString::fromLatin1(kStamp));
    QCOMPARE(results[0][1].toBool(), false);
    QVERIFY(client->hasFailed());
    // A failed pass still ends, so the client is idle again afterwards.
    QVERIFY(client->isIdle());
}

void TstZvRestClient::silentServiceTimesOut()
{
    // Two attempts of 300 ms each stay well inside kWaitMs, so the request timeout is what ends
    // the pass.
    m_requestTimeoutMs = 300;
    m_maxAttempts = 2;
    QVERIFY(startStub({"--fault", "controllers:hang:-1"}));
    auto client = makeClient(m_certificates.caFile());
    collect(*client, "broadcast", "controller", 0, 1, "10.0.0.9");
    client->handleCommandFinished("broadcast", QString::fromLatin1(kStamp));
    QCOMPARE(client->waitForPublishing(kWaitMs), false);

    // The stub records a request it never answered with the status "hang".
    QCOMPARE(exchange(m_stub->requests()), QStringList({"controllers:hang", "controllers:hang"}));
    QVERIFY(logContains(currentLog(), QStringLiteral("ZvRestClient:: Controllers request finished, status code: ")));
    QVERIFY(logContains(currentLog(), QStringLiteral("[ERROR] The controllers request failed 2 times: no answer "
                                                     "within 300 ms")));
}

void TstZvRestClient::waitingEndsAtItsBound()
{
    constexpr int kShortWaitMs = 500;
    // The request timeout is set far above kShortWaitMs, so the wait's own bound is what ends the
    // pass here.
    m_requestTimeoutMs = 60000;
    QVERIFY(startStub({"--fault", "supplies:hang:-1"}));
    auto client = makeClient(m_certificates.caFile());
    QSignalSpy results(client.get(), &ZvRestClient::signalPublishResult);
    collect(*client, "broadcast", "supply", 0, 3, "10.0.0.1");
    client->handleCommandFinished("broadcast", QString::fromLatin1(kStamp));
    // The wait returns false, and the checks below show it also ends the pass: a failed result,
    // idle and failed.
    QCOMPARE(client->waitForPublishing(kShortWaitMs), false);

    QVERIFY(logContains(currentLog(), QStringLiteral("[ERROR] Publishing did not end within 500 ms")));
    QVERIFY(logContains(currentLog(), QStringLiteral("Not published: 3 supplies")));
    QCOMPARE(results.count(), 1);
    QCOMPARE(results[0][1].toBool(), false);
    QVERIFY(client->isIdle());
    QVERIFY(client->hasFailed());
}

void TstZvRestClient::untrustedCertificateFailsWithTlsError_data()
{
    // True puts the CA that did not sign the service certificate into the client's CA variable;
    // false leaves the variable unset.
    QTest::addColumn<bool>("withOtherCa");
    QTest::newRow("a CA that did not sign the service's certificate") << true;
    QTest::newRow("the system trust store alone") << false;
}

void TstZvRestClient::untrustedCertificateFailsWithTlsError()
{
    QFETCH(bool, withOtherCa);
    QVERIFY(startStub());
    // An empty path leaves the CA variable unset, so only the system trust store is used.
    auto client = makeClient(withOtherCa ? m_certificates.otherCaFile() : QString());
    QSignalSpy results(client.get(), &ZvRestClient::signalPublishResult);
    collect(*client, "broadcast", "supply", 0, 5, "10.0.0.1");
    client->handleCommandFinished("broadcast", QString::fromLatin1(kStamp));
    QCOMPARE(client->waitForPublishing(kWaitMs), false);

    QVERIFY(logContains(currentLog(), QStringLiteral("[ERROR] TLS failure with the asset service")));
    QVERIFY(logContains(currentLog(), QStringLiteral("Not published: 5 supplies")));
    QCOMPARE(m_stub->requests().size(), 0); // no request got through the handshake
    QCOMPARE(results.count(), 1);
    QCOMPARE(results[0][1].toBool(), false);
}

void TstZvRestClient::refusedCredentialsFailThePass()
{
    // The stub expects a secret other than the one makeClient gives the client.
    QVERIFY(startStub({}, QStringLiteral("the-service-expects-another-secret")));
    auto client = makeClient(m_certificates.caFile());
    collect(*client, "broadcast", "supply", 0, 5, "10.0.0.1");
    client->handleCommandFinished("broadcast", QString::fromLatin1(kStamp));
    QCOMPARE(client->waitForPublishing(kWaitMs), false);

    // The refused token request is not repeated, and nothing further is posted.
    QCOMPARE(exchange(m_stub->requests()), QStringList({"supplies:401", "token:401"}));
    QVERIFY(logContains(currentLog(), QStringLiteral("[ERROR] Failed to get access bearer token: the service "
                                                     "refused the client credentials (HTTP 401)")));
}

void TstZvRestClient::tokenAnswerWithoutTokenFailsThePass()
{
    // The token endpoint answers 200 with an empty JSON object.
    QVERIFY(startStub({"--token-body", "{}"}));
    auto client = makeClient(m_certificates.caFile());
    QSignalSpy ends(client.get(), &ZvRestClient::signalPublishEnd);
    collect(*client, "broadcast", "supply", 0, 5, "10.0.0.1");
    client->handleCommandFinished("broadcast", QString::fromLatin1(kStamp));
    QCOMPARE(client->waitForPublishing(kWaitMs), false);

    // Nothing more is posted, but the pass ends and says so.
    QCOMPARE(exchange(m_stub->requests()), QStringList({"supplies:401", "token:200"}));
    QVERIFY(logContains(currentLog(), QStringLiteral("[ERROR] Failed to get access bearer token: the answer holds "
                                                     "no access token")));
    // The pass still ends once even though no token was obtained.
    QCOMPARE(ends.count(), 1);
}

void TstZvRestClient::missingSecretFailsWhenTokenIsNeeded()
{
    QVERIFY(startStub());
    // An empty secret leaves the secret variable unset.
    auto client = makeClient(m_certificates.caFile(), QString());
    collect(*client, "broadcast", "supply", 0, 5, "10.0.0.1");
    client->handleCommandFinished("broadcast", QString::fromLatin1(kStamp));
    QCOMPARE(client->waitForPublishing(kWaitMs), false);

    // The 401 is seen, but no token request is made because there is no secret to send.
    QCOMPARE(exchange(m_stub->requests()), QStringList({"supplies:401"}));
    QVERIFY(logContains(currentLog(), QStringLiteral("no client secret is configured (VYREXCLI_ASSET_CLIENT_SECRET")));
}

void TstZvRestClient::refusedBatchIsReportedAndTheRestPosted()
{
    // Only the first supply post is answered with 400.
    QVERIFY(startStub({"--fault", "supplies:400:1"}));
    auto client = makeClient(m_certificates.caFile());
    collect(*client, "broadcast", "supply", 0, 70, "10.0.0.1", false);
    client->handleCommandFinished("broadcast", QString::fromLatin1(kStamp));
    // The wait returns false because a refused batch fails the pass, even though the rest of the
    // records are posted.
    QCOMPARE(client->waitForPublishing(kWaitMs), false);

    // A refusal is not retried; the next batch still goes.
    QCOMPARE(exchange(m_stub->requests()), QStringList({"supplies:400", "supplies:401", "token:200", "supplies:200"}));
    QCOMPARE(batchSizes(m_stub->requests(), "supplies", 200), QList<int>({20}));
    QVERIFY(logContains(currentLog(), QStringLiteral("[ERROR] The asset service refused the supplies request (HTTP 400)")));
}

void TstZvRestClient::recordsThatAreNoAssetsAreLeftOut()
{
    QVERIFY(startStub());
    auto client = makeClient(m_certificates.caFile());
    collect(*client, "10.0.0.1", "supply", 0, 1, "10.0.0.1");
    // "port" and empty types are not asset kinds, so these two records are skipped.
    collect(*client, "10.0.0.1", "port", 50, 1, "10.0.0.1");
    collect(*client, "10.0.0.1", "", 60, 1, "10.0.0.1");
    collect(*client, "10.0.0.1", "supply", 1, 1, "10.0.0.1");
    client->handleCommandFinished("10.0.0.1", QString::fromLatin1(kStamp));
    // The wait returns true: skipped records do not fail the pass.
    QVERIFY(client->waitForPublishing(kWaitMs));

    // Only the records of another kind are left out, not the whole command.
    QCOMPARE(batchSizes(m_stub->requests(), "supplies", 200), QList<int>({2}));
}

void TstZvRestClient::textThatIsNoJsonCountsAsFailure()
{
    QVERIFY(startStub());
    auto client = makeClient(m_certificates.caFile());
    // Plain comma-separated text that is not JSON; it fails the pass but does not stop the valid
    // supply after it.
    client->collectPublishedRecord("10.0.0.1", true, QStringLiteral(" 10.0.0.1, 00A10000, Device 0"));
    collect(*client, "10.0.0.1", "supply", 0, 1, "10.0.0.1");
    client->handleCommandFinished("10.0.0.1", QString::fromLatin1(kStamp));
    QCOMPARE(client->waitForPublishing(kWaitMs), false);

    QVERIFY(logContains(currentLog(), QStringLiteral("[WARNING] A record of command '10.0.0.1' is not a JSON object")));
    QCOMPARE(batchSizes(m_stub->requests(), "supplies", 200), QList<int>({1}));
}

void TstZvRestClient::commandWithoutRecordsEndsAtOnce()
{
    QVERIFY(startStub());
    auto client = makeClient(m_certificates.caFile());
    QSignalSpy ends(client.get(), &ZvRestClient::signalPublishEnd);
    QSignalSpy idle(client.get(), &ZvRestClient::signalPublishingIdle);
    // With nothing collected, the end and idle signals arrive at once, inside this call, before
    // any event loop runs.
    client->handleCommandFinished("10.0.0.1", QString::fromLatin1(kStamp));

    QCOMPARE(ends.count(), 1);
    QCOMPARE(idle.count(), 1);
    // The argument of the idle signal is true here.
    QCOMPARE(idle[0][0].toBool(), true);
    QVERIFY(client->waitForPublishing(kWaitMs));
    QCOMPARE(m_stub->requests().size(), 0);
}

void TstZvRestClient::sameKeyCommandsWaitForTheirOwnPass()
{
    QVERIFY(startStub());
    auto client = makeClient(m_certificates.caFile());
    QSignalSpy ends(client.get(), &ZvRestClient::signalPublishEnd);
    collect(*client, "10.0.0.1", "supply", 0, 1, "10.0.0.1", false);
    // The stamp values "1", "2" and "3" only serve to tell the three ends apart.
    client->handleCommandFinished("10.0.0.1", "1");
    // Two commands on another address finish while the first pass runs.
    collect(*client, "10.0.0.2", "supply", 10, 2, "10.0.0.2", false);
    client->handleCommandFinished("10.0.0.2", "2");
    collect(*client, "10.0.0.2", "supply", 20, 3, "10.0.0.2", false);
    client->handleCommandFinished("10.0.0.2", "3");
    // No pass has ended yet, because nothing has waited or run the event loop.
    QCOMPARE(ends.count(), 0);
    QVERIFY(client->waitForPublishing(kWaitMs));

    QCOMPARE(ends.count(), 3);
    QCOMPARE(ends[0][0].toString(), QStringLiteral("1"));
    QCOMPARE(ends[1][0].toString(), QStringLiteral("2"));
    QCOMPARE(ends[2][0].toString(), QStringLiteral("3"));
    // The two later commands share a key, so each has a pass of its own.
    QCOMPARE(batchSizes(m_stub->requests(), "supplies", 200), QList<int>({1, 2, 3}));
}

void TstZvRestClient::joinAsJsonArray_data()
{
    QTest::addColumn<QStringList>("texts");
    QTest::addColumn<QString>("joined");

    QTest::newRow("none") << QStringList() << "[]";
    QTest::newRow("one") << QStringList({"{\"a\": 1}"}) << "[{\"a\": 1}]";
    QTest::newRow("quoted serials") << QStringList({"\"00A1\"", "\"00A2\""}) << "[\"00A1\",\"00A2\"]";
    // The texts are joined with commas inside brackets exactly as given; the trailing newline of
    // the first text stays before the comma.
    QTest::newRow("texts are not re-encoded") << QStringList({"{\n    \"x\": 1\n}\n", "{}"})
                                              << "[{\n    \"x\": 1\n}\n,{}]";
}

void TstZvRestClient::joinAsJsonArray()
{
    QFETCH(QStringList, texts);
    QFETCH(QString, joined);
    QCOMPARE(ZvRestClient::joinAsJsonArray(texts), joined);
}

// The network namespace is entered before QCoreApplication and the test object exist.
int main(int argc, char **argv)
{
    QString error;
    // If the namespace cannot be made, the program exits with 1 and runs no test at all.
    if (!enterLoopbackNamespace(&error)) {
        std::fprintf(stderr, "FAIL: cannot make a network namespace for the asset service stub: %s\n",
                     qPrintable(error));
        return 1;
    }
    QCoreApplication app(argc, argv);
    TstZvRestClient test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_zvrestclient.moc"
