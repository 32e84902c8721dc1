/*
 * Tests the colour library panel: its tree view, filter box and the new-group, import and export
 * buttons, all working on the shared ZVColorLibrary instance. Each test resets the library and
 * builds a fresh panel. A ModelCheck created once over the library is verified after every test,
 * once the panel is gone. File dialogs are answered by a ScriptedPrompter, which records what was
 * asked, so import and export run without input.
 */
#include "colortreeandfilterwidget.h"
#include "filterbox.h"
#include "modelcheck.h"
#include "pickertestsupport.h"
#include "screenshot.h"
#include "scriptedprompter.h"
#include "zvcolorlibrarytreeview.h"

#include <QApplication>
#include <QClipboard>
#include <QFile>
#include <QMenu>
#include <QSettings>
#include <QSignalSpy>
#include <QToolButton>

using namespace ZVColorLibraryRoles;
using ZVColorPickerLib::ColorTreeAndFilterWidget;
using ZVColorPickerLib::ZVColorLibraryTreeView;

namespace {

// Every test and every panel share this one library object.
ZVColorLibrary *library()
{
    return ZVColorLibrary::instance();
}

// The filter string the open dialog is expected to offer.
const QString kFilter = QStringLiteral("ZV Color Files (*.zvcolors);;All Files (*.* *)");

// Returns an empty string when the user file cannot be opened, so a later contains check fails.
QString readUserFile()
{
    QFile file(ZVColorLibrary::userFilePath());
    return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
}

} // namespace

class TestColorTreeAndFilterWidget : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void init();
    void cleanup();
    void form();
    void newGroupsAreNumberedAndSaved();
    void importTwiceNumbersSecondList();
    void cancelledImportChangesNothing();
    void vendorIdFilterShowsRowAndExpandsList();
    void newPanelStartsWithLastFilter();
    void exportButtonFollowsSelection();
    void exportButtonExports();
    void shots();

private:
    ZVColorLibraryTreeView *tree() const { return m_panel->treeView(); }
    ZVWidgetsLib::FilterBox *filterBox() const
    {
        return m_panel->findChild<ZVWidgetsLib::FilterBox *>(QStringLiteral("treeViewFilter"));
    }
    QToolButton *button(const char *name) const
    {
        return m_panel->findChild<QToolButton *>(QString::fromLatin1(name));
    }
    // Clears first so the typed text replaces any earlier filter; typing key by key makes the box
    // react as it would to a user.
    void typeFilter(const QString &text)
    {
        filterBox()->clear();
        QTest::keyClicks(filterBox(), text);
    }
    QString writeImportFile(const QString &name) const;

    std::unique_ptr<TestPreferences> m_preferences;
    std::unique_ptr<ModelCheck> m_modelCheck;
    std::unique_ptr<ColorTreeAndFilterWidget> m_panel;
};

void TestColorTreeAndFilterWidget::initTestCase()
{
    m_preferences = startPickerTest();
    // Created once for the whole case, so it watches the library across every panel.
    m_modelCheck = std::make_unique<ModelCheck>(library());
}

void TestColorTreeAndFilterWidget::init()
{
    // The library is reset before the panel is built so the panel shows the known starting lists.
    resetLibrary();
    m_panel = std::make_unique<ColorTreeAndFilterWidget>();
    m_panel->resize(364, 510);
    m_panel->show();
    QVERIFY(QTest::qWaitForWindowExposed(m_panel.get()));
    // A new panel starts with the last saved filter, which an earlier test may have left, so the
    // box is cleared.
    filterBox()->clear();
}

void TestColorTreeAndFilterWidget::cleanup()
{
    // The panel is destroyed before the model check runs, so the check covers everything the panel
    // did to the model.
    m_panel.reset();
    VERIFY_MODEL_CHECK();
}

QString TestColorTreeAndFilterWidget::writeImportFile(const QString &name) const
{
    const QString path = m_preferences->path(name);
    QFile file(path);
    // An empty path tells the caller the file could not be written; the test then fails on
    // isEmpty.
    if (!file.open(QIODevice::WriteOnly))
        return {};
    // One user list, Stage Set, holding one colour named Sky with a fixed uid and colorId SS-1.
    file.write("<ColorLibraryList>\n"
               " <ColorLibrary name=\"Stage Set\" isUserLibrary=\"1\">\n"
               "  <Color name=\"Sky\" uid=\"{5a5a5a5a-0000-4000-8000-000000000001}\" "
               "value=\"aRgb;1;0;#ffff0000ffffffff\" originatingPreset=\"\" colorId=\"SS-1\"/>\n"
               " </ColorLibrary>\n"
               "</ColorLibraryList>\n");
    return path;
}

