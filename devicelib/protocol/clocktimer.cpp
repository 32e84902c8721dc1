#include "clocktimer.h"

#include "deviceclock.h"

#include <QThread>
#include <QTimer>

ClockTimer::ClockTimer(QObject *parent) : ClockTimer(std::function<DeviceClock *()>(), parent) {}

ClockTimer::ClockTimer(std::function<DeviceClock *()> clock, QObject *parent) : QObject(parent), m_clock(std::move(clock))
{
}

ClockTimer::~ClockTimer() = default;

DeviceClock *ClockTimer::currentClock() const
{
    DeviceClock *clock = m_clock ? m_clock() : nullptr;
    return clock ? clock : DeviceClock::system();
}

void ClockTimer::start()
{
    m_active = true;
    arm();
}

void ClockTimer::start(int milliseconds)
{
    m_interval = milliseconds;
    start();
}

void ClockTimer::stop()
{
    ++m_generation;
    m_active = false;
    if (m_realTimer)
        m_realTimer->stop();
}

void ClockTimer::arm()
{
    const quint64 generation = ++m_generation;
    DeviceClock *clock = currentClock();
    if (!m_realTimer) {
        m_realTimer = new QTimer(this);
        connect(m_realTimer, &QTimer::timeout, this, &ClockTimer::fire);
    }
    if (clock->startRealTimer(m_realTimer, qMax(0, m_interval))) {
        stopWhenThreadEnds();
        return;
    }
    // A clock that runs its own single-shots (the real timer stays idle).
    m_realTimer->stop();
    clock->singleShot(qMax(0, m_interval), this, [this, generation] {
        if (generation == m_generation)
            fire();
    });
}

// A thread that ends stops the real timer it runs, in that thread: the owner
// may release this timer afterwards from its own thread (a reader whose
// owner quits mid-read), which could neither stop nor unregister it there.
void ClockTimer::stopWhenThreadEnds()
{
    QThread *current = QThread::currentThread();
    if (m_threadEndOf == current)
        return;
    disconnect(m_threadEnd);
    m_threadEndOf = current;
    QTimer *timer = m_realTimer;
    m_threadEnd = connect(current, &QThread::finished, timer, [timer] {
        if (timer->thread() == QThread::currentThread())
            timer->stop();
    }, Qt::DirectConnection);
}

void ClockTimer::fire()
{
    if (!m_active)
        return;
    // A repeating timer is armed again before its handler runs, so a
    // handler that stops or restarts it has the last word.
    if (m_singleShot)
        m_active = false;
    else
        arm();
    Q_EMIT timeout();
}
