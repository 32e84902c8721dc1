/*
 * Runs the one command given on the command line on a worker thread and relays its output. It
 * picks the network interface and can create a REST client for publishing records. It then starts
 * a ZvCommandExecutor in its own QThread, tracked in m_running under the command's address or the
 * broadcast key. The executor's publish signal goes to stdout and its record signal to the REST
 * client. Its finished signal stops the thread, waits for publishing and exits the application
 * with a matching code.
 */
#include "zvcommanddispatcher.h"

#include "clilog.h"
#include "zvcommandexecutor.h"
#include "zvcommandlineparser.h"

#include "zvrestclient.h"

#include "networkmanager.h"
#include "pharosinterface.h"
#include "qmtinterface.h"
#include "vyrexlightdatainterface.h"
#include "vyrexreadinterface.h"
#include "vyrexwriteinterface.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QDebug>
#include <QThread>
#include <QUuid>

#include <cstdio>

namespace {
// The command has finished when its thread is asked to stop, so the thread's
// event loop ends at once; the bound only keeps a stuck thread from hanging
// the process.
constexpr unsigned long kThreadStopTimeoutMs = 10000;
}

// Each dispatcher gets a fresh random machine id, written with braces, which is logged and handed
// to the REST client.
ZvCommandDispatcher::ZvCommandDispatcher(QObject *parent, const ZvCommandLine &commandLine)
    : QObject(parent)
    , m_machineId(QUuid::createUuid().toString(QUuid::WithBraces))
    , m_commandLine(commandLine)
{
    qCInfo(lcCli) << QString(m_logPrefix + QStringLiteral("Starting with machine id: ") + m_machineId);
    // The library objects are created here, on the main thread, so their
    // replies reach the command's worker thread as queued calls.
    PharosInterface::instance();
    QmtInterface::instance();
    VyrexReadInterface::instance();
    VyrexWriteInterface::instance();
    VyrexLightDataInterface::instance();
    m_networkManager = NetworkManager::instance();
}

ZvCommandDispatcher::~ZvCommandDispatcher()
{
    // Every worker still listed is stopped before the dispatcher is destroyed.
    for (auto &[key, entry] : m_running)
        stopThread(entry);
}

bool ZvCommandDispatcher::start()
{
    qCInfo(lcCli) << QDateTime::currentMSecsSinceEpoch() << QString(m_logPrefix + QStringLiteral("Started"));
    // Without an interface nothing runs, and start returns false.
    if (!selectNetworkInterface()) {
        qCCritical(lcCli) << "[ERROR] Network interface not selected";
        return false;
    }
    qCInfo(lcCli) << "[INFO] Selected interface:" << m_networkManager->getCurrentNetworkInterface();
    // With REST publishing on, records go to the client, and its publish-end signal clears the
    // matching timestamp.
    if (m_commandLine.restPublish) {
        m_restClient = new ZvRestClient(this, m_machineId);
        connect(m_restClient, &ZvRestClient::signalPublishEnd, this, &ZvCommandDispatcher::onRestPublishEnd);
    }

    ZvRunningCommand entry;
    entry.options = m_commandLine.options;
    runCommand(std::move(entry));
    return true;
}

bool ZvCommandDispatcher::selectNetworkInterface()
{
    const NetworkManager::InterfaceTable interfaces = m_networkManager->initializeNetworkInterfaces();
    QString chosen;
    if (m_commandLine.nic.isEmpty()) {
        // When no interface was named on the command line, a single interface is taken as is.
        // Otherwise the first one in key order whose "name" equals m_defaultInterfaceName is
        // chosen.
        if (interfaces.size() == 1) {
            chosen = interfaces.firstKey();
        } else {
            for (auto it = interfaces.cbegin(); it != interfaces.cend(); ++it) {
                if (it.value().value(QStringLiteral("name")) == m_defaultInterfaceName) {
                    chosen = it.key();
                    break;
                }
            }
        }
    } else if (interfaces.contains(m_commandLine.nic)) {
        // A named interface must be a key of the table; an unknown one leaves chosen empty, and
        // selection fails.
        chosen = m_commandLine.nic;
    }
    if (chosen.isEmpty())
        return false;
    m_networkManager->setCurrentNetworkInterface(chosen);
    return true;
}

