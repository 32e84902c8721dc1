// The devices panel's list of running tasks, driven through the real task
// bus with fake tasks: titles, metric lines, phase rows in turn, error rows
// kept until dismissed, ended rows removed on the manual clock, and the
// pause, resume and cancel buttons clicked through the row delegate.
#include "activitymonitoritem.h"
#include "activitymonitormodel.h"
#include "activityrows.h"
#include "devicemanagementwidget.h"
#include "fakedevicetask.h"
#include "manualclock.h"
#include "modelcheck.h"
#include "networkactivity.h"
#include "programlook.h"
#include "screenshot.h"
#include "taskicons.h"

#include <QFontMetrics>
#include <QSignalSpy>
#include <QTest>
#include <QTreeView>

namespace {

// The address map given to every task that start() adds: one address with an empty list.
const QHash<QString, QStringList> kAddresses{{QStringLiteral("198.18.0.2"), {}}};

} // namespace

class TestDeviceManagementActivity : public QObject
{
    Q_OBJECT

private:
    // Every device control task added through NetworkActivity comes from this factory once
    // initTestCase installs it, and tests get the fake back by task id.
    FakeTaskFactory m_factory{1};
    // The panel's removal timers run on this clock, so rows go only when a test calls advance.
    ManualClock m_clock{100000};
    std::unique_ptr<DeviceManagementWidget> m_panel;
    std::unique_ptr<ModelCheck> m_check;

    // Shortcuts into the current panel's activity model and view; row() returns null once a task's
    // row has been removed.
    ActivityMonitorModel *model() const { return m_panel->getActivityModel(); }
    QTreeView *view() const { return m_panel->getActivityTreeView(); }
    ActivityMonitorItem *row(int taskId) const { return model()->findTaskItem(taskId); }

    // Starts a fake task of the kind and waits for its row.
    FakeDeviceTask *start(DeviceControlTask::DeviceControlType type)
    {
        // Goes through the real bus, so the factory builds the fake and the panel hears of it
        // through signalTaskStatus.
        const int id = NetworkActivity::instance()->addDeviceControlTask(kAddresses, DeviceControlTask::ALL, type, {},
                                                                        0, {}, {});
        // QTRY_VERIFY returns from the function it sits in, so it is wrapped in a void lambda; a
        // failed wait records the failure and start still returns the factory's task.
        [&] { QTRY_VERIFY(row(id)); }();
        return m_factory.task(id);
    }
    // Each phase row becomes "title:state" with the state as its integer, for example "Discovering
    // fixture devices:4".
    QStringList phaseTitles(ActivityMonitorItem *task) const
    {
        QStringList titles;
        for (int i = 0; i < task->childCount(); ++i)
            titles << task->child(i)->getText() + QLatin1Char(':') + QString::number(task->child(i)->getState());
        return titles;
    }
    // The current data row's tag as a screenshot name.
    static QString shotTag() { return QString::fromLatin1(QTest::currentDataTag()).replace(QLatin1Char(' '), QLatin1Char('-')); }
    // Clicks the command or cancel area the delegate painted for a row.
    void clickArea(ActivityMonitorItem *item, bool cancel)
    {
        // Scrolling first keeps the row visible, so the click lands on it.
        view()->scrollTo(model()->indexFromItem(item));
        // The repaint runs the delegate now, so it records the row's current command and cancel
        // areas before they are read.
        view()->viewport()->repaint();
        const QRect area = cancel ? item->cancelArea() : item->commandArea();
        // An invalid area means the delegate drew no such button for the row's present state.
        QVERIFY(area.isValid());
        QTest::mouseClick(view()->viewport(), Qt::LeftButton, {}, area.center());
    }

