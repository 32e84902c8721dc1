/*
 * Builds the asset service's HTTP requests. Each request starts from the base URL, the TLS
 * settings, a transfer time-out and manual redirects. The token request then adds HTTP Basic
 * credentials and a form body, and the other requests add a JSON content type and a bearer token.
 * Static helpers check device serials and take the access token out of a token reply. The TLS
 * configuration is built once in the constructor and copied into every request.
 */
#include "zvassetservicerequests.h"

#include "publishlog.h"

#include <QDebug>
#include <QJsonDocument>
#include <QJsonObject>
#include <QJsonValue>
#include <QSsl>
#include <QSslSocket>

namespace {

constexpr char kLogTag[] = "[asset-service]";
constexpr char kBasicScheme[] = "Basic ";
constexpr char kBearerScheme[] = "Bearer ";
constexpr char kAuthorizationHeader[] = "Authorization";
constexpr char kGrantType[] = "client_credentials";

// For example "a+b&c=d" becomes "a%2Bb%26c%3Dd".
QByteArray formValue(const QString &text)
{
    // Everything but the unreserved characters is escaped, so "+", "&" and
    // "=" inside a value keep their meaning.
    return QUrl::toPercentEncoding(text);
}

} // namespace

ZvAssetServiceRequests::ZvAssetServiceRequests(const ZvAssetServiceSettings &settings)
    : m_settings(settings)
{
    // An unusable base URL is logged but does not stop construction; callers read m_usable.
    m_usable = m_settings.hasUsableBaseUrl();
    if (!m_usable)
        qCCritical(lcPublish).noquote() << kLogTag << "the asset service URL must be an https URL with a host; got"
                              << m_settings.baseUrl.toString(QUrl::RemoveUserInfo);
    // The TLS configuration is built even when the URL is unusable, so the object is always fully
    // set up.
    buildTlsConfiguration();
}

void ZvAssetServiceRequests::buildTlsConfiguration()
{
    m_tls = QSslConfiguration::defaultConfiguration();
    // The peer certificate is always verified, and TLS versions older than 1.2 are refused.
    m_tls.setPeerVerifyMode(QSslSocket::VerifyPeer);
    m_tls.setProtocol(QSsl::TlsV1_2OrLater);
    if (m_settings.caFile.isEmpty())
        return;
    // Qt's OpenSSL back end does not read SSL_CERT_FILE itself, and a
    // configuration given explicit CA certificates stops loading the system
    // ones on demand, so both sets are listed here.
    m_addedCas = QSslCertificate::fromPath(m_settings.caFile, QSsl::Pem, QSslCertificate::PatternSyntax::FixedString);
    // A file with no readable PEM certificate is ignored, and only the system CA certificates are
    // used.
    if (m_addedCas.isEmpty()) {
        qCWarning(lcPublish).noquote() << kLogTag << "no PEM certificate could be read from" << m_settings.caFile;
        return;
    }
    m_tls.setCaCertificates(QSslConfiguration::systemCaCertificates() + m_addedCas);
}

QUrl ZvAssetServiceRequests::urlFor(const QString &path) const
{
    QUrl url = m_settings.baseUrl;
    QString prefix = url.path();
    // Every trailing slash is removed, so a base path "/v1//" joined with "/token" gives
    // "/v1/token" and never "//".
    while (prefix.endsWith(QLatin1Char('/')))
        prefix.chop(1);
    url.setPath(prefix + path);
    return url;
}

QNetworkRequest ZvAssetServiceRequests::baseRequest(const QString &path) const
{
    QNetworkRequest request(urlFor(path));
    request.setSslConfiguration(m_tls);
    request.setTransferTimeout(m_settings.requestTimeoutMs);
    // Redirects are not followed, so a redirect arrives as the reply itself and the credentials
    // are never sent to another host.
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::ManualRedirectPolicy);
    return request;
}

QNetworkRequest ZvAssetServiceRequests::tokenRequest() const
{
    QNetworkRequest request = baseRequest(QString::fromLatin1(kTokenPath));
    request.setHeader(QNetworkRequest::ContentTypeHeader, QByteArray(kFormContentType));
    // The id and secret are joined with ":" as UTF-8 and Base64-encoded without percent-encoding,
    // so an id that contains ":" cannot be told apart from the secret.
    const QByteArray credentials = (m_settings.clientId + QLatin1Char(':') + m_settings.clientSecret).toUtf8();
    request.setRawHeader(kAuthorizationHeader, QByteArray(kBasicScheme) + credentials.toBase64());
    return request;
}

QByteArray ZvAssetServiceRequests::tokenBody() const
{
    // The same credentials also go into the form body, each percent-encoded, followed by the fixed
    // grant type.
    return QByteArrayLiteral("client_id=") + formValue(m_settings.clientId) + QByteArrayLiteral("&client_secret=")
           + formValue(m_settings.clientSecret) + QByteArrayLiteral("&grant_type=") + QByteArray(kGrantType);
}

QNetworkRequest ZvAssetServiceRequests::jsonRequest(const QString &path, const QString &bearerToken) const
{
    QNetworkRequest request = baseRequest(path);
    request.setHeader(QNetworkRequest::ContentTypeHeader, QByteArray(kJsonContentType));
    request.setRawHeader(kAuthorizationHeader, QByteArray(kBearerScheme) + bearerToken.toUtf8());
    return request;
}

QUrl ZvAssetServiceRequests::deviceControlUrl(const QString &serial) const
{
    // An invalid serial gives an empty QUrl, so the serial is never joined into a path it could
    // alter.
    if (!isHexSerial(serial))
        return QUrl();
    return urlFor(QString::fromLatin1(kDeviceControlPath) + serial);
}

bool ZvAssetServiceRequests::isHexSerial(const QString &serial)
{
    // The length must be 1 to kMaxSerialDigits characters, and every character must be an ASCII
    // hex digit of either case.
    if (serial.isEmpty() || serial.size() > kMaxSerialDigits)
        return false;
    for (const QChar c : serial) {
        const bool hexDigit = (c >= QLatin1Char('0') && c <= QLatin1Char('9'))
                              || (c >= QLatin1Char('a') && c <= QLatin1Char('f'))
                              || (c >= QLatin1Char('A') && c <= QLatin1Char('F'));
        if (!hexDigit)
            return false;
    }
    return true;
}

QString ZvAssetServiceRequests::tokenFromReply(const QByteArray &body)
{
    // An invalid body or a JSON array gives an empty token, and so does an access-token member
    // that is missing or not a string.
    const QJsonDocument document = QJsonDocument::fromJson(body);
    if (!document.isObject())
        return QString();
    const QJsonValue token = document.object().value(QLatin1String(kAccessTokenMember));
    return token.isString() ? token.toString() : QString();
}
