/*
 * Runs real device-control tasks in tests without sockets. Services get one empty dictionary
 * shared by all tests, and settings can be sent to a private folder. taskWithId burns ids until
 * the task counter reaches the one asked for. collect() queues a task's outputs onto a main-thread
 * TaskOutput, TaskThread runs a task in a thread of its own and deletes it there, and HeldUsbWaits
 * makes USB waits block until the calling job is aborted.
 */
#include "tasktestsupport.h"

#include "devicedictionary.h"
#include "usbabort.h"
#include "vyrexidentifier.h"

#include <QDeadlineTimer>
#include <QSettings>

DeviceDictionary *emptyDictionary()
{
    // Static locals: the empty folder and the dictionary built on it live until the program ends
    // and are shared by every caller. The folder is built first and destroyed last.
    static QTemporaryDir folder;
    static DeviceDictionary dictionary(folder.path());
    return &dictionary;
}

DeviceControlServices offlineServices()
{
    DeviceControlServices services;
    services.dictionary = emptyDictionary();
    return services;
}

void usePrivateSettings(const QString &folder)
{
    QSettings::setDefaultFormat(QSettings::IniFormat);
    QSettings::setPath(QSettings::IniFormat, QSettings::UserScope, folder);
}

std::unique_ptr<DeviceControlTask> taskWithId(int id, DeviceControlTask::DeviceControlType controlType,
                                              DeviceControlTask::DeviceType deviceType,
                                              const DeviceControlServices &services)
{
    // Each construction takes the next id, and a task with the wrong id is dropped at the end of
    // the turn. With the counter at 3 and id 5, tasks 3 and 4 are built and dropped and 5 is
    // returned; with the counter at 6, the first task built already exceeds 5 and the result is
    // null.
    for (;;) {
        auto task = std::make_unique<DeviceControlTask>(QHash<QString, QStringList>(), QString(), deviceType,
                                                        controlType, QStringList(), 0, QHash<QString, QString>(),
                                                        services);
        if (task->getTaskId() == id)
            return task;
        if (task->getTaskId() > id)
            return nullptr;
    }
}

QStringList logLines(const QSignalSpy &logSpy)
{
    QStringList lines;
    // Argument 0 is the task id, so index 1 is the text.
    for (const auto &call : logSpy)
        lines.append(call.at(1).toString());
    return lines;
}

QStringList statusTexts(const QSignalSpy &statusSpy)
{
    QStringList texts;
    for (const auto &call : statusSpy)
        texts.append(call.at(1).toString());
    return texts;
}

TaskOutput::~TaskOutput()
{
    // Objects handed over after the test stopped looking are still ours.
    QCoreApplication::sendPostedEvents(&context, QEvent::MetaCall);
    // After the flush every delivery still pending has reached these lists, so the objects that
    // came late are deleted too.
    qDeleteAll(supplies);
    for (const auto &list : std::as_const(lights))
        qDeleteAll(list);
}

int TaskOutput::lightCount() const
{
    int count = 0;
    for (const auto &list : lights)
        count += int(list.size());
    return count;
}

void collect(DeviceControlTask *task, TaskOutput *c)
{
    using Task = DeviceControlTask;
    // The lambdas run in the thread of context, the test's thread, and the connections go when the
    // TaskOutput is destroyed.
    QObject *context = &c->context;
    QObject::connect(task, &Task::signalDiscoveredNVU, context, [c](DataSupply *s) { c->supplies << s; },
                     Qt::QueuedConnection);
    QObject::connect(task, &Task::signalDiscoveredFixtures, context,
                     [c](const QString &ip, const QList<Light *> &list) { c->lights[ip] += list; }, Qt::QueuedConnection);
    QObject::connect(task, &Task::signalReadReply, context,
                     [c](const QString &, const QString &serial, const QString &name, const QString &) {
                         // Only serial and property name are kept, in a set, so a repeated reply
                         // counts once and the value is dropped.
                         c->reads.insert({serialNumberFromString(serial), name});
                     },
                     Qt::QueuedConnection);
    QObject::connect(task, &Task::signalUSBReadReply, context,
                     [c](quint64 sn, const QString &name, const QString &value) {
                         // The USB serial becomes unpadded lowercase hex, e.g. 0xA1B2C3 gives
                         // "a1b2c3".
                         c->usbReads.append({QString::number(sn, 16), name, value});
                     },
                     Qt::QueuedConnection);
    QObject::connect(task, &Task::signalLog, context, [c](int, const QString &line) { c->log << line; },
                     Qt::QueuedConnection);
    QObject::connect(task, &Task::signalTaskStatus, context, [c](int, const QString &s) { c->status << s; },
                     Qt::QueuedConnection);
    QObject::connect(task, &Task::signalEnd, context, [c](int) { ++c->ends; }, Qt::QueuedConnection);
}

TaskThread::TaskThread(DeviceControlTask *task)
    : m_task(task)
{
    // Moving the task before the thread starts makes start() run in the new thread, through the
    // queued started connection.
    task->moveToThread(&m_thread);
    QObject::connect(&m_thread, &QThread::started, task, &DeviceControlTask::start);
    m_thread.start();
}

TaskThread::~TaskThread()
{
    DeviceControlTask *task = m_task;
    // Blocks until the task is deleted in its own thread, which needs the thread's event loop
    // still running; only then is the loop quit and the thread joined.
    QMetaObject::invokeMethod(task, [task] { delete task; }, Qt::BlockingQueuedConnection);
    m_thread.quit();
    m_thread.wait();
}

namespace {

// A held wait gives up after this long even when nothing aborts it, so that
// a failing test does not hang.
constexpr int kHeldWaitSafetyMs = 20000;
constexpr int kHeldWaitPollMs = 2;

} // namespace

std::function<void(int)> HeldUsbWaits::sleeper()
{
    // Captures this, so the HeldUsbWaits must outlive every use of the returned sleeper.
    return [this](int) {
        // exchange returns the old value, so only the first caller sees false and holds; later
        // callers return at once. Without firstOnly, every wait is held.
        if (m_firstOnly && m_held.exchange(true))
            return;
        ++m_holding;
        const QDeadlineTimer safety(kHeldWaitSafetyMs);
        // Polls every 2 ms until an abort is seen or the safety bound passes.
        while (!UsbAbort::requested() && !safety.hasExpired())
            QThread::msleep(kHeldWaitPollMs);
        --m_holding;
    };
}
