/*
 * Holds process-wide ports, HTTP time budgets and a wait factor in atomics, so any thread may read
 * or set them without locking. The two failure handlers share one mutex. reportBindFailure and
 * warn copy the handler out under that mutex and call it after releasing it, so a handler may
 * install another handler without deadlocking. reset restores every value and clears both
 * handlers, which puts the default logging and exit behaviour back in place.
 */
#include "keypadseams.h"

#include "keypadconstants.h"
#include "keypadlog.h"

#include <QDebug>
#include <QDeadlineTimer>
#include <QEventLoop>
#include <QTimer>

#include <atomic>
#include <cstdlib>
#include <mutex>

namespace {
// Interval at which wait re-checks its condition, so a condition that becomes true is noticed
// after at most about this long.
constexpr int kPollMs = 5;

std::atomic<quint16> g_httpPort{KeypadConstants::kHttpPort};
std::atomic<quint16> g_queryPort{KeypadConstants::kQueryPort};
std::atomic<quint16> g_heartbeatPort{KeypadConstants::kHeartbeatPort};
std::atomic<int> g_connectMs{KeypadConstants::kHttpConnectTimeoutMs};
std::atomic<int> g_readMs{KeypadConstants::kHttpReadTimeoutMs};
std::atomic<double> g_waitScale{1.0};

std::mutex g_handlerLock;
KeypadSeams::BindFailureHandler g_bindFailure;
KeypadSeams::WarningHandler g_warning;
} // namespace

namespace KeypadSeams {

quint16 httpPort() { return g_httpPort.load(); }
void setHttpPort(quint16 port) { g_httpPort.store(port); }

int httpConnectTimeoutMs() { return g_connectMs.load(); }
int httpReadTimeoutMs() { return g_readMs.load(); }

void setHttpTimeouts(int connectMs, int readMs)
{
    g_connectMs.store(connectMs);
    g_readMs.store(readMs);
}

quint16 queryPort() { return g_queryPort.load(); }
quint16 heartbeatPort() { return g_heartbeatPort.load(); }

void setUdpPorts(quint16 queryPort, quint16 heartbeatPort)
{
    g_queryPort.store(queryPort);
    g_heartbeatPort.store(heartbeatPort);
}

void setWaitScale(double scale) { g_waitScale.store(scale < 0 ? 0 : scale); }

// Rounds to the nearest millisecond: 25 ms at scale 0.5 gives 12.5 + 0.5 = 13, and scale 0 turns
// every non-negative wait into 0.
int scaledWaitMs(int milliseconds) { return int(milliseconds * g_waitScale.load() + 0.5); }

void wait(int milliseconds, const std::function<bool()> &until)
{
    // A local event loop keeps timers, sockets and queued calls running while the caller blocks;
    // it ends when the end timer fires or the poll finds `until` true.
    QEventLoop loop;
    QTimer end;
    end.setSingleShot(true);
    end.setTimerType(Qt::PreciseTimer);
    QObject::connect(&end, &QTimer::timeout, &loop, &QEventLoop::quit);
    QTimer poll;
    if (until) {
        // A condition that is already true returns before any loop is entered, so no events are
        // processed at all.
        if (until())
            return;
        QObject::connect(&poll, &QTimer::timeout, &loop, [&loop, &until] {
            if (until())
                loop.quit();
        });
        poll.start(kPollMs);
    }
    // With scale 0 the single-shot end timer has zero delay, so the loop quits as soon as it first
    // processes timers.
    end.start(scaledWaitMs(milliseconds));
    loop.exec();
}

void setBindFailureHandler(BindFailureHandler handler)
{
    std::lock_guard locker(g_handlerLock);
    g_bindFailure = std::move(handler);
}

void reportBindFailure(const QString &text)
{
    BindFailureHandler handler;
    {
        std::lock_guard locker(g_handlerLock);
        handler = g_bindFailure;
    }
    // An installed handler decides what happens and this returns normally; only without one is the
    // text logged and the process ended with exit code 1.
    if (handler) {
        handler(text);
        return;
    }
    qCCritical(lcKeypad).noquote() << text;
    std::exit(1);
}

void setWarningHandler(WarningHandler handler)
{
    std::lock_guard locker(g_handlerLock);
    g_warning = std::move(handler);
}

void warn(const QString &title, const QString &text)
{
    WarningHandler handler;
    {
        std::lock_guard locker(g_handlerLock);
        handler = g_warning;
    }
    if (handler)
        handler(title, text);
    else
        qCWarning(lcKeypad).noquote() << title << ":" << text;
}

void reset()
{
    g_httpPort.store(KeypadConstants::kHttpPort);
    setUdpPorts(KeypadConstants::kQueryPort, KeypadConstants::kHeartbeatPort);
    setHttpTimeouts(KeypadConstants::kHttpConnectTimeoutMs, KeypadConstants::kHttpReadTimeoutMs);
    setWaitScale(1.0);
    setBindFailureHandler({});
    setWarningHandler({});
}

} // namespace KeypadSeams
