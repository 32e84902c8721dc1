#pragma once

#include "manualclock.h"

#include <functional>

// A manual clock that calls `abort` once a blocking pause has taken it to
// `abortAtMs` or beyond, as a quit from another thread would set a job's
// abort flag while the job sits in a pause.
class AbortingClock : public ManualClock
{
public:
    AbortingClock(qint64 abortAtMs, std::function<void()> abort)
        : m_abortAt(abortAtMs)
        , m_abort(std::move(abort))
    {
    }

    void sleep(int milliseconds) override
    {
        ManualClock::sleep(milliseconds);
        if (!m_aborted && now() >= m_abortAt) {
            m_aborted = true;
            m_abort();
        }
    }

private:
    const qint64 m_abortAt;
    const std::function<void()> m_abort;
    bool m_aborted = false;
};
