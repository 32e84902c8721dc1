// The activity monitor's rows and model: roles, tree look-ups, the state
// walk up and down the tree with its icons, and the row notifications that
// keep views in step. A model tester watches every model test.
#include "activitymonitoritem.h"
#include "activitymonitormodel.h"
#include "manualclock.h"
#include "modelcheck.h"
#include "taskicons.h"

#include <QImageReader>
#include <QSignalSpy>
#include <QTest>

namespace {

// Compares decoded pixels against a fresh load of the file, so it holds whichever pixmap object
// the row keeps. A null pixmap never matches, because two null images would compare equal and an
// icon that failed to load would otherwise pass.
bool sameIcon(const QPixmap &pixmap, const QString &path)
{
    return !pixmap.isNull() && pixmap.toImage() == loadTaskIcon(path).toImage();
}

// A task row with two phase rows, as the device panel builds one.
struct TaskTree
{
    // Not owned. The model's tree holds these rows, and removeItem deletes a task together with
    // its phases, after which all three pointers dangle.
    ActivityMonitorItem *task;
    ActivityMonitorItem *phaseA;
    ActivityMonitorItem *phaseB;
};

// Adds the task under the tasks header (no parent given) with its id set, then adds both phases
// under it. Only phase B gets control type 2; phase A keeps the default, 0. The two phases also
// differ in their phase value, so look-ups by phase and control type can tell them apart. All
// three rows start in state 3, the state a new row has.
TaskTree addTask(ActivityMonitorModel &model, int taskId)
{
    TaskTree tree{};
    tree.task = model.addItem(QStringLiteral("DISCOVER_AND_READ ALL\nstarting"), ActivityMonitorItem::TaskItem);
    tree.task->setTaskId(taskId);
    tree.phaseA = model.addItem(QStringLiteral("Discovering supplies"), ActivityMonitorItem::PhaseItem, tree.task);
    tree.phaseA->setPhase(ActivityMonitorItem::SupplyDiscoveryPhase);
    tree.phaseB = model.addItem(QStringLiteral("Reading properties"), ActivityMonitorItem::PhaseItem, tree.task);
    tree.phaseB->setPhase(ActivityMonitorItem::PropertyReadingPhase);
    tree.phaseB->setControlType(2);
    return tree;
}

// The same with both phases started and the first one ended.
TaskTree addHalfDoneTask(ActivityMonitorModel &model, int taskId)
{
    const TaskTree tree = addTask(model, taskId);
    // Both phases are running before A ends, so the task still has a running child after the third
    // call and stays in state 0.
    model.setState(tree.phaseA, ActivityMonitorItem::Running);
    model.setState(tree.phaseB, ActivityMonitorItem::Running);
    model.setState(tree.phaseA, ActivityMonitorItem::Ended);
    return tree;
}

// One row's state plus the cache keys of its two icons. Two pixmaps share a cache key only when
// they share data, so a reloaded icon shows up as a change even when its picture is identical.
struct Snapshot
{
    int state;
    qint64 statusKey;
    qint64 commandKey;
    bool operator==(const Snapshot &other) const
    {
        return state == other.state && statusKey == other.statusKey && commandKey == other.commandKey;
    }
};

// Depth-first, each item before its children, so two snapshots of the same tree line up row by
// row.
QList<Snapshot> snapshot(ActivityMonitorItem *item)
{
    QList<Snapshot> result{{item->getState(), item->getStatusIcon().cacheKey(), item->getCommandIcon().cacheKey()}};
    for (int i = 0; i < item->childCount(); ++i)
        result += snapshot(item->child(i));
    return result;
}

} // namespace

// The tests read states as numbers: 0 running, 2 paused, 3 the state of a new row, 4 ended, 5
// failed. Roles are numbers too: 0 text, 1 command icon, 2 status icon, 4 status text, 10 state
// (the check-state role), 12 item type, 257 control type.
class tst_ActivityMonitorModel : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void iconsLoad_data();
    void iconsLoad();
    void newItemRoles();
    void setDataRoles_data();
    void setDataRoles();
    void treeLookups();
    void modelStructure();
    void runningPhaseTakesTaskAndHeader();
    void endedPhaseEndsTaskAndHeader();
    void failedPhaseTakesEveryAncestor();
    void endAfterFailureKeepsFailure();
    void pauseShowsPhasesPaused();
    void unknownStatesChangeNothing_data();
    void unknownStatesChangeNothing();
    void runningTaskCommandIcon_data();
    void runningTaskCommandIcon();
    void headerSpinnerFollowsTasks();
    void endChildrenEndsTheTask();
    void addItemSplitsLines_data();
    void addItemSplitsLines();
    void findTaskItem();
    void removeItemAnnouncesAndDeletes();
    void removeItemIgnoresOtherRows();
    void clearChildrenAnnounces();
    void stateChangesAnnounceRows();
};