    // A shown panel whose task list follows the task bus, on the manual clock.
    void makePanel()
    {
        // The old model check is dropped before the old panel, and the model it watches, is
        // replaced.
        m_check.reset();
        m_panel = std::make_unique<DeviceManagementWidget>();
        // The clock is set before any task row exists, so every removal timer uses it.
        m_panel->setClock(&m_clock);
        // The panel is given the receiver as context, so the connection ends when the panel is
        // deleted.
        connect(NetworkActivity::instance(), &NetworkActivity::signalTaskStatus, m_panel.get(),
                &DeviceManagementWidget::handleTaskStatus);
        // The check is made for the new panel's model, so VERIFY_MODEL_CHECK in cleanup covers
        // this panel only.
        m_check = std::make_unique<ModelCheck>(model());
        m_panel->resize(DeviceManagementWidget::kPanelWidth, DeviceManagementWidget::kPanelHeight);
        m_panel->show();
    }

private Q_SLOTS:
    void initTestCase()
    {
        registerTaskIconResources();
        // Installed once for the whole run, so every test's tasks are fakes.
        NetworkActivity::instance()->setDeviceControlTaskFactory(m_factory.factory());
    }
    void init() { makePanel(); }
    void cleanup()
    {
        // Reported before teardown, then the check goes before the panel that owns the model it
        // watches.
        VERIFY_MODEL_CHECK();
        m_check.reset();
        m_panel.reset();
    }
    void discoverAndRead();
    void errorRowStaysUntilDismissed();
    void buttonsReachTheTask();
    void lightRow();
    void writeRowIgnoresCommand();
    void lightRowRestartedWhileEndedRowWaits();
    void removalAfterPanelIsGone();
    void linesForUnknownOrRemovedTasks();
    void lateEndKeepsErrorRow();
    void failedTaskShowsNoSpinner_data();
    void failedTaskShowsNoSpinner();
    void discoveryRowSaysWhenNoDeviceAnswered_data();
    void discoveryRowSaysWhenNoDeviceAnswered();
    void fixturesFoundAfterAnEndTakeTheNoAnswerLineBack();
    void phaseLineAfterTheErrorStartsNoSpinner_data();
    void phaseLineAfterTheErrorStartsNoSpinner();
    void taskRowHoldsTwoLinesInTheProgramLook();
};

void TestDeviceManagementActivity::discoverAndRead()
{
    FakeDeviceTask *task = start(DeviceControlTask::DISCOVER_AND_READ);
    QVERIFY(task);
    ActivityMonitorItem *item = row(task->taskId());
    QCOMPARE(item->getText(), QStringLiteral("Discovering and reading all devices"));
    QVERIFY(view()->isVisible());

    // Each phase line adds a phase row at state 0 and moves the earlier rows to state 4, as the
    // three comparisons below trace.
    Q_EMIT task->signalTaskStatus(task->taskId(), QStringLiteral("Discovering Ethernet Devices"));
    QTRY_COMPARE(phaseTitles(item), QStringList{QStringLiteral("Discovering power data supply devices:0")});
    Q_EMIT task->signalTaskStatus(task->taskId(), QStringLiteral("Discovered Lights"));
    QTRY_COMPARE(phaseTitles(item), QStringList({QStringLiteral("Discovering power data supply devices:4"),
                                                 QStringLiteral("Discovering fixture devices:0")}));
    Q_EMIT task->signalTaskStatus(task->taskId(), QStringLiteral("Read"));
    QTRY_COMPARE(phaseTitles(item), QStringList({QStringLiteral("Discovering power data supply devices:4"),
                                                 QStringLiteral("Discovering fixture devices:4"),
                                                 QStringLiteral("Reading device properties:0")}));
    // With metrics of 3, 1, 10 and 5, the row's status reads "Discovering and reading (3
    // devices)".
    Q_EMIT task->signalMetrics(task->taskId(), 3, 1, 10, 5);
    QTRY_COMPARE(item->getStatusText(), QStringLiteral("Discovering and reading (3 devices)"));
    saveShot(m_panel.get(), QStringLiteral("running"));

    const int id = task->taskId();
    Q_EMIT task->signalTaskStatus(id, QStringLiteral("Ended"));
    QTRY_COMPARE(row(id)->getState(), int(ActivityMonitorItem::Ended));
    // Ending clears the status line.
    QCOMPARE(row(id)->getStatusText(), QString());
    saveShot(m_panel.get(), QStringLiteral("ended"));
    // After 2999 ms the row is still there; one more millisecond removes it, so ended rows last
    // exactly 3000 ms on this clock.
    m_clock.advance(2999);
    QVERIFY(row(id));
    m_clock.advance(1);
    QVERIFY(!row(id));
    // Removing a row leaves the list expanded.
    QVERIFY(model()->isExpanded());
}

