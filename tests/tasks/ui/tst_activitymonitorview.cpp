// The activity monitor as the device panel shows it: the real model and
// delegate in a QTreeView, painted offscreen, pressed with QTest at the
// places the delegate says it painted the buttons, and checked pixel by
// pixel where the colours are fixed.
#include "activitymonitoritem.h"
#include "activitymonitormodel.h"
#include "activitymonitorviewdelegate.h"
#include "modelcheck.h"
#include "screenshot.h"
#include "taskicons.h"

#include <QApplication>
#include <QFontMetrics>
#include <QPainter>
#include <QSignalSpy>
#include <QTest>
#include <QToolTip>
#include <QTreeView>

namespace {

constexpr int kRowHeight = 40;
constexpr int kIconSize = 16;

QRgb rgb(const QColor &color)
{
    return color.rgb() & 0xFFFFFF;
}

QRgb pixelAt(const QImage &image, const QPoint &point)
{
    return image.pixel(point) & 0xFFFFFF;
}

// Pixels inside rect that are not the row background.
int paintedPixels(const QImage &image, const QRect &rect)
{
    int count = 0;
    for (int y = rect.top(); y <= rect.bottom(); ++y)
        for (int x = rect.left(); x <= rect.right(); ++x)
            count += pixelAt(image, QPoint(x, y)) != rgb(ActivityMonitorViewDelegate::kBackgroundColor) ? 1 : 0;
    return count;
}

// The picture inside rect is exactly the icon drawn over the row background.
bool sameAsIcon(const QImage &image, const QRect &rect, const QString &path)
{
    QImage expected(rect.size(), QImage::Format_RGB32);
    expected.fill(ActivityMonitorViewDelegate::kBackgroundColor);
    QPainter painter(&expected);
    painter.drawPixmap(0, 0, loadTaskIcon(path));
    painter.end();
    return image.copy(rect).convertToFormat(QImage::Format_RGB32) == expected;
}

// Columns in rect holding dark (text) pixels: the first and the last.
QPair<int, int> darkColumns(const QImage &image, const QRect &rect)
{
    int first = -1;
    int last = -1;
    for (int x = rect.left(); x <= rect.right(); ++x) {
        for (int y = rect.top(); y <= rect.bottom(); ++y) {
            if (qGray(image.pixel(x, y)) < 60) {
                if (first < 0)
                    first = x;
                last = x;
                break;
            }
        }
    }
    return {first, last};
}

// The font the delegate paints its rows in: the view's, in normal weight,
// at 12 points on a screen of device pixel ratio 2 or more.
QFont rowFontOf(const QFont &viewFont)
{
    QFont font = viewFont;
    font.setWeight(QFont::Normal);
    if (qApp->devicePixelRatio() >= 2)
        font.setPointSize(12);
    return font;
}

// The same test runs at device pixel ratio 1 and 2; each keeps its pictures.
QString shotOf(QWidget *widget, const QString &step)
{
    const QString prefix = qApp->devicePixelRatio() >= 2 ? QStringLiteral("ratio2-") : QString();
    return saveShot(widget, prefix + step);
}

// The panel's activity tree: no indentation, no header, no selection; the
// row height comes from the style sheet, as in the program.
struct ActivityView
{
    ActivityMonitorModel model;
    QTreeView view;
    ActivityMonitorViewDelegate delegate{&view, &view};

    ActivityView()
    {
        view.setFrameShape(QFrame::NoFrame);
        view.setHeaderHidden(true);
        view.setIndentation(0);
        view.setIconSize(QSize(0, 0));
        view.setSelectionMode(QAbstractItemView::NoSelection);
        view.setExpandsOnDoubleClick(false);
        view.setMouseTracking(true);
        view.setStyleSheet(QStringLiteral("QTreeView::item { height: %1px; }").arg(kRowHeight));
        view.setModel(&model);
        view.setItemDelegate(&delegate);
        view.setFixedSize(420, 260);
    }

    void show()
    {
        view.show();
        QVERIFY(QTest::qWaitForWindowExposed(&view));
    }

    // Paints every row (storing the delegate's areas) and returns the
    // viewport's picture, one pixel per unit of the view's coordinates at
    // any device pixel ratio.
    QImage paint()
    {
        view.expandAll();
        return picture();
    }
    QImage picture()
    {
        QImage image(view.viewport()->size(), QImage::Format_RGB32);
        image.fill(Qt::white);
        view.viewport()->render(&image);
        return image;
    }

