// The firmware-update dialog over the process's task bus: the tasks it
// starts (seen through the bus's task factory), the rows and log it builds
// from the bus's firmware reports, and the close refusal while the update
// runs, driven with keys as a user would. Message boxes go through the
// prompt seam.
#include "datasupply.h"
#include "fakedevicetask.h"
#include "firmwareupdatedialog.h"
#include "modelconstants.h"
#include "networkactivity.h"
#include "progressbarandlabel.h"
#include "screenshot.h"
#include "taskicons.h"
#include "taskuiprompt.h"

#include <QGridLayout>
#include <QHostAddress>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPointer>
#include <QProgressBar>
#include <QScrollArea>
#include <QSignalSpy>
#include <QTest>
#include <QVBoxLayout>

namespace {

// Records the arguments of one call to the bus's task factory, kept as given, so a test can check
// exactly what the dialog asked the bus to start.
struct TaskCall
{
    QHash<QString, QStringList> addresses;
    DeviceControlTask::DeviceType deviceType;
    DeviceControlTask::DeviceControlType controlType;
    QStringList categories;
    int propertyListId;
    QHash<QString, QString> properties;
    QString text;
};

// Records one critical message box the dialog asked for. The handler set in init captures it here
// instead of showing a real box.
struct Prompt
{
    QString title;
    QString text;
    QMessageBox::StandardButtons buttons;
};

// Looks the row's child up by object name. findChild returns null when no child has that name, and
// the callers use the result without checking it.
QLabel *statusLabel(ProgressBarAndLabel *row)
{
    return row->findChild<QLabel *>(QStringLiteral("firmwareUpdateStatusLabel"));
}

// Same lookup as statusLabel, for the label that carries the ok or failure pixmap. A row that has
// not yet failed or completed has a null pixmap here.
QLabel *iconLabel(ProgressBarAndLabel *row)
{
    return row->findChild<QLabel *>(QStringLiteral("iconStatus"));
}

// Same lookup again, for the row's bar. A maximum of 0 means the bar is busy; a range of 0 to 100
// means the row has ended.
QProgressBar *bar(ProgressBarAndLabel *row)
{
    return row->findChild<QProgressBar *>(QStringLiteral("firmwareUpdateProgressBar"));
}

// Pixels of the label's area in the dialog's picture whose colour leans
// clearly to green (the ok icon) or to red (the failure icon).
QPair<int, int> greenAndRed(const QImage &image, QWidget *dialog, QLabel *label)
{
    // mapTo turns the label's top-left corner into dialog coordinates, so the rectangle indexes a
    // grab of that same dialog. A grab of any other widget would sample the wrong pixels.
    const QRect area(label->mapTo(dialog, QPoint(0, 0)), label->size());
    int green = 0;
    int red = 0;
    for (int y = area.top(); y <= area.bottom(); ++y) {
        for (int x = area.left(); x <= area.right(); ++x) {
            const QColor c = image.pixelColor(x, y);
            // A channel must beat both others by more than the margin. Green's margin is 60 and
            // red's is 80. For example, (200, 120, 60) counts as neither: red leads green by
            // exactly 80, which is not more than 80.
            green += c.green() > c.red() + 60 && c.green() > c.blue() + 60 ? 1 : 0;
            red += c.red() > c.green() + 80 && c.red() > c.blue() + 80 ? 1 : 0;
        }
    }
    // The first value is the green count and the second is the red count; the callers' checks rely
    // on that order.
    return {green, red};
}

} // namespace

// The bus is a process-wide singleton that keeps its factory across tests. These fields collect
// what each test causes on it, and cleanup returns the bus to having no running update.
class tst_FirmwareUpdateDialog : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // Runs once. It installs the factory that every later dialog's tasks go through.
    void initTestCase();
    void init();
    void cleanup();
    void suppliesStartOneTaskEach();
    void fixturesStartOneTask();
    void windowAndForm();
    void startReportShowsRows();
    void otherTasksAreIgnored();
    void finishReportMatchesSerial_data();
    void finishReportMatchesSerial();
    void eachTaskEndMarksItsOwnRows();
    void reportsOfRunningTasksReachTheirRows();
    void escapeRefusedUntilComplete();
    void closeRefusedBeforeAnyReport();
    void noSupplyNoTaskCloses();
    void updateRefusedWhileQuittingLeavesNothingInProgress_data();
    void updateRefusedWhileQuittingLeavesNothingInProgress();
    void failureWithoutRowsShowsTheLog();
    void statusLinesGoToTheLog();
    void cancelSignalReachesTheBus();
    void progressRowStates();

private:
    // Builds a dialog over the given number of fresh supplies. The dialog starts its tasks inside
    // its constructor, so m_calls is filled before this returns.
    FirmwareUpdateDialog *newSupplyDialog(int supplies);
    // The dialog holds no task and Escape closes (and deletes) it without a prompt.
    void closesAtOnceWithoutTasks(QPointer<FirmwareUpdateDialog> dialog);

    // Holds the factory calls in the order they were made, cleared in cleanup. The entry at index
    // i matches m_tasks at i because the factory appends to both together.
    QList<TaskCall> m_calls;
    // Held through QPointer so that cleanup can wait until the bus has deleted each task, instead
    // of touching freed memory.
    QList<QPointer<FakeDeviceTask>> m_tasks;
    // Holds the prompts of the current test only; init clears it.
    QList<Prompt> m_prompts;
    // The fixture owns these supplies; the dialogs only get their pointers. They are deleted in
    // cleanup after every task has ended.
    QList<DataSupply *> m_supplies;
    // Pre-incremented by the factory and never reset, so the first task gets 901. Ids also stay
    // distinct across tests, which keeps a late report from one test from matching a dialog in the
    // next.
    int m_nextTaskId = 900;
};