void TestDeviceManagementActivity::errorRowStaysUntilDismissed()
{
    FakeDeviceTask *task = start(DeviceControlTask::READ);
    const int id = task->taskId();
    QCOMPARE(row(id)->getText(), QStringLiteral("Reading from all devices"));
    // With metrics of 1, 1, 4 and 4, a read says "Reading from 1 device. 1 device remaining."
    Q_EMIT task->signalMetrics(id, 1, 1, 4, 4);
    QTRY_COMPARE(row(id)->getStatusText(), QStringLiteral("Reading from 1 device. 1 device remaining."));
    FakeDeviceTask *other = start(DeviceControlTask::DISCOVER);
    // For a DISCOVER task, "USB Scan Ended" alone brings its row to Ended, as the check below
    // expects.
    Q_EMIT other->signalTaskStatus(other->taskId(), QStringLiteral("USB Scan Ended"));
    Q_EMIT task->signalTaskStatus(id, QStringLiteral("Ended ERROR"));
    QTRY_COMPARE(row(id)->getState(), int(ActivityMonitorItem::Failed));
    QTRY_COMPARE(row(other->taskId())->getState(), int(ActivityMonitorItem::Ended));
    FakeDeviceTask *running = start(DeviceControlTask::READ);
    Q_EMIT running->signalTaskStatus(running->taskId(), QStringLiteral("Read"));
    QTRY_COMPARE(row(running->taskId())->getState(), int(ActivityMonitorItem::Running));
    saveShot(m_panel.get(), QStringLiteral("running-ended-and-error"));
    Q_EMIT running->signalTaskStatus(running->taskId(), QStringLiteral("Ended"));
    QTRY_COMPARE(row(running->taskId())->getState(), int(ActivityMonitorItem::Ended));
    // After 10000 ms both ended rows are gone, while the failed row is kept.
    m_clock.advance(10000);
    QVERIFY(row(id));
    QVERIFY(!row(other->taskId()));
    QVERIFY(!row(running->taskId()));
    // The list is collapsed before the error row is dismissed, and the check after the click
    // expects it to be expanded again.
    model()->setExpanded(false);
    // The command area of a failed row dismisses it; no timer is involved.
    clickArea(row(id), false);
    QVERIFY(!row(id));
    QVERIFY(model()->isExpanded());
}

void TestDeviceManagementActivity::buttonsReachTheTask()
{
    // A discovering row offers no pause; a reading one does.
    FakeDeviceTask *task = start(DeviceControlTask::READ);
    const int id = task->taskId();
    QSignalSpy paused(NetworkActivity::instance(), &NetworkActivity::signalPauseTask);
    QSignalSpy resumed(NetworkActivity::instance(), &NetworkActivity::signalResumeTask);
    QSignalSpy cancelled(NetworkActivity::instance(), &NetworkActivity::signalCancelTask);
    Q_EMIT task->signalTaskStatus(id, QStringLiteral("Read"));
    QTRY_COMPARE(row(id)->getState(), int(ActivityMonitorItem::Running));
    // Clicking a running row's command area sends signalPauseTask with the task id, and the row
    // switches to Paused at once, without waiting for the task.
    clickArea(row(id), false);
    QCOMPARE(paused.count(), 1);
    QCOMPARE(paused.first().first().toInt(), id);
    QCOMPARE(row(id)->getState(), int(ActivityMonitorItem::Paused));
    // The same area now resumes the task.
    clickArea(row(id), false);
    QCOMPARE(resumed.count(), 1);
    QCOMPARE(resumed.first().first().toInt(), id);
    clickArea(row(id), true);
    QCOMPARE(cancelled.count(), 1);
    QCOMPARE(cancelled.first().first().toInt(), id);
    // The fake task logs its cancel threads, so one entry shows the cancel reached the task itself
    // and not just the bus.
    QTRY_COMPARE(task->cancelThreads().size(), 1);
    Q_EMIT task->signalTaskStatus(id, QStringLiteral("Ended"));
    QTRY_VERIFY(row(id)->getState() == ActivityMonitorItem::Ended);
    m_clock.advance(3000);
    QVERIFY(!row(id));
}