void tst_ActivityMonitorModel::iconsLoad_data()
{
    QTest::addColumn<QString>("path");
    for (const QString &path : TaskIcons::all())
        QTest::newRow(qPrintable(path)) << path;
}

// A missing SVG image plugin makes every icon a silent null pixmap.
void tst_ActivityMonitorModel::iconsLoad()
{
    QFETCH(QString, path);
    QVERIFY(QImageReader::supportedImageFormats().contains("svg"));
    const QImage image = loadTaskIcon(path).toImage();
    QVERIFY2(!image.isNull(), qPrintable(path));
    QVERIFY(image.width() >= 16 && image.height() >= 16);
    // Counts pixels with any opacity. More than 10 means the SVG actually drew something, so a
    // file that decodes to an all-transparent image still fails.
    int painted = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            painted += qAlpha(image.pixel(x, y)) > 0 ? 1 : 0;
    QVERIFY2(painted > 10, qPrintable(path));
}

void tst_ActivityMonitorModel::newItemRoles()
{
    ActivityMonitorItem item({QStringLiteral("title"), QStringLiteral("status")}, ActivityMonitorItem::TaskItem,
                             nullptr);
    QCOMPARE(item.data(0).toString(), QStringLiteral("title"));
    QCOMPARE(item.data(4).toString(), QStringLiteral("status"));
    QCOMPARE(item.data(10).toInt(), 3);
    QCOMPARE(item.data(12).toInt(), 2);
    QCOMPARE(item.data(257).toInt(), 0);
    QVERIFY(item.data(1).value<QPixmap>().isNull());
    QVERIFY(item.data(2).value<QPixmap>().isNull());
    // Roles 3 and 256 are not served at all: they return an invalid QVariant, not an empty value.
    QVERIFY(!item.data(3).isValid());
    QVERIFY(!item.data(256).isValid());
    QCOMPARE(item.getTaskId(), 0);
    QCOMPARE(item.getStartTime(), 0);
    QCOMPARE(item.getEndTime(), 0);
    QVERIFY(!item.isDiscovering());
    QVERIFY(item.commandArea().isNull());

    // Missing list entries read back as empty text, so a row built from nothing, or from a title
    // alone, has no status.
    ActivityMonitorItem empty({}, ActivityMonitorItem::PhaseItem, nullptr);
    QCOMPARE(empty.data(0).toString(), QString());
    QCOMPARE(empty.data(4).toString(), QString());
    ActivityMonitorItem single({QStringLiteral("only")}, ActivityMonitorItem::PhaseItem, nullptr);
    QCOMPARE(single.data(4).toString(), QString());

    // The row times come from the clock, counted in whole seconds from 1.
    ManualClock clock;
    QCOMPARE(item.setStartTime(&clock), 1);
    QCOMPARE(item.getStartTime(), 1);
    clock.advance(2999);
    QCOMPARE(ActivityMonitorItem::currentTime(&clock), 3);
    QCOMPARE(item.setEndTime(&clock), 3);
    QCOMPARE(item.getEndTime(), 3);
    QCOMPARE(item.getStartTime(), 1);
    // One more unit after 2999 moves the reading from 3 to 4. The row time therefore steps at a
    // total advance of 3000 and not before.
    clock.advance(1);
    QCOMPARE(ActivityMonitorItem::currentTime(&clock), 4);
    // The program's own clock by default: the time it reads, as a row time.
    const qint64 before = ActivityMonitorItem::currentTime();
    // Without a clock argument the program's clock is used. Bracketing the result between two
    // currentTime() reads keeps the check true whatever the wall time is.
    const qint64 started = item.setStartTime();
    QVERIFY(started >= before && started <= ActivityMonitorItem::currentTime());
    QVERIFY(started >= 1);
}

void tst_ActivityMonitorModel::setDataRoles_data()
{
    QTest::addColumn<int>("role");
    QTest::addColumn<QVariant>("value");
    QTest::addColumn<bool>("stored");
    QTest::addColumn<QVariant>("readBack");
    QTest::newRow("text") << 0 << QVariant(QStringLiteral("t")) << true << QVariant(QStringLiteral("t"));
    QTest::newRow("status text") << 4 << QVariant(QStringLiteral("s")) << true << QVariant(QStringLiteral("s"));
    // Setting role 10 directly stores only the number. No icons are loaded, unlike model.setState.
    QTest::newRow("state, no icons") << 10 << QVariant(5) << true << QVariant(5);
    QTest::newRow("item type") << 12 << QVariant(3) << true << QVariant(3);
    // setData returns false here and the control type stays 0, so only setControlType can change
    // it.
    QTest::newRow("control type is read-only") << 257 << QVariant(7) << false << QVariant(0);
    // An icon role takes a file path and loads that file. setData still returns false, yet the
    // row's icon afterwards matches the file's image.
    QTest::newRow("command icon") << 1 << QVariant(TaskIcons::kPause) << false << QVariant();
    QTest::newRow("status icon") << 2 << QVariant(TaskIcons::kSpinner) << false << QVariant();
}