void tst_FirmwareUpdateDialog::initTestCase()
{
    // Done once, before any dialog or row is built.
    registerTaskIconResources();
    // The lambda captures this. QTEST_MAIN keeps the test object alive for the whole run, so the
    // capture stays valid for every test.
    NetworkActivity::instance()->setDeviceControlTaskFactory(
        [this](const QHash<QString, QStringList> &addresses, DeviceControlTask::DeviceType deviceType,
               DeviceControlTask::DeviceControlType controlType, const QStringList &categories, int propertyListId,
               const QHash<QString, QString> &properties, const QString &text) {
            m_calls.append({addresses, deviceType, controlType, categories, propertyListId, properties, text});
            // The fake gets the keys of the address map as its device list. For a supply dialog
            // that is one address per task.
            auto *task = new FakeDeviceTask(++m_nextTaskId, controlType, addresses.keys());
            m_tasks.append(task);
            // The bus receives the task together with its id; per cleanup, the bus is what later
            // frees it.
            return NetworkActivity::CreatedTask{task, task->taskId()};
        });
}

void tst_FirmwareUpdateDialog::init()
{
    // Prompts are cleared per test, so a count such as m_prompts.size() == 1 covers only the
    // current test.
    m_prompts.clear();
    // The handler answers Ok without blocking, so a refusal to close never waits for a person.
    TaskUiPrompt::setCriticalHandler([this](QWidget *, const QString &title, const QString &text,
                                            QMessageBox::StandardButtons buttons) {
        m_prompts.append({title, text, buttons});
        return QMessageBox::Ok;
    });
}

// Every firmware task ends as a real one does, so the bus frees its slots
// and threads before the next test.
void tst_FirmwareUpdateDialog::cleanup()
{
    // Resetting to an empty handler keeps later code from writing into m_prompts after the test
    // has finished.
    TaskUiPrompt::setCriticalHandler({});
    // Tasks the bus already freed read as null and are skipped; only live tasks receive the end
    // signal.
    for (const QPointer<FakeDeviceTask> &task : std::as_const(m_tasks)) {
        if (task)
            Q_EMIT task->signalUpdateEnd(task->taskId(), true);
    }
    // Waits until the bus has counted every update as ended. Otherwise suppliesStartOneTaskEach,
    // which expects exactly 3 running, would see leftovers from an earlier test.
    QTRY_COMPARE(NetworkActivity::instance()->runningFirmwareUpdates(), 0);
    // The bus releases every ended task (deleted in its own thread).
    for (const QPointer<FakeDeviceTask> &task : std::as_const(m_tasks))
        QTRY_VERIFY(task.isNull());
    m_tasks.clear();
    m_calls.clear();
    // Deleted last, only after every task has ended and been freed.
    qDeleteAll(m_supplies);
    m_supplies.clear();
}

// Gives each supply a distinct address and serial by its index i. With 0 supplies, the dialog
// starts no task at all.
FirmwareUpdateDialog *tst_FirmwareUpdateDialog::newSupplyDialog(int supplies)
{
    QList<DataSupply *> list;
    for (int i = 0; i < supplies; ++i) {
        auto *supply = new DataSupply(ModelConstants::kModeVyrexUnicast);
        supply->setIpAddress(QHostAddress(QStringLiteral("198.18.0.%1").arg(20 + i)));
        supply->setSerialNumber(0x00112233AA00ULL + i);
        list.append(supply);
    }
    m_supplies += list;
    // The dialog gets the same pointers that m_supplies holds; the fixture, not the dialog,
    // deletes the supplies.
    return new FirmwareUpdateDialog(list, QStringLiteral("/tmp/supply-2.4.1.hex"));
}

void tst_FirmwareUpdateDialog::closesAtOnceWithoutTasks(QPointer<FirmwareUpdateDialog> dialog)
{
    // Checks the precondition first: no task id is held and the dialog already counts as complete.
    QCOMPARE(dialog->taskIds(), QList<int>());
    QVERIFY(dialog->isComplete());
    dialog->show();
    QVERIFY(QTest::qWaitForWindowExposed(dialog));
    // Escape rejects the dialog. Because it is complete, it closes without a prompt, and
    // WA_DeleteOnClose deletes it later, hence the QTRY on the QPointer.
    QTest::keyClick(dialog, Qt::Key_Escape);
    QCOMPARE(m_prompts.size(), 0);
    QTRY_VERIFY(dialog.isNull());
}