void TestDeviceManagementActivity::lightRow()
{
    // Light control rows use id 0; starting a second kind while that row runs keeps the first
    // kind's text, as the check below shows.
    m_panel->startActivityTaskForLightControl(LightControlTask::SEND_LIGHT_DATA, {});
    m_panel->startActivityTaskForLightControl(LightControlTask::IDENTIFY_LIGHT, {});
    QCOMPARE(row(0)->getText(), QStringLiteral("Light data with DMX Frames is sent."));
    // Called on the panel directly, with no bus in between.
    m_panel->handleTaskStatus(0, QStringLiteral("Ended"));
    QCOMPARE(row(0)->getState(), int(ActivityMonitorItem::Ended));
    m_clock.advance(3000);
    QVERIFY(!row(0));
}

void TestDeviceManagementActivity::writeRowIgnoresCommand()
{
    constexpr int kWriteTask = 7000;
    QSignalSpy paused(NetworkActivity::instance(), &NetworkActivity::signalPauseTask);
    // Started on the panel directly with a fixed id, so no fake task exists behind the row.
    m_panel->startActivityTask(kWriteTask, DeviceControlTask::WRITE, DeviceControlTask::NVU);
    QCOMPARE(row(kWriteTask)->getText(), QStringLiteral("Writing to NVU devices"));
    // Metrics of 2, 2, 0 and 0 give "Writing to 2 devices."
    m_panel->handleActivityMetrics(kWriteTask, 2, 2, 0, 0);
    QCOMPARE(row(kWriteTask)->getStatusText(), QStringLiteral("Writing to 2 devices."));
    m_panel->handleTaskStatus(kWriteTask, QStringLiteral("Read"));
    QCOMPARE(row(kWriteTask)->getState(), int(ActivityMonitorItem::Running));
    // A running write shows no pause button; a command reaching it anyway
    // changes nothing.
    m_panel->onActivityMonitorItemCommandButtonClicked(model()->indexFromItem(row(kWriteTask)));
    QCOMPARE(paused.count(), 0);
    QCOMPARE(row(kWriteTask)->getState(), int(ActivityMonitorItem::Running));
    // handleTaskEnd ends the row like an "Ended" line, so it goes after 3000 ms.
    m_panel->handleTaskEnd(kWriteTask);
    m_clock.advance(3000);
    QVERIFY(!row(kWriteTask));
}

void TestDeviceManagementActivity::lightRowRestartedWhileEndedRowWaits()
{
    // Light output stopped and started again before the ended row went: the
    // new run gets a fresh row that the old row's timer leaves alone.
    m_panel->startActivityTaskForLightControl(LightControlTask::SEND_LIGHT_DATA, {});
    m_panel->handleTaskStatus(0, QStringLiteral("Ended"));
    // The restart comes 1000 ms into the ended row's 3000 ms wait.
    m_clock.advance(1000);
    m_panel->startActivityTaskForLightControl(LightControlTask::IDENTIFY_LIGHT, {});
    // The fresh row takes the new kind's text, unlike a start while a row is still running.
    QCOMPARE(row(0)->getText(), QStringLiteral("Light data with Identify Packets is sent."));
    QVERIFY(row(0)->getState() != ActivityMonitorItem::Ended);
    // 5000 ms more is well past the old removal time, yet the new row stays and there is still
    // only one.
    m_clock.advance(5000);
    QVERIFY(row(0));
    QCOMPARE(model()->getTasksItem()->childCount(), 1);
    m_panel->handleTaskStatus(0, QStringLiteral("Ended"));
    QCOMPARE(row(0)->getState(), int(ActivityMonitorItem::Ended));
    m_clock.advance(3000);
    QVERIFY(!row(0));
}