    QModelIndex indexOf(ActivityMonitorItem *item) const { return model.indexFromItem(item); }
    QRect rectOf(ActivityMonitorItem *item) const { return view.visualRect(indexOf(item)); }
};

// What the delegate emitted.
struct Presses
{
    explicit Presses(ActivityMonitorViewDelegate *delegate)
        : command(delegate, &ActivityMonitorViewDelegate::itemCommandButtonClicked)
        , cancel(delegate, &ActivityMonitorViewDelegate::itemCancelButtonClicked)
        , clicked(delegate, &ActivityMonitorViewDelegate::itemClicked)
    {
    }
    QSignalSpy command;
    QSignalSpy cancel;
    QSignalSpy clicked;
};

struct Tree
{
    ActivityMonitorItem *task;
    ActivityMonitorItem *ended;
    ActivityMonitorItem *running;
    ActivityMonitorItem *created;
};

Tree addTask(ActivityMonitorModel &model, int id)
{
    Tree tree{};
    tree.task = model.addItem(QStringLiteral("DISCOVER_AND_READ ALL\n2 of 5 devices"), ActivityMonitorItem::TaskItem);
    tree.task->setTaskId(id);
    tree.ended = model.addItem(QStringLiteral("Discovering supplies"), ActivityMonitorItem::PhaseItem, tree.task);
    tree.running = model.addItem(QStringLiteral("Discovering fixtures"), ActivityMonitorItem::PhaseItem, tree.task);
    tree.created = model.addItem(QStringLiteral("Reading properties"), ActivityMonitorItem::PhaseItem, tree.task);
    model.setState(tree.ended, ActivityMonitorItem::Running);
    model.setState(tree.running, ActivityMonitorItem::Running);
    model.setState(tree.ended, ActivityMonitorItem::Ended);
    return tree;
}

// Where the delegate draws a row's icons, for a row rectangle r.
QRect commandIconRect(const QRect &r)
{
    const int x = r.right() - ActivityMonitorViewDelegate::kRightMargin - kIconSize / 2;
    return QRect(x, r.top() + (r.height() - kIconSize) / 2, kIconSize, kIconSize);
}

QRect phaseIconRect(const QRect &r)
{
    return QRect(r.left() + 10, r.top() + (r.height() - kIconSize) / 2, kIconSize, kIconSize);
}

QRect failedTaskIconRect(const QRect &r)
{
    return QRect(r.left() + 10, r.top() + 3 * r.height() / 4 - kIconSize / 2, kIconSize, kIconSize);
}

QRect headerIconRect(const QRect &r, const QFont &viewFont, int taskCount)
{
    const QFont normal = rowFontOf(viewFont);
    QFont bold = normal;
    bold.setWeight(QFont::Bold);
    const int textWidth = QFontMetrics(bold).horizontalAdvance(ActivityMonitorModel::kTasksText);
    const int countWidth =
        QFontMetrics(normal).horizontalAdvance(ActivityMonitorViewDelegate::taskCountText(taskCount));
    const int right = r.right() - ActivityMonitorViewDelegate::kRightMargin;
    const int x = std::max(r.left() + textWidth + 15, right - 25 - countWidth);
    return QRect(x - kIconSize - 5, r.top() + (r.height() - kIconSize) / 2, kIconSize, kIconSize);
}

const QString kShortStatus = QStringLiteral("Writing to 1 device.");
const QString kLongStatus = QStringLiteral("Reading from 12 devices. 12 devices remaining.");

// A running task row with the given status line, painted in a view of the
// given width: its rectangle, the link's area and the picture.
struct PaintedTask
{
    QRect row;
    QRect link;
    QImage image;
};

PaintedTask paintTask(ActivityView &v, const Tree &tree, const QString &status)
{
    tree.task->setStatusText(status);
    v.model.itemChanged(tree.task);
    PaintedTask painted;
    painted.image = v.paint();
    painted.row = v.rectOf(tree.task);
    painted.link = tree.task->cancelArea();
    return painted;
}

// Why a painted task row does not hold its texts whole, or empty: each line
// is as tall as the row font's lines, "Cancel task" has its full width,
// stays inside the row and clear of the command button.
QString rowProblem(const PaintedTask &painted, const QFont &viewFont)
{
    const QFont font = rowFontOf(viewFont);
    QFont bold = font;
    bold.setWeight(QFont::Bold);
    const int lineHeight = std::max(QFontMetrics(font).height(), QFontMetrics(bold).height());
    const QRect &r = painted.row;
    const QRect &link = painted.link;
    const QRect button = commandIconRect(r);
    if (link.isEmpty())
        return QStringLiteral("no link");
    if (link.height() < lineHeight)
        return QStringLiteral("link line %1 px high, the font needs %2").arg(link.height()).arg(lineHeight);
    if (link.width() < QFontMetrics(bold).horizontalAdvance(ActivityMonitorViewDelegate::kCancelText))
        return QStringLiteral("link %1 px wide").arg(link.width());
    if (!r.contains(link))
        return QStringLiteral("link %1,%2 outside the row %3..%4").arg(link.top()).arg(link.bottom()).arg(r.top()).arg(
            r.bottom());
    if (link.intersects(button))
        return QStringLiteral("link to x %1, button from %2").arg(link.right()).arg(button.left());
    // The title and status lines above the link, each as tall as the link's.
    const int lines = link.top() >= r.top() + 2 * r.height() / 3 - 1 ? 3 : 2;
    if (r.height() / lines < lineHeight)
        return QStringLiteral("%1 lines in %2 px").arg(lines).arg(r.height());
    return {};
}

} // namespace