void tst_FirmwareUpdateDialog::suppliesStartOneTaskEach()
{
    QPointer<FirmwareUpdateDialog> dialog = newSupplyDialog(3);
    QCOMPARE(m_calls.size(), 3);
    for (int i = 0; i < 3; ++i) {
        const TaskCall &call = m_calls.at(i);
        const DataSupply *supply = m_supplies.at(i);
        // Each call names one supply: its address maps to a list holding only that supply's serial
        // text.
        QCOMPARE(call.addresses, (QHash<QString, QStringList>{{supply->getIpAddress(), {supply->getSerialNumberText()}}}));
        QCOMPARE(call.addresses.constBegin().key(), QStringLiteral("198.18.0.%1").arg(20 + i));
        QCOMPARE(call.deviceType, DeviceControlTask::NVU);
        QCOMPARE(call.controlType, DeviceControlTask::FIRMWARE_UPDATE);
        QCOMPARE(call.categories, QStringList{QStringLiteral("/tmp/supply-2.4.1.hex")});
        QCOMPARE(call.propertyListId, 0);
        QVERIFY(call.properties.isEmpty());
        QCOMPARE(call.text, QString());
        // Indexing m_tasks by i matches call i, because the factory appends to m_calls and m_tasks
        // in the same step.
        QVERIFY(NetworkActivity::instance()->hasTask(m_tasks.at(i)->taskId()));
    }
    // Three updates run at once (below the bus's limit of five).
    QCOMPARE(NetworkActivity::instance()->runningFirmwareUpdates(), 3);
    // Hidden until the first start report.
    QVERIFY(dialog->isHidden());
    // The hidden dialog is deleted while its three tasks still run; cleanup ends those tasks
    // afterwards.
    delete dialog;
}

void tst_FirmwareUpdateDialog::fixturesStartOneTask()
{
    // The fixture constructor starts a single task for all of these serials at one address, not
    // one task per serial.
    const QStringList serials{QStringLiteral("1A2B3C4D"), QStringLiteral("1A2B3C4E")};
    auto *dialog = new FirmwareUpdateDialog(QStringLiteral("198.18.0.9"), serials, QStringLiteral("fixture.hex"),
                                            QStringLiteral("VANTOR-RGBW 3.1"));
    QCOMPARE(m_calls.size(), 1);
    const TaskCall &call = m_calls.first();
    QCOMPARE(call.addresses, (QHash<QString, QStringList>{{QStringLiteral("198.18.0.9"), serials}}));
    QCOMPARE(call.deviceType, DeviceControlTask::FIXTURE);
    QCOMPARE(call.controlType, DeviceControlTask::FIRMWARE_UPDATE);
    QCOMPARE(call.categories, QStringList{QStringLiteral("fixture.hex")});
    QCOMPARE(call.propertyListId, 0);
    QVERIFY(call.properties.isEmpty());
    // The fourth constructor argument reaches the factory unchanged as its text argument, while
    // the supply dialogs pass an empty text.
    QCOMPARE(call.text, QStringLiteral("VANTOR-RGBW 3.1"));
    delete dialog;
}

void tst_FirmwareUpdateDialog::windowAndForm()
{
    FirmwareUpdateDialog *dialog = newSupplyDialog(1);
    QCOMPARE(dialog->objectName(), QStringLiteral("FirmwareUpdateDialog"));
    QCOMPARE(dialog->windowTitle(), QStringLiteral("Firmware update progress"));
    QCOMPARE(dialog->size(), QSize(800, 400));
    QCOMPARE(dialog->minimumSize(), QSize(800, 400));
    QVERIFY(dialog->isModal());
    // Because of this attribute, other tests either turn it off before deleting the dialog
    // themselves or watch it through QPointer.
    QVERIFY(dialog->testAttribute(Qt::WA_DeleteOnClose));
    const Qt::WindowFlags flags = dialog->windowFlags();
    QVERIFY(flags.testFlag(Qt::WindowStaysOnTopHint));
    QVERIFY(flags.testFlag(Qt::WindowCloseButtonHint));
    QVERIFY(flags.testFlag(Qt::WindowTitleHint));
    QVERIFY(flags.testFlag(Qt::CustomizeWindowHint));
    QVERIFY(!flags.testFlag(Qt::WindowMinimizeButtonHint));
    QVERIFY(!flags.testFlag(Qt::WindowMaximizeButtonHint));

    QVERIFY(dialog->findChild<QGridLayout *>(QStringLiteral("gridLayout")));
    auto *scroll = dialog->findChild<QScrollArea *>(QStringLiteral("scrollArea"));
    QVERIFY(scroll && scroll->widgetResizable());
    QCOMPARE(scroll->widget()->objectName(), QStringLiteral("scrollAreaWidgetContents"));
    auto *contentsGrid = scroll->widget()->findChild<QGridLayout *>(QStringLiteral("gridLayout_2"));
    QVERIFY(contentsGrid);
    auto *container = scroll->widget()->findChild<QVBoxLayout *>(QStringLiteral("itemContainer"));
    QVERIFY(container);
    // The scroll contents stack three things: the row container in grid row 0, the log label in
    // row 1 and the log in row 2.
    QCOMPARE(contentsGrid->itemAtPosition(0, 0)->layout(), container);
    auto *label = dialog->findChild<QLabel *>(QStringLiteral("activityLogLabel"));
    QVERIFY(label);
    QCOMPARE(label->text(), QStringLiteral("Activity log"));
    QCOMPARE(contentsGrid->itemAtPosition(1, 0)->widget(), label);
    auto *log = dialog->findChild<QPlainTextEdit *>(QStringLiteral("logContainer"));
    QVERIFY(log && log->isReadOnly());
    QCOMPARE(contentsGrid->itemAtPosition(2, 0)->widget(), log);
    delete dialog;
}

