/*
 * Gives an object the clock it waits on: a stored pointer when one is set, otherwise the
 * process-wide clock. setTimeScale creates or rescales an owned clock and points the stored
 * pointer at it.
 */
#include "clockedobject.h"

#include "deviceclock.h"

ClockedObject::ClockedObject() = default;

ClockedObject::~ClockedObject() = default;

DeviceClock *ClockedObject::clock() const
{
    DeviceClock *clock = m_clock.load();
    return clock ? clock : DeviceClock::system();
}

void ClockedObject::setClock(DeviceClock *clock)
{
    m_clock.store(clock);
}

void ClockedObject::setTimeScale(double scale)
{
    if (m_ownClock)
        m_ownClock->setTimeScale(scale);
    else
        m_ownClock = std::make_unique<RealDeviceClock>(scale);
    m_clock.store(m_ownClock.get());
}
