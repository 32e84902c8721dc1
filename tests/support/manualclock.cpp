/*
 * Drives a test clock's queue of single-shots. singleShot queues each shot with its due time and
 * an arming counter. advance, advanceToNext, wait and runUntil all go through runNextDue, which
 * takes the earliest shot (by due time, then by arming order), moves m_now up to it, runs it if
 * its context still lives, and then processes posted events. advance and wait end by setting the
 * time to their target, unless a wait inside a shot already moved it further.
 */
#include "manualclock.h"

#include <QCoreApplication>

#include <algorithm>

void ManualClock::singleShot(int milliseconds, QObject *context, std::function<void()> function)
{
    // hasContext is kept apart from the QPointer so that a shot armed with no context always runs.
    // A shot whose context was destroyed has a null pointer and is dropped. A negative delay
    // clamps to 0, so it is due now.
    m_pending.append(Shot{m_now + scaled(milliseconds), m_order++, context != nullptr, QPointer<QObject>(context),
                          std::move(function)});
}

qint64 ManualClock::nextDue() const
{
    if (m_pending.isEmpty())
        return -1;
    const auto earliest = std::min_element(m_pending.cbegin(), m_pending.cend(), [](const Shot &a, const Shot &b) {
        // Ties go to the earlier armed: two shots due at 100, armed third and fifth, run third
        // then fifth.
        return a.due != b.due ? a.due < b.due : a.order < b.order;
    });
    return earliest->due;
}

bool ManualClock::runNextDue(qint64 until)
{
    if (m_pending.isEmpty())
        return false;
    const auto earliest = std::min_element(m_pending.begin(), m_pending.end(), [](const Shot &a, const Shot &b) {
        return a.due != b.due ? a.due < b.due : a.order < b.order;
    });
    if (earliest->due > until)
        return false;
    // The shot is taken out before it runs, because the function may arm new shots or wait, and
    // that changes m_pending under the iterator.
    Shot shot = std::move(*earliest);
    m_pending.erase(earliest);
    // A shot left behind by sleep() runs late, at the current time; the clock never goes back.
    m_now = std::max(m_now, shot.due);
    if (!shot.hasContext || shot.context)
        shot.function();
    // This lets queued deliveries (such as injectLater replies) land before the next shot is
    // chosen.
    QCoreApplication::processEvents();
    return true;
}

void ManualClock::advance(qint64 milliseconds)
{
    const qint64 until = m_now + std::max<qint64>(0, milliseconds);
    QCoreApplication::processEvents();
    while (runNextDue(until)) {
    }
    // A wait inside a single-shot may have moved the time further already.
    m_now = std::max(m_now, until);
}

bool ManualClock::advanceToNext()
{
    const qint64 due = nextDue();
    if (due < 0)
        return false;
    // With now 100 and next due 250 this advances by 150, which also runs every other shot due at
    // 250.
    advance(due - m_now);
    return true;
}

bool ManualClock::wait(int milliseconds, const std::function<bool()> &stop)
{
    // stop is asked once before any shot runs and again after each one.
    const qint64 until = m_now + scaled(milliseconds);
    QCoreApplication::processEvents();
    if (stop && stop())
        return false;
    while (runNextDue(until)) {
        if (stop && stop())
            return false;
    }
    // A wait inside a single-shot may have moved the time further already.
    m_now = std::max(m_now, until);
    return true;
}

bool ManualClock::runUntil(const std::function<bool()> &done, qint64 limitMs)
{
    // The limit counts from the start: at 1000 with limitMs 500, a shot due at 1600 is never run
    // and the result is false.
    const qint64 limit = m_now + std::max<qint64>(0, limitMs);
    QCoreApplication::processEvents();
    while (!done()) {
        const qint64 due = nextDue();
        if (due < 0 || due > limit)
            return false;
        advance(due - m_now);
    }
    return true;
}
