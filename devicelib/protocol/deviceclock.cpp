#include "deviceclock.h"

#include <QDeadlineTimer>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QObject>
#include <QThread>
#include <QTimer>

#include <cmath>

namespace {

// How often a wait asks its stop condition.
constexpr int kStopPollMs = 10;

double validScale(double scale)
{
    return scale > 0.0 ? scale : 1.0;
}

} // namespace

void DeviceClock::sleep(int milliseconds)
{
    const int real = scaled(milliseconds);
    if (real > 0)
        QThread::msleep(ulong(real));
}

bool DeviceClock::startRealTimer(QTimer *, int)
{
    return false;
}

DeviceClock *DeviceClock::system()
{
    static RealDeviceClock clock;
    return &clock;
}

void DeviceClock::setSystemTimeScale(double scale)
{
    static_cast<RealDeviceClock *>(system())->setTimeScale(scale);
}

double DeviceClock::systemTimeScale()
{
    return static_cast<RealDeviceClock *>(system())->timeScale();
}

RealDeviceClock::RealDeviceClock(double scale) : m_scale(validScale(scale)) {}

double RealDeviceClock::timeScale() const
{
    return m_scale.load();
}

void RealDeviceClock::setTimeScale(double scale)
{
    m_scale.store(validScale(scale));
}

qint64 RealDeviceClock::now() const
{
    static const QElapsedTimer start = [] {
        QElapsedTimer timer;
        timer.start();
        return timer;
    }();
    return start.elapsed();
}

int RealDeviceClock::scaled(int milliseconds) const
{
    return qMax(0, int(std::lround(double(milliseconds) * timeScale())));
}

// Precise timers: the spacing of frames is part of what devices expect.
void RealDeviceClock::singleShot(int milliseconds, QObject *context, std::function<void()> function)
{
    QTimer::singleShot(scaled(milliseconds), Qt::PreciseTimer, context, std::move(function));
}

// The same precise timer as singleShot, owned by the caller.
bool RealDeviceClock::startRealTimer(QTimer *timer, int milliseconds)
{
    timer->setTimerType(Qt::PreciseTimer);
    timer->setSingleShot(true);
    timer->start(scaled(milliseconds));
    return true;
}

// A thread asked to quit (QThread::quit, QCoreApplication::quit) ends every
// event loop it runs, this one included, and any loop started after that
// returns at once: the wait reports it rather than spinning to its deadline
// as if it had passed.
bool RealDeviceClock::wait(int milliseconds, const std::function<bool()> &stop)
{
    const QDeadlineTimer deadline(scaled(milliseconds), Qt::PreciseTimer);
    if (stop && stop())
        return false;
    QEventLoop loop;
    bool ended = false;
    bool stopped = false;
    QTimer end;
    end.setSingleShot(true);
    end.setTimerType(Qt::PreciseTimer);
    QObject::connect(&end, &QTimer::timeout, &loop, [&] {
        ended = true;
        loop.quit();
    });
    QTimer poll;
    if (stop) {
        QObject::connect(&poll, &QTimer::timeout, &loop, [&] {
            if (stop()) {
                stopped = true;
                loop.quit();
            }
        });
        poll.start(kStopPollMs);
    }
    while (!stopped && !deadline.hasExpired()) {
        ended = false;
        end.start(int(qMax<qint64>(0, deadline.remainingTime())));
        loop.exec();
        if (!ended && !stopped)
            return false;
    }
    return !stopped;
}
