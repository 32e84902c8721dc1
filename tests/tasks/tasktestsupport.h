#pragma once

#include "devicecontroltask.h"

#include <QCoreApplication>
#include <QHash>
#include <QSet>
#include <QSignalSpy>
#include <QThread>
#include <QStringList>
#include <QTemporaryDir>

#include <atomic>
#include <functional>
#include <memory>

// Services without sockets: no read interface, USB interface or network
// manager; an empty device dictionary; no scan engine and no writers
// unless a test sets them.
DeviceControlServices offlineServices();

// A device dictionary without descriptions (every serial is "Unknown Device").
DeviceDictionary *emptyDictionary();

// Keeps the test's preferences in a folder of its own.
void usePrivateSettings(const QString &folder);

// Builds a task with the given id, taking and dropping ids below it; null
// when the counter is already past it.
std::unique_ptr<DeviceControlTask> taskWithId(int id, DeviceControlTask::DeviceControlType controlType,
                                              DeviceControlTask::DeviceType deviceType,
                                              const DeviceControlServices &services = offlineServices());

// Every signalLog line recorded so far.
QStringList logLines(const QSignalSpy &logSpy);
// Every status text recorded so far.
QStringList statusTexts(const QSignalSpy &statusSpy);

// What one task handed over, collected in the main thread by queued
// deliveries (as the task bus receives them). Owns the supplies and lights.
struct TaskOutput
{
    // Receives the queued deliveries; they go with it.
    QObject context;
    QList<DataSupply *> supplies;
    QHash<QString, QList<Light *>> lights;
    QSet<std::pair<quint64, QString>> reads;
    QList<QStringList> usbReads;
    QStringList log;
    QStringList status;
    int ends = 0;

    TaskOutput() = default;
    TaskOutput(const TaskOutput &) = delete;
    TaskOutput &operator=(const TaskOutput &) = delete;
    ~TaskOutput();
    int lightCount() const;
};

void collect(DeviceControlTask *task, TaskOutput *output);

// A USB sleeper for abort tests: a held wait does not return until the
// calling thread's job is aborted (or a safety bound); holding counts the
// waits held now. With firstOnly, only the first wait is held and every
// other returns at once.
class HeldUsbWaits
{
public:
    explicit HeldUsbWaits(bool firstOnly) : m_firstOnly(firstOnly) {}
    std::function<void(int)> sleeper();
    int holding() const { return m_holding.load(); }

private:
    const bool m_firstOnly;
    std::atomic<int> m_holding{0};
    std::atomic<bool> m_held{false};
};

// Runs a task on a thread of its own, started by the thread's start, as the
// task bus runs it; destroys the task in that thread and stops the thread
// however the test ends.
class TaskThread
{
public:
    explicit TaskThread(DeviceControlTask *task);
    ~TaskThread();
    TaskThread(const TaskThread &) = delete;
    TaskThread &operator=(const TaskThread &) = delete;

private:
    DeviceControlTask *m_task;
    QThread m_thread;
};
