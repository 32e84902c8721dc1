/*
 * Tests for ZVColorLibrary, an item model with one root row whose children are colour lists, each
 * holding colour rows. The tests cover how references of the form "{uid}text" resolve to colours
 * and names, how default and repeated names get numeric suffixes, which rows are editable, and
 * when the user file is written. They also cover drag data and the global resolver. initTestCase
 * points HOME at a private temporary folder once, and init wipes the user data folder before every
 * test function. Most tests build their own library, and several wrap it in a
 * QAbstractItemModelTester that fails the running test on any model-rule violation.
 */
#include "swatchhelpers.h"
#include "zvcolorlibrary.h"

#include <QAbstractItemModelTester>
#include <QGuiApplication>
#include <QMimeData>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

using namespace ZVColorLibraryRoles;

namespace {

// Expected result of defaultColor() and of resolving an empty reference.
const QColor kMagenta(255, 0, 255);

// Reads a colour or list name through EditRole of column 0 under the given parent; the tests use
// it to check numbered names such as "Color 2".
QString nameAt(ZVColorLibrary &library, const QModelIndex &list, int row)
{
    return library.data(library.index(row, 0, list), Qt::EditRole).toString();
}

// A library under the model tester, with the user file "loaded" from an
// empty test folder so that saving is live.
struct Fixture
{
    QTemporaryDir presets;
    // The library is declared before the tester, so it is destroyed after it and the tester never
    // watches a dead model.
    std::unique_ptr<ZVColorLibrary> library = std::make_unique<ZVColorLibrary>();
    // QtTest reporting turns any model-rule violation found while a test changes the library into
    // a failure of that test.
    std::unique_ptr<QAbstractItemModelTester> tester = std::make_unique<QAbstractItemModelTester>(
        library.get(), QAbstractItemModelTester::FailureReportingMode::QtTest);
};

} // namespace

// Qt Test calls initTestCase once, then init before each remaining private slot, in declaration
// order.
class TestZVColorLibrary : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void init();
    void startLists();
    void referenceParts_data();
    void referenceParts();
    void colorForReference();
    void displayNames();
    void defaultNames();
    void namedColours();
    void missingListIsCreated();
    void listNames();
    void projectSwatches();
    void renameKeepsOrClearsExtras();
    void copyColour();
    void modelUnderTester();
    void parentFromPointer();
    void holdSaving();
    void dragData();
    void installsItselfAsResolver();
    void swatchIcons();

private:
    // Serves as HOME for the whole run and is deleted with the test object.
    QTemporaryDir m_home;
};

void TestZVColorLibrary::initTestCase()
{
    // A home of its own, so that parallel tests never share the user folder.
    QVERIFY(m_home.isValid());
    // HOME must change before test mode is enabled and before any path is asked for; the check
    // below confirms the user data folder now lies inside this directory.
    qputenv("HOME", m_home.path().toLocal8Bit());
    QStandardPaths::setTestModeEnabled(true);
    QVERIFY(ZVColorLibrary::userDataFolder().startsWith(m_home.path()));
}

void TestZVColorLibrary::init()
{
    // Runs before every test function, so a user file saved by one test is never read by the next.
    QDir(ZVColorLibrary::userDataFolder()).removeRecursively();
}

void TestZVColorLibrary::startLists()
{
    ZVColorLibrary library;
    const QModelIndex root = library.rootIndex();
    // A fresh library has exactly two lists. Explicit Colors is not shown (ShownRole 0), while
    // Project Swatches is shown, counts as a user list, is not saved and cannot be renamed.
    QCOMPARE(library.rowCount(root), 2);
    QCOMPARE(nameAt(library, root, 0), QStringLiteral("Explicit Colors"));
    QCOMPARE(nameAt(library, root, 1), QStringLiteral("Project Swatches"));
    QCOMPARE(library.data(library.index(0, 0, root), ShownRole).toInt(), 0);
    QCOMPARE(library.data(library.index(1, 0, root), ShownRole).toInt(), 1);
    QVERIFY(library.data(library.index(1, 0, root), UserListRole).toBool());
    QVERIFY(!library.isSavedList(library.index(1, 0, root)));
    QVERIFY(!(library.flags(library.index(1, 0, root)) & Qt::ItemIsEditable));
    QCOMPARE(library.headerData(0, Qt::Horizontal).toString(), QStringLiteral("Swatches"));
    QCOMPARE(library.headerData(1, Qt::Horizontal).toString(), QStringLiteral("Color ID"));
    QCOMPARE(library.defaultColor().toQColor(), kMagenta);
}

