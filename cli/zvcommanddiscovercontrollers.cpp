/*
 * Discovers lighting controllers through two interfaces and prints one "controller" record for
 * each. Qmt discoveries become records at once. Pharos discoveries are first filtered by the -i/-s
 * options and stored in m_controllers by serial, and then each one is named by an HTTP GET to its
 * own address. Every reply, whether it failed or not, ends in publishNamedControllers or
 * publishOfflineAt, and m_pendingRequests counts the Pharos controllers still waiting for that
 * outcome. The handlers restart the execute timer, so the command runs until no discovery or name
 * answer has come for kExecuteInterval ms.
 */
#include "zvcommanddiscovercontrollers.h"

#include "clilog.h"
#include "ipv4literal.h"
#include "networkmanager.h"
#include "pharosinterface.h"
#include "qmtinterface.h"
#include "replytimeout.h"

#include <QDebug>
#include <QJsonArray>
#include <QJsonDocument>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QUrl>
#include <QVariant>

namespace {

constexpr char kRecordType[] = "controller";
constexpr char kTypeProperty[] = "type";
constexpr char kPharosType[] = "Pharos";
constexpr char kQmtType[] = "Qmt";
constexpr char kIpKey[] = "ip";
constexpr char kSerialKey[] = "serial";
constexpr char kNameKey[] = "name";
constexpr char kControllersKey[] = "controllers";
constexpr char kHttpScheme[] = "http";

// Strings pass unchanged; other JSON values are converted through QVariant, so the number 42
// becomes "42" and true becomes "true".
QString textOf(const QJsonValue &value)
{
    if (value.isString())
        return value.toString();
    return value.toVariant().toString();
}

} // namespace

ZvCommandDiscoverControllers::ZvCommandDiscoverControllers()
    : ZvCommandDiscoverControllers(PharosInterface::instance(), QmtInterface::instance())
{
}

ZvCommandDiscoverControllers::ZvCommandDiscoverControllers(PharosInterface *pharos, QmtInterface *qmt)
    : m_pharos(pharos)
    , m_qmt(qmt)
{
}

ZvCommandDiscoverControllers::~ZvCommandDiscoverControllers()
{
    // Severs the connections made in execute; a connection that execute never made is simply not
    // valid and nothing happens for it.
    disconnectSignals();
}

bool ZvCommandDiscoverControllers::checkOptions()
{
    return true;
}

// The timer starts before anything is sent, so the command ends after kExecuteInterval even if no
// reply ever comes. The connections are made before discover is called, and they are queued so the
// handlers run on this object's thread. Pharos discovery gets the -i address and Qmt gets the
// selected network interface. The result is true when at least one discovery started, and a null
// interface counts as not started.
bool ZvCommandDiscoverControllers::execute()
{
    startExecuteTimer(kExecuteInterval);
    if (m_pharos)
        m_pharosConnection = connect(m_pharos, &PharosInterface::signalDiscoveredController, this,
                                     &ZvCommandDiscoverControllers::handlePharosDiscoveredControllers,
                                     Qt::QueuedConnection);
    if (m_qmt)
        m_qmtConnection = connect(m_qmt, &QmtInterface::signalDiscoveredController, this,
                                  &ZvCommandDiscoverControllers::handleQmtDiscoveredControllers,
                                  Qt::QueuedConnection);
    const bool pharosStarted = m_pharos && m_pharos->discover(options().ipAddress);
    const bool qmtStarted = m_qmt && m_qmt->discover(m_networkManager->getCurrentNetworkInterface());
    return pharosStarted || qmtStarted;
}

void ZvCommandDiscoverControllers::disconnectSignals()
{
    disconnect(m_pharosConnection);
    disconnect(m_qmtConnection);
}

void ZvCommandDiscoverControllers::end()
{
}

// A Qmt discovery carries no serial, so its port number serves as one: port 5000 gives serial
// "5000". The record is printed at once and is never stored, named or counted in
// m_pendingRequests.
void ZvCommandDiscoverControllers::handleQmtDiscoveredControllers(const QString &adrr, int port)
{
    restartExecuteTimer();
    ZvDeviceRecord record;
    record.type = QString::fromLatin1(kRecordType);
    record.address = adrr;
    record.serial = QString::number(port);
    record.properties.append(ZvDeviceProperty::adHoc(QString::fromLatin1(kTypeProperty), QString::fromLatin1(kQmtType)));
    record.setOnline();
    publishRecord(record);
}

bool ZvCommandDiscoverControllers::passesFilter(const QJsonObject &controller) const
{
    const QString &address = options().ipAddress;
    const QString &serial = options().serialNumber;
    if (address.isEmpty() && serial.isEmpty())
        return true;
    return (!address.isEmpty() && address == textOf(controller.value(QLatin1String(kIpKey))))
           || (!serial.isEmpty() && serial == textOf(controller.value(QLatin1String(kSerialKey))));
}

ZvDeviceRecord ZvCommandDiscoverControllers::pharosRecord(const QJsonObject &controller)
{
    ZvDeviceRecord record;
    record.type = QString::fromLatin1(kRecordType);
    record.address = textOf(controller.value(QLatin1String(kIpKey)));
    record.serial = textOf(controller.value(QLatin1String(kSerialKey)));
    record.properties.append(
        ZvDeviceProperty::adHoc(QString::fromLatin1(kTypeProperty), QString::fromLatin1(kPharosType)));
    // The keys of a JSON object come in ascending order.
    for (auto it = controller.constBegin(); it != controller.constEnd(); ++it) {
        if (it.key() == QLatin1String(kIpKey) || it.key() == QLatin1String(kSerialKey))
            continue;
        record.properties.append(ZvDeviceProperty::adHoc(it.key(), textOf(it.value())));
    }
    record.setOnline();
    return record;
}

