/*
 * Exercises ColorListPicker, a strip of colour swatches read and written as '|'-separated text,
 * followed by an add cell. initTestCase prepares preferences once through startPickerTest and
 * applies the program look; init then gives each test a freshly shown list of three colours with
 * limits 2 to 8, and cleanup destroys it. Input is simulated with press, move and release helpers
 * aimed at the list itself, context menus are answered from a zero-delay timer, and drops go
 * through enter, move and drop events. The checks read back the text, current index, size and
 * interaction state, and count the editColor, colorChanged and colorCountChanged signals with
 * spies.
 */
#include "colorlistpicker.h"
#include "pickertestsupport.h"
#include "programlook.h"
#include "screenshot.h"
#include "swatchhelpers.h"

#include <QAction>
#include <QApplication>
#include <QContextMenuEvent>
#include <QMenu>
#include <QMimeData>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>
#include <QToolTip>

namespace {

// Three colours joined by '|'. It is the default content of every test and the base that the
// append and drop checks extend.
const QString kThree = QStringLiteral("#ff0000|#00ff00|#0000ff");

QPoint centreOf(const QRect &cell)
{
    return cell.center();
}

} // namespace

// The editable colour strip, driven with mouse presses, moves and releases,
// context-menu keys, tool-tip events and drops.
class TestColorListPicker : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void init();
    // Destroys the list after every test, so the next init starts from a newly shown widget.
    void cleanup() { m_list.reset(); }
    void sizeFollowsCount_data();
    void sizeFollowsCount();
    void emptyTextIsOneEmptyColour();
    void pressSelectsAndEditsBack();
    void addCellAppendsCopyOfLast();
    void appendIntoEmptyListLikeAnyAppend();
    void dragAcrossTwoSwatchesReorders();
    void releaseOnAddCellAppendsCopy();
    void releaseOffStripRemoves_data();
    void releaseOffStripRemoves();
    void atMaximumNoAddCell();
    void contextMenuInsertAndDelete();
    void contextMenuLimits_data();
    void contextMenuLimits();
    void toolTips();
    void dropOnSwatchReplaces();
    void dropBesideAppends_data();
    void dropBesideAppends();
    void dropBesideAtMaximumAddsNothing();

private:
    void makeList(const QString &text, int minimum, int maximum);
    // Mouse positions are in the list's own coordinates, the same ones that cellRect and
    // addCellRect return.
    void press(const QPoint &at) { QTest::mousePress(m_list.get(), Qt::LeftButton, {}, at); }
    void move(const QPoint &at) { QTest::mouseMove(m_list.get(), at); }
    void release(const QPoint &at) { QTest::mouseRelease(m_list.get(), Qt::LeftButton, {}, at); }
    // Reads from a fresh grab of the list, so the result reflects how the widget paints itself
    // now.
    QColor pixel(const QPoint &at) { return m_list->grab().toImage().pixelColor(at); }
    // Opens the context menu on swatch `index` and answers it with `keys`
    // once it shows; returns the enabled state of both entries.
    QPair<bool, bool> contextMenu(int index, const QList<Qt::Key> &keys);
    void sendDrop(QMimeData *data, const QPoint &at);

    // Lives for the whole run and holds whatever startPickerTest set up; it is never replaced per
    // test.
    std::unique_ptr<TestPreferences> m_preferences;
    std::unique_ptr<ColorListPicker> m_list;
};

void TestColorListPicker::initTestCase()
{
    m_preferences = startPickerTest();
    QVERIFY(applyProgramLook());
}

void TestColorListPicker::init()
{
    makeList(kThree, 2, 8);
}

// Replaces whatever list init made. The limits are set before the text, and the list is shown and
// waited on so that its geometry and grabs are valid.
void TestColorListPicker::makeList(const QString &text, int minimum, int maximum)
{
    m_list = std::make_unique<ColorListPicker>();
    m_list->setMinimumCount(minimum);
    m_list->setMaximumCount(maximum);
    m_list->setText(text);
    m_list->show();
    QVERIFY(QTest::qWaitForWindowExposed(m_list.get()));
}

