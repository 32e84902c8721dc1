#pragma once

#include "zvassetservicesettings.h"

#include <QByteArray>
#include <QList>
#include <QNetworkRequest>
#include <QSslCertificate>
#include <QSslConfiguration>
#include <QString>
#include <QUrl>

// Builds the HTTPS requests of the local asset service, shared by the
// publishing client and the controller commands.
//
// Every request verifies the service's certificate against the system trust
// store plus the certificates of the configured CA file, speaks TLS 1.2 or
// newer, follows no redirect (the secret and the token go to the configured
// service only) and carries a transfer time-out.
//
// Token exchange (OAuth 2.0 client credentials): POST "/auth/oauth/token"
// with HTTP Basic credentials and the form "client_id=…&client_secret=…
// &grant_type=client_credentials", both values percent-encoded; the answer is
// a JSON object whose "access_token" member is the bearer token. The other
// requests carry "Authorization: Bearer <token>".
class ZvAssetServiceRequests
{
public:
    static constexpr char kTokenPath[] = "/auth/oauth/token";
    static constexpr char kDeviceControlPath[] = "/api/device-control/scan/controller/";
    static constexpr char kFormContentType[] = "application/x-www-form-urlencoded";
    static constexpr char kJsonContentType[] = "application/json";
    static constexpr char kAccessTokenMember[] = "access_token";
    // Serials in URLs: hexadecimal digits only, at most this many.
    static constexpr int kMaxSerialDigits = 16;

    explicit ZvAssetServiceRequests(const ZvAssetServiceSettings &settings);

    const ZvAssetServiceSettings &settings() const { return m_settings; }
    // False when the settings name no usable service (the reason is logged
    // once, at construction).
    bool isUsable() const { return m_usable; }

    QUrl urlFor(const QString &path) const;
    QNetworkRequest tokenRequest() const;
    QByteArray tokenBody() const;
    // A JSON request with the bearer token (which may be empty).
    QNetworkRequest jsonRequest(const QString &path, const QString &bearerToken) const;
    // The device-control URL of a controller; empty when the serial is not
    // hexadecimal.
    QUrl deviceControlUrl(const QString &serial) const;

    QSslConfiguration tlsConfiguration() const { return m_tls; }
    // The certificates the CA file added (empty without one).
    QList<QSslCertificate> addedCaCertificates() const { return m_addedCas; }

    // The "access_token" text of a token answer; empty when the answer is
    // not a JSON object with a non-empty text member of that name.
    static QString tokenFromReply(const QByteArray &body);
    static bool isHexSerial(const QString &serial);

private:
    QNetworkRequest baseRequest(const QString &path) const;
    void buildTlsConfiguration();

    ZvAssetServiceSettings m_settings;
    QSslConfiguration m_tls;
    QList<QSslCertificate> m_addedCas;
    bool m_usable = false;
};