void TestDeviceManagementActivity::removalAfterPanelIsGone()
{
    constexpr int kTask = 7100;
    m_panel->startActivityTask(kTask, DeviceControlTask::READ, DeviceControlTask::ALL);
    m_panel->handleTaskStatus(kTask, QStringLiteral("Ended"));
    // Check before panel, for the same reason as in makePanel.
    m_check.reset();
    m_panel.reset();
    // The pending removal must not reach the deleted panel.
    m_clock.advance(3000);
    // A new panel is built so that cleanup has a live panel and model to check and tear down.
    init();
}

void TestDeviceManagementActivity::linesForUnknownOrRemovedTasks()
{
    constexpr int kTask = 7200;
    // Status lines, metrics and an end for an id that has no row create nothing.
    m_panel->handleTaskStatus(kTask, QStringLiteral("Discovering Ethernet Devices"));
    m_panel->handleActivityMetrics(kTask, 3, 1, 0, 0);
    m_panel->handleTaskEnd(kTask);
    QCOMPARE(model()->getTasksItem()->childCount(), 0);
    m_panel->startActivityTask(kTask, DeviceControlTask::DISCOVER, DeviceControlTask::ALL);
    m_panel->handleTaskStatus(kTask, QStringLiteral("Ended"));
    m_clock.advance(3000);
    QVERIFY(!row(kTask));
    // Late lines of the removed task add nothing.
    m_panel->handleTaskStatus(kTask, QStringLiteral("Discovered Lights"));
    m_panel->handleActivityMetrics(kTask, 3, 1, 0, 0);
    m_panel->handleTaskStatus(kTask, QStringLiteral("Ended ERROR"));
    QCOMPARE(model()->getTasksItem()->childCount(), 0);
}

void TestDeviceManagementActivity::lateEndKeepsErrorRow()
{
    // An end line that follows the task's error leaves the error row for
    // the user to dismiss.
    constexpr int kTask = 7300;
    m_panel->startActivityTask(kTask, DeviceControlTask::DISCOVER, DeviceControlTask::ALL);
    m_panel->handleTaskStatus(kTask, QStringLiteral("Discovering Ethernet Devices"));
    m_panel->handleTaskStatus(kTask, QStringLiteral("Ended ERROR"));
    QCOMPARE(row(kTask)->getState(), int(ActivityMonitorItem::Failed));
    m_panel->handleTaskStatus(kTask, QStringLiteral("USB Scan Ended"));
    m_panel->handleTaskEnd(kTask);
    // 10000 ms is far beyond the 3000 ms an ended row lasts.
    m_clock.advance(10000);
    QVERIFY(row(kTask));
    QCOMPARE(row(kTask)->getState(), int(ActivityMonitorItem::Failed));
}

// A task that ended in error shows it: the phase under way when it failed
// (running or paused) shows the error icon, never a spinner, while phases
// that had ended keep their mark; the row waits in the error state.
void TestDeviceManagementActivity::failedTaskShowsNoSpinner_data()
{
    // Columns: task kind, the phase lines sent before the error, whether to pause first, and each
    // phase row expected as "title:state:icon file".
    QTest::addColumn<int>("controlType");
    QTest::addColumn<QStringList>("statuses");
    QTest::addColumn<bool>("pause");
    QTest::addColumn<QStringList>("phases");
    const QString reading = QStringLiteral("Reading device properties");
    const QString supplies = QStringLiteral("Discovering power data supply devices");
    const QString fixtures = QStringLiteral("Discovering fixture devices");
    const QString error = QStringLiteral("task-error.svg");
    const QString complete = QStringLiteral("task-complete.svg");
    QTest::newRow("read of a silent supply")
        << int(DeviceControlTask::READ) << QStringList{QStringLiteral("Read")} << false
        << QStringList{reading + QStringLiteral(":5:") + error};
    QTest::newRow("read cancelled while paused")
        << int(DeviceControlTask::READ) << QStringList{QStringLiteral("Read")} << true
        << QStringList{reading + QStringLiteral(":5:") + error};
    QTest::newRow("discovery failed while finding supplies")
        << int(DeviceControlTask::DISCOVER_AND_READ) << QStringList{QStringLiteral("Discovering Ethernet Devices")}
        << false << QStringList{supplies + QStringLiteral(":5:") + error};
    QTest::newRow("discover and read failed while reading")
        << int(DeviceControlTask::DISCOVER_AND_READ)
        << QStringList{QStringLiteral("Discovering Ethernet Devices"), QStringLiteral("Discovered Lights"),
                       QStringLiteral("Read")}
        << false
        << QStringList{supplies + QStringLiteral(":4:") + complete, fixtures + QStringLiteral(":4:") + complete,
                       reading + QStringLiteral(":5:") + error};
}

