#pragma once

#include "zvcommandoptions.h"

#include <QObject>
#include <QString>

#include <map>
#include <memory>

class NetworkManager;
class QThread;
class ZvCommandExecutor;

// One entry of the running table: the command of the process and the worker
// thread it runs on.
struct ZvRunningCommand
{
    QString name;
    std::unique_ptr<QThread> thread;
    bool relation = true;
    ZvCommandOptions options;
};

// Runs the one command of a VyrexCli process: selects the network interface,
// starts an executor on a worker thread of its own, prints every text the
// command publishes on standard output as it arrives, and ends the event loop
// with the exit code once the command has finished (0 when it succeeded, 2
// when it was unknown, refused or failed).
class ZvCommandDispatcher : public QObject
{
    Q_OBJECT
    Q_DISABLE_COPY(ZvCommandDispatcher)

public:
    ZvCommandDispatcher(QObject *parent, const ZvCommandLine &commandLine);
    ~ZvCommandDispatcher() override;

    // False when no interface could be selected (the caller exits with 1).
    bool start();
    bool selectNetworkInterface();
    void runCommand(ZvRunningCommand entry);

public Q_SLOTS:
    void commandFinished(const QString &id, bool succeeded);
    void commandPublish(const QString &id, const QString &output);

private:
    QString finishLine(const ZvCommandOptions &options) const;
    void stopThread(ZvRunningCommand &entry);

    const QString m_logPrefix = QStringLiteral("ZvCommandDispatcher:: ");
    const QString m_broadcastKey = QStringLiteral("broadcast");
    const QString m_defaultInterfaceName = QStringLiteral("eth0");
    QString m_machineId;
    ZvCommandLine m_commandLine;
    NetworkManager *m_networkManager = nullptr;
    std::map<QString, ZvRunningCommand> m_running;
};