void ZvCommandDiscoverControllers::handlePharosDiscoveredControllers(const QJsonObject &discoveredController)
{
    if (!passesFilter(discoveredController))
        return;
    restartExecuteTimer();
    const ZvDeviceRecord record = pharosRecord(discoveredController);
    // A later discovery with the same serial replaces the stored record.
    m_controllers[record.serial] = record;
    // The count goes up before the address check, so the OFFLINE branch and a name request each
    // settle exactly one count.
    ++m_pendingRequests;
    // The address comes from a datagram: only a plain IPv4 literal may
    // become the host of a URL.
    if (!isIpv4Literal(record.address)) {
        qCWarning(lcCli).noquote() << "[WARNING] Pharos controller" << ('"' + record.serial + '"')
                             << "reported no usable IPv4 address; it cannot be named";
        // The record was stored just above, so a controller is found at that address and the count
        // goes back down.
        if (publishOfflineAt(record.address))
            --m_pendingRequests;
        return;
    }
    requestName(record.address);
}

void ZvCommandDiscoverControllers::requestName(const QString &address)
{
    // One manager per request, deleted once its reply has been handled.
    auto *manager = new QNetworkAccessManager(this);
    // The connection is queued, so handleControllerReply runs from the event loop after the
    // manager's finished signal has returned.
    connect(manager, &QNetworkAccessManager::finished, this, &ZvCommandDiscoverControllers::handleControllerReply,
            Qt::QueuedConnection);
    QUrl url;
    url.setScheme(QString::fromLatin1(kHttpScheme));
    url.setHost(address);
    url.setPath(QString::fromLatin1(kControllerPath));
    QNetworkReply *reply = manager->get(QNetworkRequest(url));
    // The failure branch of handleControllerReply reports OperationCanceledError as no answer
    // within kNameTimeoutMs.
    new ReplyTimeout(reply, kNameTimeoutMs);
}

void ZvCommandDiscoverControllers::handleControllerReply(QNetworkReply *reply)
{
    if (!reply)
        return;
    // The host finds the stored controller again, because requestName built the URL host from its
    // address.
    const QString address = reply->url().host();
    const bool failed = reply->error() != QNetworkReply::NoError;
    // The body is read only on success; a failed reply leaves it empty.
    const QByteArray body = failed ? QByteArray() : reply->readAll();
    // The reply is a child of its manager.
    if (reply->manager())
        reply->manager()->deleteLater();
    else
        reply->deleteLater();

    if (failed) {
        // For whoever reads the log: a controller printed OFFLINE because its
        // answer came too late, or because the request failed.
        qCDebug(lcCli).noquote() << "Pharos controller at" << address << "not named:"
                                 << (reply->error() == QNetworkReply::OperationCanceledError
                                         ? QStringLiteral("no answer within %1 ms").arg(kNameTimeoutMs)
                                         : reply->errorString());
        // With no request outstanding there is no count to settle, and nothing is printed.
        if (m_pendingRequests <= 0)
            return;
        if (publishOfflineAt(address))
            --m_pendingRequests;
        return;
    }
    // Only an answered request restarts the timer; a failed one does not extend the command.
    restartExecuteTimer();
    // One answer can name several stored controllers but settles only the one request that
    // produced it.
    if (publishNamedControllers(body)) {
        --m_pendingRequests;
        return;
    }
    // A body that is not JSON, lacks "controllers" or names no stored serial prints the controller
    // at that address OFFLINE instead.
    if (publishOfflineAt(address))
        --m_pendingRequests;
}

bool ZvCommandDiscoverControllers::publishOfflineAt(const QString &address)
{
    // std::map iterates serials in ascending order, so when several stored controllers share the
    // address, only the one with the lowest serial is printed.
    for (const auto &[serial, stored] : m_controllers) {
        if (stored.address != address)
            continue;
        // The printed copy is OFFLINE and has no name, while the stored record stays as it was
        // discovered.
        ZvDeviceRecord copy = stored;
        copy.name.clear();
        copy.setOffline();
        publishRecord(copy);
        return true;
    }
    return false;
}

bool ZvCommandDiscoverControllers::publishNamedControllers(const QByteArray &body)
{
    // An unparsable body gives a null document, which is not an object, so the answer is rejected.
    const QJsonDocument document = QJsonDocument::fromJson(body);
    if (!document.isObject())
        return false;
    const QJsonObject answer = document.object();
    if (answer.isEmpty() || !answer.contains(QLatin1String(kControllersKey)))
        return false;
    bool printed = false;
    const QJsonArray named = answer.value(QLatin1String(kControllersKey)).toArray();
    // Elements without both "serial" and "name" are skipped, as are those whose serial was never
    // stored, such as one filtered out by -i/-s. A non-object element becomes an empty object and
    // is skipped too.
    for (const QJsonValue &value : named) {
        const QJsonObject element = value.toObject();
        if (!element.contains(QLatin1String(kSerialKey)) || !element.contains(QLatin1String(kNameKey)))
            continue;
        const auto stored = m_controllers.find(textOf(element.value(QLatin1String(kSerialKey))));
        if (stored == m_controllers.end())
            continue;
        // Publishing a copy leaves the stored record unchanged, so a later answer naming the same
        // serial prints it again.
        ZvDeviceRecord copy = stored->second;
        copy.name = textOf(element.value(QLatin1String(kNameKey)));
        publishRecord(copy);
        printed = true;
    }
    return printed;
}
