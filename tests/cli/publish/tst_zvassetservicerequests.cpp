/*
 * Checks how ZvAssetServiceRequests turns settings into network requests, without sending any. It
 * covers the percent-encoded token form body, the Basic credentials and the Bearer header, and
 * URLs built from the base URL. It also covers the TLS, timeout and redirect setup on every
 * request, an extra CA file joined to the system store, and the refusal of a non-https base URL.
 * The last checks are the hex-only serial of the device-control URL and reading the token out of a
 * reply. Only the CA test touches the disk, through TestCertificates.
 */
#include "testcertificates.h"
#include "zvassetservicerequests.h"

#include <QSslSocket>
#include <QTemporaryDir>
#include <QtTest>

namespace {

// The client id keeps its default, so the token tests expect the default id in the body and in the
// Basic header. The 1234 ms timeout is checked in everyRequestVerifiesThePeerAndTimesOut.
ZvAssetServiceSettings settingsWith(const QString &secret, const QString &url = QStringLiteral("https://127.0.0.1"))
{
    ZvAssetServiceSettings settings;
    settings.baseUrl = QUrl(url);
    settings.clientSecret = secret;
    settings.requestTimeoutMs = 1234;
    return settings;
}

} // namespace

class TstZvAssetServiceRequests : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void tokenBodyIsPercentEncoded_data();
    void tokenBodyIsPercentEncoded();
    void tokenRequestCarriesBasicCredentials();
    void jsonRequestCarriesTheBearerToken_data();
    void jsonRequestCarriesTheBearerToken();
    void everyRequestVerifiesThePeerAndTimesOut();
    void caFileIsAddedToTheSystemStore();
    void unreadableCaFileAddsNothing();
    void unusableUrlIsReported();
    void deviceControlUrlNeedsAHexSerial_data();
    void deviceControlUrlNeedsAHexSerial();
    void tokenFromReply_data();
    void tokenFromReply();
};

void TstZvAssetServiceRequests::tokenBodyIsPercentEncoded_data()
{
    QTest::addColumn<QString>("clientId");
    QTest::addColumn<QString>("secret");
    QTest::addColumn<QByteArray>("body");

    // Letters, digits and - _ . ~ are unreserved and pass unescaped. In every row the fields come
    // in the order client_id, client_secret, grant_type.
    QTest::newRow("unreserved characters stay as they are")
        << "rrhzwxmo-hxu-yqrger" << "Abc-123_x.y~z"
        << QByteArray("client_id=rrhzwxmo-hxu-yqrger&client_secret=Abc-123_x.y~z&grant_type=client_credentials");
    // Each reserved byte becomes % plus two upper-case hex digits: & is %26, = is %3D, and a blank
    // is %20 rather than +.
    QTest::newRow("form delimiters and specials are escaped")
        << "id&x=1" << "s3cr+t/V a&b=c%"
        << QByteArray("client_id=id%26x%3D1"                   // & and =
                      "&client_secret=s3cr%2Bt%2FV%20a%26b%3Dc%25" // + / blank & = %
                      "&grant_type=client_credentials");
    // Each UTF-8 byte of a non-ASCII character is escaped on its own, so one such character turns
    // into two %XX groups.
    QTest::newRow("non-ASCII as UTF-8") << "id" << QString::fromUtf8("gr\xc3\xbc\xc3\x9f")
                                        << QByteArray("client_id=id&client_secret=gr%C3%BC%C3%9F"
                                                      "&grant_type=client_credentials");
}

void TstZvAssetServiceRequests::tokenBodyIsPercentEncoded()
{
    QFETCH(QString, clientId);
    QFETCH(QString, secret);
    QFETCH(QByteArray, body);
    ZvAssetServiceSettings settings = settingsWith(secret);
    settings.clientId = clientId;
    QCOMPARE(ZvAssetServiceRequests(settings).tokenBody(), body);
}

void TstZvAssetServiceRequests::tokenRequestCarriesBasicCredentials()
{
    // The secret holds a colon and goes unchanged into the Basic credentials, which are the id, a
    // colon and the secret in Base64.
    const ZvAssetServiceRequests requests(settingsWith(QStringLiteral("pa:ss")));
    const QNetworkRequest request = requests.tokenRequest();
    // The token path is appended to the base URL.
    QCOMPARE(request.url(), QUrl(QStringLiteral("https://127.0.0.1/auth/oauth/token")));
    QCOMPARE(request.header(QNetworkRequest::ContentTypeHeader).toByteArray(),
             QByteArray("application/x-www-form-urlencoded"));
    // Base64 of "rrhzwxmo-hxu-yqrger:pa:ss".
    QCOMPARE(request.rawHeader("Authorization"), QByteArray("Basic cnJoend4bW8taHh1LXlxcmdlcjpwYTpzcw=="));
}

