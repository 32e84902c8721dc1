#include "deviceclock.h"

#include <QElapsedTimer>
#include <QObject>
#include <QTest>
#include <QThread>
#include <QTimer>

#include <atomic>
#include <functional>

#include <memory>

// The real clock: durations follow its time scale, a single shot runs from
// the event loop and never after its context is gone, and a wait keeps the
// event loop running and ends early when asked, while a sleep blocks without
// running it.
class TestDeviceClock : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void scaledDurations_data()
    {
        QTest::addColumn<double>("scale");
        QTest::addColumn<int>("milliseconds");
        QTest::addColumn<int>("expected");
        QTest::newRow("real schedule") << 1.0 << 35000 << 35000;
        QTest::newRow("a twentieth, rounded") << 0.05 << 50 << 3;
        QTest::newRow("zero scale means real") << 0.0 << 250 << 250;
        QTest::newRow("negative scale means real") << -2.0 << 250 << 250;
        QTest::newRow("negative duration is none") << 1.0 << -10 << 0;
    }

    void scaledDurations()
    {
        QFETCH(double, scale);
        QFETCH(int, milliseconds);
        QFETCH(int, expected);
        const RealDeviceClock clock(scale);
        QCOMPARE(clock.scaled(milliseconds), expected);
    }

    void systemClockFollowsTheProcessScale()
    {
        const double before = DeviceClock::systemTimeScale();
        DeviceClock::setSystemTimeScale(0.5);
        QCOMPARE(DeviceClock::system()->scaled(1000), 500);
        DeviceClock::setSystemTimeScale(0.0);
        QCOMPARE(DeviceClock::systemTimeScale(), 1.0);
        DeviceClock::setSystemTimeScale(before);
    }

    void singleShotRunsFromTheEventLoop()
    {
        RealDeviceClock clock(0.1);
        QObject context;
        int calls = 0;
        const qint64 start = clock.now();
        clock.singleShot(500, &context, [&] { ++calls; });
        QCOMPARE(calls, 0);
        QTRY_COMPARE_WITH_TIMEOUT(calls, 1, 5000);
        QVERIFY(clock.now() - start >= 40);
        QTest::qWait(100);
        QCOMPARE(calls, 1);
    }

    void singleShotDiesWithItsContext()
    {
        RealDeviceClock clock;
        auto context = std::make_unique<QObject>();
        int calls = 0;
        clock.singleShot(20, context.get(), [&] { ++calls; });
        context.reset();
        QTest::qWait(100);
        QCOMPARE(calls, 0);
    }

    void waitKeepsTheEventLoopRunning()
    {
        RealDeviceClock clock;
        int ticks = 0;
        QTimer ticker;
        connect(&ticker, &QTimer::timeout, this, [&] { ++ticks; });
        ticker.start(10);
        QElapsedTimer elapsed;
        elapsed.start();
        QVERIFY(clock.wait(200));
        QVERIFY(elapsed.elapsed() >= 200);
        QVERIFY2(ticks >= 5, qPrintable(QString::number(ticks)));
    }

    void sleepBlocksWithoutTheEventLoop()
    {
        RealDeviceClock clock(0.5);
        QObject context;
        int calls = 0;
        QTimer::singleShot(0, &context, [&] { ++calls; });
        QElapsedTimer elapsed;
        elapsed.start();
        clock.sleep(200);
        QVERIFY2(elapsed.elapsed() >= 100, qPrintable(QString::number(elapsed.elapsed())));
        QCOMPARE(calls, 0);
        QTRY_COMPARE(calls, 1);
    }

    void waitEndsWhenAskedTo()
    {
        RealDeviceClock clock;
        bool abort = false;
        QTimer::singleShot(50, this, [&] { abort = true; });
        QElapsedTimer elapsed;
        elapsed.start();
        QVERIFY(!clock.wait(30000, [&] { return abort; }));
        QVERIFY2(elapsed.elapsed() < 10000, qPrintable(QString::number(elapsed.elapsed())));
    }

    // A wait in a thread that is asked to quit ends at once and says so: it
    // neither spins to its deadline nor reports the time as passed.
    void waitEndsWhenItsThreadQuits()
    {
        std::atomic<bool> waiting {false};
        ThreadedWait wait(30000, [&] { waiting = true; });
        QTRY_VERIFY_WITH_TIMEOUT(waiting.load(), 5000);
        QTest::qWait(50);
        wait.thread.quit();
        QVERIFY(wait.thread.wait(5000));
        QCOMPARE(wait.result.load(), 0);
        QVERIFY2(wait.waitedMs.load() < 5000, qPrintable(QString::number(wait.waitedMs.load())));
    }

    // A wait that starts after its thread was asked to quit returns false
    // at once.
    void waitInAQuittingThreadReturnsAtOnce()
    {
        ThreadedWait wait(2000, [] { QThread::currentThread()->quit(); });
        QVERIFY(wait.thread.wait(10000));
        QCOMPARE(wait.result.load(), 0);
        QVERIFY2(wait.waitedMs.load() < 1000, qPrintable(QString::number(wait.waitedMs.load())));
    }

private:
    // One wait of a real clock in a thread of its own, after `before` ran
    // there; the thread is stopped when the test ends either way.
    struct ThreadedWait
    {
        ThreadedWait(int milliseconds, const std::function<void()> &before)
        {
            worker.moveToThread(&thread);
            QObject::connect(&thread, &QThread::started, &worker, [this, milliseconds, before] {
                RealDeviceClock clock;
                QElapsedTimer elapsed;
                elapsed.start();
                before();
                result = clock.wait(milliseconds) ? 1 : 0;
                waitedMs = elapsed.elapsed();
            });
            thread.start();
        }
        ~ThreadedWait()
        {
            thread.quit();
            thread.wait();
        }
        QThread thread;
        QObject worker;
        std::atomic<int> result {-1};
        std::atomic<qint64> waitedMs {-1};
    };
};

QTEST_GUILESS_MAIN(TestDeviceClock)
#include "tst_deviceclock.moc"