void TestDeviceManagementActivity::failedTaskShowsNoSpinner()
{
    QFETCH(int, controlType);
    QFETCH(QStringList, statuses);
    QFETCH(bool, pause);
    QFETCH(QStringList, phases);
    FakeDeviceTask *task = start(DeviceControlTask::DeviceControlType(controlType));
    const int id = task->taskId();
    for (const QString &status : std::as_const(statuses))
        Q_EMIT task->signalTaskStatus(id, status);
    // Waiting for every phase row first means the metrics and the error come after all phase
    // lines.
    QTRY_COMPARE(row(id)->childCount(), phases.size());
    // Metrics make the row show a status line, as a running read would, before it fails.
    Q_EMIT task->signalMetrics(id, 1, 1, 4, 4);
    if (pause) {
        // Pausing is offered only once the row is Running, so the test waits for that before
        // clicking.
        QTRY_COMPARE(row(id)->getState(), int(ActivityMonitorItem::Running));
        clickArea(row(id), false);
        QCOMPARE(row(id)->getState(), int(ActivityMonitorItem::Paused));
    }
    Q_EMIT task->signalTaskStatus(id, QStringLiteral("Ended ERROR"));
    QTRY_COMPARE(row(id)->getState(), int(ActivityMonitorItem::Failed));
    QCOMPARE(ActivityRows::phaseLines(row(id)), phases);
    QCOMPARE(ActivityRows::spinningRows(model()->getRootItem()), QStringList());
    QCOMPARE(ActivityRows::iconName(row(id)->getStatusIcon()), QStringLiteral("task-error.svg"));
    // The parent tasks row shows the error icon too.
    QCOMPARE(ActivityRows::iconName(model()->getTasksItem()->getStatusIcon()), QStringLiteral("task-error.svg"));
    saveShot(m_panel.get(), QStringLiteral("failed-%1").arg(shotTag()));
    // The error row waits for the user, whatever the clock does.
    m_clock.advance(10000);
    QVERIFY(row(id));
    // The failed row is dismissed by clicking its command area, as in errorRowStaysUntilDismissed.
    clickArea(row(id), false);
    QVERIFY(!row(id));
}