void TestZVColorLibrary::referenceParts_data()
{
    QTest::addColumn<QString>("reference");
    QTest::addColumn<QString>("uid");
    QTest::addColumn<QString>("text");
    // A uid is the leading "{...}" part and the text is the rest. Without a leading brace the uid
    // is empty, and in "}x" the uid is "}" while the text keeps the whole string.
    QTest::newRow("{a}b") << QStringLiteral("{a}b") << QStringLiteral("{a}") << QStringLiteral("b");
    QTest::newRow("no brace") << QStringLiteral("#00ff00") << QString() << QStringLiteral("#00ff00");
    QTest::newRow("}x") << QStringLiteral("}x") << QStringLiteral("}") << QStringLiteral("}x");
}

void TestZVColorLibrary::referenceParts()
{
    QFETCH(QString, reference);
    QFETCH(QString, uid);
    QFETCH(QString, text);
    QCOMPARE(ZVColorLibrary::uidFromReference(reference), uid);
    QCOMPARE(ZVColorLibrary::colorTextFromReference(reference), text);
}

void TestZVColorLibrary::colorForReference()
{
    Fixture f;
    ZVColorLibrary &library = *f.library;
    const QModelIndex explicitList = library.findList(QStringLiteral("Explicit Colors"));
    QSignalSpy inserted(&library, &QAbstractItemModel::rowsInserted);

    // An empty reference gives magenta and adds nothing to the cache.
    QCOMPARE(library.colorForReference(QString()).toQColor(), kMagenta);
    QCOMPARE(library.rowCount(explicitList), 0);

    const QString text = ZVColor::fromRgb(10, 20, 30).toString();
    // A plain colour text is resolved and cached once as an EXPLICIT_COLOR row in the hidden list,
    // and a second lookup reuses that row.
    QCOMPARE(library.colorForReference(text).toQColor(), QColor(10, 20, 30));
    QCOMPARE(library.rowCount(explicitList), 1);
    QCOMPARE(library.colorForReference(text).toQColor(), QColor(10, 20, 30));
    QCOMPARE(library.rowCount(explicitList), 1);
    QCOMPARE(library.data(library.index(0, 0, explicitList), ItemTypeRole).toInt(),
             int(ZVColorLibraryItem::EXPLICIT_COLOR));
    // The cached row is added without a rowsInserted signal, so a view showing the lists would not
    // learn of it.
    QCOMPARE(inserted.count(), 0); // the hidden cache tells no view

    // A uid the library does not hold falls back to the text part, which reuses the cached
    // explicit colour rather than adding another.
    const QString unknown = QStringLiteral("{00000000-0000-0000-0000-000000000001}") + text;
    QCOMPARE(library.colorForReference(unknown).toQColor(), QColor(10, 20, 30));
    QCOMPARE(library.rowCount(explicitList), 1);

    // The returned uid is known to the library, so its stored colour (1,2,3) beats the text part.
    // A bare uid with no text also resolves.
    const QString uid = library.addColorToList(ZVColor::fromRgb(1, 2, 3), QString(), QStringLiteral("L"), {}, {});
    QCOMPARE(library.colorForReference(uid + text).toQColor(), QColor(1, 2, 3)); // the library wins
    QCOMPARE(library.colorForReference(uid).toQColor(), QColor(1, 2, 3));
}

