#pragma once

#include "zvcommandoptions.h"

#include <QObject>
#include <QString>

#include <map>
#include <memory>

class NetworkManager;
class QThread;
class ZvCommandExecutor;
class ZvRestClient;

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
//
// With --enableRestPublish the JSON form of every printed record (whatever
// the output format) also goes to the asset publishing client; when the
// command has finished, the dispatcher waits, within a bound, for publishing
// to end, and a failed publish makes the exit code 2 as well.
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
    void commandPublishRecord(const QString &id, const QString &recordJson);
    void onRestPublishEnd(const QString &ts);

private:
    QString finishLine(const ZvCommandOptions &options) const;
    void stopThread(ZvRunningCommand &entry);
    // Waits, within a bound, for the publishing client to post everything;
    // true when it all was.
    bool waitForPublishing();

    const QString m_logPrefix = QStringLiteral("ZvCommandDispatcher:: ");
    const QString m_broadcastKey = QStringLiteral("broadcast");
    const QString m_defaultInterfaceName = QStringLiteral("eth0");
    QString m_machineId;
    ZvCommandLine m_commandLine;
    NetworkManager *m_networkManager = nullptr;
    std::map<QString, ZvRunningCommand> m_running;
    ZvRestClient *m_restClient = nullptr; // child; only with --enableRestPublish
    std::map<QString, QString> m_publishTimes; // end stamp -> command name, while publishing
};
