#pragma once

#include <QProcessEnvironment>
#include <QString>
#include <QUrl>

// Where the local asset service is and how VyrexCli authenticates to it.
//
// Every value is a setting: the environment holds first, then the file
// "asset-service.conf" in the user's VyrexCli configuration folder (read only
// when no one but its owner can read it; lines "key = value", "#" starts a
// comment), then the built-in default. There is no built-in client secret: a
// site that wants tokens configures one. The secret is never logged, printed
// or put on a command line.
//
//   environment                      file key        default
//   VYREXCLI_ASSET_URL               url             https://127.0.0.1
//   VYREXCLI_ASSET_CLIENT_ID         client_id       rrhzwxmo-hxu-yqrger
//   VYREXCLI_ASSET_CLIENT_SECRET     client_secret   (none)
//   SSL_CERT_FILE                    ca_file         (none: the system trust store only)
//
// The CA file adds its certificates to the system trust store; it never
// replaces it.
struct ZvAssetServiceSettings
{
    static constexpr char kUrlVariable[] = "VYREXCLI_ASSET_URL";
    static constexpr char kClientIdVariable[] = "VYREXCLI_ASSET_CLIENT_ID";
    static constexpr char kClientSecretVariable[] = "VYREXCLI_ASSET_CLIENT_SECRET";
    static constexpr char kCaFileVariable[] = "SSL_CERT_FILE";

    static constexpr char kUrlKey[] = "url";
    static constexpr char kClientIdKey[] = "client_id";
    static constexpr char kClientSecretKey[] = "client_secret";
    static constexpr char kCaFileKey[] = "ca_file";

    static constexpr char kConfigFileName[] = "asset-service.conf";
    static constexpr char kDefaultUrl[] = "https://127.0.0.1";
    static constexpr char kDefaultClientId[] = "rrhzwxmo-hxu-yqrger";

    // A local service answers at once; the bound only keeps a silent peer
    // from holding the program.
    static constexpr int kDefaultRequestTimeoutMs = 10000;
    static constexpr int kDefaultRetryDelayMs = 1000;
    // Attempts of one request on transient failures, the first included.
    static constexpr int kDefaultMaxAttempts = 3;

    QUrl baseUrl = QUrl(QString::fromLatin1(kDefaultUrl));
    QString clientId = QString::fromLatin1(kDefaultClientId);
    QString clientSecret;
    QString caFile;
    int requestTimeoutMs = kDefaultRequestTimeoutMs;
    int retryDelayMs = kDefaultRetryDelayMs;
    int maxAttempts = kDefaultMaxAttempts;

    // The settings of this process: its environment and the user's file.
    static ZvAssetServiceSettings load();
    static ZvAssetServiceSettings load(const QProcessEnvironment &environment, const QString &configFilePath);
    // Path of the user's configuration file (it need not exist).
    static QString configFilePath();

    // An absolute https URL with a host and nothing after the authority
    // other than an optional path prefix; anything else is not used.
    bool hasUsableBaseUrl() const;
    bool hasClientSecret() const { return !clientSecret.isEmpty(); }
};