void TestColorListPicker::sizeFollowsCount_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("width");
    // The expected widths follow 30 plus 27 per colour: 30 + 27 = 57, 30 + 54 = 84 and 30 + 216 =
    // 246, with the height fixed at 34.
    QTest::newRow("one") << QStringLiteral("#ff0000") << 57;
    QTest::newRow("two") << QStringLiteral("#ff0000|#00ff00") << 84;
    QTest::newRow("eight") << QStringLiteral("#ff0000|#ffa500|#ffff00|#00ff00|#00ffff|#0000ff|#a020f0|#ff00ff") << 246;
}

void TestColorListPicker::sizeFollowsCount()
{
    QFETCH(QString, text);
    QFETCH(int, width);
    makeList(text, 1, 8);
    QCOMPARE(m_list->size(), QSize(width, 34));
    QCOMPARE(m_list->text(), text);
    QCOMPARE(m_list->currentIndex(), 0);
    // Each row saves its shot under its colour count, for example list-8.
    QVERIFY(!saveShot(m_list.get(), QStringLiteral("list-%1").arg(m_list->count())).isEmpty());
}

void TestColorListPicker::emptyTextIsOneEmptyColour()
{
    QSignalSpy edit(m_list.get(), &ColorListPicker::editColor);
    QSignalSpy counted(m_list.get(), &ColorListPicker::colorCountChanged);
    // Empty text becomes one entry holding an empty colour, so the count is 1 and the width is
    // that of one swatch, 57.
    m_list->setText(QString());
    QCOMPARE(m_list->count(), 1);
    QCOMPARE(m_list->colorAt(0), QString());
    QCOMPARE(m_list->text(), QString());
    QCOMPARE(m_list->size(), QSize(57, 34));
    QCOMPARE(edit.count() + counted.count(), 0); // writing text reports nothing
}

void TestColorListPicker::pressSelectsAndEditsBack()
{
    QSignalSpy edit(m_list.get(), &ColorListPicker::editColor);
    QSignalSpy changed(m_list.get(), &ColorListPicker::colorChanged);
    // A press and release without movement on swatch 2 makes it current and asks for an edit of
    // its colour.
    press(centreOf(m_list->cellRect(2)));
    release(centreOf(m_list->cellRect(2)));
    QCOMPARE(m_list->currentIndex(), 2);
    QCOMPARE(edit.count(), 1);
    QCOMPARE(edit.at(0).at(0).toString(), QStringLiteral("#0000ff"));
    // editColorChanged writes into the current entry and reports it as colorChanged(index,
    // colour).
    m_list->editColorChanged(QStringLiteral("#123456"));
    QCOMPARE(m_list->text(), QStringLiteral("#ff0000|#00ff00|#123456"));
    QCOMPARE(changed.count(), 1);
    QCOMPARE(changed.at(0).at(0).toInt(), 2);
    QCOMPARE(changed.at(0).at(1).toString(), QStringLiteral("#123456"));
    // An index outside the list changes nothing but still reports.
    m_list->setCurrentIndex(7);
    m_list->editColorChanged(QStringLiteral("#ffffff"));
    QCOMPARE(m_list->text(), QStringLiteral("#ff0000|#00ff00|#123456"));
    QCOMPARE(changed.count(), 2);
}

void TestColorListPicker::addCellAppendsCopyOfLast()
{
    QSignalSpy edit(m_list.get(), &ColorListPicker::editColor);
    QSignalSpy counted(m_list.get(), &ColorListPicker::colorCountChanged);
    const QPoint plus = centreOf(m_list->addCellRect());
    press(plus);
    QCOMPARE(m_list->interactionState(), ColorListPicker::AddPressed);
    QVERIFY(!saveShot(m_list.get(), QStringLiteral("add-pressed")).isEmpty());
    release(plus);
    QCOMPARE(m_list->text(), kThree + QStringLiteral("|#0000ff"));
    QCOMPARE(m_list->currentIndex(), 3);
    // Four colours give 27 × 5 + 3 = 138, the same as 30 + 27 × 4.
    QCOMPARE(m_list->size(), QSize(27 * 5 + 3, 34));
    QCOMPARE(edit.count(), 1);
    QCOMPARE(counted.count(), 1);
    QCOMPARE(m_list->interactionState(), ColorListPicker::Appended);
    // Pressed on "+", released elsewhere: nothing.
    press(centreOf(m_list->addCellRect()));
    // The point (5, 5) lies outside the add cell, so moving there turns AddPressed into AddLeft
    // and the release appends nothing.
    move(QPoint(5, 5));
    QCOMPARE(m_list->interactionState(), ColorListPicker::AddLeft);
    release(QPoint(5, 5));
    QCOMPARE(m_list->count(), 4);
}

