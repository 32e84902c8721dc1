/*
 * Chooses the DeviceClock an access-layer object waits on: a clock it was given, a scaled clock of
 * its own, or the system clock when none is set.
 */
#include "clocksetting.h"

#include "deviceclock.h"

ClockSetting::ClockSetting() = default;

ClockSetting::~ClockSetting() = default;

DeviceClock *ClockSetting::clock() const
{
    DeviceClock *clock = m_clock.load();
    return clock ? clock : DeviceClock::system();
}

void ClockSetting::setClock(DeviceClock *clock)
{
    m_clock.store(clock);
}

void ClockSetting::setTimeScale(double scale)
{
    if (m_ownClock)
        m_ownClock->setTimeScale(scale);
    else
        m_ownClock = std::make_unique<RealDeviceClock>(scale);
    // Replaces any clock given earlier through setClock.
    m_clock.store(m_ownClock.get());
}
