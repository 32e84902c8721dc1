#pragma once

// A clock that moves only when the test says so: timers armed on it fire,
// in order of their due time, during `advance`.
#include "deviceclock.h"

#include <QPointer>

#include <algorithm>
#include <functional>
#include <vector>

class ManualClock : public DeviceClock
{
public:
    qint64 now() const override { return m_now; }

    void singleShot(int milliseconds, QObject *context, std::function<void()> function) override
    {
        m_timers.push_back({m_now + milliseconds, m_sequence++, context, std::move(function)});
    }

    bool wait(int milliseconds, const std::function<bool()> &stop = {}) override
    {
        if (stop && stop())
            return false;
        advance(milliseconds);
        return true;
    }

    int scaled(int milliseconds) const override { return std::max(0, milliseconds); }

    // Moves the time on, firing every timer due by then (never one whose
    // context is gone).
    void advance(qint64 milliseconds)
    {
        const qint64 end = m_now + milliseconds;
        for (;;) {
            auto next = std::min_element(m_timers.begin(), m_timers.end(), [](const Timer &a, const Timer &b) {
                return a.due != b.due ? a.due < b.due : a.sequence < b.sequence;
            });
            if (next == m_timers.end() || next->due > end)
                break;
            Timer timer = std::move(*next);
            m_timers.erase(next);
            m_now = timer.due;
            if (timer.context)
                timer.function();
        }
        m_now = end;
    }

    int armed() const { return int(m_timers.size()); }

private:
    struct Timer
    {
        qint64 due;
        quint64 sequence;
        QPointer<QObject> context;
        std::function<void()> function;
    };
    qint64 m_now = 0;
    quint64 m_sequence = 0;
    std::vector<Timer> m_timers;
};