void tst_FirmwareUpdateDialog::startReportShowsRows()
{
    QPointer<FirmwareUpdateDialog> dialog = newSupplyDialog(2);
    const QStringList serials{m_supplies.at(0)->getSerialNumberText(), m_supplies.at(1)->getSerialNumberText()};
    const QList<int> ids = dialog->taskIds();
    QCOMPARE(ids.size(), 2);
    QCOMPARE(ids, (QList<int>{m_tasks.at(0)->taskId(), m_tasks.at(1)->taskId()}));
    NetworkActivity *bus = NetworkActivity::instance();
    // The first start report shows the hidden dialog at once; the next line checks that without
    // waiting.
    Q_EMIT bus->signalFirmwareTaskState(ids.at(0), VyrexFirmwareUpdateInterface::FIRMWARE_UPDATE_STARTED,
                                        {serials.at(0)});
    QVERIFY(dialog->isVisible());
    QVERIFY(QTest::qWaitForWindowExposed(dialog));
    Q_EMIT bus->signalFirmwareTaskState(ids.at(1), VyrexFirmwareUpdateInterface::FIRMWARE_UPDATE_STARTED,
                                        {serials.at(1)});
    // Rows appear in the order the serials were reported: the first task's row, then the second's.
    const QList<ProgressBarAndLabel *> rows = dialog->rows();
    QCOMPARE(rows.size(), 2);
    for (int i = 0; i < 2; ++i) {
        QCOMPARE(rows.at(i)->serialNumber(), serials.at(i));
        QCOMPARE(statusLabel(rows.at(i))->text(), QStringLiteral("Updating firmware ") + serials.at(i));
        QCOMPARE(bar(rows.at(i))->minimum(), 0);
        // A range of 0 to 0 makes QProgressBar show a busy indicator instead of a percentage.
        QCOMPARE(bar(rows.at(i))->maximum(), 0); // busy
        QVERIFY(iconLabel(rows.at(i))->pixmap().isNull());
        QVERIFY(!rows.at(i)->isDone());
    }
    saveShot(dialog, QStringLiteral("firmware-dialog-updating"));
    dialog->setAttribute(Qt::WA_DeleteOnClose, false);
    delete dialog;
}

// Reports of tasks the dialog did not start (another dialog's) change nothing.
void tst_FirmwareUpdateDialog::otherTasksAreIgnored()
{
    FirmwareUpdateDialog *dialog = newSupplyDialog(1);
    dialog->setAttribute(Qt::WA_DeleteOnClose, false);
    // Adding 1000 gives an id this dialog cannot hold, since its own ids come from the factory
    // counter.
    const int own = dialog->taskIds().first();
    NetworkActivity *bus = NetworkActivity::instance();
    Q_EMIT bus->signalFirmwareTaskState(own + 1000, VyrexFirmwareUpdateInterface::FIRMWARE_UPDATE_STARTED,
                                        {QStringLiteral("00112233AA00")});
    QVERIFY(dialog->isHidden());
    QVERIFY(dialog->rows().isEmpty());
    // An end for a foreign id neither completes the dialog nor shows it.
    Q_EMIT bus->signalFirmwareTaskEnded(own + 1000, true);
    QVERIFY(!dialog->isComplete());
    delete dialog;
}

void tst_FirmwareUpdateDialog::finishReportMatchesSerial_data()
{
    QTest::addColumn<QString>("rowSerial");
    QTest::addColumn<QStringList>("finished");
    QTest::addColumn<bool>("complete");
    const QString colons = QStringLiteral("00:1A:2B:3C:4D:5E");
    // Serials are compared by value: colons, letter case and leading zeros
    // make no difference.
    QTest::newRow("without colons") << colons << QStringList{QStringLiteral("001A2B3C4D5E")} << true;
    QTest::newRow("among others") << colons << QStringList{QStringLiteral("X"), QStringLiteral("001A2B3C4D5E")}
                                  << true;
    QTest::newRow("with colons") << colons << QStringList{colons} << true;
    QTest::newRow("lower case") << colons << QStringList{QStringLiteral("001a2b3c4d5e")} << true;
    QTest::newRow("without leading zeros") << colons << QStringList{QStringLiteral("1A2B3C4D5E")} << true;
    // These rows must not match: a shorter prefix, a different final digit, a non-hex text or an
    // empty report.
    QTest::newRow("prefix only") << colons << QStringList{QStringLiteral("001A2B3C4D")} << false;
    QTest::newRow("another device") << colons << QStringList{QStringLiteral("001A2B3C4D5F")} << false;
    QTest::newRow("not a serial") << colons << QStringList{QStringLiteral("OTHER")} << false;
    QTest::newRow("nothing") << colons << QStringList{} << false;
    // A row serial without colons matches the same text exactly.
    QTest::newRow("plain serial") << QStringLiteral("1A2B3C4D") << QStringList{QStringLiteral("1A2B3C4D")} << true;
}

