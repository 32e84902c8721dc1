#pragma once

#include <atomic>
#include <memory>

class DeviceClock;
class RealDeviceClock;

// The clock an object of the device library waits on, as a base of that
// object: a clock it was given (not owned), a real clock of its own at a
// time scale, or else the process-wide clock. Any thread may ask for it; it
// is set while the object is being set up, before anything waits on it.
class ClockedObject
{
public:
    ClockedObject(const ClockedObject &) = delete;
    ClockedObject &operator=(const ClockedObject &) = delete;

    // The clock of every time-out and pause of the object; never null.
    DeviceClock *clock() const;
    // `clock` (not owned) from now on; null means the process-wide clock.
    void setClock(DeviceClock *clock);
    // Gives the object a real clock of its own at `scale` (1.0: the real
    // schedule; a value that is not positive means 1.0); tests use a smaller
    // one to run quickly. A second call changes the scale of that same clock,
    // so a timer armed on it stays valid.
    void setTimeScale(double scale);

protected:
    ClockedObject();
    ~ClockedObject();

private:
    std::atomic<DeviceClock *> m_clock{nullptr};
    std::unique_ptr<RealDeviceClock> m_ownClock;
};