void TestZVColorLibrary::displayNames()
{
    ZVColorLibrary library;
    const QString uid = library.addColorToList(ZVColor::fromRgb(255, 0, 0), QString(), QStringLiteral("L"), {}, {});
    // In mode 0 a known uid gives the colour's name, an unknown reference gives an empty string,
    // and a cached colour text gives that text. Mode 1 gives the whole reference and mode 2 the
    // text part.
    QCOMPARE(library.displayNameForReference(uid + QStringLiteral("#ff0000"), 0), QStringLiteral("Color"));
    QCOMPARE(library.displayNameForReference(QStringLiteral("Nothing"), 0), QString());
    QCOMPARE(library.displayNameForReference(QStringLiteral("{x}#00ff00"), 1), QStringLiteral("{x}#00ff00"));
    QCOMPARE(library.displayNameForReference(QStringLiteral("{x}#00ff00"), 2), QStringLiteral("#00ff00"));
    library.colorForReference(QStringLiteral("#0000ff"));
    QCOMPARE(library.displayNameForReference(QStringLiteral("#0000ff"), 0), QStringLiteral("#0000ff"));
    // qualifiedName joins the list name and the colour name with "/".
    QCOMPARE(library.qualifiedName(uid), QStringLiteral("L/Color"));
}

void TestZVColorLibrary::defaultNames()
{
    Fixture f;
    ZVColorLibrary &library = *f.library;
    // Unnamed colours are called "Color", "Color 2", "Color 3" in order of addition.
    for (int i = 0; i < 3; ++i)
        library.addColorToList(ZVColor::fromRgb(i, 0, 0), QString(), QStringLiteral("Mine"), {}, {});
    const QModelIndex list = library.findList(QStringLiteral("Mine"));
    QCOMPARE(library.rowCount(list), 3);
    QCOMPARE(nameAt(library, list, 0), QStringLiteral("Color"));
    QCOMPARE(nameAt(library, list, 1), QStringLiteral("Color 2"));
    QCOMPARE(nameAt(library, list, 2), QStringLiteral("Color 3"));
    const QString uid = library.data(library.index(1, 0, list), UidRole).toString();
    // Generated uids are lowercase, braced UUIDs.
    QVERIFY(QRegularExpression(QStringLiteral("^\\{[0-9a-f]{8}-[0-9a-f]{4}-[0-9a-f]{4}-[0-9a-f]{4}-[0-9a-f]{12}\\}$"))
                .match(uid)
                .hasMatch());
}

void TestZVColorLibrary::namedColours()
{
    Fixture f;
    ZVColorLibrary &library = *f.library;
    // The assertions show that addNamedColor takes the vendor id before the originating preset,
    // the reverse of addColorToList's order in renameKeepsOrClearsExtras.
    library.addNamedColor(ZVColor::fromRgb(255, 0, 0), QStringLiteral("Red"), QString(), QStringLiteral("L"), {}, {});
    library.addNamedColor(ZVColor::fromRgb(200, 0, 0), QStringLiteral("Red"), QString(), QStringLiteral("L"),
                          QStringLiteral("V7"), QStringLiteral("P/x"));
    const QModelIndex list = library.findList(QStringLiteral("L"));
    QCOMPARE(nameAt(library, list, 0), QStringLiteral("Red"));
    QCOMPARE(nameAt(library, list, 1), QStringLiteral("Red 2"));
    // Column 1 displays the vendor id, under the "Color ID" header.
    QCOMPARE(library.data(library.index(1, 1, list), Qt::DisplayRole).toString(), QStringLiteral("V7"));
    QCOMPARE(library.data(library.index(1, 0, list), OriginatingPresetRole).toString(), QStringLiteral("P/x"));
    // A freed number is the first one given again.
    library.addNamedColor(ZVColor::fromRgb(100, 0, 0), QStringLiteral("Red"), QString(), QStringLiteral("L"), {}, {});
    QCOMPARE(nameAt(library, list, 2), QStringLiteral("Red 3"));
    // Renaming "Red 2" to "Crimson" frees number 2. The next "Red" is therefore "Red 2" again, and
    // the one after is "Red 4" because 3 is still taken.
    QVERIFY(library.setData(library.index(1, 0, list), QStringLiteral("Crimson"), Qt::EditRole));
    library.addNamedColor(ZVColor::fromRgb(90, 0, 0), QStringLiteral("Red"), QString(), QStringLiteral("L"), {}, {});
    QCOMPARE(nameAt(library, list, 3), QStringLiteral("Red 2"));
    library.addNamedColor(ZVColor::fromRgb(80, 0, 0), QStringLiteral("Red"), QString(), QStringLiteral("L"), {}, {});
    QCOMPARE(nameAt(library, list, 4), QStringLiteral("Red 4"));
    // All five rows go. handleInsertColor then keeps the uid it is given, stores the name, and
    // parses "#0000ff" into the colour.
    QVERIFY(library.removeRows(0, 5, list));
    library.handleInsertColor(QStringLiteral("{given}"), QStringLiteral("Blue"), QStringLiteral("#0000ff"), {},
                              QStringLiteral("L"), {});
    QCOMPARE(library.findColorByUid(QStringLiteral("{given}")).row(), 0);
    QCOMPARE(nameAt(library, list, 0), QStringLiteral("Blue"));
    QCOMPARE(library.colorForReference(QStringLiteral("{given}")).toQColor(), QColor(0, 0, 255));
}

