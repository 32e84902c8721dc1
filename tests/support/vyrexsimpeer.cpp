/*
 * Runs the simulated devices through a LabSimulator. start writes the test's configuration as JSON
 * into a temporary directory and launches the script with --record pointing at a JSON-lines file
 * in that directory. Failures leave a message in m_error. Tests read that file back with records,
 * count matching lines, or poll with waitForRecords; clearRecords truncates it. The destructor
 * calls stop.
 */
#include "vyrexsimpeer.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QFile>
#include <QJsonDocument>
#include <QThread>

#include <algorithm>

namespace {
// Both the event-processing slice and the sleep between polls in waitForRecords use this.
constexpr int kPollMs = 20;
} // namespace

VyrexSimPeer::~VyrexSimPeer()
{
    stop();
}

bool VyrexSimPeer::start(const QString &ns, const QJsonObject &configuration,
                         const QStringList &extraArguments)
{
    // The temporary directory can fail to be created, and nothing can be written without it.
    if (!m_directory.isValid()) {
        m_error = QStringLiteral("no temporary directory for the simulator");
        return false;
    }
    const QString configPath = m_directory.filePath(QStringLiteral("devices.json"));
    // Until start has set this path, records() opens nothing and returns an empty list.
    m_recordPath = m_directory.filePath(QStringLiteral("record.jsonl"));
    QFile config(configPath);
    if (!config.open(QIODevice::WriteOnly)
        || config.write(QJsonDocument(configuration).toJson()) < 0) {
        m_error = QStringLiteral("cannot write ") + configPath;
        return false;
    }
    config.close();

    m_simulator.setForwardErrors(true);
    if (!m_simulator.start(QStringLiteral(VYREXSIM_SCRIPT), ns, configPath,
                           QStringList{QStringLiteral("--record"), m_recordPath} + extraArguments)) {
        m_error = QStringLiteral("the simulator did not start in ") + ns;
        // Stopping here clears whatever the failed start left behind.
        stop();
        return false;
    }
    return true;
}

void VyrexSimPeer::stop()
{
    m_simulator.stop();
}

bool VyrexSimPeer::isRunning() const
{
    return m_simulator.isRunning();
}

// The simulator appends to its record, so after truncation its next line
// starts the file again.
void VyrexSimPeer::clearRecords()
{
    QFile file(m_recordPath);
    // A record that was never created is left alone.
    if (file.exists())
        file.resize(0);
}

QList<QJsonObject> VyrexSimPeer::records() const
{
    QList<QJsonObject> lines;
    QFile file(m_recordPath);
    if (!file.open(QIODevice::ReadOnly))
        return lines;
    // A line that is not valid JSON becomes an empty object, which a match normally rejects.
    const QList<QByteArray> rows = file.readAll().split('\n');
    for (const QByteArray &row : rows) {
        if (!row.trimmed().isEmpty())
            lines.append(QJsonDocument::fromJson(row).object());
    }
    return lines;
}

qsizetype VyrexSimPeer::countRecords(const std::function<bool(const QJsonObject &)> &match) const
{
    const QList<QJsonObject> lines = records();
    // The file is read again on every call, so each count sees the latest lines.
    return std::count_if(lines.cbegin(), lines.cend(), match);
}

bool VyrexSimPeer::waitForRecords(const std::function<bool(const QJsonObject &)> &match,
                                  qsizetype count, int timeoutMs) const
{
    QDeadlineTimer deadline(timeoutMs);
    while (countRecords(match) < count) {
        if (deadline.hasExpired())
            return false;
        // The program under test keeps handling its own events meanwhile.
        QCoreApplication::processEvents(QEventLoop::AllEvents, kPollMs);
        // processEvents returns as soon as no events are left, so the sleep keeps each poll about
        // 20 ms apart.
        QThread::msleep(kPollMs);
    }
    return true;
}
