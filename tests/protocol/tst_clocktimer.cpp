#include "clocktimer.h"
#include "deviceclock.h"
#include "manualclock.h"

#include <QRegularExpression>
#include <QSignalSpy>
#include <QThread>
#include <QTimer>
#include <QTest>

// The timer on a device clock: single-shot and repeating time-outs at the
// clock's schedule, stop and restart voiding what was pending, and the
// clock asked at each start.
class TestClockTimer : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void firesAtTheClocksSchedule_data()
    {
        QTest::addColumn<bool>("singleShot");
        QTest::addColumn<QList<qint64>>("fired");   // clock times of each time-out within 1000 ms
        QTest::newRow("single-shot") << true << QList<qint64> {300};
        QTest::newRow("repeating") << false << QList<qint64> {300, 600, 900};
    }

    void firesAtTheClocksSchedule()
    {
        QFETCH(bool, singleShot);
        QFETCH(QList<qint64>, fired);
        ManualClock clock;
        ClockTimer timer([&clock] { return &clock; });
        timer.setSingleShot(singleShot);
        QList<qint64> times;
        connect(&timer, &ClockTimer::timeout, this, [&] { times.append(clock.now()); });
        timer.start(300);
        QVERIFY(timer.isActive());
        clock.advance(1000);
        QCOMPARE(times, fired);
        QCOMPARE(timer.isActive(), !singleShot);
    }

    void stopAndRestartVoidThePendingTimeout()
    {
        ManualClock clock;
        ClockTimer timer([&clock] { return &clock; });
        timer.setSingleShot(true);
        QSignalSpy spy(&timer, &ClockTimer::timeout);
        timer.start(100);
        clock.advance(50);
        timer.stop();
        QVERIFY(!timer.isActive());
        clock.advance(100);
        QCOMPARE(spy.size(), 0);

        timer.start(100);   // at 150: due at 250
        clock.advance(90);
        timer.start();      // at 240, same interval: due at 340, the old one void
        clock.advance(90);
        QCOMPARE(spy.size(), 0);
        clock.advance(10);
        QCOMPARE(spy.size(), 1);
        QCOMPARE(clock.now(), qint64(340));
    }

    void handlerMayStopARepeatingTimer()
    {
        ManualClock clock;
        ClockTimer timer([&clock] { return &clock; });
        int count = 0;
        connect(&timer, &ClockTimer::timeout, this, [&] {
            if (++count == 2)
                timer.stop();
        });
        timer.start(10);
        clock.advance(100);
        QCOMPARE(count, 2);
        QVERIFY(!timer.isActive());
    }

    void theClockIsAskedAtEachStart()
    {
        ManualClock first;
        ManualClock second;
        ManualClock *current = &first;
        ClockTimer timer([&current] { return current; });
        timer.setSingleShot(true);
        QSignalSpy spy(&timer, &ClockTimer::timeout);
        timer.start(10);
        current = &second;
        timer.start(10);   // the first clock's time-out is void
        first.advance(20);
        QCOMPARE(spy.size(), 0);
        second.advance(20);
        QCOMPARE(spy.size(), 1);
    }

    void withoutAClockTheProcessClockRuns()
    {
        ClockTimer timer([] { return static_cast<DeviceClock *>(nullptr); });
        timer.setSingleShot(true);
        QSignalSpy spy(&timer, &ClockTimer::timeout);
        timer.start(1);
        QVERIFY(spy.wait(2000));
    }

    // On a real clock, stop() and a new start() call the pending time-out off
    // in the thread's event loop at once: a timer restarted for every request
    // of a long exchange holds one timer there, not one per start.
    void realClockTimeoutIsCalledOffAtOnce()
    {
        RealDeviceClock clock;
        ClockTimer timer([&clock] { return static_cast<DeviceClock *>(&clock); });
        timer.setSingleShot(true);
        QSignalSpy spy(&timer, &ClockTimer::timeout);
        constexpr int kRestarts = 1000;
        for (int i = 0; i < kRestarts; ++i)
            timer.start(60000);
        const QList<QTimer *> timers = timer.findChildren<QTimer *>();
        QCOMPARE(timers.size(), 1);
        QVERIFY(timers.first()->isActive());
        QVERIFY(timers.first()->remainingTime() <= 60000);
        timer.stop();
        QVERIFY(!timers.first()->isActive());
        QVERIFY(!timer.isActive());

        timer.start(1);
        QVERIFY(spy.wait(2000));
        QCOMPARE(spy.size(), 1);
        QVERIFY(!timers.first()->isActive());
    }

    // A timer started on a real clock in a worker thread that then ends (a
    // reader whose owner quits mid-read) is released by the owner's thread
    // without touching the ended thread's timers.
    void timerOfAnEndedThreadIsReleasedQuietly()
    {
        QTest::failOnWarning(QRegularExpression(QStringLiteral("Timers cannot be (started|stopped)")));
        RealDeviceClock clock;
        auto *timer = new ClockTimer([&clock] { return static_cast<DeviceClock *>(&clock); });
        timer->setSingleShot(true);
        QThread worker;
        timer->moveToThread(&worker);
        // Started in the worker, which then ends with the time-out pending.
        connect(&worker, &QThread::started, timer, [timer] {
            timer->start(60000);
            QThread::currentThread()->quit();
        });
        worker.start();
        QVERIFY(worker.wait(2000));
        const QList<QTimer *> timers = timer->findChildren<QTimer *>();
        QCOMPARE(timers.size(), 1);
        QVERIFY(!timers.first()->isActive());
        delete timer;
    }

    // A thread blocked in the manual clock's sleep runs nothing: a time-out
    // that fell due meanwhile fires late, at the next advance, at that time.
    void timeoutDueDuringASleepFiresAtTheNextAdvance()
    {
        ManualClock clock;
        ClockTimer timer([&clock] { return &clock; });
        timer.setSingleShot(true);
        QList<qint64> times;
        connect(&timer, &ClockTimer::timeout, this, [&] { times.append(clock.now()); });
        timer.start(100);
        clock.sleep(250);
        QCOMPARE(clock.now(), qint64(250));
        QCOMPARE(times, QList<qint64>());
        clock.advance(0);
        QCOMPARE(times, QList<qint64>{250});
    }

    void deletedTimerNeverFires()
    {
        ManualClock clock;
        bool fired = false;
        {
            ClockTimer timer([&clock] { return &clock; });
            connect(&timer, &ClockTimer::timeout, this, [&] { fired = true; });
            timer.start(10);
        }
        clock.advance(20);
        QVERIFY(!fired);
    }
};

QTEST_GUILESS_MAIN(TestClockTimer)
#include "tst_clocktimer.moc"