void TestColorTreeAndFilterWidget::form()
{
    QCOMPARE(m_panel->objectName(), QStringLiteral("ColorTreeAndFilterWidget"));
    QVERIFY(tree());
    QCOMPARE(tree()->objectName(), QStringLiteral("colorTreeView"));
    QCOMPARE(filterBox()->placeholderText(), QStringLiteral("Filter"));
    QVERIFY(filterBox()->isClearButtonEnabled());
    QCOMPARE(button("newGroupButton")->toolTip(), QStringLiteral("Create a new User Group."));
    QCOMPARE(button("loadGroupButton")->toolTip(), QStringLiteral("Import swatches from a file to a new User Group."));
    QCOMPARE(button("exportButton")->toolTip(), QStringLiteral("Export selected swatches to a file."));
    QVERIFY(!button("exportButton")->isEnabled());
    QCOMPARE(button("newGroupButton")->iconSize(), QSize(24, 24));
    QVERIFY(!button("newGroupButton")->icon().isNull());
}

void TestColorTreeAndFilterWidget::newGroupsAreNumberedAndSaved()
{
    // Each new group is expected to cost exactly one write of the user file, which is then read
    // back to find the new name.
    const int writes = library()->userFileWrites();
    QTest::mouseClick(button("newGroupButton"), Qt::LeftButton);
    const QModelIndex first = library()->findList(QStringLiteral("New Color Group"));
    QVERIFY(first.isValid());
    QVERIFY(first.data(UserListRole).toBool());
    QCOMPARE(library()->userFileWrites(), writes + 1);
    QVERIFY(readUserFile().contains(QStringLiteral("name=\"New Color Group\"")));
    // A second group with the same default name gets the suffix 2.
    QTest::mouseClick(button("newGroupButton"), Qt::LeftButton);
    QVERIFY(library()->findList(QStringLiteral("New Color Group 2")).isValid());
    QCOMPARE(library()->userFileWrites(), writes + 2);
    QVERIFY(readUserFile().contains(QStringLiteral("name=\"New Color Group 2\"")));
}

void TestColorTreeAndFilterWidget::importTwiceNumbersSecondList()
{
    const QString path = writeImportFile(QStringLiteral("stage.zvcolors"));
    QVERIFY(!path.isEmpty());
    QSignalSpy inserted(library(), &QAbstractItemModel::rowsInserted);
    ScriptedPrompter prompter;
    // Two answers are queued, one per click; any dialog the script did not expect shows up in
    // unexpected().
    prompter.answerFile(QStringLiteral("open"), path);
    prompter.answerFile(QStringLiteral("open"), path);
    QTest::mouseClick(button("loadGroupButton"), Qt::LeftButton);
    QTest::mouseClick(button("loadGroupButton"), Qt::LeftButton);
    QCOMPARE(prompter.unexpected(), QStringList());
    QCOMPARE(prompter.asked().size(), 2);
    QCOMPARE(prompter.asked().at(0).title, QStringLiteral("Load Color Group From File"));
    QCOMPARE(prompter.asked().at(0).filter, kFilter);
    // The first dialog opens in the home folder, and the second in the folder of the file picked
    // the first time.
    QCOMPARE(prompter.asked().at(0).text, QDir::homePath());
    QCOMPARE(prompter.asked().at(1).text, QFileInfo(path).absolutePath());
    const QModelIndex first = library()->findList(QStringLiteral("Stage Set"));
    const QModelIndex second = library()->findList(QStringLiteral("Stage Set 2"));
    QVERIFY(first.isValid());
    QVERIFY(second.isValid());
    QCOMPARE(library()->index(0, 0, first).data(Qt::EditRole).toString(), QStringLiteral("Sky"));
    QCOMPARE(library()->index(0, 0, second).data(Qt::EditRole).toString(), QStringLiteral("Sky"));
    // The second copy has a uid of its own, so each entry is found by its uid.
    const QString firstUid = library()->index(0, 0, first).data(UidRole).toString();
    const QString secondUid = library()->index(0, 0, second).data(UidRole).toString();
    QVERIFY(firstUid != secondUid);
    QCOMPARE(library()->findColorByUid(secondUid), library()->index(0, 0, second));
    QVERIFY(inserted.count() >= 4); // two lists and their colours, announced to the views
    QVERIFY(readUserFile().contains(QStringLiteral("Stage Set 2")));
}