class tst_ActivityMonitorView : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void countText_data();
    void countText();
    void newTaskRowShowsTextAndLinkOnly();
    void statePictures_data();
    void statePictures();
    void headerCountWidth();
    void linkColourUnderTheMouse_data();
    void linkColourUnderTheMouse();
    void commandPressOnFailedRow();
    void cancelLinkPress();
    void longStatusPutsTheLinkOnItsOwnLine();
    void everyLineHoldsItsText_data();
    void everyLineHoldsItsText();
    void rowsAreMeasuredAgainOnResize_data();
    void rowsAreMeasuredAgainOnResize();
    void statusLineStopsBeforeTheButton_data();
    void statusLineStopsBeforeTheButton();
    void pressElsewhereIsAClick();
    void rightPressEmitsNothing();
    void headerCommandAndArrowIcons();
    void rowRemovedWhileShown();
};

void tst_ActivityMonitorView::countText_data()
{
    QTest::addColumn<int>("count");
    QTest::addColumn<QString>("text");
    QTest::newRow("one") << 1 << QStringLiteral("1 task");
    QTest::newRow("two") << 2 << QStringLiteral("2 tasks");
    QTest::newRow("three") << 3 << QStringLiteral("3 tasks");
}

void tst_ActivityMonitorView::countText()
{
    QFETCH(int, count);
    QFETCH(QString, text);
    QCOMPARE(ActivityMonitorViewDelegate::taskCountText(count), text);
}

void tst_ActivityMonitorView::newTaskRowShowsTextAndLinkOnly()
{
    ActivityView v;
    ModelCheck check(&v.model);
    ActivityMonitorItem *task = v.model.addItem(QStringLiteral("READ ALL\nwaiting"), ActivityMonitorItem::TaskItem);
    v.show();
    const QImage image = v.paint();
    shotOf(&v.view, QStringLiteral("activity-created"));
    const QRect r = v.rectOf(task);
    QVERIFY(!task->cancelArea().isEmpty());
    QCOMPARE(task->cancelArea().top(), r.top() + r.height() / 2);
    QVERIFY(task->commandArea().isEmpty());
    QCOMPARE(paintedPixels(image, commandIconRect(r)), 0);
    // The title in the upper half, the status text and the link in the lower half.
    QVERIFY(darkColumns(image, QRect(r.left(), r.top(), r.width(), r.height() / 2)).first >= 0);
    QVERIFY(paintedPixels(image, task->cancelArea()) > 0);
    VERIFY_MODEL_CHECK();
}

void tst_ActivityMonitorView::statePictures_data()
{
    QTest::addColumn<int>("change"); // what happens to the task after its phases ran
    QTest::addColumn<QString>("shot");
    QTest::addColumn<QString>("commandIcon");
    QTest::addColumn<QString>("runningPhaseIcon");
    QTest::addColumn<bool>("cancelLink");
    QTest::addColumn<bool>("errorBeforeStatus");
    QTest::newRow("running") << -1 << QStringLiteral("activity-running") << TaskIcons::kPause << TaskIcons::kSpinner
                             << true << false;
    QTest::newRow("paused") << int(ActivityMonitorItem::Paused) << QStringLiteral("activity-paused")
                            << TaskIcons::kResume << TaskIcons::kSpinnerPause << true << false;
    QTest::newRow("failed") << int(ActivityMonitorItem::Failed) << QStringLiteral("activity-failed")
                            << TaskIcons::kCancel << TaskIcons::kTaskError << false << true;
}