void tst_ActivityMonitorModel::setDataRoles()
{
    QFETCH(int, role);
    QFETCH(QVariant, value);
    QFETCH(bool, stored);
    QFETCH(QVariant, readBack);
    ActivityMonitorItem item({QStringLiteral("a")}, ActivityMonitorItem::TaskItem, nullptr);
    QCOMPARE(item.setData(value, role), stored);
    // Icon roles are checked by picture, since the value read back is a pixmap and cannot compare
    // equal to the path that was set.
    if (role == 1 || role == 2) {
        QVERIFY(sameIcon(item.data(role).value<QPixmap>(), value.toString()));
        // Loading an icon changes no state.
        QCOMPARE(item.getState(), 3);
    } else {
        QCOMPARE(item.data(role), readBack);
    }
    if (role == 10) {
        QVERIFY(item.getStatusIcon().isNull());
        QVERIFY(item.getCommandIcon().isNull());
    }
}

void tst_ActivityMonitorModel::treeLookups()
{
    auto *parent = new ActivityMonitorItem({QStringLiteral("p")}, ActivityMonitorItem::HeaderItem, nullptr);
    // Rows here are built by hand, outside any model. On a parent with no children, the -1 look-up
    // finds nothing.
    QCOMPARE(parent->findChildByTaskId(-1), nullptr);
    // An item with no parent reports row 0, while a child not yet in its parent's list reports -1.
    QCOMPARE(parent->row(), 0);
    auto *first = new ActivityMonitorItem({QStringLiteral("1")}, ActivityMonitorItem::TaskItem, parent);
    auto *second = new ActivityMonitorItem({QStringLiteral("2")}, ActivityMonitorItem::TaskItem, parent);
    QCOMPARE(first->row(), -1); // not appended yet
    parent->appendChild(first);
    parent->appendChild(second);
    first->setTaskId(7);
    second->setTaskId(9);
    second->setPhase(3);
    second->setControlType(0);
    first->setPhase(3);
    first->setControlType(2);
    QCOMPARE(second->row(), 1);
    QCOMPARE(parent->child(-1), nullptr);
    QCOMPARE(parent->child(2), nullptr);
    QCOMPARE(parent->child(1), second);
    // Task id -1 matches the first child whatever its id: here it returns first (id 7), though no
    // child has id -1.
    QCOMPARE(parent->findChildByTaskId(-1), first);
    QCOMPARE(parent->findChildByTaskId(9), second);
    QCOMPARE(parent->findChildByTaskId(8), nullptr);
    // Both the phase and the control type must match. Phase 3 with control 0 finds second, phase 3
    // with control 2 finds first, and phase 2 finds neither.
    QCOMPARE(parent->findChild(3, 0), second);
    QCOMPARE(parent->findChild(3, 2), first);
    QCOMPARE(parent->findChild(2, 0), nullptr);

    // removeChild only detaches the child: first reports row -1 again and is deleted by hand
    // below.
    parent->removeChild(first);
    QCOMPARE(parent->childCount(), 1);
    QCOMPARE(first->row(), -1);
    delete first; // handed back to the caller
    parent->clearChildren(); // deletes second (LSan reports a leak otherwise)
    QCOMPARE(parent->childCount(), 0);
    delete parent;

    ActivityMonitorItem areas({}, ActivityMonitorItem::TaskItem, nullptr);
    // The arguments are x, y, width and height, so 100, 40, 20, 30 covers x 100..119 and y 40..69
    // inclusive. That leaves x 120 and y 39 just outside.
    areas.setCommandArea(100, 40, 20, 30);
    QVERIFY(areas.commandAreaContains(QPoint(100, 40)));
    QVERIFY(areas.commandAreaContains(QPoint(119, 69)));
    QVERIFY(!areas.commandAreaContains(QPoint(120, 50)));
    QVERIFY(!areas.commandAreaContains(QPoint(110, 39)));
    // Only the top moves, to 0. The bottom stays at 69, so the area grows rather than shifting.
    areas.resetCommandAreaTop();
    QCOMPARE(areas.commandArea(), QRect(QPoint(100, 0), QPoint(119, 69)));
    QVERIFY(areas.commandAreaContains(QPoint(110, 0)));
    // Same convention: 5, 6, 7, 8 covers x 5..11 and y 6..13, so x 12 is just outside.
    areas.setCancelArea(5, 6, 7, 8);
    QVERIFY(areas.cancelAreaContains(QPoint(11, 13)));
    QVERIFY(!areas.cancelAreaContains(QPoint(12, 13)));
}

