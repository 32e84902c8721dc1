#pragma once

#include "pharosdiscoverreply.h"

#include <QJsonObject>
#include <QObject>
#include <QPointer>
#include <QSharedPointer>
#include <QString>

#include <memory>

class DiscoveryTransport;
class PharosMessageProcessor;
class QNetworkReply;

// Finds Pharos lighting controllers and describes each as a JSON object of
// texts, emitted as signalDiscoveredController:
// - discover("") multicasts the discover datagram to the Pharos group; every
//   controller's discover reply gives its pairs plus "ip" (the sender);
// - discover(address) asks that controller over HTTP for "/api/system" and
//   maps the JSON answer onto eleven fixed keys. The address must be a plain
//   IPv4 literal, and the request ends after Pharos::kHttpTimeoutMs.
// No list is kept: a controller that answers twice is reported twice.
class PharosInterface : public QObject
{
    Q_OBJECT
    Q_DISABLE_COPY(PharosInterface)

public:
    // The process-wide interface, created on first use with the transport
    // given (the process-wide network manager when none is).
    static PharosInterface *instance(DiscoveryTransport *transport = nullptr);

    // An interface of its own on the given transport, which must outlive it.
    explicit PharosInterface(DiscoveryTransport *transport, QObject *parent = nullptr);
    ~PharosInterface() override;

    // true when the multicast datagram was sent or the HTTP request issued.
    // May be called from any thread: the HTTP request is always made and
    // handled on the interface's own thread.
    bool discover(const QString &address);

    void setHttpTimeout(int milliseconds) { m_httpTimeoutMs = milliseconds; }

    // The eleven-key controller object for a system description.
    static QJsonObject controllerFromSystem(const QJsonObject &system);

Q_SIGNALS:
    void signalDiscoveredController(const QJsonObject &discoveredControllers);

public Q_SLOTS:
    void handleDiscoverReply(QSharedPointer<const PharosDiscoverReply> reply, const QString &senderIp,
                             quint16 senderPort);
    void handleNetworkReply(QNetworkReply *reply);

private:
    bool requestSystem(const QString &address);

    QPointer<DiscoveryTransport> m_transport;
    std::unique_ptr<PharosMessageProcessor> m_processor;
    int m_httpTimeoutMs;
};