void TestZVColorLibrary::missingListIsCreated()
{
    Fixture f;
    ZVColorLibrary &library = *f.library;
    // Loading an empty path marks the user file as loaded without reading anything, so later
    // changes to saved lists would be written.
    library.loadFile(QString()); // nothing on disk: saving is live
    QVERIFY(library.userFileLoaded());
    QSignalSpy added(&library, &ZVColorLibrary::addedColorToList);
    // Adding to an unknown list name creates that list. The new list is shown but is neither a
    // user list nor saved, so nothing is written and no user file appears.
    library.addColorToList(ZVColor::fromRgb(1, 1, 1), QString(), QStringLiteral("Elsewhere"), {}, {});
    const QModelIndex list = library.findList(QStringLiteral("Elsewhere"));
    QVERIFY(list.isValid());
    QCOMPARE(added.count(), 1);
    QCOMPARE(library.data(list, ShownRole).toInt(), 1);
    QVERIFY(!library.data(list, UserListRole).toBool());
    QVERIFY(!library.isSavedList(list));
    QCOMPARE(library.userFileWrites(), 0);
    QVERIFY(!QFile::exists(ZVColorLibrary::userFilePath()));
}

void TestZVColorLibrary::listNames()
{
    Fixture f;
    ZVColorLibrary &library = *f.library;
    // The second list with the same name becomes "New Color Group 2"; passing true makes both
    // saved lists.
    library.createColorList(QStringLiteral("New Color Group"), true);
    library.createColorList(QStringLiteral("New Color Group"), true);
    QVERIFY(library.findList(QStringLiteral("New Color Group")).isValid());
    const QModelIndex second = library.findList(QStringLiteral("New Color Group 2"));
    QVERIFY(second.isValid());
    QVERIFY(library.isSavedList(second));
    QSignalSpy changed(&library, &QAbstractItemModel::dataChanged);
    // A rename is refused, with no dataChanged, when the name clashes with another list or is
    // blank after trimming. An accepted name is stored trimmed.
    QVERIFY(!library.setData(second, QStringLiteral("New Color Group"), Qt::EditRole));
    QVERIFY(!library.setData(second, QStringLiteral("   "), Qt::EditRole));
    QCOMPARE(changed.count(), 0);
    QCOMPARE(nameAt(library, library.rootIndex(), second.row()), QStringLiteral("New Color Group 2"));
    QVERIFY(library.setData(second, QStringLiteral("  Stage left  "), Qt::EditRole));
    QCOMPARE(changed.count(), 1);
    QCOMPARE(nameAt(library, library.rootIndex(), second.row()), QStringLiteral("Stage left"));
    // uniqueListName appends " 2" when the name is already taken.
    QCOMPARE(library.uniqueListName(QStringLiteral("Stage left")), QStringLiteral("Stage left 2"));
}

