#pragma once

#include "vyrexfirmwareupdateinterface.h"

#include <QDeadlineTimer>
#include <QList>
#include <QSignalSpy>
#include <QStringList>
#include <QTest>
#include <QVariant>

#include <functional>

// Runs one firmware update in a lab test and collects everything the engine
// reported: the status lines, the state signals and the completions. The run
// is started by a callback while the spies are already listening, waited for
// until the first completion or a deadline, and then left alone for a short
// settle time so that anything sent after the completion is caught too.
namespace FirmwareRun {

// How long a test waits for the completion and how long it keeps listening
// after it.
struct Limits
{
    int timeoutMs;
    int settleMs;
};

// Everything one run reported.
struct RunResult
{
    QStringList lines;
    QList<QList<QVariant>> states;
    QList<bool> completions;

    qsizetype indexOf(const QString &line) const { return lines.indexOf(line); }
};

// How often the wait for the completion wakes up to look at the deadline.
constexpr int kPollMs = 500;

inline RunResult run(VyrexFirmwareUpdateInterface &engine, const Limits &limits,
                     const std::function<void()> &start)
{
    QSignalSpy lines(&engine, &VyrexFirmwareUpdateInterface::signalFirmwareUpdateStatus);
    QSignalSpy states(&engine, &VyrexFirmwareUpdateInterface::signalUpdateFirmwareState);
    QSignalSpy completions(&engine, qOverload<bool>(&VyrexFirmwareUpdateInterface::signalFirmwareUpdateComplete));
    start();
    QDeadlineTimer deadline(limits.timeoutMs);
    while (completions.isEmpty() && !deadline.hasExpired())
        completions.wait(kPollMs);
    // Nothing more may follow the completion (late replies included).
    QTest::qWait(limits.settleMs);
    RunResult result;
    for (const QList<QVariant> &line : std::as_const(lines))
        result.lines << line.at(0).toString();
    for (const QList<QVariant> &state : std::as_const(states))
        result.states << state;
    for (const QList<QVariant> &completion : std::as_const(completions))
        result.completions << completion.at(0).toBool();
    return result;
}

} // namespace FirmwareRun