void TstZvAssetServiceRequests::jsonRequestCarriesTheBearerToken_data()
{
    QTest::addColumn<QString>("baseUrl");
    QTest::addColumn<QString>("token");
    QTest::addColumn<QUrl>("url");
    QTest::addColumn<QByteArray>("authorization");

    QTest::newRow("token") << "https://127.0.0.1" << "abc.def"
                           << QUrl("https://127.0.0.1/assets-api/site/0/assets/supplies")
                           << QByteArray("Bearer abc.def");
    // With an empty token the header is still sent, as Bearer followed by a blank.
    QTest::newRow("no token yet") << "https://127.0.0.1" << ""
                                  << QUrl("https://127.0.0.1/assets-api/site/0/assets/supplies")
                                  << QByteArray("Bearer ");
    // The request path is appended to the base path, and the slash at the end of the base folds
    // into the slash that starts the path: /service/ plus /assets-api gives /service/assets-api.
    QTest::newRow("base URL with port and path prefix")
        << "https://127.0.0.1:8443/service/" << "t"
        << QUrl("https://127.0.0.1:8443/service/assets-api/site/0/assets/supplies") << QByteArray("Bearer t");
}

void TstZvAssetServiceRequests::jsonRequestCarriesTheBearerToken()
{
    QFETCH(QString, baseUrl);
    QFETCH(QString, token);
    QFETCH(QUrl, url);
    QFETCH(QByteArray, authorization);
    const ZvAssetServiceRequests requests(settingsWith(QStringLiteral("x"), baseUrl));
    const QNetworkRequest request = requests.jsonRequest(QStringLiteral("/assets-api/site/0/assets/supplies"), token);
    QCOMPARE(request.url(), url);
    QCOMPARE(request.header(QNetworkRequest::ContentTypeHeader).toByteArray(), QByteArray("application/json"));
    QCOMPARE(request.rawHeader("Authorization"), authorization);
}

void TstZvAssetServiceRequests::everyRequestVerifiesThePeerAndTimesOut()
{
    const ZvAssetServiceRequests requests(settingsWith(QStringLiteral("x")));
    // Both kinds of request come from the same settings, so both must carry the same TLS, timeout
    // and redirect setup.
    const QList<QNetworkRequest> all = {requests.tokenRequest(),
                                        requests.jsonRequest(QStringLiteral("/a"), QStringLiteral("t"))};
    for (const QNetworkRequest &request : all) {
        QCOMPARE(request.sslConfiguration().peerVerifyMode(), QSslSocket::VerifyPeer);
        QCOMPARE(request.sslConfiguration().protocol(), QSsl::TlsV1_2OrLater);
        QCOMPARE(request.transferTimeout(), 1234);
        // With the manual redirect policy, a redirect reply is handed back instead of being
        // followed.
        QCOMPARE(request.attribute(QNetworkRequest::RedirectPolicyAttribute).toInt(),
                 int(QNetworkRequest::ManualRedirectPolicy));
    }
}

void TstZvAssetServiceRequests::caFileIsAddedToTheSystemStore()
{
    QTemporaryDir folder;
    QVERIFY(folder.isValid());
    TestCertificates certificates;
    QString error;
    // Real certificates are needed because the CA file is read as PEM.
    QVERIFY2(certificates.create(folder.path(), &error), qPrintable(error));

    ZvAssetServiceSettings settings = settingsWith(QStringLiteral("x"));
    settings.caFile = certificates.caFile();
    const ZvAssetServiceRequests requests(settings);
    const QList<QSslCertificate> added = QSslCertificate::fromPath(certificates.caFile());
    QCOMPARE(added.size(), 1);
    QCOMPARE(requests.addedCaCertificates(), added);
    const QList<QSslCertificate> trusted = requests.tokenRequest().sslConfiguration().caCertificates();
    QVERIFY(trusted.contains(added.first()));
    // A count of system certificates plus one shows that the CA file was added to the system
    // store, not put in its place.
    QCOMPARE(trusted.size(), QSslConfiguration::systemCaCertificates().size() + 1);
}