void TestZVColorLibrary::projectSwatches()
{
    Fixture f;
    ZVColorLibrary &library = *f.library;
    // In Project Swatches the list name is fixed, a colour's name in column 0 can be edited, and
    // its column 1 cannot. Removing the colour also drops it from uid lookup.
    const QString uid =
        library.addColorToList(ZVColor::fromRgb(9, 9, 9), QString(), QStringLiteral("Project Swatches"), {}, {});
    const QModelIndex list = library.findList(QStringLiteral("Project Swatches"));
    const QModelIndex colour = library.findColorByUid(uid);
    QVERIFY(!(library.flags(list) & Qt::ItemIsEditable));
    QVERIFY(library.flags(colour) & Qt::ItemIsEditable); // its colours can be renamed
    QVERIFY(!(library.flags(library.index(colour.row(), 1, list)) & Qt::ItemIsEditable));
    QVERIFY(library.setData(colour, QStringLiteral("Fave"), Qt::EditRole));
    QVERIFY(library.removeRows(0, 1, list));
    QCOMPARE(library.rowCount(list), 0);
    QVERIFY(!library.findColorByUid(uid).isValid());
}

void TestZVColorLibrary::renameKeepsOrClearsExtras()
{
    ZVColorLibrary library;
    const QString uid = library.addColorToList(ZVColor::fromRgb(1, 2, 3), QString(), QStringLiteral("L"),
                                               QStringLiteral("P/c"), QStringLiteral("V1"));
    // With true as the third argument, renameColor keeps the vendor id and originating preset. A
    // rename through setData clears both.
    QCOMPARE(library.renameColor(uid, QStringLiteral("Kept"), true), QStringLiteral("Kept"));
    const QModelIndex colour = library.findColorByUid(uid);
    QCOMPARE(library.data(colour, VendorIdRole).toString(), QStringLiteral("V1"));
    QCOMPARE(library.data(colour, OriginatingPresetRole).toString(), QStringLiteral("P/c"));
    QVERIFY(library.setData(colour, QStringLiteral("Edited"), Qt::EditRole));
    QCOMPARE(library.data(colour, VendorIdRole).toString(), QString());
    QCOMPARE(library.data(colour, OriginatingPresetRole).toString(), QString());
    // An unknown uid makes renameColor and copyColorToList return an empty string.
    QCOMPARE(library.renameColor(QStringLiteral("{none}"), QStringLiteral("X"), true), QString());
    QCOMPARE(library.copyColorToList(QStringLiteral("{none}"), QStringLiteral("L")), QString());
}

void TestZVColorLibrary::copyColour()
{
    ZVColorLibrary library;
    const QString uid = library.addColorToList(ZVColor::fromRgb(7, 8, 9), QString(), QStringLiteral("From"), {},
                                               QStringLiteral("V9"));
    library.renameColor(uid, QStringLiteral("Teal"), true);
    library.addNamedColor(ZVColor::fromRgb(0, 0, 0), QStringLiteral("Teal"), QString(), QStringLiteral("To"), {}, {});
    // The copy gets a new uid and a name numbered against the target list: "Teal" is taken in
    // "To", so the copy is "Teal 2". Its originating preset becomes "source list/source name",
    // here "From/Teal", and it keeps the vendor id and colour.
    const QString copy = library.copyColorToList(uid, QStringLiteral("To"));
    QVERIFY(!copy.isEmpty());
    QVERIFY(copy != uid);
    const QModelIndex c = library.findColorByUid(copy);
    QCOMPARE(library.data(c, Qt::EditRole).toString(), QStringLiteral("Teal 2"));
    QCOMPARE(library.data(c, OriginatingPresetRole).toString(), QStringLiteral("From/Teal"));
    QCOMPARE(library.data(c, VendorIdRole).toString(), QStringLiteral("V9"));
    QCOMPARE(library.data(c, ColorRole).value<ZVColor>().toQColor(), QColor(7, 8, 9));
}

