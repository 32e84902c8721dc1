#pragma once

#include <QtGlobal>

#include <atomic>
#include <functional>

class QObject;
class QTimer;

// The one way the device library reads the time and waits. Code that waits
// for a device (a pause after a reset, the spacing of frames, a reply's
// time-out) asks a clock instead of sleeping, so that
//  - a long wait never blocks its thread: abort requests, replies and a
//    caller's watchdog keep running meanwhile;
//  - tests can run the schedule faster (a time scale for the whole process,
//    or for one user) and, later, by hand.
// Durations are given in milliseconds of the real schedule; the clock turns
// them into the time that actually passes.
class DeviceClock
{
public:
    virtual ~DeviceClock() = default;

    // Milliseconds since an arbitrary start, never going back: the real
    // time for a real clock (a test clock moves when told).
    virtual qint64 now() const = 0;

    // Calls `function` once from the event loop of `context`'s thread when
    // `milliseconds` of the schedule have passed; never when `context` is
    // destroyed first.
    virtual void singleShot(int milliseconds, QObject *context, std::function<void()> function) = 0;

    // Returns when `milliseconds` of the schedule have passed, running the
    // calling thread's event loop meanwhile, or earlier, with false, once
    // `stop` (when given) returns true (it is asked every few milliseconds)
    // or the thread is asked to quit. Everything the event loop delivers
    // runs inside the wait, deferred deletes included: a caller that may be
    // deleted meanwhile (an object of a state machine's step, for one) ends
    // its step with a single-shot instead.
    virtual bool wait(int milliseconds, const std::function<bool()> &stop = {}) = 0;

    // The time that actually passes for `milliseconds` of the schedule,
    // rounded, never below zero (for timers that are not yet on the clock).
    virtual int scaled(int milliseconds) const = 0;

    // Starts `timer` (single-shot, in the calling thread, which it lives in)
    // to time out after `milliseconds` of the schedule, when this clock runs
    // on the real time; stopping the timer then calls the time-out off at
    // once. Returns false, starting nothing, for a clock that runs its
    // single-shots itself (a test clock): use singleShot there.
    virtual bool startRealTimer(QTimer *timer, int milliseconds);

    // Blocks the calling thread for `milliseconds` of the schedule without
    // running its event loop, for the few steps whose callers rely on them
    // blocking and must not be re-entered meanwhile (each says why). The real
    // clock sleeps for scaled(milliseconds); a test clock moves its time on.
    virtual void sleep(int milliseconds);

    // The process-wide clock: the real time, run at the process's time
    // scale.
    static DeviceClock *system();
    // Sets the process's time scale (1.0: the real schedule; a value that is
    // not positive means 1.0). Tests set it before anything waits.
    static void setSystemTimeScale(double scale);
    static double systemTimeScale();
};

// The real time at a time scale: `scale` multiplies every duration (1.0: the
// real schedule; a value that is not positive means 1.0).
class RealDeviceClock : public DeviceClock
{
public:
    explicit RealDeviceClock(double scale = 1.0);

    qint64 now() const override;
    void singleShot(int milliseconds, QObject *context, std::function<void()> function) override;
    bool wait(int milliseconds, const std::function<bool()> &stop = {}) override;
    int scaled(int milliseconds) const override;
    bool startRealTimer(QTimer *timer, int milliseconds) override;

    double timeScale() const;
    void setTimeScale(double scale);

private:
    // Any thread may read it.
    std::atomic<double> m_scale;
};