void TestColorListPicker::appendIntoEmptyListLikeAnyAppend()
{
    makeList(QStringLiteral("#ff0000"), 1, 8);
    // Undo a fresh append twice: the list can be emptied only this way.
    press(centreOf(m_list->addCellRect()));
    release(centreOf(m_list->addCellRect()));
    m_list->setCurrentIndex(0);
    // onCancelledColor is invoked by name, and QVERIFY fails if no invokable method of that name
    // exists. Over the two calls the count falls from 2 to 0, below the minimum of 1.
    QVERIFY(QMetaObject::invokeMethod(m_list.get(), "onCancelledColor", Q_ARG(QString, QString())));
    QVERIFY(QMetaObject::invokeMethod(m_list.get(), "onCancelledColor", Q_ARG(QString, QString())));
    QCOMPARE(m_list->count(), 0);
    // An empty list is 30 + 27 × 0 = 30 wide.
    QCOMPARE(m_list->size(), QSize(30, 34));

    QSignalSpy edit(m_list.get(), &ColorListPicker::editColor);
    QSignalSpy counted(m_list.get(), &ColorListPicker::colorCountChanged);
    press(centreOf(m_list->addCellRect()));
    release(centreOf(m_list->addCellRect()));
    // With no last colour to copy, the append yields #000000.
    QCOMPARE(m_list->text(), QStringLiteral("#000000"));
    QCOMPARE(m_list->size(), QSize(57, 34));
    QCOMPARE(m_list->currentIndex(), 0);
    QCOMPARE(edit.count(), 1);
    QCOMPARE(edit.at(0).at(0).toString(), QStringLiteral("#000000"));
    QCOMPARE(counted.count(), 1);
}

void TestColorListPicker::dragAcrossTwoSwatchesReorders()
{
    QSignalSpy counted(m_list.get(), &ColorListPicker::colorCountChanged);
    press(centreOf(m_list->cellRect(0)));
    // A 3-pixel move from the pressed swatch already starts the drag, but nothing is reordered
    // until the pointer reaches another swatch.
    move(centreOf(m_list->cellRect(0)) + QPoint(3, 0));
    QCOMPARE(m_list->interactionState(), ColorListPicker::SwatchDragging);
    QCOMPARE(counted.count(), 0);
    // Moving into the next swatch swaps red and green. colorCountChanged fires on every reorder
    // step, even though the count stays 3.
    move(QPoint(41, 14));
    QCOMPARE(counted.count(), 1);
    QCOMPARE(m_list->text(), QStringLiteral("#00ff00|#ff0000|#0000ff"));
    // x 68 is 27 pixels, one swatch width, further right, so red moves to the end and stays
    // current at index 2.
    move(QPoint(68, 14));
    QCOMPARE(counted.count(), 2);
    QCOMPARE(m_list->text(), QStringLiteral("#00ff00|#0000ff|#ff0000"));
    QCOMPARE(m_list->currentIndex(), 2);
    move(QPoint(60, 18));
    QVERIFY(!saveShot(m_list.get(), QStringLiteral("dragging-red-to-the-end")).isEmpty());
    // A release inside the strip only ends the drag, leaving two reports and three colours.
    release(QPoint(68, 14));
    QCOMPARE(counted.count(), 2);
    QCOMPARE(m_list->count(), 3);
}

void TestColorListPicker::releaseOnAddCellAppendsCopy()
{
    QSignalSpy edit(m_list.get(), &ColorListPicker::editColor);
    press(centreOf(m_list->cellRect(0)));
    // A swatch dragged onto the add cell is appended as a copy, not moved, so the original red
    // stays at index 0.
    move(centreOf(m_list->cellRect(0)) + QPoint(2, 0));
    const QPoint plus = centreOf(m_list->addCellRect());
    move(plus);
    release(plus);
    QCOMPARE(m_list->text(), kThree + QStringLiteral("|#ff0000"));
    QCOMPARE(m_list->currentIndex(), 3);
    QCOMPARE(edit.last().at(0).toString(), QStringLiteral("#ff0000"));
}