void TestColorTreeAndFilterWidget::cancelledImportChangesNothing()
{
    const int lists = library()->rowCount(library()->rootIndex());
    const bool hadFolder = m_preferences->has(QStringLiteral("colorPickerExportDir"));
    const QVariant folder = m_preferences->stored(QStringLiteral("colorPickerExportDir"));
    ScriptedPrompter prompter;
    // An empty path answers the dialog as if it were cancelled. Afterwards the list count and the
    // stored export folder, present or not, must be as before.
    prompter.answerFile(QStringLiteral("open"), QString());
    QTest::mouseClick(button("loadGroupButton"), Qt::LeftButton);
    QCOMPARE(prompter.asked().size(), 1);
    QCOMPARE(library()->rowCount(library()->rootIndex()), lists);
    QCOMPARE(m_preferences->has(QStringLiteral("colorPickerExportDir")), hadFolder);
    QCOMPARE(m_preferences->stored(QStringLiteral("colorPickerExportDir")), folder);
}

void TestColorTreeAndFilterWidget::vendorIdFilterShowsRowAndExpandsList()
{
    const QModelIndex basics = library()->findList(QStringLiteral("Basics"));
    tree()->collapse(basics);
    // Matching is expected to ignore case: b-03 finds vendor id B-03 on the third colour of
    // Basics. It also expands the collapsed list and hides rows that do not match.
    typeFilter(QStringLiteral("b-03"));
    QCOMPARE(tree()->filterText(), QStringLiteral("b-03"));
    QVERIFY(tree()->isExpanded(basics));
    const QModelIndex green = library()->index(2, 0, basics);
    QCOMPARE(green.data(VendorIdRole).toString(), QStringLiteral("B-03"));
    QVERIFY(!tree()->isRowHidden(2, basics));
    QVERIFY(tree()->isRowHidden(0, basics));
    // A list none of whose colours match hides.
    library()->createColorList(QStringLiteral("Other"), true);
    library()->addNamedColor(ZVColor(Qt::red), QStringLiteral("Crimson"), QString(), QStringLiteral("Other"),
                             QString(), QString());
    const QModelIndex other = library()->findList(QStringLiteral("Other"));
    QVERIFY(tree()->isRowHidden(other.row(), other.parent()));
    const QModelIndex cache = library()->findList(QStringLiteral("Explicit Colors"));
    typeFilter(QString());
    QVERIFY(!tree()->isRowHidden(0, basics));
    QVERIFY(!tree()->isRowHidden(other.row(), other.parent()));
    // Explicit Colors may not exist; if it does, it stays hidden even with the filter empty.
    QVERIFY(!cache.isValid() || tree()->isRowHidden(cache.row(), cache.parent()));
}

void TestColorTreeAndFilterWidget::newPanelStartsWithLastFilter()
{
    typeFilter(QStringLiteral("Gre"));
    // The filter is kept where a new panel reads it, so a panel built afterward starts with Gre in
    // both its box and its tree.
    QCOMPARE(ColorTreeAndFilterWidget::savedFilter(), QStringLiteral("Gre"));
    ColorTreeAndFilterWidget second;
    auto *secondBox = second.findChild<ZVWidgetsLib::FilterBox *>(QStringLiteral("treeViewFilter"));
    QCOMPARE(secondBox->text(), QStringLiteral("Gre"));
    QCOMPARE(second.treeView()->filterText(), QStringLiteral("Gre"));
    // Typed in the second panel, it shows in the first when its tree is shown again.
    second.show();
    QVERIFY(QTest::qWaitForWindowExposed(&second));
    secondBox->clear();
    QTest::keyClicks(secondBox, QStringLiteral("Blu"));
    // The first panel does not follow at once; it picks up Blu only when it is hidden and shown
    // again.
    QCOMPARE(filterBox()->text(), QStringLiteral("Gre"));
    m_panel->hide();
    m_panel->show();
    QCOMPARE(filterBox()->text(), QStringLiteral("Blu"));
    secondBox->clear();
}