void tst_FirmwareUpdateDialog::finishReportMatchesSerial()
{
    QFETCH(QString, rowSerial);
    QFETCH(QStringList, finished);
    QFETCH(bool, complete);
    // The start report below names the row serial and "OTHER". That gives two rows: row 0 for
    // rowSerial and row 1 for OTHER.
    auto *dialog = new FirmwareUpdateDialog(QStringLiteral("198.18.0.9"), {rowSerial}, QStringLiteral("f.hex"),
                                            QStringLiteral("info"));
    dialog->setAttribute(Qt::WA_DeleteOnClose, false);
    const int id = dialog->taskIds().first();
    NetworkActivity *bus = NetworkActivity::instance();
    Q_EMIT bus->signalFirmwareTaskState(id, VyrexFirmwareUpdateInterface::FIRMWARE_UPDATE_STARTED,
                                        {rowSerial, QStringLiteral("OTHER")});
    Q_EMIT bus->signalFirmwareTaskState(id, VyrexFirmwareUpdateInterface::FIRMWARE_UPDATE_FINISHED, finished);
    ProgressBarAndLabel *row = dialog->rows().first();
    QCOMPARE(row->isDone(), complete);
    QCOMPARE(statusLabel(row)->text(),
             (complete ? QStringLiteral("Update complete ") : QStringLiteral("Updating firmware ")) + rowSerial);
    QCOMPARE(bar(row)->maximum(), complete ? 100 : 0);
    QCOMPARE(iconLabel(row)->pixmap().isNull(), !complete);
    // In the "not a serial" case the finish report names OTHER itself, and row 1 must still not be
    // done. A text with no serial value matches nothing, not even the same text.
    QVERIFY(!dialog->rows().at(1)->isDone());
    // The serial is returned as the row shows it, colons included, not in the form the finish
    // report used.
    QCOMPARE(dialog->updatedSerialNumbers(), complete ? QStringList{rowSerial} : QStringList());
    delete dialog;
}

// Each task's end marks only its own rows: those that got no finish report
// fail, also when the task reports success. The dialog is complete only
// when every task it started has ended.
void tst_FirmwareUpdateDialog::eachTaskEndMarksItsOwnRows()
{
    FirmwareUpdateDialog *dialog = newSupplyDialog(2);
    dialog->setAttribute(Qt::WA_DeleteOnClose, false);
    const QList<int> ids = dialog->taskIds();
    NetworkActivity *bus = NetworkActivity::instance();
    const QString done = QStringLiteral("00:1A:2B:3C:4D:5E");
    const QString failed = QStringLiteral("00:1A:2B:3C:4D:5F");
    const QString second = QStringLiteral("00:1A:2B:3C:4D:60");
    const QString unconfirmed = QStringLiteral("00:1A:2B:3C:4D:61");
    Q_EMIT bus->signalFirmwareTaskState(ids.at(0), VyrexFirmwareUpdateInterface::FIRMWARE_UPDATE_STARTED,
                                        {done, failed});
    Q_EMIT bus->signalFirmwareTaskState(ids.at(1), VyrexFirmwareUpdateInterface::FIRMWARE_UPDATE_STARTED,
                                        {second, unconfirmed});
    Q_EMIT bus->signalFirmwareTaskState(ids.at(0), VyrexFirmwareUpdateInterface::FIRMWARE_UPDATE_FINISHED,
                                        {QStringLiteral("001A2B3C4D5E")});
    QVERIFY(!dialog->isComplete());
    // A failed end completes nothing by itself. Of this task's rows, the finished one stays
    // complete and the unfinished one fails.
    Q_EMIT bus->signalFirmwareTaskEnded(ids.at(0), false);
    // The second task still updates: its row and the dialog stay open.
    QVERIFY(!dialog->isComplete());
    const QList<ProgressBarAndLabel *> rows = dialog->rows();
    QCOMPARE(statusLabel(rows.at(2))->text(), QStringLiteral("Updating firmware ") + second);
    QCOMPARE(bar(rows.at(2))->maximum(), 0);
    QCOMPARE(statusLabel(rows.at(0))->text(), QStringLiteral("Update complete ") + done);
    QCOMPARE(bar(rows.at(0))->value(), 100);
    QCOMPARE(bar(rows.at(0))->maximum(), 100);
    QCOMPARE(statusLabel(rows.at(1))->text(), QStringLiteral("Update failed! ") + failed);
    QCOMPARE(bar(rows.at(1))->value(), 0);
    QCOMPARE(bar(rows.at(1))->maximum(), 100);
    QVERIFY(!rows.at(1)->isDone()); // failing leaves the done flag
    // Both end icons are scaled to 20 by 20, whether the row succeeded or failed.
    QCOMPARE(iconLabel(rows.at(0))->pixmap().size(), QSize(20, 20));
    QCOMPARE(iconLabel(rows.at(1))->pixmap().size(), QSize(20, 20));

    // The second task reports success, but only one of its devices was
    // reported finished: the other one has failed.
    Q_EMIT bus->signalFirmwareTaskState(ids.at(1), VyrexFirmwareUpdateInterface::FIRMWARE_UPDATE_FINISHED, {second});
    Q_EMIT bus->signalFirmwareTaskEnded(ids.at(1), true);
    QVERIFY(dialog->isComplete());
    QCOMPARE(statusLabel(rows.at(2))->text(), QStringLiteral("Update complete ") + second);
    QCOMPARE(statusLabel(rows.at(3))->text(), QStringLiteral("Update failed! ") + unconfirmed);
    QCOMPARE(bar(rows.at(3))->value(), 0);
    QCOMPARE(bar(rows.at(3))->maximum(), 100);
    QVERIFY(!rows.at(3)->isDone());
    // Only rows that got a finish report are listed, in row order, each with its serial as shown.
    QCOMPARE(dialog->updatedSerialNumbers(), (QStringList{done, second}));

    QVERIFY(QTest::qWaitForWindowExposed(dialog));
    QVERIFY(!saveShot(dialog, QStringLiteral("firmware-dialog")).isEmpty());
    // The icons are checked in the rendered dialog, not only as pixmaps. More than 50 pixels of
    // one hue and none of the other tells ok from failure.
    const QImage image = dialog->grab().toImage();
    const QPair<int, int> okIcon = greenAndRed(image, dialog, iconLabel(rows.at(0)));
    const QPair<int, int> failIcon = greenAndRed(image, dialog, iconLabel(rows.at(1)));
    const QPair<int, int> unconfirmedIcon = greenAndRed(image, dialog, iconLabel(rows.at(3)));
    QVERIFY2(okIcon.first > 50 && okIcon.second == 0, qPrintable(QStringLiteral("%1/%2").arg(okIcon.first).arg(okIcon.second)));
    QVERIFY2(failIcon.second > 50 && failIcon.first == 0,
             qPrintable(QStringLiteral("%1/%2").arg(failIcon.first).arg(failIcon.second)));
    QVERIFY2(unconfirmedIcon.second > 50 && unconfirmedIcon.first == 0,
             qPrintable(QStringLiteral("%1/%2").arg(unconfirmedIcon.first).arg(unconfirmedIcon.second)));
    // A row failed by a failed end and a row failed despite a successful end show the same icon.
    QCOMPARE(iconLabel(rows.at(3))->pixmap().toImage(), iconLabel(rows.at(1))->pixmap().toImage());
    // The updated serials stay readable once the dialog was accepted.
    QSignalSpy accepted(dialog, &QDialog::accepted);
    // Once the dialog is complete, reject ends in accepted, so the caller reads it as a finished
    // update.
    dialog->reject();
    QCOMPARE(accepted.count(), 1);
    QCOMPARE(dialog->updatedSerialNumbers(), (QStringList{done, second}));
    delete dialog;
}