void TestZVColorLibrary::modelUnderTester()
{
    Fixture f;
    ZVColorLibrary &library = *f.library;
    // The spies record signal arguments while the tester checks each change for consistency.
    QSignalSpy inserted(&library, &QAbstractItemModel::rowsInserted);
    QSignalSpy removed(&library, &QAbstractItemModel::rowsRemoved);
    QSignalSpy changed(&library, &QAbstractItemModel::dataChanged);

    library.createColorList(QStringLiteral("Group"), true);
    // Creating a list emits one rowsInserted, with the root index as parent.
    QCOMPARE(inserted.count(), 1);
    const QModelIndex group = library.findList(QStringLiteral("Group"));
    QCOMPARE(inserted.last().at(0).value<QModelIndex>(), library.rootIndex());

    for (int i = 0; i < 4; ++i)
        library.addNamedColor(ZVColor::fromRgb(10 * i, 0, 0), QStringLiteral("C"), QString(), QStringLiteral("Group"),
                              {}, {});
    // The four colours add four more insertions under the group; the last one is at row 3.
    QCOMPARE(inserted.count(), 5);
    QCOMPARE(inserted.last().at(0).value<QModelIndex>(), group);
    QCOMPARE(inserted.last().at(1).toInt(), 3);

    changed.clear();
    const QModelIndex second = library.index(1, 0, group);
    // Changing the name and changing ColorRole each emit one dataChanged for that index.
    QVERIFY(library.setData(second, QStringLiteral("Renamed"), Qt::EditRole));
    QCOMPARE(changed.count(), 1);
    QCOMPARE(changed.last().at(0).value<QModelIndex>(), second);
    QVERIFY(library.setData(second, QVariant::fromValue(ZVColor::fromRgb(0, 255, 0)), ColorRole));
    QCOMPARE(changed.count(), 2);

    // Move: copy into another list and remove the source.
    const QString uid = library.data(second, UidRole).toString();
    // "Other" does not exist yet, so the copy creates it; copying and then removing the source row
    // acts as a move.
    library.copyColorToList(uid, QStringLiteral("Other"));
    QVERIFY(library.removeRows(1, 1, group));
    QCOMPARE(removed.count(), 1);
    QCOMPARE(library.rowCount(group), 3);
    QCOMPARE(nameAt(library, library.findList(QStringLiteral("Other")), 0), QStringLiteral("Renamed"));

    // Delete a whole list.
    QVERIFY(library.removeRows(group.row(), 1, library.rootIndex()));
    QCOMPARE(removed.count(), 2);
    QVERIFY(!library.findList(QStringLiteral("Group")).isValid());
    // The call returns false for this list, and an out-of-range row gives an invalid index.
    QVERIFY(!library.removeRows(0, 1, library.findList(QStringLiteral("Explicit Colors"))));
    QVERIFY(!library.index(99, 0, library.rootIndex()).isValid());
    // Delivers pending DeferredDelete events now, while the fixture and its tester still exist.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);

    // Loaded from a file.
    QTemporaryDir dir;
    QFile file(dir.filePath(QStringLiteral("import.xml")));
    QVERIFY(file.open(QIODevice::WriteOnly));
    // Defines a list "Imported" with two colours, both named "A" and with empty uids.
    file.write("<ColorLibrary name=\"Imported\" isUserLibrary=\"1\">"
               "<Color name=\"A\" uid=\"\" value=\"#112233\"/><Color name=\"A\" uid=\"\" value=\"#445566\"/>"
               "</ColorLibrary>");
    file.close();
    const int before = inserted.count();
    library.loadFile(file.fileName());
    // Loading emits three insertions, one for the list and one per colour. The second "A" is
    // renamed "A 2".
    QCOMPARE(inserted.count(), before + 3);
    const QModelIndex imported = library.findList(QStringLiteral("Imported"));
    QCOMPARE(library.rowCount(imported), 2);
    QCOMPARE(nameAt(library, imported, 1), QStringLiteral("A 2"));
}