void tst_ActivityMonitorModel::modelStructure()
{
    // A new model has one visible row, the tasks header "Network activity" (item type 1), under an
    // invisible root whose column header reads "Root". Tasks added without a parent go under that
    // header.
    ActivityMonitorModel model;
    ModelCheck check(&model);
    QCOMPARE(model.headerData(0, Qt::Horizontal).toString(), QStringLiteral("Root"));
    QVERIFY(!model.headerData(0, Qt::Vertical).isValid());
    QCOMPARE(model.rowCount(), 1);
    QCOMPARE(model.columnCount(), 1);
    const QModelIndex tasks = model.index(0, 0);
    QCOMPARE(model.data(tasks, Qt::DisplayRole).toString(), QStringLiteral("Network activity"));
    QCOMPARE(model.data(tasks, 12).toInt(), 1);
    QCOMPARE(model.itemFromIndex(tasks), model.getTasksItem());
    QCOMPARE(model.itemFromIndex(QModelIndex()), model.getRootItem());
    QVERIFY(!model.parent(tasks).isValid());
    QVERIFY(!model.index(1, 0).isValid());
    QVERIFY(!model.index(0, 1).isValid());
    QCOMPARE(model.flags(QModelIndex()), Qt::NoItemFlags);
    QVERIFY(model.flags(tasks).testFlag(Qt::ItemIsEnabled));
    QVERIFY(model.isExpanded());
    model.setExpanded(false);
    QVERIFY(!model.isExpanded());

    const TaskTree tree = addTask(model, 1);
    const QModelIndex task = model.index(0, 0, tasks);
    QCOMPARE(model.itemFromIndex(task), tree.task);
    QCOMPARE(model.parent(task), tasks);
    const QModelIndex phase = model.index(1, 0, task);
    QCOMPARE(model.itemFromIndex(phase), tree.phaseB);
    QCOMPARE(model.parent(phase), task);
    QCOMPARE(model.rowCount(task), 2);
    // siblingAtColumn(0) of a column-0 index is the same index, so this asks for the same row
    // count a second way.
    QCOMPARE(model.rowCount(model.index(0, 0, tasks).siblingAtColumn(0)), 2);
    QVERIFY(model.itemTypeIs(task, ActivityMonitorItem::TaskItem));
    QVERIFY(model.itemTypeIs(phase, ActivityMonitorItem::PhaseItem));
    // indexFromItem inverts index() plus itemFromIndex(): the phase at row 1 under the task maps
    // back to the same index.
    QCOMPARE(model.indexFromItem(tree.phaseB), phase);
    // The tester did look at the rows: it objected to the header's state
    // (3) under the check-state role, the one tolerated finding.
    QVERIFY(!ModelCheck::allFindings().isEmpty());
    VERIFY_MODEL_CHECK();
}

void tst_ActivityMonitorModel::runningPhaseTakesTaskAndHeader()
{
    ActivityMonitorModel model;
    ModelCheck check(&model);
    const TaskTree tree = addTask(model, 1);
    // Running climbs one level at a time and stops at the tasks header. The untouched phase B
    // stays at 3, so a task can be running while some of its phases have not started.
    model.setState(tree.phaseA, ActivityMonitorItem::Running);
    QCOMPARE(tree.phaseA->getState(), 0);
    QVERIFY(sameIcon(tree.phaseA->getStatusIcon(), TaskIcons::kSpinner));
    QCOMPARE(tree.task->getState(), 0);
    QVERIFY(sameIcon(tree.task->getCommandIcon(), TaskIcons::kPause));
    QVERIFY(tree.task->getStatusIcon().isNull());
    QCOMPARE(model.getTasksItem()->getState(), 0);
    QVERIFY(sameIcon(model.getTasksItem()->getStatusIcon(), TaskIcons::kSpinner));
    // The walk stops at the header.
    QCOMPARE(model.getRootItem()->getState(), 3);
    QCOMPARE(tree.phaseB->getState(), 3);
    VERIFY_MODEL_CHECK();
}

