/*
 * Runs one command on the worker thread. run() creates the command from the registry by name,
 * hands it the options and wires its finished and publish signals to this executor, then lets it
 * check its options and execute. Published text and records are re-emitted, tagged with the
 * executor's id, until the command ends. end() and every failure path in run() meet in finish(),
 * which reports the outcome at most once.
 */
#include "zvcommandexecutor.h"

#include "clilog.h"
#include "zvcommandabstract.h"
#include "zvcommandregistry.h"

#include <QDebug>

ZvCommandExecutor::ZvCommandExecutor(const QString &id, const ZvCommandOptions &options)
    : m_id(id)
    , m_options(options)
{
}

ZvCommandExecutor::~ZvCommandExecutor() = default;

void ZvCommandExecutor::run()
{
    const QString &name = m_options.command;
    if (ZvCommandRegistry::isCommandName(name))
        m_command = ZvCommandRegistry::create(name);
    if (!m_command) {
        qCWarning(lcCli) << "Unknown command" << name;
        finish(false);
        return;
    }
    m_command->setOptions(m_options);
    // Connected before checkOptions() and execute(), so anything the command publishes, or a
    // finished() it emits while still inside them, already reaches the executor.
    connect(m_command.get(), &ZvCommandAbstract::finished, this, &ZvCommandExecutor::end);
    connect(m_command.get(), &ZvCommandAbstract::publish, this, &ZvCommandExecutor::commandPublish);
    connect(m_command.get(), &ZvCommandAbstract::publishRecordJson, this, &ZvCommandExecutor::commandPublishRecord);

    if (!m_command->checkOptions()) {
        finish(false);
        return;
    }
    if (m_command->execute())
        return;
    qCWarning(lcCli).noquote() << "Command" << ('"' + name + '"') << "failed.";
    // A command that gave up inside execute may already have ended itself.
    m_command->stopExecuteTimer();
    finish(false);
}

void ZvCommandExecutor::commandPublish(const QString &output)
{
    if (m_publishing)
        Q_EMIT publish(m_id, output);
}

void ZvCommandExecutor::commandPublishRecord(const QString &recordJson)
{
    if (m_publishing)
        Q_EMIT publishRecord(m_id, recordJson);
}

void ZvCommandExecutor::end()
{
    // From here on, commandPublish and commandPublishRecord drop anything the command still emits.
    m_publishing = false;
    if (m_command) {
        disconnect(m_command.get(), &ZvCommandAbstract::publish, this, &ZvCommandExecutor::commandPublish);
        disconnect(m_command.get(), &ZvCommandAbstract::publishRecordJson, this,
                   &ZvCommandExecutor::commandPublishRecord);
        m_command->disconnectSignals();
        m_command->stopExecuteTimer();
    }
    // The result is success only when a command exists and it did not mark itself failed.
    finish(m_command && !m_command->hasFailed());
}

void ZvCommandExecutor::finish(bool succeeded)
{
    // A command may both emit finished() and have its execute report false;
    // the dispatcher hears of the end once.
    if (m_finished)
        return;
    m_finished = true;
    Q_EMIT finished(m_id, succeeded);
}