// Each state's picture: the fixed colours, and each icon exactly where the
// delegate puts it (the icon drawn over the row background), or nothing.
void tst_ActivityMonitorView::statePictures()
{
    QFETCH(int, change);
    QFETCH(QString, shot);
    QFETCH(QString, commandIcon);
    QFETCH(QString, runningPhaseIcon);
    QFETCH(bool, cancelLink);
    QFETCH(bool, errorBeforeStatus);
    ActivityView v;
    ModelCheck check(&v.model);
    const Tree tree = addTask(v.model, 1);
    if (change == ActivityMonitorItem::Paused)
        v.model.setState(tree.task, change);
    else if (change == ActivityMonitorItem::Failed)
        v.model.setState(tree.running, change);
    v.show();
    const QImage image = v.paint();
    QVERIFY(!shotOf(&v.view, shot).isEmpty());

    ActivityMonitorItem *header = v.model.getTasksItem();
    const QRect h = v.rectOf(header);
    const QRect t = v.rectOf(tree.task);
    QCOMPARE(h.height(), kRowHeight);
    for (const QRect &row : {h, t, v.rectOf(tree.created)})
        QCOMPARE(pixelAt(image, row.topLeft() + QPoint(2, 2)), rgb(ActivityMonitorViewDelegate::kBackgroundColor));
    QCOMPARE(pixelAt(image, QPoint(2, h.bottom())), rgb(ActivityMonitorViewDelegate::kLineColor));
    QCOMPARE(pixelAt(image, QPoint(h.center().x(), h.bottom())), rgb(ActivityMonitorViewDelegate::kLineColor));
    QCOMPARE(pixelAt(image, QPoint(h.right(), h.bottom())), rgb(ActivityMonitorViewDelegate::kLineColor));

    // The header's status icon beside "1 task" (spinner, or the error icon).
    QVERIFY(sameAsIcon(image, headerIconRect(h, v.view.font(), 1),
                       errorBeforeStatus ? TaskIcons::kTaskError : TaskIcons::kSpinner));
    QVERIFY(sameAsIcon(image, commandIconRect(t), commandIcon));
    QVERIFY(sameAsIcon(image, phaseIconRect(v.rectOf(tree.ended)), TaskIcons::kTaskComplete));
    QVERIFY(sameAsIcon(image, phaseIconRect(v.rectOf(tree.running)), runningPhaseIcon));
    // A phase that has not started has no icon; phases have no button.
    QCOMPARE(paintedPixels(image, phaseIconRect(v.rectOf(tree.created))), 0);
    QCOMPARE(paintedPixels(image, commandIconRect(v.rectOf(tree.created))), 0);
    if (errorBeforeStatus)
        QVERIFY(sameAsIcon(image, failedTaskIconRect(t), TaskIcons::kTaskError));
    QCOMPARE(!tree.task->cancelArea().isEmpty(), cancelLink);
    if (cancelLink)
        QVERIFY(paintedPixels(image, tree.task->cancelArea()) > 0);
    // Phase texts are in the secondary colour, never black.
    const QRect phaseText(v.rectOf(tree.created).left() + 40, v.rectOf(tree.created).top(), 150, kRowHeight);
    QCOMPARE(darkColumns(image, phaseText).first, -1);
    QVERIFY(paintedPixels(image, phaseText) > 0);
    VERIFY_MODEL_CHECK();
}

void tst_ActivityMonitorView::linkColourUnderTheMouse_data()
{
    QTest::addColumn<bool>("hovered");
    QTest::addColumn<QColor>("linkColour");
    QTest::newRow("mouse over the row") << true << ActivityMonitorViewDelegate::kLinkColor;
    QTest::newRow("mouse elsewhere") << false << ActivityMonitorViewDelegate::kTextColor;
}

// "Cancel task" is drawn in the link colour while the mouse is over the row
// (the view says so in the option's state), else in the text colour.
void tst_ActivityMonitorView::linkColourUnderTheMouse()
{
    QFETCH(bool, hovered);
    QFETCH(QColor, linkColour);
    ActivityView v;
    ModelCheck check(&v.model);
    const Tree tree = addTask(v.model, 1);
    QImage image(400, kRowHeight, QImage::Format_RGB32);
    image.fill(Qt::white);
    QStyleOptionViewItem option;
    option.initFrom(&v.view);
    option.rect = image.rect();
    option.state.setFlag(QStyle::State_MouseOver, hovered);
    QPainter painter(&image);
    painter.setFont(v.view.font());
    v.delegate.paint(&painter, option, v.indexOf(tree.task));
    painter.end();
    const QRect link = tree.task->cancelArea();
    QVERIFY(!link.isEmpty());
    int exact = 0;
    int other = 0;
    for (int y = link.top(); y <= link.bottom(); ++y) {
        for (int x = link.left(); x <= link.right(); ++x) {
            const QRgb pixel = pixelAt(image, QPoint(x, y));
            exact += pixel == rgb(linkColour) ? 1 : 0;
            other += pixel == rgb(hovered ? ActivityMonitorViewDelegate::kTextColor
                                          : ActivityMonitorViewDelegate::kLinkColor) ? 1 : 0;
        }
    }
    QVERIFY2(exact > 10, qPrintable(QString::number(exact)));
    QCOMPARE(other, 0);
    VERIFY_MODEL_CHECK();
}