// Through the bus: the fake firmware tasks report from their own threads;
// the bus relays with their ids, and their ends reach the dialog.
void tst_FirmwareUpdateDialog::reportsOfRunningTasksReachTheirRows()
{
    QPointer<FirmwareUpdateDialog> dialog = newSupplyDialog(2);
    dialog->setAttribute(Qt::WA_DeleteOnClose, false);
    FakeDeviceTask *first = m_tasks.at(0);
    FakeDeviceTask *second = m_tasks.at(1);
    // The fakes run in their own threads; reporting before they have started would race them.
    QTRY_VERIFY(first->started() && second->started());
    const QString one = m_supplies.at(0)->getSerialNumberText();
    const QString two = m_supplies.at(1)->getSerialNumberText();
    // With a functor, invokeMethod queues the call to the thread of the object it is given. The
    // signals are therefore emitted in the task's thread, and the bus must relay them, which is
    // why the checks below use QTRY.
    QMetaObject::invokeMethod(first, [first, one] {
        Q_EMIT first->signalUpdateFirmwareState(VyrexFirmwareUpdateInterface::FIRMWARE_UPDATE_STARTED, {one});
        Q_EMIT first->signalUpdateFirmwareState(VyrexFirmwareUpdateInterface::FIRMWARE_UPDATE_FINISHED, {one});
        Q_EMIT first->signalUpdateEnd(first->taskId(), true);
    });
    QMetaObject::invokeMethod(second, [second, two] {
        Q_EMIT second->signalUpdateFirmwareState(VyrexFirmwareUpdateInterface::FIRMWARE_UPDATE_STARTED, {two});
    });
    QTRY_COMPARE(dialog->rows().size(), 2);
    QTRY_VERIFY(dialog->updatedSerialNumbers() == QStringList{one});
    QVERIFY(!dialog->isComplete());
    QMetaObject::invokeMethod(second, [second] { Q_EMIT second->signalUpdateEnd(second->taskId(), false); });
    QTRY_VERIFY(dialog->isComplete());
    const QList<ProgressBarAndLabel *> rows = dialog->rows();
    QCOMPARE(rows.size(), 2);
    // Rows from the two threads can arrive in either order, so the failed row is found by its
    // serial rather than by its position.
    const int failedRow = rows.at(0)->serialNumber() == two ? 0 : 1;
    QCOMPARE(statusLabel(rows.at(failedRow))->text(), QStringLiteral("Update failed! ") + two);
    QCOMPARE(statusLabel(rows.at(1 - failedRow))->text(), QStringLiteral("Update complete ") + one);
    delete dialog;
}