void tst_ActivityMonitorModel::endedPhaseEndsTaskAndHeader()
{
    ActivityMonitorModel model;
    ModelCheck check(&model);
    const TaskTree tree = addHalfDoneTask(model, 1);
    QVERIFY(sameIcon(tree.phaseA->getStatusIcon(), TaskIcons::kTaskComplete));
    // One phase still runs: the task and the header stay running.
    QCOMPARE(tree.task->getState(), 0);
    QVERIFY(sameIcon(tree.task->getStatusIcon(), TaskIcons::kSpinner));
    QCOMPARE(model.getTasksItem()->getState(), 0);

    // With both phases ended, the task has no running child left and becomes 4 without a status
    // icon. The header, with no running task below it, becomes 4 as well.
    model.setState(tree.phaseB, ActivityMonitorItem::Ended);
    QCOMPARE(tree.phaseB->getState(), 4);
    QCOMPARE(tree.task->getState(), 4);
    QVERIFY(tree.task->getStatusIcon().isNull());
    QCOMPARE(model.getTasksItem()->getState(), 4);
    // The header keeps its icon; it is not drawn in state 4.
    QVERIFY(sameIcon(model.getTasksItem()->getStatusIcon(), TaskIcons::kSpinner));
    QCOMPARE(model.getRootItem()->getState(), 3);
    VERIFY_MODEL_CHECK();
}

void tst_ActivityMonitorModel::failedPhaseTakesEveryAncestor()
{
    ActivityMonitorModel model;
    ModelCheck check(&model);
    const TaskTree tree = addTask(model, 1);
    model.setState(tree.phaseA, ActivityMonitorItem::Running);
    // Failure outranks a running sibling. Although phase A still runs, B's failure climbs past the
    // header to the root, which running and ended never reach.
    model.setState(tree.phaseB, ActivityMonitorItem::Failed);
    for (ActivityMonitorItem *item : {tree.phaseB, tree.task, model.getTasksItem(), model.getRootItem()}) {
        QCOMPARE(item->getState(), 5);
        QVERIFY(sameIcon(item->getStatusIcon(), TaskIcons::kTaskError));
        QVERIFY(sameIcon(item->getCommandIcon(), TaskIcons::kCancel));
    }
    QCOMPARE(tree.phaseA->getState(), 0);
    VERIFY_MODEL_CHECK();
}

void tst_ActivityMonitorModel::endAfterFailureKeepsFailure()
{
    ActivityMonitorModel model;
    ModelCheck check(&model);
    const TaskTree tree = addTask(model, 1);
    const TaskTree other = addTask(model, 2);
    model.setState(tree.phaseA, ActivityMonitorItem::Running);
    model.setState(other.phaseA, ActivityMonitorItem::Running);
    model.setState(tree.phaseB, ActivityMonitorItem::Failed);
    // Ending the task's last running phase does not clear the failure. A failed child keeps the
    // task and the header at 5, even while task 2 is still running.
    model.setState(tree.phaseA, ActivityMonitorItem::Ended);
    QCOMPARE(tree.task->getState(), 5);
    QCOMPARE(model.getTasksItem()->getState(), 5);
    QVERIFY(sameIcon(model.getTasksItem()->getCommandIcon(), TaskIcons::kCancel));
    // The failed task removed: the header is re-evaluated from the rest.
    model.removeItem(tree.task);
    model.setState(other.phaseA, ActivityMonitorItem::Ended);
    QCOMPARE(other.task->getState(), 0); // phase B was never started
    QCOMPARE(model.getTasksItem()->getState(), 0);
    model.setState(other.phaseB, ActivityMonitorItem::Ended);
    QCOMPARE(other.task->getState(), 4);
    QCOMPARE(model.getTasksItem()->getState(), 4);
    VERIFY_MODEL_CHECK();
}

void tst_ActivityMonitorModel::pauseShowsPhasesPaused()
{
    ActivityMonitorModel model;
    ModelCheck check(&model);
    const TaskTree tree = addHalfDoneTask(model, 1);
    // Pausing the task leaves each phase's state as it was. The ended phase stays 4 with its
    // complete icon; the running one stays 0 but swaps to the paused spinner; the task's command
    // becomes resume.
    model.setState(tree.task, ActivityMonitorItem::Paused);
    QCOMPARE(tree.task->getState(), 2);
    QVERIFY(sameIcon(tree.task->getCommandIcon(), TaskIcons::kResume));
    QCOMPARE(tree.phaseA->getState(), 4);
    QVERIFY(sameIcon(tree.phaseA->getStatusIcon(), TaskIcons::kTaskComplete));
    QCOMPARE(tree.phaseB->getState(), 0);
    QVERIFY(sameIcon(tree.phaseB->getStatusIcon(), TaskIcons::kSpinnerPause));
    // Resuming shows the spinner again.
    model.setState(tree.phaseB, ActivityMonitorItem::Running);
    QVERIFY(sameIcon(tree.phaseB->getStatusIcon(), TaskIcons::kSpinner));
    // Running one phase of a paused task brings the task back to 0, with pause as its command
    // again.
    QCOMPARE(tree.task->getState(), 0);
    QVERIFY(sameIcon(tree.task->getCommandIcon(), TaskIcons::kPause));
    VERIFY_MODEL_CHECK();
}