void tst_ActivityMonitorView::headerCountWidth()
{
    ActivityView v;
    ModelCheck check(&v.model);
    v.show();
    const QRect h = v.rectOf(v.model.getTasksItem());
    const int right = h.right() - ActivityMonitorViewDelegate::kRightMargin;
    const QRect band(right - 25 - 90, h.top(), 92, h.height() - 1);
    QCOMPARE(darkColumns(v.paint(), band).first, -1); // no tasks, no count

    ActivityMonitorItem *first = v.model.addItem(QStringLiteral("a"), ActivityMonitorItem::TaskItem);
    v.model.setState(first, ActivityMonitorItem::Ended); // header state 4: no status icon in the way
    const QPair<int, int> one = darkColumns(v.paint(), band);
    shotOf(&v.view, QStringLiteral("activity-one-task"));
    v.model.addItem(QStringLiteral("b"), ActivityMonitorItem::TaskItem);
    v.model.addItem(QStringLiteral("c"), ActivityMonitorItem::TaskItem);
    const QPair<int, int> three = darkColumns(v.paint(), band);
    shotOf(&v.view, QStringLiteral("activity-three-tasks"));
    QVERIFY(one.first >= 0 && three.first >= 0);
    // Both end at the same place; "3 tasks" starts further left.
    QVERIFY(qAbs(one.second - three.second) <= 1);
    QVERIFY2(three.first < one.first, qPrintable(QStringLiteral("%1 %2").arg(three.first).arg(one.first)));
    VERIFY_MODEL_CHECK();
}

void tst_ActivityMonitorView::commandPressOnFailedRow()
{
    ActivityView v;
    ModelCheck check(&v.model);
    const Tree tree = addTask(v.model, 1);
    v.model.setState(tree.running, ActivityMonitorItem::Failed);
    v.show();
    v.paint();
    Presses presses(&v.delegate);
    QSignalSpy &command = presses.command;
    QSignalSpy &cancel = presses.cancel;
    QSignalSpy &clicked = presses.clicked;
    const QRect area = tree.task->commandArea();
    QVERIFY(!area.isEmpty());
    QVERIFY(area.left() > v.rectOf(tree.task).center().x());
    QTest::mouseClick(v.view.viewport(), Qt::LeftButton, {}, area.center());
    QCOMPARE(command.count(), 1);
    QCOMPARE(command.at(0).at(0).value<QModelIndex>(), v.indexOf(tree.task));
    QCOMPARE(cancel.count(), 0);
    QCOMPARE(clicked.count(), 0);
    // The right edge of the row belongs to the button as well.
    QTest::mouseClick(v.view.viewport(), Qt::LeftButton, {}, QPoint(v.rectOf(tree.task).right(), area.center().y()));
    QCOMPARE(command.count(), 2);
    VERIFY_MODEL_CHECK();
}

void tst_ActivityMonitorView::cancelLinkPress()
{
    ActivityView v;
    ModelCheck check(&v.model);
    const Tree tree = addTask(v.model, 1);
    v.show();
    v.paint();
    Presses presses(&v.delegate);
    QSignalSpy &command = presses.command;
    QSignalSpy &cancel = presses.cancel;
    const QRect link = tree.task->cancelArea();
    QVERIFY(!link.isEmpty());
    const QRect t = v.rectOf(tree.task);
    QVERIFY(link.top() >= t.top() + t.height() / 2 && link.bottom() <= t.bottom());
    QTest::mouseClick(v.view.viewport(), Qt::LeftButton, {}, link.center());
    QCOMPARE(cancel.count(), 1);
    QCOMPARE(cancel.at(0).at(0).value<QModelIndex>(), v.indexOf(tree.task));
    QCOMPARE(command.count(), 0);
    VERIFY_MODEL_CHECK();
}