void TstZvAssetServiceRequests::unreadableCaFileAddsNothing()
{
    ZvAssetServiceSettings settings = settingsWith(QStringLiteral("x"));
    settings.caFile = QStringLiteral("/nonexistent/ca.pem");
    // The warning is logged by the constructor, so ignoreMessage must come first; the test also
    // fails if the warning is not printed.
    QTest::ignoreMessage(QtWarningMsg, "[asset-service] no PEM certificate could be read from /nonexistent/ca.pem");
    const ZvAssetServiceRequests requests(settings);
    QCOMPARE(requests.addedCaCertificates().size(), 0);
    // A CA file that cannot be read adds no certificate, and peer verification stays on.
    QCOMPARE(requests.tokenRequest().sslConfiguration().peerVerifyMode(), QSslSocket::VerifyPeer);
}

void TstZvAssetServiceRequests::unusableUrlIsReported()
{
    // The critical message is logged while the object is being built, so it is expected before the
    // constructor runs.
    QTest::ignoreMessage(QtCriticalMsg, QRegularExpression(QStringLiteral("must be an https URL")));
    const ZvAssetServiceRequests requests(settingsWith(QStringLiteral("x"), QStringLiteral("http://127.0.0.1")));
    QCOMPARE(requests.isUsable(), false);
    // The same settings with the default https URL are usable, so only the scheme differs between
    // the two cases.
    QVERIFY(ZvAssetServiceRequests(settingsWith(QStringLiteral("x"))).isUsable());
}

void TstZvAssetServiceRequests::deviceControlUrlNeedsAHexSerial_data()
{
    QTest::addColumn<QString>("serial");
    QTest::addColumn<QUrl>("url");

    // A serial must be one to sixteen hex digits of either case. Anything else gives an empty
    // QUrl, including characters that would change the URL path or query.
    QTest::newRow("upper-case hex") << "00A1B2C3"
                                    << QUrl("https://127.0.0.1/api/device-control/scan/controller/00A1B2C3");
    QTest::newRow("lower-case hex") << "ff01" << QUrl("https://127.0.0.1/api/device-control/scan/controller/ff01");
    QTest::newRow("sixteen digits") << "0123456789abcdef"
                                    << QUrl("https://127.0.0.1/api/device-control/scan/controller/0123456789abcdef");
    QTest::newRow("empty") << "" << QUrl();
    QTest::newRow("seventeen digits") << "0123456789abcdef0" << QUrl();
    QTest::newRow("path traversal") << "../../admin" << QUrl();
    QTest::newRow("query") << "00A1?x=1" << QUrl();
    QTest::newRow("blank") << "00A1 B2" << QUrl();
    QTest::newRow("not hex") << "00G1" << QUrl();
    QTest::newRow("slash") << "00A1/B2" << QUrl();
}

void TstZvAssetServiceRequests::deviceControlUrlNeedsAHexSerial()
{
    QFETCH(QString, serial);
    QFETCH(QUrl, url);
    QCOMPARE(ZvAssetServiceRequests(settingsWith(QStringLiteral("x"))).deviceControlUrl(serial), url);
}

void TstZvAssetServiceRequests::tokenFromReply_data()
{
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<QString>("token");

    // Only an access_token string inside a JSON object counts, and other members such as
    // expires_in are ignored. Every other shape gives an empty token, not an error.
    QTest::newRow("token") << QByteArray(R"({"access_token":"abc","expires_in":3600})") << "abc";
    QTest::newRow("empty object") << QByteArray("{}") << "";
    QTest::newRow("not a text") << QByteArray(R"({"access_token":42})") << "";
    QTest::newRow("array") << QByteArray(R"(["access_token"])") << "";
    QTest::newRow("no JSON") << QByteArray("access_token=abc") << "";
    QTest::newRow("nothing") << QByteArray() << "";
}

void TstZvAssetServiceRequests::tokenFromReply()
{
    QFETCH(QByteArray, body);
    QFETCH(QString, token);
    QCOMPARE(ZvAssetServiceRequests::tokenFromReply(body), token);
}

QTEST_GUILESS_MAIN(TstZvAssetServiceRequests)
#include "tst_zvassetservicerequests.moc"
