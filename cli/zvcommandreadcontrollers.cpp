/*
 * Asks the asset service about one controller in two chained requests. execute() creates the
 * network manager and posts for a token, onBearerToken() sends the device request with that token,
 * and onDeviceResponse() prints the body and finishes the command. A failing reply marks the
 * command failed and emits finished().
 */
#include "zvcommandreadcontrollers.h"

#include "clilog.h"
#include "zvassetservicerequests.h"
#include "zvassetservicesettings.h"

#include <QDebug>
#include <QNetworkAccessManager>
#include <QNetworkReply>

namespace {
constexpr char kTokenFailure[] = "[ERROR] Read controller failed to get access bearer token";
constexpr char kDeviceFailure[] = "[ERROR] Read controller failed to get device";
} // namespace

ZvCommandReadControllers::ZvCommandReadControllers()
    : ZvCommandReadControllers(ZvAssetServiceSettings::load())
{
}

ZvCommandReadControllers::ZvCommandReadControllers(const ZvAssetServiceSettings &settings)
    : m_requests(std::make_unique<ZvAssetServiceRequests>(settings))
{
}

ZvCommandReadControllers::~ZvCommandReadControllers()
{
    disconnectSignals();
}

bool ZvCommandReadControllers::checkOptions()
{
    // A missing -i or -s refuses the command without a warning of its own.
    if (options().ipAddress.isEmpty() || options().serialNumber.isEmpty())
        return false;
    // The serial becomes part of the request path.
    if (!ZvAssetServiceRequests::isHexSerial(options().serialNumber)) {
        warnCommand(QStringLiteral("needs a hexadecimal serial number."));
        return false;
    }
    return true;
}

bool ZvCommandReadControllers::execute()
{
    // Unusable settings end execute() with false, and nothing is logged in this method.
    if (!m_requests->isUsable())
        return false;
    if (!m_requests->settings().hasClientSecret()) {
        // The warning names the variable, the key and the configuration file path where a client
        // secret is looked for.
        qCWarning(lcCli).noquote() << kTokenFailure << "(no client secret is configured:"
                             << ZvAssetServiceSettings::kClientSecretVariable << "or"
                             << ZvAssetServiceSettings::kClientSecretKey << "in"
                             << ZvAssetServiceSettings::configFilePath() + QLatin1Char(')');
        return false;
    }
    // The manager is created here rather than in the constructor, so a command refused by its
    // options or settings never creates one.
    m_networkAccessManager = std::make_unique<QNetworkAccessManager>();
    requestBearerToken();
    return true;
}

// release() leaves the pointer null, so the destructor's later call does nothing.
void ZvCommandReadControllers::disconnectSignals()
{
    // Replies are children of the manager and go with it. This runs from
    // inside a reply's finished() signal, so the manager is deleted later.
    if (m_networkAccessManager)
        m_networkAccessManager.release()->deleteLater();
}

void ZvCommandReadControllers::end()
{
}

void ZvCommandReadControllers::requestBearerToken()
{
    QNetworkReply *reply = m_networkAccessManager->post(m_requests->tokenRequest(), m_requests->tokenBody());
    connect(reply, &QNetworkReply::finished, this, &ZvCommandReadControllers::onBearerToken);
}

void ZvCommandReadControllers::onBearerToken()
{
    // sender() is null when the slot is called directly rather than by a reply's signal.
    auto *reply = qobject_cast<QNetworkReply *>(sender());
    if (!reply) {
        markFailed();
        Q_EMIT finished();
        return;
    }
    // deleteLater() only schedules the deletion, so the reply can still be read below.
    reply->deleteLater();
    if (reply->error() != QNetworkReply::NoError) {
        qCWarning(lcCli).noquote() << kTokenFailure << ('(' + reply->errorString() + ')');
        markFailed();
        Q_EMIT finished();
        return;
    }
    m_bearerToken = ZvAssetServiceRequests::tokenFromReply(reply->readAll());
    if (m_bearerToken.isEmpty()) {
        markFailed();
        Q_EMIT finished();
        return;
    }
    // The serial was checked to be hexadecimal in checkOptions() and is appended to the path as
    // typed: "7A51" gives the device-control path followed by "7A51".
    const QNetworkRequest request = m_requests->jsonRequest(
        QString::fromLatin1(ZvAssetServiceRequests::kDeviceControlPath) + options().serialNumber, m_bearerToken);
    QNetworkReply *device = m_networkAccessManager->get(request);
    connect(device, &QNetworkReply::finished, this, &ZvCommandReadControllers::onDeviceResponse);
}

void ZvCommandReadControllers::onDeviceResponse()
{
    auto *reply = qobject_cast<QNetworkReply *>(sender());
    if (!reply) {
        markFailed();
        Q_EMIT finished();
        return;
    }
    if (reply->error() != QNetworkReply::NoError) {
        qCWarning(lcCli).noquote() << kDeviceFailure << ('(' + reply->errorString() + ')');
        markFailed();
    } else {
        const QByteArray body = reply->readAll();
        // A successful but empty body prints nothing and does not fail the command.
        if (!body.isEmpty())
            Q_EMIT publish(QString::fromUtf8(body));
    }
    reply->deleteLater();
    // finished() follows this reply whether or not it failed, so the command ends after this one
    // answer.
    Q_EMIT finished();
}