// In the devices panel's width a read's status line is too long for the link
// beside it: the link moves to a line of its own, clear of the pause button,
// and both still answer their presses.
void tst_ActivityMonitorView::longStatusPutsTheLinkOnItsOwnLine()
{
    constexpr int kPanelWidth = 376;
    ActivityView v;
    ModelCheck check(&v.model);
    v.view.setFixedSize(kPanelWidth, 260);
    const Tree tree = addTask(v.model, 1);
    tree.task->setStatusText(QStringLiteral("Reading from 12 devices. 12 devices remaining."));
    v.model.itemChanged(tree.task);
    v.show();
    const QImage image = v.paint();
    shotOf(&v.view, QStringLiteral("activity-long-status"));
    const QRect r = v.rectOf(tree.task);
    QCOMPARE(r.height(), kRowHeight * 3 / 2);
    const QRect link = tree.task->cancelArea();
    const QRect button = commandIconRect(r);
    QVERIFY(!link.isEmpty());
    QVERIFY(paintedPixels(image, button) > 0);
    QVERIFY2(!link.intersects(button), qPrintable(QStringLiteral("link %1..%2, button from %3")
                                                      .arg(link.left()).arg(link.right()).arg(button.left())));
    QVERIFY(link.top() >= r.top() + 2 * r.height() / 3 - 1 && link.bottom() <= r.bottom());
    QVERIFY(paintedPixels(image, link) > 0);

    Presses presses(&v.delegate);
    QTest::mouseClick(v.view.viewport(), Qt::LeftButton, {}, link.center());
    QCOMPARE(presses.cancel.count(), 1);
    QTest::mouseClick(v.view.viewport(), Qt::LeftButton, {}, button.center());
    QCOMPARE(presses.command.count(), 1);

    // A short status keeps the link beside it on two lines.
    tree.task->setStatusText(QStringLiteral("Writing to 1 device."));
    v.model.itemChanged(tree.task);
    v.paint();
    QCOMPARE(v.rectOf(tree.task).height(), kRowHeight);
    QCOMPARE(tree.task->cancelArea().top(), v.rectOf(tree.task).top() + kRowHeight / 2);
    VERIFY_MODEL_CHECK();
}

void tst_ActivityMonitorView::everyLineHoldsItsText_data()
{
    QTest::addColumn<int>("width");
    QTest::addColumn<QString>("status");
    for (int width : {280, 330, 376, 420, 480, 560, 700}) {
        for (const QString &status : {kShortStatus, kLongStatus})
            QTest::addRow("%d px, %d characters", width, int(status.size())) << width << status;
    }
}

// Whatever the panel's width and the status line's length (and the screen's
// pixel ratio, which makes the row font larger), the height the view gives a
// task row holds the lines the delegate paints in it.
void tst_ActivityMonitorView::everyLineHoldsItsText()
{
    QFETCH(int, width);
    QFETCH(QString, status);
    ActivityView v;
    ModelCheck check(&v.model);
    v.view.setFixedSize(width, 260);
    const Tree tree = addTask(v.model, 1);
    v.show();
    const PaintedTask painted = paintTask(v, tree, status);
    const QString problem = rowProblem(painted, v.view.font());
    if (!problem.isEmpty())
        shotOf(&v.view, QStringLiteral("activity-cut-%1-%2").arg(width).arg(status.size()));
    QVERIFY2(problem.isEmpty(), qPrintable(problem));
    QVERIFY(paintedPixels(painted.image, painted.link) > 0);
    VERIFY_MODEL_CHECK();
}

void tst_ActivityMonitorView::rowsAreMeasuredAgainOnResize_data()
{
    QTest::addColumn<int>("from");
    QTest::addColumn<int>("to");
    QTest::newRow("narrower: the link moves to its own line") << 760 << 376;
    QTest::newRow("wider: the link comes back beside the status") << 376 << 760;
}

// A resized view (the devices panel made wider or narrower) measures its task
// rows again: each row is as high as in a view opened at the new width, and
// its texts and link stay whole and clear of the button.
void tst_ActivityMonitorView::rowsAreMeasuredAgainOnResize()
{
    QFETCH(int, from);
    QFETCH(int, to);
    const auto heightAt = [](int width) {
        ActivityView fresh;
        fresh.view.setFixedSize(width, 260);
        const Tree tree = addTask(fresh.model, 1);
        fresh.show();
        paintTask(fresh, tree, kLongStatus);
        return fresh.rectOf(tree.task).height();
    };
    const int before = heightAt(from);
    const int after = heightAt(to);
    QVERIFY2(before != after, "the widths must give the row different heights");

    ActivityView v;
    ModelCheck check(&v.model);
    v.view.setFixedSize(from, 260);
    const Tree tree = addTask(v.model, 1);
    v.show();
    QCOMPARE(paintTask(v, tree, kLongStatus).row.height(), before);
    shotOf(&v.view, QStringLiteral("activity-resize-from-%1").arg(from));

    // Only the resize: the panel lays the rows out again (expandAll) only
    // when rows come or go.
    v.view.setFixedSize(to, 260);
    QCoreApplication::processEvents();
    const QImage image = v.picture();
    shotOf(&v.view, QStringLiteral("activity-resize-to-%1").arg(to));
    const PaintedTask painted{v.rectOf(tree.task), tree.task->cancelArea(), image};
    QCOMPARE(painted.row.height(), after);
    const QString problem = rowProblem(painted, v.view.font());
    QVERIFY2(problem.isEmpty(), qPrintable(problem));
    // The press lands where the link now is.
    Presses presses(&v.delegate);
    QTest::mouseClick(v.view.viewport(), Qt::LeftButton, {}, painted.link.center());
    QCOMPARE(presses.cancel.count(), 1);
    VERIFY_MODEL_CHECK();
}