void TestColorListPicker::releaseOffStripRemoves_data()
{
    QTest::addColumn<int>("minimum");
    QTest::addColumn<QString>("after");
    QTest::addColumn<int>("current");
    // With minimum 2, dropping blue off the strip leaves two colours with index 1 current. At
    // minimum 3 nothing is removed and index 2 stays current.
    QTest::newRow("above the minimum") << 2 << QStringLiteral("#ff0000|#00ff00") << 1;
    QTest::newRow("at the minimum") << 3 << kThree << 2;
}

void TestColorListPicker::releaseOffStripRemoves()
{
    QFETCH(int, minimum);
    QFETCH(QString, after);
    QFETCH(int, current);
    m_list->setMinimumCount(minimum);
    QSignalSpy counted(m_list.get(), &ColorListPicker::colorCountChanged);
    QSignalSpy edit(m_list.get(), &ColorListPicker::editColor);
    press(centreOf(m_list->cellRect(2)));
    // A 3-pixel move down starts the drag, and y 90 lies well below the 34-pixel strip.
    move(centreOf(m_list->cellRect(2)) + QPoint(0, 3));
    move(QPoint(68, 90));
    release(QPoint(68, 90));
    QCOMPARE(m_list->text(), after);
    QCOMPARE(m_list->currentIndex(), current); // a removal moves the current index one left
    QCOMPARE(counted.count(), minimum == 2 ? 1 : 0);
    // After a removal, the edit request carries the colour at the new current index, here green at
    // index 1.
    if (minimum == 2)
        QCOMPARE(edit.last().at(0).toString(), QStringLiteral("#00ff00"));
}

void TestColorListPicker::atMaximumNoAddCell()
{
    // The add cell's rect is taken while the list is below its maximum, and the same rect is
    // reused after the maximum drops to 3.
    const QRect plusCell = m_list->addCellRect();
    const QPoint inside = plusCell.topLeft() + QPoint(6, 6);
    // Below the maximum, the add cell is painted white 6 pixels in from its corner and has a tool
    // tip.
    QCOMPARE(pixel(inside), QColor(Qt::white));
    QHelpEvent below(QEvent::ToolTip, centreOf(plusCell), m_list->mapToGlobal(centreOf(plusCell)));
    QApplication::sendEvent(m_list.get(), &below);
    QCOMPARE(QToolTip::text(), QStringLiteral("Click to add a color"));

    m_list->setMaximumCount(3);
    m_list->update();
    QVERIFY(pixel(inside) != QColor(Qt::white));
    QVERIFY(!saveShot(m_list.get(), QStringLiteral("at-maximum")).isEmpty());
    QHelpEvent atMaximum(QEvent::ToolTip, centreOf(plusCell), m_list->mapToGlobal(centreOf(plusCell)));
    QApplication::sendEvent(m_list.get(), &atMaximum);
    // QTRY_VERIFY polls, because the tool tip shown by the earlier event may take a moment to
    // hide.
    QTRY_VERIFY(!QToolTip::isVisible());
    press(centreOf(plusCell));
    release(centreOf(plusCell));
    QCOMPARE(m_list->count(), 3);
    // Dragged off the strip at the maximum: removed, not duplicated.
    press(centreOf(m_list->cellRect(1)));
    move(centreOf(m_list->cellRect(1)) + QPoint(1, 1));
    move(QPoint(41, 90));
    release(QPoint(41, 90));
    QCOMPARE(m_list->text(), QStringLiteral("#ff0000|#0000ff"));
}

