/*
 * Runs a Python device simulator inside a given network namespace through `ip netns exec`, handing
 * it a JSON configuration and a record path in a temporary directory. start() writes the
 * configuration, launches the process and waits for "ready" on its standard output, and stop()
 * terminates it, killing it after a grace period. The record file holds one JSON object per line;
 * records() parses the whole file again on each call, and countRecords() and waitForRecords() poll
 * it that way. clearRecords() empties the file between steps.
 */
#include "vyrexsimpeer.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QFile>
#include <QJsonDocument>
#include <QThread>

#include <algorithm>

namespace {
// Python start-up under a fully loaded test run can take well over 10 s.
constexpr int kStartTimeoutMs = 30000;
// Grace period after terminate() before the process is killed.
constexpr int kStopTimeoutMs = 3000;
constexpr int kPollMs = 20;
} // namespace

VyrexSimPeer::~VyrexSimPeer()
{
    // Ends the simulator so it cannot outlive the peer that owns its process.
    stop();
}

bool VyrexSimPeer::start(const QString &ns, const QJsonObject &configuration,
                         const QStringList &extraArguments)
{
    if (!m_directory.isValid()) {
        m_error = QStringLiteral("no temporary directory for the simulator");
        return false;
    }
    const QString configPath = m_directory.filePath(QStringLiteral("devices.json"));
    m_recordPath = m_directory.filePath(QStringLiteral("record.jsonl"));
    QFile config(configPath);
    if (!config.open(QIODevice::WriteOnly)
        || config.write(QJsonDocument(configuration).toJson()) < 0) {
        m_error = QStringLiteral("cannot write ") + configPath;
        return false;
    }
    config.close();

    m_process = std::make_unique<QProcess>();
    m_process->setProcessChannelMode(QProcess::ForwardedErrorChannel);
    // extraArguments go after the record path, so they follow the fixed options on the simulator's
    // command line.
    m_process->start(QStringLiteral("ip"),
                     QStringList{QStringLiteral("netns"), QStringLiteral("exec"), ns,
                                 QStringLiteral("python3"), QStringLiteral(VYREXSIM_SCRIPT),
                                 QStringLiteral("--config"), configPath,
                                 QStringLiteral("--record"), m_recordPath}
                         + extraArguments);
    QByteArray output;
    QDeadlineTimer deadline(kStartTimeoutMs);
    // Stops on "ready", on the deadline, or when the process exits early. Output is accumulated
    // because "ready" may arrive split across reads.
    while (!output.contains("ready") && !deadline.hasExpired()
           && m_process->state() != QProcess::NotRunning) {
        m_process->waitForReadyRead(100);
        output += m_process->readAllStandardOutput();
    }
    if (!output.contains("ready")) {
        m_error = QStringLiteral("the simulator did not start in ") + ns;
        // stop() also resets m_process, so isRunning() reports false after a failed start.
        stop();
        return false;
    }
    return true;
}

void VyrexSimPeer::stop()
{
    if (!m_process)
        return;
    m_process->terminate();
    if (!m_process->waitForFinished(kStopTimeoutMs)) {
        m_process->kill();
        // With no argument this waits with the default timeout after the kill.
        m_process->waitForFinished();
    }
    m_process.reset();
}

bool VyrexSimPeer::isRunning() const
{
    return m_process && m_process->state() == QProcess::Running;
}

// The simulator appends to its record, so after truncation its next line
// starts the file again.
void VyrexSimPeer::clearRecords()
{
    QFile file(m_recordPath);
    if (file.exists())
        file.resize(0);
}

QList<QJsonObject> VyrexSimPeer::records() const
{
    QList<QJsonObject> lines;
    QFile file(m_recordPath);
    // A missing record, for example before the simulator has written anything, yields an empty
    // list.
    if (!file.open(QIODevice::ReadOnly))
        return lines;
    const QList<QByteArray> rows = file.readAll().split('\n');
    for (const QByteArray &row : rows) {
        // Skips blank rows such as the one after the trailing newline; a row that is not valid
        // JSON still appends an empty object.
        if (!row.trimmed().isEmpty())
            lines.append(QJsonDocument::fromJson(row).object());
    }
    return lines;
}

qsizetype VyrexSimPeer::countRecords(const std::function<bool(const QJsonObject &)> &match) const
{
    const QList<QJsonObject> lines = records();
    return std::count_if(lines.cbegin(), lines.cend(), match);
}

bool VyrexSimPeer::waitForRecords(const std::function<bool(const QJsonObject &)> &match,
                                  qsizetype count, int timeoutMs) const
{
    QDeadlineTimer deadline(timeoutMs);
    // Each round reparses the whole record file.
    while (countRecords(match) < count) {
        if (deadline.hasExpired())
            return false;
        // The program under test keeps handling its own events meanwhile.
        QCoreApplication::processEvents(QEventLoop::AllEvents, kPollMs);
        // Together with processEvents, each round waits up to about twice kPollMs.
        QThread::msleep(kPollMs);
    }
    return true;
}
