#pragma once

#include "deviceclock.h"

#include <QList>
#include <QPointer>

#include <functional>

// A clock for tests that moves only when told. Single-shots wait in a queue
// and run, in the order they fall due (those due at the same time in the
// order they were armed), while the test advances the time; each runs with
// now() at its own due time, so a test reads the exact spacing of what a
// protocol step sent. A wait inside a step advances the clock by its length
// at once. One thread only; no time scale (scaled() is the identity).
class ManualClock : public DeviceClock
{
public:
    // Starts at `start` milliseconds.
    explicit ManualClock(qint64 start = 0) : m_now(start) {}

    qint64 now() const override { return m_now; }
    void singleShot(int milliseconds, QObject *context, std::function<void()> function) override;
    // Advances the clock by `milliseconds` (running what falls due and the
    // thread's posted events), or stops early, with false, once `stop`
    // returns true; it is asked before every single-shot that runs.
    bool wait(int milliseconds, const std::function<bool()> &stop = {}) override;
    int scaled(int milliseconds) const override { return milliseconds > 0 ? milliseconds : 0; }
    // Moves the time on by `milliseconds` and runs nothing: a blocked thread
    // runs the single-shots that fell due meanwhile only at the next advance
    // or wait (late, at that time).
    void sleep(int milliseconds) override { m_now += scaled(milliseconds); }

    // Moves the time on by `milliseconds`, running every single-shot that
    // falls due on the way (also those armed meanwhile), and the thread's
    // posted events after each.
    void advance(qint64 milliseconds);
    // Moves the time to the next pending single-shot and runs it (with any
    // due at the same time); false when none is pending.
    bool advanceToNext();
    // Runs single-shots in order until `done` returns true, none is pending
    // or the time has moved on by `limitMs`; returns whether `done` held.
    bool runUntil(const std::function<bool()> &done, qint64 limitMs);

    // How many single-shots are pending (those whose context is gone
    // included until their time comes).
    int pendingCount() const { return int(m_pending.size()); }
    // When the next pending single-shot falls due; -1 when none is pending.
    qint64 nextDue() const;

private:
    struct Shot
    {
        qint64 due;
        quint64 order;
        bool hasContext;
        QPointer<QObject> context;
        std::function<void()> function;
    };

    // Runs the earliest shot due at or before `until`; false when none is.
    bool runNextDue(qint64 until);

    qint64 m_now;
    quint64 m_order = 0;
    QList<Shot> m_pending;
};
