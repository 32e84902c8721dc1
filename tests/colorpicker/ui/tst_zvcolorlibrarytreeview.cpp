/*
 * Exercises ZVColorLibraryTreeView against the shared ZVColorLibrary singleton through clicks, key
 * presses, drag-and-drop events, the clipboard, context menus, inline renaming and export. It
 * checks the view's colorItemClicked signal, the library's rows and roles, and how many times the
 * user file is written. Each test starts from resetLibrary and an empty clipboard with a fresh,
 * exposed view. A ModelCheck built once over the library is verified in cleanup after the view is
 * gone. User lists are built through the library by makeUserList, while Basics, Project Swatches
 * and Explicit Colors come from the reset library. ScriptedPrompter stands in for dialogs,
 * answering file and message prompts and recording what was asked.
 */
#include "modelcheck.h"
#include "pickertestsupport.h"
#include "screenshot.h"
#include "scriptedprompter.h"
#include "zvcolorlibrarytreeview.h"

#include <QApplication>
#include <QClipboard>
#include <QDragEnterEvent>
#include <QFile>
#include <QLineEdit>
#include <QMenu>
#include <QSignalSpy>

using namespace ZVColorLibraryRoles;
using ZVColorPickerLib::ZVColorLibraryTreeView;

namespace {

ZVColorLibrary *library()
{
    // Every helper goes through the one shared instance, so rows made here are the rows the view
    // shows.
    return ZVColorLibrary::instance();
}

// A user list of named colours, made through the library.
QModelIndex makeUserList(const QString &name, const QStringList &colours)
{
    // Each given string is lower-cased to form a QColor name ("Red" becomes "red") and is kept as
    // typed for the display name.
    library()->createColorList(name, true);
    for (const QString &colour : colours)
        library()->addNamedColor(ZVColor(QColor(colour.toLower())), colour, QString(), name, QString(), QString());
    // Returns the list's index so callers can reach its colour rows with colourRow.
    return library()->findList(name);
}

QModelIndex colourRow(const QModelIndex &list, int row)
{
    // Column 0 of a row under a list index; invalid when the row does not exist.
    return library()->index(row, 0, list);
}

QString nameAt(const QModelIndex &list, int row)
{
    // The name as an editor sees it, through EditRole.
    return colourRow(list, row).data(Qt::EditRole).toString();
}

// The three events of a drop, sent to the viewport as a drag would.
struct DropResult
{
    bool enterAccepted;
    bool moveAccepted;
    bool dropAccepted;
};

// Builds and sends three separate events and reads each accepted flag after delivery, so a test
// can see a move accepted while the drop itself is refused.
DropResult dropOn(ZVColorLibraryTreeView *view, QMimeData *data, const QPoint &point)
{
    QDragEnterEvent enter(point, Qt::CopyAction, data, Qt::LeftButton, Qt::NoModifier);
    // Sent to the viewport, where item views handle drag events, not to the view widget.
    QApplication::sendEvent(view->viewport(), &enter);
    QDragMoveEvent move(point, Qt::CopyAction, data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(view->viewport(), &move);
    QDropEvent drop(point, Qt::CopyAction, data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(view->viewport(), &drop);
    return {enter.isAccepted(), move.isAccepted(), drop.isAccepted()};
}

} // namespace

class TestZVColorLibraryTreeView : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void init();
    void cleanup();
    void expandedStateIsStoredPerList();
    void expandedStateIsRestored();
    void clickAnnouncesColour();
    void modifierClickAnnouncesOnlyOneSelectedRow();
    void upDownAnnounce();
    void dropOnOwnListAddsNothing();
    void pasteIntoOwnListAddsNumberedCopy();
    void libraryColourDroppedIsACopy();
    void foreignColourKeepsDraggedName();
    void unreadableColourTextIsNotAdded();
    void dropsRefused_data();
    void dropsRefused();
    void deleteMiddleSelectsRowBelow();
    void deleteLastSelectsRowAbove();
    void deleteOnlyColourSelectsNothing();
    void rowRemovedElsewhereLeavesNoContext();
    void projectSwatches();
    void contextMenuEntries();
    void contextMenuDeleteAndCopy();
    void renameFromMenu();
    void renameRefusesANameTheFileCannotHold();
    void droppedNameTheFileCannotHoldIsNotKept();
    void doubleClickEditsOnlyEditableRows();
    void exportList();
    void exportFailureIsShown();
    void explicitColorsNeverShow();

private:
    // Centre of the row's visual rect; only a row whose parent is expanded has a usable position.
    QPoint rowPoint(const QModelIndex &index) const { return m_view->visualRect(index).center(); }
    void click(const QModelIndex &index, Qt::KeyboardModifiers modifiers = Qt::NoModifier)
    {
        QTest::mouseClick(m_view->viewport(), Qt::LeftButton, modifiers, rowPoint(index));
    }

    std::unique_ptr<TestPreferences> m_preferences;
    // Kept across tests so it sees every change the library makes during the run.
    std::unique_ptr<ModelCheck> m_modelCheck;
    std::unique_ptr<ZVColorLibraryTreeView> m_view;
};

void TestZVColorLibraryTreeView::initTestCase()
{
    m_preferences = startPickerTest();
    // Built once, after the preferences, so it observes the library for the whole run.
    m_modelCheck = std::make_unique<ModelCheck>(library());
}

void TestZVColorLibraryTreeView::init()
{
    // The library is reset before the view is built, so the view starts from the default lists.
    resetLibrary();
    QApplication::clipboard()->clear();
    m_view = std::make_unique<ZVColorLibraryTreeView>();
    m_view->resize(320, 640);
    m_view->show();
    // Waits for exposure so rows have real positions before any click uses visualRect.
    QVERIFY(QTest::qWaitForWindowExposed(m_view.get()));
}

void TestZVColorLibraryTreeView::cleanup()
{
    m_view.reset();
    // Checks the model after the view is destroyed, so a fault is reported against the test that
    // caused it.
    VERIFY_MODEL_CHECK();
}

void TestZVColorLibraryTreeView::expandedStateIsStoredPerList()
{
    const QModelIndex list = makeUserList(QStringLiteral("My Reds"), {QStringLiteral("Red")});
    // Collapsing first makes the first click an expansion; each click on a list row toggles it and
    // stores the state.
    m_view->collapse(list);
    click(list);
    QVERIFY(m_view->isExpanded(list));
    QCOMPARE(m_preferences->stored(QStringLiteral("My_Reds_expanded")).toBool(), true);
    click(list);
    QVERIFY(!m_view->isExpanded(list));
    QCOMPARE(m_preferences->stored(QStringLiteral("My_Reds_expanded")).toBool(), false);
    // The key replaces spaces with underscores and adds a suffix: "My Reds" becomes
    // "My_Reds_expanded".
    QCOMPARE(ZVColorLibraryTreeView::expandedKey(QStringLiteral("My Reds")), QStringLiteral("My_Reds_expanded"));
}

void TestZVColorLibraryTreeView::expandedStateIsRestored()
{
    const QModelIndex reds = makeUserList(QStringLiteral("Warm Tones"), {QStringLiteral("Red")});
    const QModelIndex basics = library()->findList(QStringLiteral("Basics"));
    m_view->collapse(reds);
    click(reds);  // expanded, stored
    click(basics); // Basics was collapsed: now expanded, stored
    click(basics); // collapsed again
    // A new view reads the stored states when built: Warm Tones expanded, Basics collapsed after
    // its second click.
    ZVColorLibraryTreeView second;
    QVERIFY(second.isExpanded(reds));
    QVERIFY(!second.isExpanded(basics));
}

void TestZVColorLibraryTreeView::clickAnnouncesColour()
{
    const QModelIndex basics = library()->findList(QStringLiteral("Basics"));
    m_view->expand(basics);
    QSignalSpy clicked(m_view.get(), &ZVColorLibraryTreeView::colorItemClicked);
    // The third colour of Basics; the signal carries the colour first and its uid second.
    const QModelIndex green = colourRow(basics, 2);
    click(green);
    QCOMPARE(clicked.count(), 1);
    QCOMPARE(clicked.at(0).at(1).toString(), green.data(UidRole).toString());
    QCOMPARE(clicked.at(0).at(0).value<ZVColor>(), green.data(ColorRole).value<ZVColor>());
    click(basics); // a list announces nothing
    QCOMPARE(clicked.count(), 1);
}

void TestZVColorLibraryTreeView::modifierClickAnnouncesOnlyOneSelectedRow()
{
    const QModelIndex list = makeUserList(QStringLiteral("Pair"), {QStringLiteral("Red"), QStringLiteral("Blue")});
    m_view->expand(list);
    QSignalSpy clicked(m_view.get(), &ZVColorLibraryTreeView::colorItemClicked);
    // A plain click selects and announces the first colour.
    click(colourRow(list, 0));
    QCOMPARE(clicked.count(), 1);
    // Ctrl+click on the selected row deselects it: nothing selected, nothing announced.
    click(colourRow(list, 0), Qt::ControlModifier);
    QCOMPARE(m_view->selectionModel()->selectedRows().size(), 0);
    QCOMPARE(clicked.count(), 1);
    // Ctrl+click on the other row selects it alone: announced.
    click(colourRow(list, 1), Qt::ControlModifier);
    QCOMPARE(m_view->selectionModel()->selectedRows().size(), 1);
    QCOMPARE(clicked.count(), 2);
    QCOMPARE(clicked.last().at(1).toString(), colourRow(list, 1).data(UidRole).toString());
}

void TestZVColorLibraryTreeView::upDownAnnounce()
{
    const QModelIndex list = makeUserList(QStringLiteral("Steps"), {QStringLiteral("Red"), QStringLiteral("Blue")});
    m_view->expand(list);
    // The first row is clicked before the spy exists, so only the key moves are counted.
    click(colourRow(list, 0));
    QSignalSpy clicked(m_view.get(), &ZVColorLibraryTreeView::colorItemClicked);
    QTest::keyClick(m_view.get(), Qt::Key_Down);
    QCOMPARE(clicked.count(), 1);
    QCOMPARE(clicked.last().at(1).toString(), colourRow(list, 1).data(UidRole).toString());
    // The context index follows the keyboard, not only the mouse.
    QCOMPARE(m_view->contextIndex(), colourRow(list, 1));
    QTest::keyClick(m_view.get(), Qt::Key_Up);
    QCOMPARE(clicked.count(), 2);
    QCOMPARE(clicked.last().at(1).toString(), colourRow(list, 0).data(UidRole).toString());
    QTest::keyClick(m_view.get(), Qt::Key_Up); // onto the list row: no colour
    QCOMPARE(clicked.count(), 2);
}

void TestZVColorLibraryTreeView::dropOnOwnListAddsNothing()
{
    const QModelIndex list = makeUserList(QStringLiteral("Own"), {QStringLiteral("Red"), QStringLiteral("Blue")});
    m_view->expand(list);
    // The write count before the drops; the drops must leave it unchanged.
    const int writes = library()->userFileWrites();
    // Drops the first colour onto another row of the same list and onto the list row itself; both
    // must be refused at the drop step.
    for (const QModelIndex &target : {colourRow(list, 1), list}) {
        // Fresh mime data for each drop, freed at the end of each pass.
        std::unique_ptr<QMimeData> data(library()->mimeData({colourRow(list, 0)}));
        const DropResult result = dropOn(m_view.get(), data.get(), rowPoint(target));
        QVERIFY(result.enterAccepted);
        QVERIFY(result.moveAccepted); // a user list takes drops, but not of its own colours
        QVERIFY(!result.dropAccepted);
        QCOMPARE(library()->rowCount(list), 2);
    }
    QCOMPARE(library()->userFileWrites(), writes);
}

void TestZVColorLibraryTreeView::pasteIntoOwnListAddsNumberedCopy()
{
    const QModelIndex list = makeUserList(QStringLiteral("Paste Here"), {QStringLiteral("Red")});
    m_view->expand(list);
    click(colourRow(list, 0));
    // Ctrl+C must put the library's colour format on the clipboard.
    QTest::keyClick(m_view.get(), Qt::Key_C, Qt::ControlModifier);
    QVERIFY(QApplication::clipboard()->mimeData()->hasFormat(QStringLiteral("data/x-zvcolor")));
    QTest::keyClick(m_view.get(), Qt::Key_V); // V alone does nothing
    QCOMPARE(library()->rowCount(list), 1);
    const int writes = library()->userFileWrites();
    QTest::keyClick(m_view.get(), Qt::Key_V, Qt::ControlModifier);
    QCOMPARE(library()->rowCount(list), 2);
    // Pasting a name that already exists in the list adds a number: "Red" becomes "Red 2".
    QCOMPARE(nameAt(list, 1), QStringLiteral("Red 2"));
    QCOMPARE(library()->userFileWrites(), writes + 1); // the paste wrote the user file once
}

void TestZVColorLibraryTreeView::libraryColourDroppedIsACopy()
{
    const QModelIndex basics = library()->findList(QStringLiteral("Basics"));
    const QModelIndex target = makeUserList(QStringLiteral("Picks"), {QStringLiteral("Blue")});
    const QModelIndex red = colourRow(basics, 0);
    // Confirms the first Basics colour is Red before the assertions below rely on it.
    QCOMPARE(red.data(Qt::EditRole).toString(), QStringLiteral("Red"));
    std::unique_ptr<QMimeData> data(library()->mimeData({red}));
    const int writes = library()->userFileWrites();
    // Dropped on the list row, so the colour is appended after Blue as row 1.
    const DropResult result = dropOn(m_view.get(), data.get(), rowPoint(target));
    QVERIFY(result.dropAccepted);
    QCOMPARE(library()->rowCount(target), 2);
    const QModelIndex copy = colourRow(target, 1);
    QCOMPARE(copy.data(Qt::EditRole).toString(), QStringLiteral("Red"));
    // The copy gets a new, non-empty uid, so it is a separate entry and not a link to the preset.
    QVERIFY(copy.data(UidRole).toString() != red.data(UidRole).toString());
    QVERIFY(!copy.data(UidRole).toString().isEmpty());
    // The copy records its source as list name and colour name, "Basics/Red", and keeps the vendor
    // id and colour.
    QCOMPARE(copy.data(OriginatingPresetRole).toString(), QStringLiteral("Basics/Red"));
    QCOMPARE(copy.data(VendorIdRole).toString(), red.data(VendorIdRole).toString());
    QCOMPARE(copy.data(ColorRole).value<ZVColor>(), red.data(ColorRole).value<ZVColor>());
    QCOMPARE(library()->userFileWrites(), writes + 1);
    // The target list is expanded so the new row can be seen.
    QVERIFY(m_view->isExpanded(target));
}

void TestZVColorLibraryTreeView::unreadableColourTextIsNotAdded()
{
    const QModelIndex list = makeUserList(QStringLiteral("Kept"), {QStringLiteral("Red")});
    m_view->expand(list);
    const int writes = library()->userFileWrites();
    QMimeData data;
    // Three comma-separated colour texts with three names, the first two unreadable; the expected
    // "Blue" shows names are matched to colours by position.
    data.setData(QStringLiteral("data/x-zvcolor"), "garbage;;;#zz,Nchannel;1;1;," + ZVColor(Qt::blue).toString().toUtf8());
    data.setData(QStringLiteral("data/x-zvcolor-name"), "Bad,Worse,Blue");
    m_view->dropColors(&data, list, true);
    // Only the colour that reads is added; the user file is written once.
    QCOMPARE(library()->rowCount(list), 2);
    QCOMPARE(nameAt(list, 1), QStringLiteral("Blue"));
    QCOMPARE(colourRow(list, 1).data(ColorRole).value<ZVColor>(), ZVColor(Qt::blue));
    QCOMPARE(library()->userFileWrites(), writes + 1);
}

void TestZVColorLibraryTreeView::foreignColourKeepsDraggedName()
{
    const QModelIndex target = makeUserList(QStringLiteral("Imports"), {});
    const ZVColor teal(QColor(0, 128, 128));
    // Raw pointer because dropOn takes a QMimeData pointer; owner frees it at the end of the test.
    auto *data = new QMimeData;
    data->setData(QStringLiteral("data/x-zvcolor"),
                  (QStringLiteral("{0b0b0b0b-1111-2222-3333-444455556666}") + teal.toString()).toLatin1());
    data->setData(QStringLiteral("data/x-zvcolor-name"), "Foreign Teal");
    data->setData(QStringLiteral("data/x-zvcolor-vendorid"), "FT-1");
    std::unique_ptr<QMimeData> owner(data);
    // A uid from outside the library is not kept: the added row gets a new uid and no originating
    // preset, but keeps the dragged name and vendor id.
    QVERIFY(dropOn(m_view.get(), data, rowPoint(target)).dropAccepted);
    QCOMPARE(library()->rowCount(target), 1);
    const QModelIndex added = colourRow(target, 0);
    QCOMPARE(added.data(Qt::EditRole).toString(), QStringLiteral("Foreign Teal"));
    QCOMPARE(added.data(VendorIdRole).toString(), QStringLiteral("FT-1"));
    QCOMPARE(added.data(OriginatingPresetRole).toString(), QString());
    QVERIFY(added.data(UidRole).toString() != QStringLiteral("{0b0b0b0b-1111-2222-3333-444455556666}"));
    QCOMPARE(added.data(ColorRole).value<ZVColor>(), teal);
}

void TestZVColorLibraryTreeView::dropsRefused_data()
{
    QTest::addColumn<QString>("where");
    QTest::newRow("preset list") << QStringLiteral("preset list");
    QTest::newRow("preset colour") << QStringLiteral("preset colour");
    QTest::newRow("empty space") << QStringLiteral("empty space");
}

void TestZVColorLibraryTreeView::dropsRefused()
{
    QFETCH(QString, where);
    const QModelIndex basics = library()->findList(QStringLiteral("Basics"));
    const QModelIndex source = makeUserList(QStringLiteral("Source"), {QStringLiteral("Yellow")});
    m_view->expand(basics);
    QPoint point;
    // The three rows drop onto the Basics list row, a Basics colour row, and a point near the
    // bottom of the viewport.
    if (where == QLatin1String("preset list"))
        point = rowPoint(basics);
    else if (where == QLatin1String("preset colour"))
        point = rowPoint(colourRow(basics, 1));
    else
        point = QPoint(10, m_view->viewport()->height() - 5);
    // For the empty-space row this proves the point hits no item, so that row really tests blank
    // space.
    QVERIFY(!m_view->indexAt(point).isValid() || where != QLatin1String("empty space"));
    const int before = library()->rowCount(basics);
    const int lists = library()->rowCount(library()->rootIndex());
    std::unique_ptr<QMimeData> data(library()->mimeData({colourRow(source, 0)}));
    const DropResult result = dropOn(m_view.get(), data.get(), point);
    // The enter is accepted but the move is refused, so the target is judged per position.
    QVERIFY(result.enterAccepted);
    QVERIFY(!result.moveAccepted);
    QVERIFY(!result.dropAccepted);
    QCOMPARE(library()->rowCount(basics), before);
    // Neither a new colour in Basics nor a new list at the root may appear.
    QCOMPARE(library()->rowCount(library()->rootIndex()), lists);
}

void TestZVColorLibraryTreeView::deleteMiddleSelectsRowBelow()
{
    const QModelIndex list = makeUserList(QStringLiteral("Trio"),
                                          {QStringLiteral("Red"), QStringLiteral("Green"), QStringLiteral("Blue")});
    m_view->expand(list);
    // The uid is read before the delete, because row numbers shift when the middle row is removed.
    const QString blueUid = colourRow(list, 2).data(UidRole).toString();
    click(colourRow(list, 1));
    QSignalSpy clicked(m_view.get(), &ZVColorLibraryTreeView::colorItemClicked);
    const int writes = library()->userFileWrites();
    // Deleting the middle row selects and announces the row below (Blue), and writes the user file
    // once.
    QTest::keyClick(m_view.get(), Qt::Key_Delete);
    QCOMPARE(library()->rowCount(list), 2);
    QCOMPARE(nameAt(list, 0), QStringLiteral("Red"));
    QCOMPARE(nameAt(list, 1), QStringLiteral("Blue"));
    QCOMPARE(clicked.count(), 1);
    QCOMPARE(clicked.at(0).at(1).toString(), blueUid);
    const QModelIndexList selected = m_view->selectionModel()->selectedRows();
    QCOMPARE(selected.size(), 1);
    QCOMPARE(selected.first().data(UidRole).toString(), blueUid);
    QCOMPARE(library()->userFileWrites(), writes + 1);
    saveShot(m_view.get(), QStringLiteral("after-delete"));
}

void TestZVColorLibraryTreeView::deleteLastSelectsRowAbove()
{
    const QModelIndex list = makeUserList(QStringLiteral("Duo"), {QStringLiteral("Red"), QStringLiteral("Blue")});
    m_view->expand(list);
    click(colourRow(list, 1));
    QSignalSpy clicked(m_view.get(), &ZVColorLibraryTreeView::colorItemClicked);
    // Backspace deletes as Delete does; removing the last row selects and announces the row above.
    QTest::keyClick(m_view.get(), Qt::Key_Backspace);
    QCOMPARE(library()->rowCount(list), 1);
    QCOMPARE(clicked.count(), 1);
    QCOMPARE(clicked.at(0).at(1).toString(), colourRow(list, 0).data(UidRole).toString());
    QCOMPARE(m_view->selectionModel()->selectedRows().value(0), colourRow(list, 0));
}

void TestZVColorLibraryTreeView::deleteOnlyColourSelectsNothing()
{
    const QModelIndex list = makeUserList(QStringLiteral("Solo"), {QStringLiteral("Red")});
    m_view->expand(list);
    click(colourRow(list, 0));
    QSignalSpy clicked(m_view.get(), &ZVColorLibraryTreeView::colorItemClicked);
    // With no row left, nothing is selected and nothing is announced.
    QTest::keyClick(m_view.get(), Qt::Key_Delete);
    QCOMPARE(library()->rowCount(list), 0);
    QCOMPARE(clicked.count(), 0);
    QCOMPARE(m_view->selectionModel()->selectedRows().size(), 0);
}

void TestZVColorLibraryTreeView::rowRemovedElsewhereLeavesNoContext()
{
    // The pressed row is deleted in another panel and freed; a later paste,
    // rename or click release here must not reach the freed row.
    const QModelIndex list = makeUserList(QStringLiteral("Shared"), {QStringLiteral("Red"), QStringLiteral("Blue")});
    m_view->expand(list);
    click(colourRow(list, 0));
    QCOMPARE(m_view->contextIndex(), colourRow(list, 0));
    // A second view on the same library, standing for another panel.
    ZVColorLibraryTreeView other;
    other.selectionModel()->select(colourRow(list, 0), QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    // The other view deletes the row this view holds as its context.
    other.handleContextMenuDeleteEvent();
    // Runs deferred deletions now, so the removed row is really freed before this view is used
    // again.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QCOMPARE(library()->rowCount(list), 1);
    // This view must have dropped its context index when the row was removed.
    QVERIFY(!m_view->contextIndex().isValid());
    // Puts a colour on the clipboard so a paste would add a row if it still had a target.
    QApplication::clipboard()->setMimeData(referenceMimeData(ZVColor(Qt::green).toString()));
    QSignalSpy clicked(m_view.get(), &ZVColorLibraryTreeView::colorItemClicked);
    QTest::keyClick(m_view.get(), Qt::Key_V, Qt::ControlModifier);
    m_view->handleContextMenuRenameEvent();
    QCOMPARE(library()->rowCount(list), 1); // no target row: nothing pasted
    QCOMPARE(nameAt(list, 0), QStringLiteral("Blue"));
    QCOMPARE(clicked.count(), 0);
}

void TestZVColorLibraryTreeView::projectSwatches()
{
    const QModelIndex swatches = library()->findList(QStringLiteral("Project Swatches"));
    // Project Swatches starts empty here, so the added green is its only row.
    library()->addColorToList(ZVColor(Qt::green), QString(), QStringLiteral("Project Swatches"), QString(), QString());
    m_view->expand(swatches);
    QCOMPARE(library()->rowCount(swatches), 1);
    click(colourRow(swatches, 0));
    QTest::keyClick(m_view.get(), Qt::Key_Delete);
    QCOMPARE(library()->rowCount(swatches), 0); // its colours can be deleted
    click(swatches);
    QTest::keyClick(m_view.get(), Qt::Key_Delete);
    QVERIFY(library()->findList(QStringLiteral("Project Swatches")).isValid()); // the list cannot
    // Preset colours are never deleted.
    const QModelIndex basics = library()->findList(QStringLiteral("Basics"));
    m_view->expand(basics);
    const int presets = library()->rowCount(basics);
    click(colourRow(basics, 0));
    QTest::keyClick(m_view.get(), Qt::Key_Delete);
    QCOMPARE(library()->rowCount(basics), presets);
}

void TestZVColorLibraryTreeView::contextMenuEntries()
{
    const QModelIndex list = makeUserList(QStringLiteral("Menu List"), {QStringLiteral("Red")});
    const QModelIndex basics = library()->findList(QStringLiteral("Basics"));
    m_view->expand(list);
    m_view->expand(basics);
    // Clicks the row before building its menu, so entries reflect the current selection; a click
    // on a list row also toggles it.
    const auto entries = [this](const QModelIndex &index) {
        click(index);
        std::unique_ptr<QMenu> menu(m_view->createContextMenu(rowPoint(index)));
        QStringList texts;
        for (QAction *action : menu->actions())
            texts << action->text();
        return texts;
    };
    // A user colour row offers Rename, Delete, Copy and Export...
    QCOMPARE(entries(colourRow(list, 0)),
             (QStringList {QStringLiteral("Rename"), QStringLiteral("Delete"), QStringLiteral("Copy"),
                           QStringLiteral("Export...")}));
    // A preset colour offers only Copy and Export..., and a preset list only Export...
    QCOMPARE(entries(colourRow(basics, 0)), (QStringList {QStringLiteral("Copy"), QStringLiteral("Export...")}));
    QCOMPARE(entries(basics), (QStringList {QStringLiteral("Export...")}));
    m_view->expand(basics); // the click on the list above collapsed it
    click(colourRow(basics, 0));
    // Copies a colour so the clipboard holds one; menus after this include Paste.
    QTest::keyClick(m_view.get(), Qt::Key_C, Qt::ControlModifier);
    QCOMPARE(entries(list), (QStringList {QStringLiteral("Rename"), QStringLiteral("Paste"), QStringLiteral("Delete"),
                                          QStringLiteral("Export...")}));
    // Project Swatches takes pastes but offers no Rename or Delete.
    QCOMPARE(entries(library()->findList(QStringLiteral("Project Swatches"))),
             (QStringList {QStringLiteral("Paste"), QStringLiteral("Export...")}));
    // Blank space below the rows gives no menu at all.
    QVERIFY(m_view->createContextMenu(QPoint(10, m_view->viewport()->height() - 5)) == nullptr);
}

void TestZVColorLibraryTreeView::contextMenuDeleteAndCopy()
{
    const QModelIndex list = makeUserList(QStringLiteral("Menu Actions"), {QStringLiteral("Red"), QStringLiteral("Blue")});
    m_view->expand(list);
    click(colourRow(list, 0));
    std::unique_ptr<QMenu> menu(m_view->createContextMenu(rowPoint(colourRow(list, 0))));
    // Copy is the third entry while the clipboard holds no colour.
    QAction *copy = menu->actions().at(2);
    QCOMPARE(copy->text(), QStringLiteral("Copy"));
    clickMenuEntry(menu.get(), copy);
    QCOMPARE(decodeColorNames(QApplication::clipboard()->mimeData()), QStringList {QStringLiteral("Red")});
    // The menu is rebuilt after the copy and the same position now holds Delete, because entries
    // shift once the clipboard holds a colour; the text check guards that order.
    menu.reset(m_view->createContextMenu(rowPoint(colourRow(list, 0))));
    QAction *remove = menu->actions().at(2);
    QCOMPARE(remove->text(), QStringLiteral("Delete"));
    clickMenuEntry(menu.get(), remove);
    QCOMPARE(library()->rowCount(list), 1);
    QCOMPARE(nameAt(list, 0), QStringLiteral("Blue"));
}

void TestZVColorLibraryTreeView::renameFromMenu()
{
    const QModelIndex list = makeUserList(QStringLiteral("Rename Me"), {QStringLiteral("Red")});
    m_view->expand(list);
    click(colourRow(list, 0));
    std::unique_ptr<QMenu> menu(m_view->createContextMenu(rowPoint(colourRow(list, 0))));
    QCOMPARE(menu->actions().at(0)->text(), QStringLiteral("Rename"));
    // Rename opens an inline QLineEdit inside the viewport.
    clickMenuEntry(menu.get(), menu->actions().at(0));
    auto *editor = m_view->viewport()->findChild<QLineEdit *>();
    QVERIFY(editor);
    const int writes = library()->userFileWrites();
    // Selects the old name so the typed text replaces it.
    editor->selectAll();
    QTest::keyClicks(editor, QStringLiteral("Scarlet"));
    QTest::keyClick(editor, Qt::Key_Return);
    QTRY_COMPARE(nameAt(list, 0), QStringLiteral("Scarlet")); // the delegate commits on the next turn
    QVERIFY(library()->userFileWrites() > writes);
    QFile userFile(ZVColorLibrary::userFilePath());
    QVERIFY(userFile.open(QIODevice::ReadOnly));
    // The saved file must hold the new name, not only the model.
    QVERIFY(userFile.readAll().contains("name=\"Scarlet\""));
}

// A name pasted into the editor that the user file could not hold is
// refused with its reason; the colour and the file keep the old name.
void TestZVColorLibraryTreeView::renameRefusesANameTheFileCannotHold()
{
    const QModelIndex list = makeUserList(QStringLiteral("Refuse Me"), {QStringLiteral("Red")});
    m_view->expand(list);
    click(colourRow(list, 0));
    std::unique_ptr<QMenu> menu(m_view->createContextMenu(rowPoint(colourRow(list, 0))));
    clickMenuEntry(menu.get(), menu->actions().at(0));
    auto *editor = m_view->viewport()->findChild<QLineEdit *>();
    QVERIFY(editor);
    QFile userFile(ZVColorLibrary::userFilePath());
    QVERIFY(userFile.open(QIODevice::ReadOnly));
    const QByteArray before = userFile.readAll();
    userFile.close();
    // A name holding the control character U+0001.
    const QString name = QStringLiteral("bell\x01x");
    ScriptedPrompter prompter;
    // The prompter answers one message with Ok; any other prompt is reported in unexpected().
    prompter.answerMessage(QMessageBox::Ok);
    QApplication::clipboard()->setText(name);
    editor->selectAll();
    // Pasted with Ctrl+V, and the editor must show the name unchanged before Return.
    QTest::keyClick(editor, Qt::Key_V, Qt::ControlModifier);
    QCOMPARE(editor->text(), name);
    QTest::keyClick(editor, Qt::Key_Return);
    QTRY_COMPARE(prompter.asked().size(), 1); // the delegate commits on the next turn
    QCOMPARE(prompter.unexpected(), QStringList());
    QCOMPARE(prompter.asked().at(0).kind, QStringLiteral("message"));
    QCOMPARE(prompter.asked().at(0).title, QStringLiteral("Name Not Accepted"));
    // The message text is the library's own nameProblem explanation for this name.
    QCOMPARE(prompter.asked().at(0).text, ZVColorLibrary::nameProblem(name));
    QVERIFY(prompter.asked().at(0).text.contains(QStringLiteral("U+0001")));
    QCOMPARE(nameAt(list, 0), QStringLiteral("Red"));
    QVERIFY(userFile.open(QIODevice::ReadOnly));
    // The user file must be byte for byte what it was before the rename.
    QCOMPARE(userFile.readAll(), before);
}

// A dropped colour whose name the user file could not hold is added under
// the name its list gives it, and the user is told why.
void TestZVColorLibraryTreeView::droppedNameTheFileCannotHoldIsNotKept()
{
    const QModelIndex target = makeUserList(QStringLiteral("Dropped"), {});
    auto *data = new QMimeData;
    data->setData(QStringLiteral("data/x-zvcolor"), ZVColor(Qt::blue).toString().toUtf8());
    // The same name as in the rename test, here arriving with a drop.
    data->setData(QStringLiteral("data/x-zvcolor-name"), "bell\x01x");
    std::unique_ptr<QMimeData> owner(data);
    ScriptedPrompter prompter;
    prompter.answerMessage(QMessageBox::Ok);
    QVERIFY(dropOn(m_view.get(), data, rowPoint(target)).dropAccepted);
    QCOMPARE(prompter.unexpected(), QStringList());
    QCOMPARE(prompter.asked().size(), 1);
    QCOMPARE(prompter.asked().at(0).title, QStringLiteral("Name Not Accepted"));
    QVERIFY(prompter.asked().at(0).text.contains(QStringLiteral("U+0001")));
    QCOMPARE(library()->rowCount(target), 1);
    // The colour is added under the name "Color" instead, after one message.
    QCOMPARE(nameAt(target, 0), QStringLiteral("Color"));
    QCOMPARE(colourRow(target, 0).data(ColorRole).value<ZVColor>(), ZVColor(Qt::blue));
    QFile userFile(ZVColorLibrary::userFilePath());
    QVERIFY(userFile.open(QIODevice::ReadOnly));
    // The user file still holds the target list after the drop.
    QVERIFY(userFile.readAll().contains("<ColorLibrary name=\"Dropped\""));
}

void TestZVColorLibraryTreeView::doubleClickEditsOnlyEditableRows()
{
    const QModelIndex list = makeUserList(QStringLiteral("Edit Me"), {QStringLiteral("Red")});
    const QModelIndex basics = library()->findList(QStringLiteral("Basics"));
    m_view->expand(list);
    m_view->expand(basics);
    // A double-click on a preset colour must open no editor.
    QTest::mouseDClick(m_view->viewport(), Qt::LeftButton, {}, rowPoint(colourRow(basics, 0)));
    QVERIFY(!m_view->viewport()->findChild<QLineEdit *>());
    // The double-click also leaves the list expanded.
    QVERIFY(m_view->isExpanded(basics)); // a double click does not fold a list either
    QTest::mouseDClick(m_view->viewport(), Qt::LeftButton, {}, rowPoint(colourRow(list, 0)));
    auto *editor = m_view->viewport()->findChild<QLineEdit *>();
    QVERIFY(editor);
    // On a user colour the editor opens holding the current name.
    QCOMPARE(editor->text(), QStringLiteral("Red"));
    // Escape closes the editor without committing, so nothing changes before cleanup.
    QTest::keyClick(editor, Qt::Key_Escape);
}

void TestZVColorLibraryTreeView::exportList()
{
    const QModelIndex list = makeUserList(QStringLiteral("Export Me"), {QStringLiteral("Red"), QStringLiteral("Blue")});
    click(list);
    // The file name gives the exported list its name: "out.v1.zvcolors" yields "out", the part
    // before the first dot.
    const QString file = m_preferences->path(QStringLiteral("out.v1.zvcolors"));
    ScriptedPrompter prompter;
    prompter.answerFile(QStringLiteral("save"), file);
    std::unique_ptr<QMenu> menu(m_view->createContextMenu(rowPoint(list)));
    // Export... is the last entry of the list's menu.
    clickMenuEntry(menu.get(), menu->actions().last());
    QCOMPARE(prompter.unexpected(), QStringList());
    QCOMPARE(prompter.asked().size(), 1);
    QCOMPARE(prompter.asked().at(0).title, QStringLiteral("Export Colors to a File"));
    QCOMPARE(prompter.asked().at(0).filter, QStringLiteral("ZV Color Files (*.zvcolors);;All Files (*.* *)"));
    // The save dialog suggests the home folder plus the list name.
    QCOMPARE(prompter.asked().at(0).text, QDir::homePath() + QStringLiteral("/Export Me"));
    QCOMPARE(m_preferences->stored(QStringLiteral("colorPickerExportDir")).toString(),
             QFileInfo(file).absolutePath());
    QFile written(file);
    QVERIFY(written.open(QIODevice::ReadOnly));
    const QByteArray text = written.readAll();
    QVERIFY(text.contains("name=\"out\""));
    QVERIFY(text.contains("name=\"Red\""));
    QVERIFY(text.contains("name=\"Blue\""));
    // The file loads back as a list of its own.
    library()->loadFile(file);
    // Loading the file back adds a list named "out" with both colours.
    QCOMPARE(library()->rowCount(library()->findList(QStringLiteral("out"))), 2);
}

void TestZVColorLibraryTreeView::exportFailureIsShown()
{
    const QModelIndex list = makeUserList(QStringLiteral("Unwritable"), {QStringLiteral("Red")});
    click(list);
    // The folder does not exist, so writing must fail.
    const QString file = m_preferences->path(QStringLiteral("missing-folder/colours.zvcolors"));
    ScriptedPrompter prompter;
    prompter.answerFile(QStringLiteral("save"), file);
    prompter.answerMessage(QMessageBox::Ok);
    // Return on the list row exports nothing, so the only file prompt comes from the menu.
    QTest::keyClick(m_view.get(), Qt::Key_Return); // Return travels on and exports nothing
    std::unique_ptr<QMenu> menu(m_view->createContextMenu(rowPoint(list)));
    clickMenuEntry(menu.get(), menu->actions().last());
    QCOMPARE(prompter.unexpected(), QStringList());
    // Two prompts in order: the save dialog, then the failure message.
    QCOMPARE(prompter.asked().size(), 2);
    QCOMPARE(prompter.asked().at(1).kind, QStringLiteral("message"));
    QCOMPARE(prompter.asked().at(1).title, QStringLiteral("Export Failed"));
    // The message names the full path, and no file may be left behind.
    QCOMPARE(prompter.asked().at(1).text, QStringLiteral("Unable to write %1.").arg(file));
    QVERIFY(!QFile::exists(file));
}

void TestZVColorLibraryTreeView::explicitColorsNeverShow()
{
    // A bare colour text resolved once lands in the hidden cache.
    library()->colorForReference(ZVColor(QColor(1, 2, 3)).toString());
    // The cache list exists and holds the resolved colour.
    const QModelIndex cache = library()->findList(QStringLiteral("Explicit Colors"));
    QVERIFY(library()->rowCount(cache) > 0);
    ZVColorLibraryTreeView view;
    // A new view hides the cache row from the start.
    QVERIFY(view.isRowHidden(cache.row(), cache.parent()));
    // Clearing the filter must not show the cache row either.
    view.handleFilterChanged(QString());
    QVERIFY(view.isRowHidden(cache.row(), cache.parent()));
}

// Supplies main with a QApplication; the moc include is needed for the Q_OBJECT test class
// declared in this source file.
QTEST_MAIN(TestZVColorLibraryTreeView)
#include "tst_zvcolorlibrarytreeview.moc"
