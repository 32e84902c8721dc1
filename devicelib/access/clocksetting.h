#pragma once

#include <atomic>
#include <memory>

class DeviceClock;
class RealDeviceClock;

// The clock one object of the access layer waits on: a clock it was given
// (not owned), a real clock of its own at a time scale, or else the
// process-wide clock. Any thread may ask for it; it is set while the object
// is being set up, before anything waits on it.
class ClockSetting
{
public:
    ClockSetting();
    ~ClockSetting();
    ClockSetting(const ClockSetting &) = delete;
    ClockSetting &operator=(const ClockSetting &) = delete;

    // Never null.
    DeviceClock *clock() const;
    // `clock` (not owned) from now on; null means the process-wide clock.
    void setClock(DeviceClock *clock);
    // A real clock of the object's own at `scale` (1.0: the real schedule; a
    // value that is not positive means 1.0). A second call changes the scale
    // of that same clock, so a timer armed on it stays valid.
    void setTimeScale(double scale);

private:
    std::atomic<DeviceClock *> m_clock{nullptr};
    std::unique_ptr<RealDeviceClock> m_ownClock;
};