// A discovery that no device answered ends as the task says ("Ended"), and
// its row says so until it goes; a discovery that counted devices, and any
// other task, ends with an empty status line.
void TestDeviceManagementActivity::discoveryRowSaysWhenNoDeviceAnswered_data()
{
    // Columns: task kind, the status lines sent in order, the device count given by metrics (0
    // means none are sent), and the status line expected once Ended.
    QTest::addColumn<int>("controlType");
    QTest::addColumn<QStringList>("statuses");
    QTest::addColumn<int>("devices");
    QTest::addColumn<QString>("endedLine");
    const QString none = QStringLiteral("No device answered.");
    const QString discovering = QStringLiteral("Discovering Ethernet Devices");
    const QString read = QStringLiteral("Read");
    QTest::newRow("supplies discovered and read, none")
        << int(DeviceControlTask::DISCOVER_AND_READ) << QStringList{discovering, read, QStringLiteral("Ended")} << 0
        << none;
    QTest::newRow("fixtures of a silent supply")
        << int(DeviceControlTask::DISCOVER_AND_READ) << QStringList{QStringLiteral("Ended")} << 0 << none;
    QTest::newRow("USB devices, none") << int(DeviceControlTask::DISCOVER_AND_READ)
                                       << QStringList{QStringLiteral("USB Scan Ended"), QStringLiteral("Ended")} << 0
                                       << none;
    QTest::newRow("discover only, none")
        << int(DeviceControlTask::DISCOVER) << QStringList{discovering, QStringLiteral("Ended")} << 0 << none;
    QTest::newRow("supplies discovered and read, two")
        << int(DeviceControlTask::DISCOVER_AND_READ) << QStringList{discovering, read, QStringLiteral("Ended")} << 2
        << QString();
    QTest::newRow("read") << int(DeviceControlTask::READ) << QStringList{read, QStringLiteral("Ended")} << 0
                          << QString();
    // A USB fixture discovery reads what it found in a task of its own: its
    // fixtures' reply is the answer. The first device's end comes before the
    // fixtures it found (one without fixtures ends the same way).
    const QString usbEnded = QStringLiteral("USB Scan Ended");
    const QString lights = QStringLiteral("Discovered Lights");
    QTest::newRow("USB fixtures found")
        << int(DeviceControlTask::DISCOVER_AND_READ)
        << QStringList{usbEnded, lights, discovering, QStringLiteral("Ended")} << 0 << QString();
    QTest::newRow("USB fixtures on the second device")
        << int(DeviceControlTask::DISCOVER_AND_READ)
        << QStringList{usbEnded, usbEnded, lights, discovering, QStringLiteral("Ended")} << 0 << QString();
    QTest::newRow("fixtures of a supply, no read counted")
        << int(DeviceControlTask::DISCOVER) << QStringList{discovering, lights, QStringLiteral("Ended")} << 0
        << QString();
}

void TestDeviceManagementActivity::discoveryRowSaysWhenNoDeviceAnswered()
{
    QFETCH(int, controlType);
    QFETCH(QStringList, statuses);
    QFETCH(int, devices);
    QFETCH(QString, endedLine);
    FakeDeviceTask *task = start(DeviceControlTask::DeviceControlType(controlType));
    const int id = task->taskId();
    // Metrics go before the status lines, so the count is known when "Ended" arrives.
    if (devices > 0)
        Q_EMIT task->signalMetrics(id, devices, devices, 10, 10);
    for (const QString &status : std::as_const(statuses))
        Q_EMIT task->signalTaskStatus(id, status);
    QTRY_COMPARE(row(id)->getState(), int(ActivityMonitorItem::Ended));
    QCOMPARE(ActivityRows::spinningRows(row(id)), QStringList());
    QCOMPARE(row(id)->getStatusText(), endedLine);
    // The status tip carries the same line as the status text.
    QCOMPARE(model()->data(model()->indexFromItem(row(id)), Qt::StatusTipRole).toString(), endedLine);
    saveShot(m_panel.get(), QStringLiteral("ended-%1").arg(shotTag()));
    // The row goes as any ended row does.
    m_clock.advance(3000);
    QVERIFY(!row(id));
}

// A USB fixture discovery passes a device's end ("USB Scan Ended") before
// the fixtures another device answered with: while those are found the row
// no longer says that no device answered.
void TestDeviceManagementActivity::fixturesFoundAfterAnEndTakeTheNoAnswerLineBack()
{
    FakeDeviceTask *task = start(DeviceControlTask::DISCOVER_AND_READ);
    const int id = task->taskId();
    Q_EMIT task->signalTaskStatus(id, QStringLiteral("USB Scan Ended"));
    // A USB scan end with no fixtures yet already sets the no-answer line before the task ends.
    QTRY_COMPARE(row(id)->getStatusText(), QStringLiteral("No device answered."));
    Q_EMIT task->signalTaskStatus(id, QStringLiteral("Discovered Lights"));
    QTRY_COMPARE(row(id)->getState(), int(ActivityMonitorItem::Running));
    // Finding fixtures clears that line both from the status text and from the status tip.
    QCOMPARE(row(id)->getStatusText(), QString());
    QCOMPARE(model()->data(model()->indexFromItem(row(id)), Qt::StatusTipRole).toString(), QString());
    saveShot(m_panel.get(), QStringLiteral("usb-fixtures-found-after-an-end"));
    Q_EMIT task->signalTaskStatus(id, QStringLiteral("Ended"));
    QTRY_COMPARE(row(id)->getState(), int(ActivityMonitorItem::Ended));
    // Ending after fixtures were found leaves the status line empty.
    QCOMPARE(row(id)->getStatusText(), QString());
}