QPair<bool, bool> TestColorListPicker::contextMenu(int index, const QList<Qt::Key> &keys)
{
    // Both entries read as disabled unless the menu is seen, so a menu that never opens returns
    // false, false.
    QPair<bool, bool> enabled {false, false};
    bool shown = false;
    // A zero-delay timer can only fire from an event loop that runs while sendEvent below is still
    // handling the event, such as a menu's own loop. It then reads both entries' states and types
    // the keys into the open popup.
    QTimer::singleShot(0, this, [&] {
        auto *menu = qobject_cast<QMenu *>(QApplication::activePopupWidget());
        if (!menu)
            return;
        shown = true;
        const QList<QAction *> actions = menu->actions();
        // Entry 0 inserts and entry 1 deletes, matching the key sequences the tests use to choose
        // them.
        enabled = {actions.at(0)->isEnabled(), actions.at(1)->isEnabled()};
        for (Qt::Key key : keys)
            QTest::keyClick(menu, key);
        // An activated entry or Escape already closes the menu; this close ends it when the keys
        // did not.
        if (menu->isVisible())
            menu->close();
    });
    const QPoint at = centreOf(m_list->cellRect(index));
    QContextMenuEvent event(QContextMenuEvent::Mouse, at, m_list->mapToGlobal(at));
    QApplication::sendEvent(m_list.get(), &event);
    // The test only warns here. The caller's checks then see false, false or an unchanged list.
    if (!shown)
        qWarning("the context menu did not show");
    return enabled;
}

void TestColorListPicker::contextMenuInsertAndDelete()
{
    QSignalSpy counted(m_list.get(), &ColorListPicker::colorCountChanged);
    QSignalSpy edit(m_list.get(), &ColorListPicker::editColor);
    // "Insert Color" on swatch 1: a copy before it, made current.
    contextMenu(1, {Qt::Key_Down, Qt::Key_Return});
    QCOMPARE(m_list->text(), QStringLiteral("#ff0000|#00ff00|#00ff00|#0000ff"));
    QCOMPARE(m_list->currentIndex(), 1);
    QCOMPARE(m_list->interactionState(), ColorListPicker::Inserted);
    QCOMPARE(counted.count(), 1);
    QCOMPARE(edit.last().at(0).toString(), QStringLiteral("#00ff00"));
    // "Delete Color" on swatch 3, right of the current one: the current index
    // still moves one left.
    contextMenu(3, {Qt::Key_Down, Qt::Key_Down, Qt::Key_Return});
    QCOMPARE(m_list->text(), QStringLiteral("#ff0000|#00ff00|#00ff00"));
    QCOMPARE(m_list->currentIndex(), 0);
    QCOMPARE(counted.count(), 2);
    QCOMPARE(edit.last().at(0).toString(), QStringLiteral("#ff0000"));
}

void TestColorListPicker::contextMenuLimits_data()
{
    QTest::addColumn<int>("minimum");
    QTest::addColumn<int>("maximum");
    QTest::addColumn<bool>("insertEnabled");
    QTest::addColumn<bool>("deleteEnabled");
    QTest::newRow("between") << 2 << 8 << true << true;
    // Three colours at a maximum of 3 disable insert, a minimum of 3 disables delete, and both
    // stay enabled between the limits.
    QTest::newRow("at the maximum") << 2 << 3 << false << true;
    QTest::newRow("at the minimum") << 3 << 8 << true << false;
}

void TestColorListPicker::contextMenuLimits()
{
    QFETCH(int, minimum);
    QFETCH(int, maximum);
    QFETCH(bool, insertEnabled);
    QFETCH(bool, deleteEnabled);
    makeList(kThree, minimum, maximum);
    // Escape closes the menu without choosing anything, so the text must be unchanged.
    const QPair<bool, bool> enabled = contextMenu(0, {Qt::Key_Escape});
    QCOMPARE(enabled.first, insertEnabled);
    QCOMPARE(enabled.second, deleteEnabled);
    QCOMPARE(m_list->text(), kThree);
}

void TestColorListPicker::toolTips()
{
    // This colour's tool tip is a range name rather than its text, unlike swatch 0, whose tip is
    // its own text.
    const QString white = ZVColor::fromxyY(0.3, 0.31, 1.0).toString();
    m_list->setText(QStringLiteral("#ff8000|") + white);
    const auto tipAt = [&](const QPoint &at) {
        QHelpEvent event(QEvent::ToolTip, at, m_list->mapToGlobal(at));
        QApplication::sendEvent(m_list.get(), &event);
        return QToolTip::text();
    };
    QCOMPARE(tipAt(centreOf(m_list->cellRect(0))), QStringLiteral("#ff8000"));
    QCOMPARE(tipAt(centreOf(m_list->cellRect(1))), QStringLiteral("White-Range White"));
    QCOMPARE(tipAt(centreOf(m_list->addCellRect())), QStringLiteral("Click to add a color"));
}