void TestZVColorLibrary::parentFromPointer()
{
    Fixture f;
    ZVColorLibrary &library = *f.library;
    // Two lists that end up nameless, as a file without names gives.
    library.insertRows(2, 2, library.rootIndex());
    const QModelIndex first = library.index(2, 0, library.rootIndex());
    const QModelIndex second = library.index(3, 0, library.rootIndex());
    QVERIFY(library.insertRows(0, 1, second));
    const QModelIndex child = library.index(0, 0, second);
    QCOMPARE(library.parent(child), second);
    QVERIFY(library.parent(child) != first);
    QCOMPARE(library.parent(second), library.rootIndex());
    // rootIndex is the only top-level row; its parent is the invisible root, and index(0, 0) of
    // that invisible root is rootIndex again.
    QCOMPARE(library.parent(library.rootIndex()), QModelIndex());
    // A uid given through the model is found like any other.
    QVERIFY(library.setData(child, QStringLiteral("{set-by-view}"), UidRole));
    QCOMPARE(library.findColorByUid(QStringLiteral("{set-by-view}")), child);
    QCOMPARE(library.index(0, 0, QModelIndex()), library.rootIndex());
}

void TestZVColorLibrary::holdSaving()
{
    Fixture f;
    ZVColorLibrary &library = *f.library;
    library.loadFile(QString());
    library.createColorList(QStringLiteral("Saved"), true);
    // Once the user file counts as loaded, creating a saved list writes it once.
    QCOMPARE(library.userFileWrites(), 1);
    // While saving is held, twenty additions and a rename cause no write and only set savePending.
    // Releasing the hold writes once and clears the flag.
    library.setHoldSaving(true);
    for (int i = 0; i < 20; ++i)
        library.addNamedColor(ZVColor::fromRgb(i, i, i), QStringLiteral("G"), QString(), QStringLiteral("Saved"), {},
                              {});
    library.renameColor(library.data(library.index(0, 0, library.findList(QStringLiteral("Saved"))), UidRole).toString(),
                        QStringLiteral("First"), false);
    QCOMPARE(library.userFileWrites(), 1);
    QVERIFY(library.savePending());
    library.setHoldSaving(false);
    QCOMPARE(library.userFileWrites(), 2);
    QVERIFY(!library.savePending());
    // Not held: one change, one write; a colour change of an unsaved list writes nothing.
    library.addNamedColor(ZVColor::fromRgb(1, 1, 1), QStringLiteral("H"), QString(), QStringLiteral("Saved"), {}, {});
    // Without the hold, each change to a saved list writes once. "Unsaved" is created on the fly
    // and is not saved, so adding to it writes nothing.
    QCOMPARE(library.userFileWrites(), 3);
    library.addNamedColor(ZVColor::fromRgb(1, 1, 1), QStringLiteral("H"), QString(), QStringLiteral("Unsaved"), {}, {});
    QCOMPARE(library.userFileWrites(), 3);
}