void tst_ActivityMonitorView::statusLineStopsBeforeTheButton_data()
{
    QTest::addColumn<QString>("status");
    QTest::addColumn<bool>("failed");
    const QString twelve = kLongStatus;
    const QString many = QStringLiteral("Reading from 1024 devices. 1024 devices remaining.");
    QTest::newRow("running, 12 devices") << twelve << false;
    QTest::newRow("running, 1024 devices") << many << false;
    QTest::newRow("failed, 1024 devices") << many << true;
}

// In the devices panel's width (and at any pixel ratio) a status line too
// long for its row ends before the command button, shortened with an
// ellipsis; the row's tooltip shows it whole.
void tst_ActivityMonitorView::statusLineStopsBeforeTheButton()
{
    QFETCH(QString, status);
    QFETCH(bool, failed);
    constexpr int kPanelWidth = 376;
    ActivityView v;
    ModelCheck check(&v.model);
    v.view.setFixedSize(kPanelWidth, 260);
    const Tree tree = addTask(v.model, 1);
    if (failed)
        v.model.setState(tree.running, ActivityMonitorItem::Failed);
    v.show();
    const PaintedTask painted = paintTask(v, tree, status);
    shotOf(&v.view, QStringLiteral("activity-status-%1-%2").arg(failed ? "failed" : "running").arg(status.size()));
    const QRect &r = painted.row;
    const QRect button = commandIconRect(r);
    // The status line: below the title, above a link on a line of its own.
    const int lines = painted.link.top() >= r.top() + 2 * r.height() / 3 - 1 ? 3 : 2;
    const int line = r.height() / lines;
    const int left = failed ? r.left() + kIconSize + ActivityMonitorViewDelegate::kFailedTextGap
                            : r.left() + ActivityMonitorViewDelegate::kTextIndent;
    const QRect band(left, r.top() + line, r.right() + 1 - left, line);
    // Whether the whole text would reach the button (at ratio 2 always;
    // at ratio 1 the failed row's, whose text starts after the error icon).
    const QFont font = rowFontOf(v.view.font());
    const bool shortened =
        left + QFontMetrics(font).horizontalAdvance(status) + ActivityMonitorViewDelegate::kIconGap > button.left();

    // The button is drawn over the bare row background, and no status pixel
    // stands right of the gap before it.
    QVERIFY(sameAsIcon(painted.image, button, failed ? TaskIcons::kCancel : TaskIcons::kPause));
    int textRight = -1;
    for (int y = band.top(); y <= band.bottom(); ++y) {
        for (int x = band.left(); x <= band.right(); ++x) {
            if (button.contains(x, y))
                continue;
            if (pixelAt(painted.image, QPoint(x, y)) != rgb(ActivityMonitorViewDelegate::kBackgroundColor))
                textRight = std::max(textRight, x);
        }
    }
    QVERIFY(textRight > band.left());
    QVERIFY2(textRight < button.left() - ActivityMonitorViewDelegate::kIconGap + 1,
             qPrintable(QStringLiteral("status to x %1, button from %2").arg(textRight).arg(button.left())));

    // Hovering the row shows the whole status line when it was shortened.
    const QPoint at(band.left() + 20, band.center().y());
    QHelpEvent help(QEvent::ToolTip, at, v.view.viewport()->mapToGlobal(at));
    QApplication::sendEvent(v.view.viewport(), &help);
    QCOMPARE(QToolTip::text(), shortened ? status : QString());
    QToolTip::hideText();
    VERIFY_MODEL_CHECK();
}

