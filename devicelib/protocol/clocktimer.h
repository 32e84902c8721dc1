#pragma once

#include <QObject>

#include <functional>

class DeviceClock;
class QThread;
class QTimer;

// A timer that runs on a DeviceClock instead of the wall clock, with the part
// of QTimer's interface the device code uses: the interval is given in
// milliseconds of the schedule (the clock scales it), and a test's manual
// clock fires it when its time comes. Repeating unless set single-shot, like
// QTimer. It fires in the thread it lives in; stop() and a new start() void
// the time-out pending. On a real clock the time-out is a timer of its own
// that stop() and start() call off at once, so a timer restarted for every
// request of a long exchange leaves nothing behind in its thread's event
// loop; a test clock's single-shots stay queued and are voided when due.
class ClockTimer : public QObject
{
    Q_OBJECT
    Q_DISABLE_COPY(ClockTimer)

public:
    // On the process-wide clock.
    explicit ClockTimer(QObject *parent = nullptr);
    // On the clock `clock` returns at each start (an owner whose clock can be
    // replaced passes its own accessor); null means the process-wide clock.
    explicit ClockTimer(std::function<DeviceClock *()> clock, QObject *parent = nullptr);
    ~ClockTimer() override;

    void setSingleShot(bool singleShot) { m_singleShot = singleShot; }
    bool isSingleShot() const { return m_singleShot; }
    void setInterval(int milliseconds) { m_interval = milliseconds; }
    int interval() const { return m_interval; }
    bool isActive() const { return m_active; }

    void start();
    void start(int milliseconds);
    void stop();

Q_SIGNALS:
    void timeout();

private:
    DeviceClock *currentClock() const;
    void arm();
    void stopWhenThreadEnds();
    void fire();

    std::function<DeviceClock *()> m_clock;
    int m_interval = 0;
    bool m_singleShot = false;
    bool m_active = false;
    // The real clock's timer, made at the first start on such a clock.
    QTimer *m_realTimer = nullptr;
    // Stops the real timer when the thread it was last started in ends.
    QMetaObject::Connection m_threadEnd;
    QThread *m_threadEndOf = nullptr;
    // Bumped by every arming and stop, so that an older time-out is void.
    quint64 m_generation = 0;
};