// A discovery whose first datagram cannot be sent (the link is down) ends in
// error before its "Discovering" line arrives: the row stays in the error
// state and no phase starts a spinner after it.
void TestDeviceManagementActivity::phaseLineAfterTheErrorStartsNoSpinner_data()
{
    QTest::addColumn<QString>("late");
    QTest::newRow("discovering") << QStringLiteral("Discovering Ethernet Devices");
    QTest::newRow("discovered lights") << QStringLiteral("Discovered Lights");
    QTest::newRow("read") << QStringLiteral("Read");
}

void TestDeviceManagementActivity::phaseLineAfterTheErrorStartsNoSpinner()
{
    QFETCH(QString, late);
    FakeDeviceTask *task = start(DeviceControlTask::DISCOVER_AND_READ);
    const int id = task->taskId();
    Q_EMIT task->signalTaskStatus(id, QStringLiteral("Ended ERROR"));
    QTRY_COMPARE(row(id)->getState(), int(ActivityMonitorItem::Failed));
    Q_EMIT task->signalTaskStatus(id, late);
    QCOMPARE(row(id)->getState(), int(ActivityMonitorItem::Failed));
    QCOMPARE(ActivityRows::spinningRows(model()->getRootItem()), QStringList());
    QCOMPARE(ActivityRows::iconName(row(id)->getStatusIcon()), QStringLiteral("task-error.svg"));
    saveShot(m_panel.get(), QStringLiteral("late-%1").arg(shotTag()));
    m_clock.advance(10000);
    QVERIFY(row(id));
    clickArea(row(id), false);
    QVERIFY(!row(id));
}

// A task row draws its title in its upper half and its status with "Cancel
// task" in its lower half, so with the program's style sheet and fonts the
// row must be at least two text lines high or the two lines overlap.
void TestDeviceManagementActivity::taskRowHoldsTwoLinesInTheProgramLook()
{
    // Applied before makePanel, so the panel and its view are built under the program's style
    // sheet.
    QVERIFY(applyProgramLook());
    makePanel();

    FakeDeviceTask *task = start(DeviceControlTask::DISCOVER_AND_READ);
    QVERIFY(task);
    ActivityMonitorItem *item = row(task->taskId());
    // Metrics give the row a status line, so both halves have text to draw.
    Q_EMIT task->signalMetrics(task->taskId(), 3, 1, 10, 5);
    QTRY_VERIFY(!item->getStatusText().isEmpty());
    // The repaint lets the delegate lay out the row and its cancel area before they are measured.
    view()->viewport()->repaint();
    const int line = QFontMetrics(view()->font()).height();
    const QRect rect = view()->visualRect(model()->indexFromItem(item));
    // For example, with a 16 px text line the row must be at least 32 px high; the message shows
    // both sizes on failure.
    QVERIFY2(rect.height() >= 2 * line, qPrintable(QStringLiteral("row %1 px, line %2 px").arg(rect.height()).arg(line)));
    // The cancel area must begin at least one text line below the row's top, inside the lower
    // half.
    QVERIFY(item->cancelArea().top() >= rect.top() + line);
    saveShot(m_panel.get(), QStringLiteral("program-look"));
    // Clears the global style sheet so that it does not outlast this test.
    qApp->setStyleSheet(QString());
    Q_EMIT task->signalTaskStatus(task->taskId(), QStringLiteral("Ended"));
}

QTEST_MAIN(TestDeviceManagementActivity)
#include "tst_devicemanagementactivity.moc"
