/*
 * Starts a lab peer by running its script with python3 inside a network namespace through ip netns
 * exec. It then reads standard output until the output contains ready, the process ends, or
 * kStartWaitMs runs out. stop ends the process with terminate and falls back to kill.
 */
#include "labsimulator.h"

#include <QDeadlineTimer>
#include <QFileInfo>

namespace {
constexpr int kStopWaitMs = 5000;
constexpr int kReadPollMs = 100;
} // namespace

bool LabSimulator::start(const QString &script, const QString &ns, const QString &configPath,
                         const QStringList &extraArguments)
{
    // With forwarding, the peer's standard error goes straight to the test's own; otherwise it
    // stays buffered for errorText.
    m_process.setProcessChannelMode(m_forwardErrors ? QProcess::ForwardedErrorChannel
                                                    : QProcess::SeparateChannels);
    // The peers import their packages from beside the script.
    m_process.setWorkingDirectory(QFileInfo(script).absolutePath());
    QStringList arguments{QStringLiteral("netns"), QStringLiteral("exec"), ns, QStringLiteral("python3"), script};
    if (!configPath.isEmpty())
        arguments << QStringLiteral("--config") << configPath;
    m_process.start(QStringLiteral("ip"), arguments + extraArguments);
    if (!m_process.waitForStarted())
        return false;
    QDeadlineTimer deadline(kStartWaitMs);
    QByteArray output;
    // Output is accumulated across reads, so a ready split over two reads is still found; a
    // process that exits early ends the wait, and start then returns false unless ready was
    // already seen.
    while (!output.contains("ready") && !deadline.hasExpired() && m_process.state() != QProcess::NotRunning) {
        m_process.waitForReadyRead(kReadPollMs);
        output += m_process.readAllStandardOutput();
    }
    return output.contains("ready");
}

void LabSimulator::stop()
{
    if (m_process.state() == QProcess::NotRunning)
        return;
    m_process.terminate();
    // terminate lets the peer shut down by itself; if it has not finished within 5 s it is killed
    // and waited for again.
    if (!m_process.waitForFinished(kStopWaitMs))
        m_process.kill();
    m_process.waitForFinished(kStopWaitMs);
}

QString LabSimulator::errorText()
{
    return QString::fromUtf8(m_process.readAllStandardError());
}
