#pragma once

#include "controlpanelsm.h"

#include <QList>
#include <QObject>
#include <QPair>
#include <QSignalSpy>
#include <QString>
#include <QTest>
#include <QThread>

// Runs a ControlPanelSM on a thread of its own, as instance() does, and
// records its signals on the test's thread (queued, in emission order).
class ControlPanelHarness : public QObject
{
    Q_OBJECT

public:
    using Event = QPair<QString, int>;
    // Upper bound of every wait: generous for a loaded machine; a passing
    // wait returns at once.
    static constexpr int kWaitMs = 30000;

    ControlPanelHarness()
    {
        machine = new ControlPanelSM;
        machine->moveToThread(&m_thread);
        connect(&m_thread, &QThread::started, machine, &ControlPanelSM::initialize);
        connect(machine, &ControlPanelSM::activateScene, this, [this](int i) { events.append({"activate", i}); },
                Qt::QueuedConnection);
        connect(machine, &ControlPanelSM::forceButtonChecked, this, [this](int i) { events.append({"check", i}); },
                Qt::QueuedConnection);
        connect(machine, &ControlPanelSM::buttonModeChanged, this, [this](int m) { events.append({"mode", m}); },
                Qt::QueuedConnection);
        m_thread.start();
    }

    ~ControlPanelHarness() override
    {
        QMetaObject::invokeMethod(machine, "deleteLater", Qt::QueuedConnection);
        m_thread.quit();
        m_thread.wait();
    }

    bool waitInitialized()
    {
        return QTest::qWaitFor([this] { return machine->isInitialized(); }, kWaitMs);
    }

    // Queued calls of the machine's slots, as the widget and Comm make them.
    void mode(int m) { QMetaObject::invokeMethod(machine, "handleButtonModeChanged", Qt::QueuedConnection, Q_ARG(int, m)); }
    void press(int b) { QMetaObject::invokeMethod(machine, "handleScenePressed", Qt::QueuedConnection, Q_ARG(int, b)); }
    void release(int b)
    {
        QMetaObject::invokeMethod(machine, "handleSceneReleased", Qt::QueuedConnection, Q_ARG(int, b));
    }
    void restored(int i)
    {
        QMetaObject::invokeMethod(machine, "handleSceneRestored", Qt::QueuedConnection, Q_ARG(int, i));
    }

    // Returns once everything queued to the machine so far has run and its
    // signals have reached this thread. Never blocks this thread's events:
    // a ramp step waits for them. (Functor events: not for the tests that
    // ThreadSanitizer judges, which wait on the machine's locked getters.)
    bool flush() { return roundTrip(machine, this, kWaitMs); }

    // Returns once everything queued to `target` so far has run and what it
    // queued in return to `back` (on this thread) has arrived.
    static bool roundTrip(QObject *target, QObject *back, int waitMs)
    {
        bool done = false;
        QMetaObject::invokeMethod(
            target,
            [back, &done] { QMetaObject::invokeMethod(back, [&done] { done = true; }, Qt::QueuedConnection); },
            Qt::QueuedConnection);
        return QTest::qWaitFor([&done] { return done; }, waitMs);
    }

    QList<Event> takeEvents()
    {
        const QList<Event> taken = events;
        events.clear();
        return taken;
    }

    ControlPanelSM *machine = nullptr;
    QList<Event> events;

private:
    QThread m_thread;
};

// The first arguments of a spy's signals, as integers.
inline QList<int> spyValues(const QSignalSpy &spy)
{
    QList<int> list;
    for (const QList<QVariant> &arguments : spy)
        list << arguments.at(0).toInt();
    return list;
}