void tst_ActivityMonitorModel::unknownStatesChangeNothing_data()
{
    QTest::addColumn<int>("state");
    QTest::newRow("7") << 7;
    QTest::newRow("6") << 6;
    QTest::newRow("1000") << 1000;
}

void tst_ActivityMonitorModel::unknownStatesChangeNothing()
{
    QFETCH(int, state);
    ActivityMonitorModel model;
    ModelCheck check(&model);
    const TaskTree tree = addTask(model, 1);
    // A mix of running and ended rows, so a value handled as either of those states would alter
    // something the snapshot records.
    model.setState(tree.phaseA, ActivityMonitorItem::Running);
    model.setState(tree.phaseB, ActivityMonitorItem::Ended);
    const QList<Snapshot> before = snapshot(model.getRootItem());
    // Each unknown value is sent to every level, root included. Comparing cache keys also catches
    // an icon reloaded to an identical picture.
    for (ActivityMonitorItem *item : {tree.phaseA, tree.phaseB, tree.task, model.getTasksItem(),
                                      model.getRootItem()})
        model.setState(item, state);
    QVERIFY(snapshot(model.getRootItem()) == before);
    VERIFY_MODEL_CHECK();
}

void tst_ActivityMonitorModel::runningTaskCommandIcon_data()
{
    QTest::addColumn<bool>("discovering");
    QTest::addColumn<QString>("expected");
    QTest::newRow("discovering keeps resume") << true << TaskIcons::kResume;
    QTest::newRow("reading shows pause") << false << TaskIcons::kPause;
}

void tst_ActivityMonitorModel::runningTaskCommandIcon()
{
    QFETCH(bool, discovering);
    QFETCH(QString, expected);
    ActivityMonitorModel model;
    ModelCheck check(&model);
    const TaskTree tree = addTask(model, 1);
    // Paused first, so the task carries the resume command. Running it then swaps to pause only
    // when it is not discovering; a discovering task keeps resume.
    model.setState(tree.task, ActivityMonitorItem::Paused);
    tree.task->setDiscovering(discovering);
    model.setState(tree.task, ActivityMonitorItem::Running);
    QCOMPARE(tree.task->getState(), 0);
    QVERIFY(sameIcon(tree.task->getCommandIcon(), expected));
    // A new discovering row never gets a command icon from running.
    ActivityMonitorItem *fresh = model.addItem(QStringLiteral("t"), ActivityMonitorItem::TaskItem);
    fresh->setDiscovering(true);
    model.setState(fresh, ActivityMonitorItem::Running);
    QVERIFY(fresh->getCommandIcon().isNull());
    VERIFY_MODEL_CHECK();
}

void tst_ActivityMonitorModel::headerSpinnerFollowsTasks()
{
    ActivityMonitorModel model;
    ModelCheck check(&model);
    ActivityMonitorItem *task = model.addItem(QStringLiteral("t"), ActivityMonitorItem::TaskItem);
    model.setState(task, ActivityMonitorItem::Running);
    QVERIFY(sameIcon(model.getTasksItem()->getStatusIcon(), TaskIcons::kSpinner));
    model.setState(task, ActivityMonitorItem::Ended); // no children: re-evaluated to ended
    QCOMPARE(task->getState(), 4);
    QCOMPARE(model.getTasksItem()->getState(), 4);
    // Running the header directly clears the spinner it kept while ended, so in state 0 its status
    // icon is null.
    model.setState(model.getTasksItem(), ActivityMonitorItem::Running);
    QCOMPARE(model.getTasksItem()->getState(), 0);
    QVERIFY(model.getTasksItem()->getStatusIcon().isNull());
    VERIFY_MODEL_CHECK();
}