void ZvCommandDispatcher::runCommand(ZvRunningCommand entry)
{
    // The same key is given to the executor, so the id in its signals finds this entry in
    // m_running again.
    const QString key = entry.options.ipAddress.isEmpty() ? m_broadcastKey : entry.options.ipAddress;
    qCDebug(lcCli) << QString(m_logPrefix + QStringLiteral("execute command in seperate thread id: '") + key
                        + QStringLiteral("', name: '") + entry.name + QStringLiteral("'"));

    auto *executor = new ZvCommandExecutor(key, entry.options);
    connect(executor, &ZvCommandExecutor::finished, this, &ZvCommandDispatcher::commandFinished);
    connect(executor, &ZvCommandExecutor::publish, this, &ZvCommandDispatcher::commandPublish);
    connect(executor, &ZvCommandExecutor::publishRecord, this, &ZvCommandDispatcher::commandPublishRecord);

    auto thread = std::make_unique<QThread>();
    executor->moveToThread(thread.get());
    // run is called on the worker thread, since the executor was moved there before the thread
    // starts.
    connect(thread.get(), &QThread::started, executor, &ZvCommandExecutor::run);
    // The executor, and with it the command and its timers, is deleted on the
    // worker thread as that thread ends.
    connect(thread.get(), &QThread::finished, executor, &QObject::deleteLater);
    QThread *started = thread.get();
    entry.thread = std::move(thread);
    // The entry is stored before the thread starts, so commandFinished can find it.
    m_running[key] = std::move(entry);
    started->start();
}

void ZvCommandDispatcher::commandPublish(const QString &id, const QString &output)
{
    Q_UNUSED(id)
    const QByteArray text = output.toUtf8() + '\n';
    std::fwrite(text.constData(), 1, size_t(text.size()), stdout);
    std::fflush(stdout);
}

void ZvCommandDispatcher::commandPublishRecord(const QString &id, const QString &recordJson)
{
    if (!m_restClient)
        return;
    auto it = m_running.find(id);
    // An id not found in m_running is published with relation true.
    const bool relation = it != m_running.end() ? it->second.relation : true;
    m_restClient->collectPublishedRecord(id, relation, recordJson);
}

void ZvCommandDispatcher::commandFinished(const QString &id, bool succeeded)
{
    bool published = true;
    auto it = m_running.find(id);
    if (it != m_running.end()) {
        if (m_restClient) {
            // The current time in ms keys the command in m_publishTimes until onRestPublishEnd
            // removes it.
            const QString stamp = QString::number(QDateTime::currentMSecsSinceEpoch());
            m_publishTimes[stamp] = it->second.options.command;
            m_restClient->handleCommandFinished(id, stamp);
        }
        // The worker thread is stopped before the finish line is logged and before publishing is
        // awaited.
        stopThread(it->second);
        qCInfo(lcCli) << QDateTime::currentMSecsSinceEpoch() << finishLine(it->second.options);
        if (m_restClient)
            published = waitForPublishing();
        m_running.erase(it);
    }
    // The exit code is success only when the command succeeded and, with REST, publishing ended;
    // an unknown id still exits with the command's result.
    QCoreApplication::exit(succeeded && published ? ZvExitCode::kSuccess : ZvExitCode::kCommandFailed);
}

bool ZvCommandDispatcher::waitForPublishing()
{
    // kDefaultPublishWaitMs is the limit given to the client; false is logged as a failed publish
    // and turns the exit code into kCommandFailed.
    if (m_restClient->waitForPublishing(ZvRestClient::kDefaultPublishWaitMs)) {
        qCInfo(lcCli) << QString(m_logPrefix + QStringLiteral("Publishing to the asset service ended."));
        return true;
    }
    qCCritical(lcCli) << QString(m_logPrefix + QStringLiteral("[ERROR] Publishing to the asset service failed."));
    return false;
}

void ZvCommandDispatcher::onRestPublishEnd(const QString &ts)
{
    m_publishTimes.erase(ts);
}

QString ZvCommandDispatcher::finishLine(const ZvCommandOptions &options) const
{
    QString line = m_logPrefix + QStringLiteral("Command: '") + options.command + QStringLiteral("'");
    if (!options.ipAddress.isEmpty())
        line += QStringLiteral(", address: '") + options.ipAddress + QStringLiteral("'");
    if (!options.serialNumber.isEmpty())
        line += QStringLiteral(", serial: '") + options.serialNumber + QStringLiteral("'");
    return line + QStringLiteral(" finished.");
}

void ZvCommandDispatcher::stopThread(ZvRunningCommand &entry)
{
    // An entry without a thread is left as it is.
    if (!entry.thread)
        return;
    // A thread that has already stopped is simply deleted; a running one is asked to quit and
    // given up to kThreadStopTimeoutMs.
    if (entry.thread->isRunning()) {
        entry.thread->quit();
        if (!entry.thread->wait(kThreadStopTimeoutMs)) {
            qCWarning(lcCli) << QString(m_logPrefix + QStringLiteral("worker thread did not stop"));
            // Leave the thread object to the process exit rather than
            // deleting a running thread.
            (void)entry.thread.release();
            return;
        }
    }
    entry.thread.reset();
}
