#pragma once

// Marks of the light-control task for the lab tests, and the count of its
// frame timer's own time-outs between them: what a test needs to judge the
// frames a simulated supply received by their sequence numbers and by the
// ticks of the timer that sent them, so that neither the machine's load nor
// the task's lag changes what is counted.
#include "labpeer.h"
#include "lightcontroltask.h"
#include "sequencenumbergenerator.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QMetaObject>
#include <QTest>
#include <QTimer>

#include <atomic>
#include <functional>
#include <memory>
#include <optional>

namespace LightControlLab {

// Runs `work` on the thread of `object` once that thread has handled every
// event posted to it before, and returns its result on the test's thread,
// where `back`, if given, runs on it first; nothing when it did not come
// back within the wait. Callable from the test's (main) thread only.
template<typename Result>
std::optional<Result> onObjectThread(QObject *object, std::function<Result()> work,
                                     std::function<void(Result &)> back = {})
{
    struct State
    {
        std::optional<Result> result;
        bool abandoned = false;
    };
    auto state = std::make_shared<State>();
    QObject *testThread = QCoreApplication::instance();
    QMetaObject::invokeMethod(
        object,
        [state, work, back, testThread] {
            Result result = work();
            QMetaObject::invokeMethod(
                testThread,
                [state, back, result]() mutable {
                    if (state->abandoned)
                        return;
                    if (back)
                        back(result);
                    state->result = result;
                },
                Qt::QueuedConnection);
        },
        Qt::QueuedConnection);
    if (!QTest::qWaitFor([&] { return state->result.has_value(); }, Lab::kWaitMs)) {
        state->abandoned = true;
        return std::nullopt;
    }
    return state->result;
}

// The time-outs of the light-control task's frame timer, counted from
// construction to destruction: the task's own QTimer, found by its name on
// the task's thread and counted there by a direct connection, so every
// time-out is counted whatever the timer's handlers do with it.
//
// The task sends a tick's frames in its handlers of that time-out, on its own
// thread and before it turns to any other event, drawing each datagram's
// sequence number as it writes it; a mark (below) is another event of that
// thread and reads the count there. So a time-out counted before a mark sent
// its frames with lower sequence numbers than the mark's, and one counted
// after it with higher ones: between two marks, every time-out counted sent
// its frames with numbers between theirs, and no frame is in flight at
// either edge. A tick that sends one frame to each of the task's interfaces
// therefore gives, between two marks, exactly as many frames to each as
// time-outs were counted; a timer that skips a tick shows fewer, however
// slowly the machine runs.
class FrameTicks
{
public:
    // Counting fails (isCounting() false) when the task has made no timers
    // yet (it does on the first page it is told) or did not answer within
    // the wait.
    explicit FrameTicks(LightControlTask *task)
    {
        if (!task)
            return;
        const std::shared_ptr<std::atomic<quint64>> ticks = m_ticks;
        const std::optional<QMetaObject::Connection> connection = onObjectThread<QMetaObject::Connection>(
            task, [task, ticks] {
                QTimer *timer =
                    task->findChild<QTimer *>(LightControlTask::kFrameTimerName, Qt::FindDirectChildrenOnly);
                if (!timer)
                    return QMetaObject::Connection();
                return QObject::connect(
                    timer, &QTimer::timeout, timer, [ticks] { ticks->fetch_add(1); }, Qt::DirectConnection);
            });
        if (connection)
            m_connection = *connection;
    }
    ~FrameTicks() { QObject::disconnect(m_connection); }
    FrameTicks(const FrameTicks &) = delete;
    FrameTicks &operator=(const FrameTicks &) = delete;

    bool isCounting() const { return bool(m_connection); }
    // The time-outs counted so far, read on any thread: for waiting. The
    // count to judge frames by is the marks'.
    quint64 count() const { return m_ticks->load(); }
    // The counter itself, read by a mark on the task's thread.
    std::shared_ptr<const std::atomic<quint64>> counter() const { return m_ticks; }

private:
    std::shared_ptr<std::atomic<quint64>> m_ticks = std::make_shared<std::atomic<quint64>>(0);
    QMetaObject::Connection m_connection;
};

// A point in the light-control task's work, taken on the task's thread after
// it has handled every request handed to it before the mark was asked for:
// a sequence number drawn there, the wall-clock time in seconds (the
// simulator's clock), the interval of the task's frame timer and, with a
// FrameTicks, the time-outs of that timer counted until then. The task
// writes each frame to the socket on its own thread as it handles a request
// or a tick of its timer, numbering it from the same counter, so the frames
// sent before the mark carry lower numbers than it and every later frame a
// higher one, however late the task got to them. The mark comes back to the
// test's thread behind everything the task signalled before it, and
// `counted` is what the caller's count gave at that point.
struct TaskMark
{
    quint32 sequence = 0;
    double time = 0;
    int frameInterval = 0;
    quint64 frameTicks = 0;
    qsizetype counted = 0;
    bool isValid() const { return sequence != 0; }
};

// The mark of `task` now; invalid when it did not come back within the
// wait. `ticks`, if given, is read on the task's thread; `count`, if given,
// runs on the test's thread when the mark comes back (never after this
// returns).
inline TaskMark mark(LightControlTask *task, const FrameTicks *ticks = nullptr,
                     const std::function<qsizetype()> &count = {})
{
    if (!task)
        return {};
    const std::shared_ptr<const std::atomic<quint64>> counter = ticks ? ticks->counter() : nullptr;
    const std::optional<TaskMark> taken = onObjectThread<TaskMark>(
        task,
        [task, counter] {
            TaskMark here;
            here.sequence = SequenceNumberGenerator::instance().next();
            here.time = QDateTime::currentMSecsSinceEpoch() / 1000.0;
            here.frameInterval = task->frameTimerInterval();
            if (counter)
                here.frameTicks = counter->load();
            return here;
        },
        [count](TaskMark &back) {
            if (count)
                back.counted = count();
        });
    return taken.value_or(TaskMark());
}

} // namespace LightControlLab