void tst_ActivityMonitorModel::endChildrenEndsTheTask()
{
    ActivityMonitorModel model;
    ModelCheck check(&model);
    const TaskTree tree = addTask(model, 1);
    model.setState(tree.phaseA, ActivityMonitorItem::Running);
    model.setState(tree.phaseB, ActivityMonitorItem::Running);
    QSignalSpy changed(&model, &QAbstractItemModel::dataChanged);
    // Every phase ends at once, and the task and the header follow just as if each phase had been
    // ended through setState. Views hear of it through dataChanged.
    model.endChildren(tree.task);
    QVERIFY(changed.count() > 0);
    QCOMPARE(tree.phaseA->getState(), 4);
    QCOMPARE(tree.phaseB->getState(), 4);
    QVERIFY(sameIcon(tree.phaseB->getStatusIcon(), TaskIcons::kTaskComplete));
    QCOMPARE(tree.task->getState(), 4);
    QCOMPARE(model.getTasksItem()->getState(), 4);
    VERIFY_MODEL_CHECK();
}

void tst_ActivityMonitorModel::addItemSplitsLines_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("title");
    QTest::addColumn<QString>("status");
    QTest::newRow("two lines") << QStringLiteral("a\nb") << QStringLiteral("a") << QStringLiteral("b");
    QTest::newRow("one line") << QStringLiteral("a") << QStringLiteral("a") << QString();
    // Splitting keeps an empty first part, so the title is empty rather than taking the status
    // line.
    QTest::newRow("empty first part kept") << QStringLiteral("\nb") << QString() << QStringLiteral("b");
    // Only the first two lines are used; "c" is dropped.
    QTest::newRow("third part unused") << QStringLiteral("a\nb\nc") << QStringLiteral("a") << QStringLiteral("b");
}

void tst_ActivityMonitorModel::addItemSplitsLines()
{
    QFETCH(QString, text);
    QFETCH(QString, title);
    QFETCH(QString, status);
    ActivityMonitorModel model;
    ModelCheck check(&model);
    QSignalSpy added(&model, &ActivityMonitorModel::itemAdded);
    QSignalSpy inserted(&model, &QAbstractItemModel::rowsInserted);
    // With no parent the row goes under the tasks header. It is announced by exactly one
    // rowsInserted whose parent is the header's index (row 0) and whose first row is 0.
    ActivityMonitorItem *item = model.addItem(text, ActivityMonitorItem::TaskItem);
    QCOMPARE(added.count(), 1);
    QCOMPARE(inserted.count(), 1);
    QCOMPARE(inserted.at(0).at(0).value<QModelIndex>(), model.index(0, 0));
    QCOMPARE(inserted.at(0).at(1).toInt(), 0);
    QCOMPARE(item->parentItem(), model.getTasksItem());
    QCOMPARE(model.getTasksItem()->child(0), item);
    QCOMPARE(item->getText(), title);
    QCOMPARE(item->getStatusText(), status);
    QCOMPARE(item->getItemType(), 2);
    QCOMPARE(item->getState(), 3);
    // The model serves the status line as Qt::StatusTipRole, which is role 4.
    QCOMPARE(model.data(model.index(0, 0, model.index(0, 0)), Qt::StatusTipRole).toString(), status);

    // Given a parent, the row goes under it, and the rowsInserted names that parent's index.
    ActivityMonitorItem *phase = model.addItem(QStringLiteral("phase"), ActivityMonitorItem::PhaseItem, item);
    QCOMPARE(added.count(), 2);
    QCOMPARE(inserted.at(1).at(0).value<QModelIndex>(), model.indexFromItem(item));
    QCOMPARE(phase->parentItem(), item);
    VERIFY_MODEL_CHECK();
}

void tst_ActivityMonitorModel::findTaskItem()
{
    ActivityMonitorModel model;
    ModelCheck check(&model);
    // With no tasks, every id finds nothing, -1 included.
    QCOMPARE(model.findTaskItem(-1), nullptr);
    QCOMPARE(model.findTaskItem(0), nullptr);
    const TaskTree first = addTask(model, 4);
    const TaskTree second = addTask(model, 5);
    // -1 returns the first task row whatever its id, as findChildByTaskId does one level down.
    QCOMPARE(model.findTaskItem(-1), first.task);
    QCOMPARE(model.findTaskItem(5), second.task);
    QCOMPARE(model.findTaskItem(6), nullptr);
    VERIFY_MODEL_CHECK();
}

