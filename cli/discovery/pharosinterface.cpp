/*
 * Finds Pharos controllers in two ways and turns each answer into one signalDiscoveredController
 * object. An empty address multicasts a discover datagram through the transport, which passes
 * received datagrams to the message processor; its discover replies come back to
 * handleDiscoverReply. An IPv4 address starts an HTTP GET on the interface's own thread through a
 * new network manager. handleNetworkReply then maps the JSON answer with controllerFromSystem and
 * deletes the reply and its manager. The two paths share only the transport, the processor and the
 * HTTP time-out.
 */
#include "pharosinterface.h"

#include "discoverylog.h"
#include "discoverytransport.h"
#include "ipv4literal.h"
#include "networkmanagertransport.h"
#include "pharosconstants.h"
#include "pharosdiscover.h"
#include "pharosmessageprocessor.h"

#include <QDebug>
#include <QHostAddress>
#include <QJsonDocument>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QThread>
#include <QUrl>

namespace {
// Stands for a subnet mask that does not parse; it reaches the "subnet" text as "-1".
constexpr int kUnknownPrefix = -1;

// A missing key and a non-string value, such as a number, both give an empty text.
QString textOf(const QJsonObject &object, const char *key)
{
    const QJsonValue value = object.value(QLatin1String(key));
    return value.isString() ? value.toString() : QString();
}

int prefixLength(const QString &mask)
{
    const auto subnet = QHostAddress::parseSubnet(QStringLiteral("1.1.1.1/%1").arg(mask));
    return subnet.first.isNull() ? kUnknownPrefix : subnet.second;
}
} // namespace

PharosInterface *PharosInterface::instance(DiscoveryTransport *transport)
{
    // The function-local static is created once, so any transport passed on a later call is
    // ignored.
    static PharosInterface *const interface =
        new PharosInterface(transport ? transport : NetworkManagerTransport::instance());
    return interface;
}

PharosInterface::PharosInterface(DiscoveryTransport *transport, QObject *parent)
    : QObject(parent),
      m_transport(transport),
      m_processor(std::make_unique<PharosMessageProcessor>()),
      m_httpTimeoutMs(Pharos::kHttpTimeoutMs)
{
    // With no transport the interface can still make HTTP requests but never receives multicast
    // replies.
    if (m_transport)
        connect(m_transport, &DiscoveryTransport::pharosMessageReceived, m_processor.get(),
                &PharosMessageProcessor::parseReceivedMessage);
    connect(m_processor.get(), &PharosMessageProcessor::signalDiscoverReply, this,
            &PharosInterface::handleDiscoverReply);
}

PharosInterface::~PharosInterface() = default;

bool PharosInterface::discover(const QString &address)
{
    if (address.isEmpty())
        return m_transport && m_transport->sendPharosMulticast(PharosDiscover().toByteArray());
    if (!isIpv4Literal(address)) {
        qCDebug(lcDiscovery) << "[PharosInterface::discover] Not an IPv4 address:" << address;
        return false;
    }
    if (QThread::currentThread() == thread())
        return requestSystem(address);
    // Called from another thread (a command's worker): the manager and its
    // reply are created, used and deleted on the interface's thread, where
    // handleNetworkReply runs. The address is valid, so the request is issued.
    QMetaObject::invokeMethod(
        this, [this, address] { requestSystem(address); }, Qt::QueuedConnection);
    return true;
}

bool PharosInterface::requestSystem(const QString &address)
{
    // One manager per request, a child of the interface on the interface's
    // thread, deleted with its reply once handled there.
    auto *manager = new QNetworkAccessManager(this);
    connect(manager, &QNetworkAccessManager::finished, this, &PharosInterface::handleNetworkReply);
    QUrl url;
    url.setScheme(QStringLiteral("http"));
    url.setHost(address);
    url.setPath(QLatin1String(Pharos::kSystemPath));
    qCDebug(lcDiscovery) << "[PharosInterface::discover] Sending GET request to:" << url;
    QNetworkRequest request(url);
    request.setTransferTimeout(m_httpTimeoutMs);
    QNetworkReply *reply = manager->get(request);
    qCDebug(lcDiscovery) << "reply is" << (reply ? "not null" : "null");
    // Without a reply no finished signal arrives to delete the manager, so it is deleted here.
    if (!reply)
        manager->deleteLater();
    return reply != nullptr;
}

QJsonObject PharosInterface::controllerFromSystem(const QJsonObject &system)
{
    const QString address = textOf(system, "ip_address");
    return {
        {QStringLiteral("dhcp"), QStringLiteral("no")},
        {QStringLiteral("ip"), address},
        {QStringLiteral("ipv4"), address},
        {QStringLiteral("port"), QStringLiteral("38008")},
        {QStringLiteral("revision"), QStringLiteral("1")},
        {QStringLiteral("serial"), textOf(system, "serial_number")},
        {QStringLiteral("subnet"), QString::number(prefixLength(textOf(system, "subnet_mask")))},
        {QStringLiteral("type"), QStringLiteral("Pharos")},
        {QStringLiteral("variant"), textOf(system, "hardware_type")},
        {QStringLiteral("version"), textOf(system, "firmware_version")},
        {QStringLiteral("web"), QStringLiteral("80/443")},
    };
}

void PharosInterface::handleNetworkReply(QNetworkReply *reply)
{
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(reply->readAll(), &error);
    qCDebug(lcDiscovery) << "[PharosInterface] handleNetworkReply - error:" << error.errorString()
             << "doc:" << document.toJson(QJsonDocument::Compact);
    // A failed request (refused, timed out, an HTTP error status) describes
    // no controller, whatever its body holds.
    if (reply->error() == QNetworkReply::NoError && error.error == QJsonParseError::NoError) {
        // A body that parses as JSON but is not an object gives an empty object, so all eleven
        // keys are still emitted, with empty texts and subnet "-1".
        const QJsonObject controller = controllerFromSystem(document.object());
        qCDebug(lcDiscovery) << "discoveredController:" << QJsonDocument(controller).toJson(QJsonDocument::Compact);
        Q_EMIT signalDiscoveredController(controller);
    }
    reply->deleteLater();
    // The manager is also a child of this interface; deleting it here frees it after each request
    // instead of at shutdown.
    if (reply->manager())
        reply->manager()->deleteLater();
}

void PharosInterface::handleDiscoverReply(QSharedPointer<const PharosDiscoverReply> reply,
                                          const QString &senderIp, quint16)
{
    if (!reply)
        return;
    QJsonObject controller = reply->properties();
    // Replaces any "ip" already in the reply's properties with the datagram's sender; the sender
    // port is not used.
    controller.insert(QStringLiteral("ip"), senderIp);
    Q_EMIT signalDiscoveredController(controller);
}