void tst_ActivityMonitorView::pressElsewhereIsAClick()
{
    ActivityView v;
    ModelCheck check(&v.model);
    const Tree tree = addTask(v.model, 1);
    v.show();
    v.paint();
    Presses presses(&v.delegate);
    QSignalSpy &command = presses.command;
    QSignalSpy &cancel = presses.cancel;
    QSignalSpy &clicked = presses.clicked;
    const QRect t = v.rectOf(tree.task);
    QTest::mouseClick(v.view.viewport(), Qt::LeftButton, {}, QPoint(t.left() + 12, t.top() + 5));
    const QRect p = v.rectOf(tree.running);
    QTest::mouseClick(v.view.viewport(), Qt::LeftButton, {}, p.center());
    QCOMPARE(clicked.count(), 2);
    QCOMPARE(clicked.at(0).at(0).value<QModelIndex>(), v.indexOf(tree.task));
    QCOMPARE(clicked.at(1).at(0).value<QModelIndex>(), v.indexOf(tree.running));
    QCOMPARE(command.count() + cancel.count(), 0);
    VERIFY_MODEL_CHECK();
}

void tst_ActivityMonitorView::rightPressEmitsNothing()
{
    ActivityView v;
    ModelCheck check(&v.model);
    const Tree tree = addTask(v.model, 1);
    v.model.setState(tree.task, ActivityMonitorItem::Paused);
    v.show();
    v.paint();
    Presses presses(&v.delegate);
    QSignalSpy &command = presses.command;
    QSignalSpy &cancel = presses.cancel;
    QSignalSpy &clicked = presses.clicked;
    for (const QPoint &point : {tree.task->commandArea().center(), tree.task->cancelArea().center(),
                                v.rectOf(tree.task).center(), v.model.getTasksItem()->commandArea().center()}) {
        QTest::mouseClick(v.view.viewport(), Qt::RightButton, {}, point);
        QTest::mouseClick(v.view.viewport(), Qt::MiddleButton, {}, point);
    }
    QCOMPARE(command.count(), 0);
    QCOMPARE(cancel.count(), 0);
    QCOMPARE(clicked.count(), 0);
    VERIFY_MODEL_CHECK();
}

void tst_ActivityMonitorView::headerCommandAndArrowIcons()
{
    ActivityView v;
    ModelCheck check(&v.model);
    addTask(v.model, 1);
    v.show();
    const QImage open = v.paint();
    ActivityMonitorItem *header = v.model.getTasksItem();
    const QRect h = v.rectOf(header);
    QSignalSpy command(&v.delegate, &ActivityMonitorViewDelegate::itemCommandButtonClicked);
    QTest::mouseClick(v.view.viewport(), Qt::LeftButton, {}, header->commandArea().center());
    QCOMPARE(command.count(), 1);
    QCOMPARE(command.at(0).at(0).value<QModelIndex>(), v.indexOf(header));

    v.view.collapseAll();
    const QImage closed = v.picture();
    shotOf(&v.view, QStringLiteral("activity-collapsed"));
    const QRect icon = commandIconRect(h);
    QVERIFY(paintedPixels(open, icon) > 10);
    QVERIFY(paintedPixels(closed, icon) > 10);
    // expand.svg while the header is open, collapse.svg once it is closed.
    QVERIFY(open.copy(icon) != closed.copy(icon));
    VERIFY_MODEL_CHECK();
}

void tst_ActivityMonitorView::rowRemovedWhileShown()
{
    ActivityView v;
    ModelCheck check(&v.model);
    const Tree tree = addTask(v.model, 1);
    const Tree other = addTask(v.model, 2);
    v.model.setState(tree.running, ActivityMonitorItem::Failed);
    v.show();
    v.paint();
    // The panel removes a failed row when its button is pressed; the view
    // must not keep the gone row.
    connect(&v.delegate, &ActivityMonitorViewDelegate::itemCommandButtonClicked, &v.model,
            [&v](const QModelIndex &index) { v.model.removeIndex(index); });
    QTest::mouseClick(v.view.viewport(), Qt::LeftButton, {}, tree.task->commandArea().center());
    QCOMPARE(v.model.getTasksItem()->childCount(), 1);
    QCOMPARE(v.model.findTaskItem(-1), other.task);
    const QImage image = v.paint();
    shotOf(&v.view, QStringLiteral("activity-after-removal"));
    QCOMPARE(v.view.indexAt(v.rectOf(other.task).center()), v.indexOf(other.task));
    QCOMPARE(pixelAt(image, v.rectOf(other.task).topLeft() + QPoint(2, 2)),
             rgb(ActivityMonitorViewDelegate::kBackgroundColor));
    VERIFY_MODEL_CHECK();
}

QTEST_MAIN(tst_ActivityMonitorView)
#include "tst_activitymonitorview.moc"