void tst_ActivityMonitorModel::removeItemAnnouncesAndDeletes()
{
    ActivityMonitorModel model;
    ModelCheck check(&model);
    const TaskTree first = addTask(model, 1);
    const TaskTree second = addTask(model, 2);
    // Persistent indexes show what a view holding these rows sees: the removed row's index becomes
    // invalid, and the next row's index moves up to row 0.
    const QPersistentModelIndex firstRow = model.indexFromItem(first.task);
    const QPersistentModelIndex secondRow = model.indexFromItem(second.task);
    QSignalSpy removed(&model, &QAbstractItemModel::rowsRemoved);
    model.removeItem(first.task); // deleted with its phases: LSan reports a leak otherwise
    QCOMPARE(removed.count(), 1);
    QCOMPARE(removed.at(0).at(1).toInt(), 0);
    QVERIFY(!firstRow.isValid());
    QCOMPARE(secondRow.row(), 0);
    QCOMPARE(model.findTaskItem(-1), second.task);
    // Removes a task row given its index rather than the item, with the same single rowsRemoved.
    model.removeIndex(secondRow);
    QCOMPARE(removed.count(), 2);
    QCOMPARE(model.getTasksItem()->childCount(), 0);
    VERIFY_MODEL_CHECK();
}

void tst_ActivityMonitorModel::removeItemIgnoresOtherRows()
{
    ActivityMonitorModel model;
    ModelCheck check(&model);
    const TaskTree tree = addTask(model, 1);
    QSignalSpy removed(&model, &QAbstractItemModel::rowsRemoved);
    // Only task rows can be removed. A phase, the root, the tasks header and null are each
    // refused: no rowsRemoved is sent and no row is lost.
    model.removeItem(tree.phaseA); // not a task row
    model.removeIndex(QModelIndex()); // the root
    model.removeIndex(model.index(0, 0)); // the tasks item
    model.removeItem(nullptr);
    QCOMPARE(removed.count(), 0);
    QCOMPARE(tree.task->childCount(), 2);
    QCOMPARE(model.rowCount(), 1);
    VERIFY_MODEL_CHECK();
}

void tst_ActivityMonitorModel::clearChildrenAnnounces()
{
    ActivityMonitorModel model;
    ModelCheck check(&model);
    const TaskTree tree = addTask(model, 1);
    const QPersistentModelIndex phase = model.indexFromItem(tree.phaseB);
    QSignalSpy removed(&model, &QAbstractItemModel::rowsRemoved);
    // Both phases go in one rowsRemoved covering rows 0 to 1 under the task, and the task row
    // itself stays.
    model.clearChildren(tree.task);
    QCOMPARE(removed.count(), 1);
    QCOMPARE(removed.at(0).at(1).toInt(), 0);
    QCOMPARE(removed.at(0).at(2).toInt(), 1);
    QVERIFY(!phase.isValid());
    QCOMPARE(model.rowCount(model.indexFromItem(tree.task)), 0);
    model.clearChildren(tree.task); // nothing left: no notification
    QCOMPARE(removed.count(), 1);
    VERIFY_MODEL_CHECK();
}

void tst_ActivityMonitorModel::stateChangesAnnounceRows()
{
    ActivityMonitorModel model;
    ModelCheck check(&model);
    const TaskTree tree = addTask(model, 1);
    QSignalSpy changed(&model, &QAbstractItemModel::dataChanged);
    // Every row the walk touches is announced (the phase, its task and the tasks header), so a
    // view repaints the icon at each level.
    model.setState(tree.phaseA, ActivityMonitorItem::Running);
    QList<QModelIndex> rows;
    for (const QList<QVariant> &args : changed)
        rows.append(args.at(0).value<QModelIndex>());
    QVERIFY(rows.contains(model.indexFromItem(tree.phaseA)));
    QVERIFY(rows.contains(model.indexFromItem(tree.task)));
    QVERIFY(rows.contains(model.index(0, 0)));

    changed.clear();
    model.setState(tree.task, ActivityMonitorItem::Paused);
    // The children's icons changed: their range is announced.
    bool childrenAnnounced = false;
    for (const QList<QVariant> &args : changed) {
        // Looks for one dataChanged whose top-left is phase A and bottom-right is phase B, the
        // task's whole child range.
        childrenAnnounced |= args.at(0).value<QModelIndex>() == model.indexFromItem(tree.phaseA)
            && args.at(1).value<QModelIndex>() == model.indexFromItem(tree.phaseB);
    }
    QVERIFY(childrenAnnounced);

    changed.clear();
    // Text set on the item itself is announced by itemChanged, which sends exactly one
    // dataChanged, for that row alone.
    tree.task->setStatusText(QStringLiteral("3 of 10 devices"));
    model.itemChanged(tree.task);
    QCOMPARE(changed.count(), 1);
    QCOMPARE(changed.at(0).at(0).value<QModelIndex>(), model.indexFromItem(tree.task));
    VERIFY_MODEL_CHECK();
}

// The full QTEST_MAIN rather than the GUI-less form, because these tests create QPixmaps, which
// need a GUI application.
QTEST_MAIN(tst_ActivityMonitorModel)
#include "tst_activitymonitormodel.moc"
