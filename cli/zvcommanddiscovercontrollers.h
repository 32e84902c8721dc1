#pragma once

#include "zvcommandabstract.h"

#include <QByteArray>
#include <QJsonObject>

#include <map>

class PharosInterface;
class QNetworkReply;
class QmtInterface;

// "discover-controllers": finds Pharos controllers (multicast, or HTTP to -i)
// and Qmt controllers (broadcast on the selected interface) and prints one
// "controller" record per controller.
//
// A Qmt answer is printed at once. A Pharos controller that passes the -i/-s
// filter is stored under its serial and asked for its name:
//
//   GET http://<ip>/api/controller  ->  {"controllers": [{"serial", "name"}, ...]}
//
// Every stored controller named in an answer is printed ONLINE with that
// name. A request that fails, is cancelled after kNameTimeoutMs or is
// answered without a usable name prints the controller at that address
// OFFLINE. A controller whose "ip" is no plain IPv4 address is never asked
// and is printed OFFLINE at once. The command ends 5 s after the start or the
// last controller or name answer.
class ZvCommandDiscoverControllers : public ZvCommandAbstract
{
    Q_OBJECT

public:
    static constexpr int kExecuteInterval = 5000;
    // A controller on the local network answers at once; a slow one counts
    // as not named.
    static constexpr int kNameTimeoutMs = 100;
    static constexpr char kControllerPath[] = "/api/controller";

    // The process-wide Pharos and Qmt interfaces.
    ZvCommandDiscoverControllers();
    // Given interfaces (not owned; either may be null).
    ZvCommandDiscoverControllers(PharosInterface *pharos, QmtInterface *qmt);
    ~ZvCommandDiscoverControllers() override;

    bool checkOptions() override;
    bool execute() override;
    void disconnectSignals() override;
    void end() override;

    // Prints the stored controllers named in one answer; true when any was.
    bool publishNamedControllers(const QByteArray &body);
    int pendingRequests() const { return m_pendingRequests; }

public Q_SLOTS:
    void handlePharosDiscoveredControllers(const QJsonObject &discoveredController);
    void handleQmtDiscoveredControllers(const QString &adrr, int port);
    void handleControllerReply(QNetworkReply *reply);

private:
    bool passesFilter(const QJsonObject &controller) const;
    static ZvDeviceRecord pharosRecord(const QJsonObject &controller);
    void requestName(const QString &address);
    // Prints the OFFLINE copy of the stored controller at exactly that
    // address; false when there is none.
    bool publishOfflineAt(const QString &address);

    PharosInterface *m_pharos = nullptr;
    QmtInterface *m_qmt = nullptr;
    int m_pendingRequests = 0;
    std::map<QString, ZvDeviceRecord> m_controllers;
    QMetaObject::Connection m_pharosConnection;
    QMetaObject::Connection m_qmtConnection;
};