void tst_FirmwareUpdateDialog::escapeRefusedUntilComplete()
{
    QPointer<FirmwareUpdateDialog> dialog = newSupplyDialog(1);
    QSignalSpy accepted(dialog.data(), &QDialog::accepted);
    NetworkActivity *bus = NetworkActivity::instance();
    const int id = dialog->taskIds().first();
    Q_EMIT bus->signalFirmwareTaskState(id, VyrexFirmwareUpdateInterface::FIRMWARE_UPDATE_STARTED,
                                        {QStringLiteral("00:1A:2B:3C:4D:5E")});
    QVERIFY(QTest::qWaitForWindowExposed(dialog));
    // Escape while the task runs triggers the refusal prompt. The dialog stays visible and
    // accepted is not emitted.
    QTest::keyClick(dialog, Qt::Key_Escape);
    QCOMPARE(m_prompts.size(), 1);
    QCOMPARE(m_prompts.first().title, QStringLiteral("Firmware Update in Progress"));
    QCOMPARE(m_prompts.first().text,
             QStringLiteral("This window cannot be closed while the firmware update is in progress."));
    QCOMPARE(m_prompts.first().buttons, QMessageBox::StandardButtons(QMessageBox::Ok));
    QVERIFY(dialog->isVisible());
    QCOMPARE(accepted.count(), 0);

    // After the end, Escape closes the dialog without a second prompt and emits accepted once. The
    // dialog is then deleted on close.
    Q_EMIT bus->signalFirmwareTaskEnded(id, true);
    QTest::keyClick(dialog, Qt::Key_Escape);
    QCOMPARE(m_prompts.size(), 1);
    QCOMPARE(accepted.count(), 1);
    QTRY_VERIFY(dialog.isNull()); // deleted on close
}

void tst_FirmwareUpdateDialog::closeRefusedBeforeAnyReport()
{
    QPointer<FirmwareUpdateDialog> dialog = newSupplyDialog(1);
    dialog->show();
    QVERIFY(QTest::qWaitForWindowExposed(dialog));
    // close() returns false because the close is refused. That refusal is the first prompt, and
    // Escape adds the second.
    QVERIFY(!dialog->close()); // the title bar's close button
    QTest::keyClick(dialog, Qt::Key_Escape);
    QCOMPARE(m_prompts.size(), 2);
    QVERIFY(!dialog.isNull());
    QVERIFY(dialog->isVisible());
    // Once the only task has ended, close() succeeds, and deletion follows through
    // WA_DeleteOnClose.
    Q_EMIT NetworkActivity::instance()->signalFirmwareTaskEnded(dialog->taskIds().first(), true);
    QVERIFY(dialog->close());
    QTRY_VERIFY(dialog.isNull());
}

// With no supply no task starts: nothing is in progress, so the dialog can
// be closed at once rather than being held open for ever.
void tst_FirmwareUpdateDialog::noSupplyNoTaskCloses()
{
    QPointer<FirmwareUpdateDialog> dialog = newSupplyDialog(0);
    closesAtOnceWithoutTasks(dialog);
}

// A dialog opened while the bus is quitting (from a hand-over the quit
// delivers) gets no task: it holds no id for a task that never runs, and it
// closes with Escape at once instead of waiting for an end that never comes.
void tst_FirmwareUpdateDialog::updateRefusedWhileQuittingLeavesNothingInProgress_data()
{
    QTest::addColumn<bool>("fixtures");
    QTest::newRow("one supply") << false;
    QTest::newRow("fixtures of a supply") << true;
}

void tst_FirmwareUpdateDialog::updateRefusedWhileQuittingLeavesNothingInProgress()
{
    QFETCH(bool, fixtures);
    NetworkActivity *bus = NetworkActivity::instance();
    QPointer<FirmwareUpdateDialog> dialog;
    // Queued, so the lambda runs only when shutdownDeviceControl processes events while quitting.
    // QVERIFY(dialog) below proves it ran before the call returned, which also keeps the reference
    // captures valid.
    QMetaObject::invokeMethod(
        bus,
        [&] {
            dialog = fixtures ? new FirmwareUpdateDialog(QStringLiteral("198.18.0.9"), {QStringLiteral("1A2B3C4D")},
                                                         QStringLiteral("fixture.hex"), QString())
                              : newSupplyDialog(1);
        },
        Qt::QueuedConnection);
    // The dialog is built during this call, when the bus refuses new updates.
    bus->shutdownDeviceControl();

    QVERIFY(dialog);
    // The factory was never reached in either case, so no task exists for cleanup to end.
    QCOMPARE(m_calls.size(), 0);
    closesAtOnceWithoutTasks(dialog);
}

// A task that fails before it reports any device shows the dialog, so that
// its log lines are seen.
void tst_FirmwareUpdateDialog::failureWithoutRowsShowsTheLog()
{
    FirmwareUpdateDialog *dialog = newSupplyDialog(1);
    dialog->setAttribute(Qt::WA_DeleteOnClose, false);
    NetworkActivity *bus = NetworkActivity::instance();
    // A status line before any report goes to the log but leaves the dialog hidden.
    Q_EMIT bus->signalFirmwareUpdateStatus(QStringLiteral("Unsupported type."));
    QVERIFY(dialog->isHidden());
    // A failed end with no rows shows the dialog and completes it.
    Q_EMIT bus->signalFirmwareTaskEnded(dialog->taskIds().first(), false);
    QVERIFY(dialog->isVisible());
    QVERIFY(dialog->isComplete());
    QCOMPARE(dialog->findChild<QPlainTextEdit *>(QStringLiteral("logContainer"))->toPlainText(),
             QStringLiteral("Unsupported type."));
    delete dialog;
}

