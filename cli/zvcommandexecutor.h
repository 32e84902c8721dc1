#pragma once

#include "zvcommandoptions.h"

#include <QObject>

#include <memory>

class ZvCommandAbstract;

// Runs one command on the worker thread it was moved to: creates the command
// by its name, hands it its options, lets it check them and execute, relays
// what it publishes and reports its end once, with whether it succeeded.
class ZvCommandExecutor : public QObject
{
    Q_OBJECT
    Q_DISABLE_COPY(ZvCommandExecutor)

public:
    ZvCommandExecutor(const QString &id, const ZvCommandOptions &options);
    ~ZvCommandExecutor() override;

Q_SIGNALS:
    void publish(const QString &id, const QString &output);
    void publishRecord(const QString &id, const QString &recordJson);
    void finished(const QString &id, bool succeeded);

public Q_SLOTS:
    void run();
    void end();
    void commandPublish(const QString &output);
    void commandPublishRecord(const QString &recordJson);

private:
    void finish(bool succeeded);

    QString m_id;
    ZvCommandOptions m_options;
    std::unique_ptr<ZvCommandAbstract> m_command;
    bool m_publishing = true;
    bool m_finished = false;
};