void TestColorTreeAndFilterWidget::exportButtonFollowsSelection()
{
    const QModelIndex basics = library()->findList(QStringLiteral("Basics"));
    tree()->expand(basics);
    // Selecting a colour row enables export; Ctrl+click on the same row deselects it, and the
    // button disables again.
    QTest::mouseClick(tree()->viewport(), Qt::LeftButton, {}, tree()->visualRect(library()->index(1, 0, basics)).center());
    QVERIFY(button("exportButton")->isEnabled());
    // Ctrl+click on the selected row only deselects it.
    QTest::mouseClick(tree()->viewport(), Qt::LeftButton, Qt::ControlModifier,
                      tree()->visualRect(library()->index(1, 0, basics)).center());
    QVERIFY(!button("exportButton")->isEnabled());
}

void TestColorTreeAndFilterWidget::exportButtonExports()
{
    const QModelIndex basics = library()->findList(QStringLiteral("Basics"));
    tree()->expand(basics);
    // Only the first colour of Basics is selected, so the file must contain it and not its
    // neighbour Amber.
    QTest::mouseClick(tree()->viewport(), Qt::LeftButton, {}, tree()->visualRect(library()->index(0, 0, basics)).center());
    const QString file = m_preferences->path(QStringLiteral("one-red.zvcolors"));
    ScriptedPrompter prompter;
    prompter.answerFile(QStringLiteral("save"), file);
    QTest::mouseClick(button("exportButton"), Qt::LeftButton);
    QCOMPARE(prompter.unexpected(), QStringList());
    // The save dialog is expected to start in the stored export folder, or in home if none is
    // stored.
    const QString folder = QSettings().value(QStringLiteral("colorPickerExportDir"), QDir::homePath()).toString();
    QCOMPARE(prompter.asked().at(0).text, folder + QLatin1Char('/')); // a colour has no default name
    QFile written(file);
    QVERIFY(written.open(QIODevice::ReadOnly));
    const QByteArray text = written.readAll();
    // The exported list takes the file's base name, one-red.
    QVERIFY(text.contains("name=\"one-red\""));
    QVERIFY(text.contains("name=\"Red\""));
    QVERIFY(!text.contains("name=\"Amber\""));
}

void TestColorTreeAndFilterWidget::shots()
{
    // Three reds in a new user list give the filter several matches in one list to expand for the
    // screenshot.
    library()->createColorList(QStringLiteral("My Reds"), true);
    for (const char *name : {"Red", "Dark Red", "Rose"})
        library()->addNamedColor(ZVColor(QColor(200, 30, 40)), QString::fromLatin1(name), QString(),
                                 QStringLiteral("My Reds"), QString(), QString());
    const QModelIndex reds = library()->findList(QStringLiteral("My Reds"));
    typeFilter(QStringLiteral("Red"));
    QVERIFY(tree()->isExpanded(reds));
    QTest::mouseClick(tree()->viewport(), Qt::LeftButton, {}, tree()->visualRect(library()->index(0, 0, reds)).center());
    QVERIFY(!saveShot(m_panel.get(), QStringLiteral("panel-filter-expanded-user-list")).isEmpty());
    // The context menu is built for a point on the first red and shown at a fixed spot so it can
    // be grabbed; four actions are expected.
    std::unique_ptr<QMenu> menu(tree()->createContextMenu(tree()->visualRect(library()->index(0, 0, reds)).center()));
    menu->popup(m_panel->mapToGlobal(QPoint(60, 120)));
    QVERIFY(QTest::qWaitForWindowExposed(menu.get()));
    QCOMPARE(menu->actions().size(), 4);
    QVERIFY(!saveShot(menu.get(), QStringLiteral("panel-context-menu")).isEmpty());
    menu->close();
    // Clears the filter so the saved filter does not carry Red into later tests.
    typeFilter(QString());
}

QTEST_MAIN(TestColorTreeAndFilterWidget)
#include "tst_colortreeandfilterwidget.moc"
