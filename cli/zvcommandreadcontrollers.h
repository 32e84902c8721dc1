#pragma once

#include "zvcommandabstract.h"

#include <memory>

class QNetworkAccessManager;
class ZvAssetServiceRequests;
struct ZvAssetServiceSettings;

// "read-controller" and "ping-controller": ask the local asset service about
// one controller, identified by -s (hexadecimal), and print its answer as it
// stands. -i is required too, although the requests do not use it.
//
//   POST /auth/oauth/token (client credentials)  ->  {"access_token": ...}
//   GET  /api/device-control/scan/controller/<serial>, Bearer token  ->  body
//
// Every request verifies the service's certificate and has a time-out (see
// ZvAssetServiceRequests). A failed token or device request logs a warning
// and fails the command; a token answer without a token ends it silently,
// failed. The command ends when the device answer has been handled.
class ZvCommandReadControllers : public ZvCommandAbstract
{
    Q_OBJECT

public:
    // The service settings of this process (environment and user file).
    ZvCommandReadControllers();
    explicit ZvCommandReadControllers(const ZvAssetServiceSettings &settings);
    ~ZvCommandReadControllers() override;

    bool checkOptions() override;
    bool execute() override;
    void disconnectSignals() override;
    void end() override;

    void requestBearerToken();

private Q_SLOTS:
    void onBearerToken();
    void onDeviceResponse();

private:
    std::unique_ptr<ZvAssetServiceRequests> m_requests;
    std::unique_ptr<QNetworkAccessManager> m_networkAccessManager;
    QString m_bearerToken;
};