void TestColorListPicker::sendDrop(QMimeData *data, const QPoint &at)
{
    // The enter event must be accepted for a drop to follow. The move event lets the list paint
    // its drop highlight before the shot.
    QDragEnterEvent enter(at, Qt::CopyAction, data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(m_list.get(), &enter);
    QVERIFY(enter.isAccepted());
    QDragMoveEvent moveEvent(at, Qt::CopyAction, data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(m_list.get(), &moveEvent);
    QVERIFY(!saveShot(m_list.get(), QStringLiteral("drop-highlight")).isEmpty());
    QDropEvent drop(QPointF(at), Qt::CopyAction, data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(m_list.get(), &drop);
}

void TestColorListPicker::dropOnSwatchReplaces()
{
    QSignalSpy edit(m_list.get(), &ColorListPicker::editColor);
    QSignalSpy changed(m_list.get(), &ColorListPicker::colorChanged);
    QSignalSpy counted(m_list.get(), &ColorListPicker::colorCountChanged);
    auto data = std::make_unique<QMimeData>();
    // The payload holds a braced identifier followed by two comma-separated colours; only the
    // first, #abcdef, ends up in the list.
    data->setData(QString::fromLatin1(ColorMime::kForeignColor),
                  QByteArrayLiteral("{0f1e2d3c-0000-4000-8000-000000000001}#abcdef,#111111"));
    sendDrop(data.get(), centreOf(m_list->cellRect(1)));
    // Dropping on a swatch replaces it, makes it current and requests an edit, but emits neither
    // colorChanged nor colorCountChanged.
    QCOMPARE(m_list->text(), QStringLiteral("#ff0000|#abcdef|#0000ff"));
    QCOMPARE(m_list->currentIndex(), 1);
    QCOMPARE(edit.count(), 1);
    QCOMPARE(edit.at(0).at(0).toString(), QStringLiteral("#abcdef"));
    QCOMPARE(changed.count(), 0);
    QCOMPARE(counted.count(), 0);
}

void TestColorListPicker::dropBesideAppends_data()
{
    QTest::addColumn<QString>("format");
    QTest::addColumn<QString>("stored");
    QTest::newRow("library drag") << QString::fromLatin1(ColorMime::kColor) << QStringLiteral("#102030");
    // An empty format means the colour is stored as QMimeData colour data instead of under a named
    // format.
    QTest::newRow("plain colour") << QString() << QStringLiteral("#405060");
}

void TestColorListPicker::dropBesideAppends()
{
    QFETCH(QString, format);
    QFETCH(QString, stored);
    auto data = std::make_unique<QMimeData>();
    if (format.isEmpty())
        data->setColorData(QColor(stored));
    else
        data->setData(format, stored.toUtf8());
    QSignalSpy edit(m_list.get(), &ColorListPicker::editColor);
    // Two pixels in from the right edge at y 30 lies beside the last swatch and within the
    // 34-pixel height, so the colour is appended as a fourth entry.
    sendDrop(data.get(), QPoint(m_list->width() - 2, 30));
    QCOMPARE(m_list->text(), kThree + QLatin1Char('|') + stored);
    QCOMPARE(m_list->currentIndex(), 3);
    QCOMPARE(m_list->size(), QSize(27 * 5 + 3, 34));
    QCOMPARE(edit.count(), 1);
}

void TestColorListPicker::dropBesideAtMaximumAddsNothing()
{
    makeList(kThree, 2, 3);
    QSignalSpy edit(m_list.get(), &ColorListPicker::editColor);
    auto data = std::make_unique<QMimeData>();
    data->setData(QString::fromLatin1(ColorMime::kColor), QByteArrayLiteral("#102030"));
    // With three colours at a maximum of 3, the drop is left unaccepted and nothing is appended or
    // edited.
    QDropEvent drop(QPointF(m_list->width() - 2, 30), Qt::CopyAction, data.get(), Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(m_list.get(), &drop);
    QVERIFY(!drop.isAccepted());
    QCOMPARE(m_list->text(), kThree);
    QCOMPARE(edit.count(), 0);
}

QTEST_MAIN(TestColorListPicker)
#include "tst_colorlistpicker.moc"