void TestZVColorLibrary::dragData()
{
    ZVColorLibrary library;
    const QString a = library.addColorToList(ZVColor::fromRgb(255, 0, 0), QString(), QStringLiteral("L"), {}, {});
    const QString b = library.addColorToList(ZVColor::fromRgb(0, 0, 255), QString(), QStringLiteral("L"),
                                             QStringLiteral("P/Ocean"), QStringLiteral("V2"));
    library.renameColor(a, QStringLiteral("Rouge écarlate"), true);
    library.renameColor(b, QStringLiteral("Bleu"), true);
    // Installs this library as the global resolver so the drag helpers can turn uids into colours.
    // The scope guard clears it even when a QCOMPARE returns early.
    installColorReferenceResolver(&library);
    const auto restore = qScopeGuard([] { installColorReferenceResolver(nullptr); });

    std::unique_ptr<QMimeData> data(
        library.mimeData({library.findColorByUid(a), QModelIndex(), library.findColorByUid(b)}));
    QVERIFY(data);
    QCOMPARE(decodeColorUids(data.get()), (QStringList {a, b}));
    QCOMPARE(decodeColorNames(data.get()), (QStringList {QStringLiteral("Rouge écarlate"), QStringLiteral("Bleu")}));
    // Per-colour lists keep empty entries. The originating-preset data is comma-joined, so the
    // first colour's empty preset gives the leading comma in ",P/Ocean".
    QCOMPARE(decodeColorVendorIds(data.get()), (QStringList {QString(), QStringLiteral("V2")}));
    QCOMPARE(QString::fromUtf8(data->data(QString::fromLatin1(ColorMime::kOriginatingPreset))),
             QStringLiteral(",P/Ocean"));
    const QList<ZVColor> colours = decodeColors(data.get());
    QCOMPARE(colours.size(), 2);
    QCOMPARE(colours.at(0).toQColor(), QColor(255, 0, 0));
    QCOMPARE(colours.at(1).toQColor(), QColor(0, 0, 255));
    // Names are stored as UTF-8, so the accented name survives.
    QVERIFY(data->data(QString::fromLatin1(ColorMime::kName)).contains(QStringLiteral("écarlate").toUtf8()));

    // A drag started by the helpers decodes back through the library.
    const QString reference = a + ZVColor::fromRgb(255, 0, 0).toString();
    std::unique_ptr<QMimeData> dragged(colorDragMimeData(reference));
    QCOMPARE(decodeColorUid(dragged.get()), a);
    QCOMPARE(decodeColor(dragged.get()).toQColor(), QColor(255, 0, 0));
    QCOMPARE(library.displayNameForReference(decodeColorUid(dragged.get()), 0), QStringLiteral("Rouge écarlate"));
    // Foreign names known to the library resolve.
    QMimeData foreign;
    // Foreign colour data holding only a uid the library knows resolves to that colour through the
    // installed resolver.
    foreign.setData(QString::fromLatin1(ColorMime::kForeignColor), b.toUtf8());
    QCOMPARE(decodeColor(&foreign).toQColor(), QColor(0, 0, 255));
    // With no valid index, mimeData returns null.
    QVERIFY(!library.mimeData({QModelIndex()}));
}

void TestZVColorLibrary::installsItselfAsResolver()
{
    // instance() registers the library as the resolver and returns the same pointer on every call.
    ZVColorLibrary *library = ZVColorLibrary::instance();
    QCOMPARE(&colorReferenceResolver(), static_cast<ColorReferenceResolver *>(library));
    QCOMPARE(ZVColorLibrary::instance(), library);
}

void TestZVColorLibrary::swatchIcons()
{
    ZVColorLibrary library;
    const QString before = library.addColorToList(ZVColor::fromRgb(1, 2, 3), QString(), QStringLiteral("L"), {}, {});
    // A colour added before any icon function is set has a null decoration.
    QVERIFY(library.data(library.findColorByUid(before), Qt::DecorationRole).value<QPixmap>().isNull());
    library.setSwatchIconFunction(&::swatchIcon);
    const QString uid = library.addColorToList(ZVColor::fromRgb(0, 200, 0), QString(), QStringLiteral("L"), {}, {});
    const QModelIndex colour = library.findColorByUid(uid);
    const QPixmap icon = library.data(colour, Qt::DecorationRole).value<QPixmap>();
    // With the function set, each colour gets a 13×13 icon whose centre pixel (6,6) is the colour.
    // Column 1 has no decoration, and a ColorRole change redraws the icon.
    QCOMPARE(icon.size(), QSize(13, 13));
    QCOMPARE(icon.toImage().pixelColor(6, 6), QColor(0, 200, 0));
    QVERIFY(!library.data(library.index(colour.row(), 1, colour.parent()), Qt::DecorationRole).isValid());
    QVERIFY(library.setData(colour, QVariant::fromValue(ZVColor::fromRgb(0, 0, 200)), ColorRole));
    QCOMPARE(library.data(colour, Qt::DecorationRole).value<QPixmap>().toImage().pixelColor(6, 6), QColor(0, 0, 200));
    QCOMPARE(library.swatchIcon(ZVColor::fromRgb(9, 9, 9)).size(), QSize(13, 13));
}

// QTEST_MAIN generates main(), which creates the application object and runs every private slot;
// the .moc include is needed because the Q_OBJECT class lives in this .cpp file.
QTEST_MAIN(TestZVColorLibrary)
#include "tst_zvcolorlibrary.moc"