void tst_FirmwareUpdateDialog::statusLinesGoToTheLog()
{
    FirmwareUpdateDialog *dialog = newSupplyDialog(1);
    dialog->setAttribute(Qt::WA_DeleteOnClose, false);
    auto *log = dialog->findChild<QPlainTextEdit *>(QStringLiteral("logContainer"));
    Q_EMIT NetworkActivity::instance()->signalFirmwareUpdateStatus(QStringLiteral("Status: Sending image"));
    Q_EMIT NetworkActivity::instance()->signalFirmwareUpdateStatus(QStringLiteral("Status: Verifying"));
    // Status lines are appended in arrival order, one per line.
    QCOMPARE(log->toPlainText(), QStringLiteral("Status: Sending image\nStatus: Verifying"));
    const int id = dialog->taskIds().first();
    Q_EMIT NetworkActivity::instance()->signalFirmwareTaskState(
        id, VyrexFirmwareUpdateInterface::FIRMWARE_UPDATE_STARTED, {QStringLiteral("A")});
    Q_EMIT NetworkActivity::instance()->signalFirmwareTaskEnded(id, true);
    // Held through QPointer to observe the row being deleted after the close.
    QPointer<ProgressBarAndLabel> row = dialog->rows().first();
    QSignalSpy accepted(dialog, &QDialog::accepted);
    // After the end, reject counts as accepted. The rows and the log are emptied at once, while
    // the row widget itself is deleted later.
    dialog->reject();
    QCOMPARE(accepted.count(), 1);
    // Closing releases the rows and clears the log.
    QVERIFY(log->toPlainText().isEmpty());
    QVERIFY(dialog->rows().isEmpty());
    QTRY_VERIFY(row.isNull());
    delete dialog;
}

void tst_FirmwareUpdateDialog::cancelSignalReachesTheBus()
{
    FirmwareUpdateDialog *dialog = newSupplyDialog(1);
    QSignalSpy cancel(NetworkActivity::instance(), &NetworkActivity::signalCancelFirmwareUpdate);
    // The dialog's signal reaches the bus's signal directly: the spy counts it without waiting.
    Q_EMIT dialog->signalCancelFirmwareUpdate();
    QCOMPARE(cancel.count(), 1);
    const int id = dialog->taskIds().first();
    // Deleted while its task still runs; cleanup ends the task.
    delete dialog;
    // A deleted dialog no longer listens to the bus.
    Q_EMIT NetworkActivity::instance()->signalFirmwareTaskState(
        id, VyrexFirmwareUpdateInterface::FIRMWARE_UPDATE_STARTED, {QStringLiteral("A")});
    Q_EMIT NetworkActivity::instance()->signalFirmwareTaskEnded(id, true);
}

void tst_FirmwareUpdateDialog::progressRowStates()
{
    // A row used on its own, without a dialog, to check each state change in turn.
    ProgressBarAndLabel row;
    QCOMPARE(row.objectName(), QStringLiteral("ProgressBarAndLabel"));
    QCOMPARE(row.windowTitle(), QStringLiteral("Form"));
    QCOMPARE(row.sizePolicy().verticalPolicy(), QSizePolicy::Fixed);
    QVERIFY(statusLabel(&row)->text().isEmpty());
    QVERIFY(iconLabel(&row)->text().isEmpty());
    QCOMPARE(bar(&row)->maximum(), 0);
    QCOMPARE(bar(&row)->sizePolicy().horizontalPolicy(), QSizePolicy::Expanding);
    QCOMPARE(row.serialNumber(), QString());
    // The row's text is the prefix, one space and the serial.
    row.setup(QStringLiteral("Updating firmware on"), QStringLiteral("S1"));
    QCOMPARE(statusLabel(&row)->text(), QStringLiteral("Updating firmware on S1"));
    QCOMPARE(row.serialNumber(), QStringLiteral("S1"));
    // setUpdating replaces the prefix with "Updating firmware" and makes the bar busy again.
    row.setUpdating();
    QCOMPARE(statusLabel(&row)->text(), QStringLiteral("Updating firmware S1"));
    QCOMPARE(bar(&row)->value(), 0);
    QCOMPARE(bar(&row)->maximum(), 0);
    // A failed row fills the range to 100 but keeps the value at 0 and the done flag false, and
    // shows the cancel icon at 20 by 20.
    row.setFailed();
    QVERIFY(!row.isDone());
    QCOMPARE(bar(&row)->maximum(), 100);
    QCOMPARE(bar(&row)->value(), 0);
    QVERIFY(iconLabel(&row)->pixmap().toImage()
            == loadTaskIcon(TaskIcons::kCancel3).scaled(20, 20, Qt::KeepAspectRatio).toImage());
    // A failed row can still be completed: the done flag turns on and the icon becomes the ok
    // icon.
    row.setComplete();
    QVERIFY(row.isDone());
    QCOMPARE(bar(&row)->value(), 100);
    QCOMPARE(statusLabel(&row)->text(), QStringLiteral("Update complete S1"));
    QVERIFY(iconLabel(&row)->pixmap().toImage()
            == loadTaskIcon(TaskIcons::kOk).scaled(20, 20, Qt::KeepAspectRatio).toImage());
}

// QTEST_MAIN creates the application and runs the slots in order. The .moc include is needed
// because the Q_OBJECT class is declared in this .cpp file.
QTEST_MAIN(tst_FirmwareUpdateDialog)
#include "tst_firmwareupdatedialog.moc"
