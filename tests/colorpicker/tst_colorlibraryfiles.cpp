/*
 * Exercises ZVColorLibrary and FS3ProjectHelper on disk: reading the user colour file and the
 * preset folder, rewriting the user file after changes, exporting and importing, and refusing text
 * that would break the file. initTestCase points HOME at a temporary home with QStandardPaths test
 * mode on, and init removes the user data folder and empties the preset folder before every test,
 * so each test starts with no user file. Small helpers write raw bytes, read them back, and list
 * names from the model's top level or from the saved XML, so the model can be compared with what
 * reached disk. Many tests also count userFileWrites or spy on userFileNotSaved to check how often
 * the file is written and how often a failure is announced.
 */
#include "filesizelimit.h"
#include "fs3projecthelper.h"
#include "zvcolorlibrary.h"

#include <QAbstractItemModelTester>
#include <QDomDocument>
#include <QFileInfo>
#include <QGuiApplication>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

using namespace ZVColorLibraryRoles;

namespace {

// Parent folders are created first because init may just have removed them. QVERIFY returns only
// from this helper, so a failed open does not stop the calling test; its later comparisons fail
// instead.
void writeFile(const QString &path, const QByteArray &bytes)
{
    QDir().mkpath(QFileInfo(path).path());
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(bytes);
}

// A file that cannot be opened reads as an empty array, so a missing file and an empty file
// compare equal here.
QByteArray readFile(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Reads the top-level row names under the root index through EditRole, in row order, which is the
// order every listNames comparison relies on.
QStringList listNames(ZVColorLibrary &library)
{
    QStringList names;
    for (int row = 0; row < library.rowCount(library.rootIndex()); ++row)
        names << library.data(library.index(row, 0, library.rootIndex()), Qt::EditRole).toString();
    return names;
}

// Collects the name attribute of every ColorLibrary element at any depth, in document order. A
// missing or unparsable file yields one marker entry instead of an empty list, so comparing such a
// file against real list names fails visibly.
QStringList savedListNames(const QString &path)
{
    QDomDocument document;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly) || !document.setContent(&file))
        return {QStringLiteral("<unreadable>")};
    QStringList names;
    const QDomNodeList lists = document.elementsByTagName(QStringLiteral("ColorLibrary"));
    for (int i = 0; i < lists.count(); ++i)
        names << lists.at(i).toElement().attribute(QStringLiteral("name"));
    return names;
}

// Two lists with the same name, one colour each, the second with a colorId. It serves as a
// well-formed user file whose second list is expected back as "Name 2", and cut in half it serves
// as a malformed one.
const QByteArray kTwoSameNamedLists = R"(<ColorLibraryList>
 <ColorLibrary name="Name" isUserLibrary="1">
  <Color name="One" uid="{aaaaaaaa-0000-0000-0000-000000000001}" value="#ff0000" originatingPreset="" colorId=""/>
 </ColorLibrary>
 <ColorLibrary name="Name" isUserLibrary="1">
  <Color name="Two" uid="{aaaaaaaa-0000-0000-0000-000000000002}" value="#00ff00" originatingPreset="" colorId="X"/>
 </ColorLibrary>
</ColorLibraryList>
)";

} // namespace

// Qt Test runs each private slot as one test, in declaration order, with init before each; a slot
// ending in _data supplies the rows for the slot of the same name without that suffix.
class TestColorLibraryFiles : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void init();
    void sameNamedListsReadBack();
    void userFileFormat();
    void listsAtAnyDepth();
    void exportAndImportTwice();
    void emptyListAndMissingAttributes();
    void userFileHoldsOnlyUserLists();
    void malformedUserFileIsKept();
    void unreadableUserFileIsKept();
    void failedWritesAreReported();
    void loadWritesOnce();
    void startupOrder();
    void samplePresetReads();
    void shortWriteKeepsTheUserFile_data();
    void shortWriteKeepsTheUserFile();
    void failedSaveIsToldOnceUntilASaveGoesThrough();
    void namesTheFileCannotHoldAreRefused_data();
    void namesTheFileCannotHoldAreRefused();
    void brokenTextNeverReplacesTheUserFile();
    void exportRefusesNamesTheFileCannotHold();

private:
    // Temporary home that HOME points at, so the library's user data folder falls inside it and is
    // removed with it.
    QTemporaryDir m_home;
    // Folder handed to setPresetFolder; tests drop preset files into it before calling
    // loadPresets.
    QTemporaryDir m_presets;
};

void TestColorLibraryFiles::initTestCase()
{
    // A home of its own, so that parallel tests never share the user folder.
    QVERIFY(m_home.isValid());
    // HOME is set and test mode enabled before any folder is asked for; the next check then
    // confirms the user folder resolves under the temporary home, so no test reaches real user
    // data.
    qputenv("HOME", m_home.path().toLocal8Bit());
    QStandardPaths::setTestModeEnabled(true);
    QVERIFY(ZVColorLibrary::userDataFolder().startsWith(m_home.path()));
    QVERIFY(m_presets.isValid());
    ZVColorLibrary::setPresetFolder(m_presets.path());
}

void TestColorLibraryFiles::init()
{
    // With the user folder gone, loadFile(QString()) finds no user file unless the test writes one
    // first. The preset folder is removed and recreated so it exists but is empty.
    QDir(ZVColorLibrary::userDataFolder()).removeRecursively();
    QDir(m_presets.path()).removeRecursively();
    QDir().mkpath(m_presets.path());
}

void TestColorLibraryFiles::sameNamedListsReadBack()
{
    writeFile(ZVColorLibrary::userFilePath(), kTwoSameNamedLists);
    ZVColorLibrary library;
    // The tester watches the model's signals and indexes while loading and turns any inconsistency
    // into a test failure.
    QAbstractItemModelTester tester(&library, QAbstractItemModelTester::FailureReportingMode::QtTest);
    // An empty path loads the user file itself; a real path, as in exportAndImportTwice, imports
    // that file instead.
    library.loadFile(QString());
    // Explicit Colors and Project Swatches come ahead of every loaded list in these tests; the
    // second list named "Name" is expected back as "Name 2".
    QCOMPARE(listNames(library), (QStringList {"Explicit Colors", "Project Swatches", "Name", "Name 2"}));
    const QModelIndex second = library.findList(QStringLiteral("Name 2"));
    QCOMPARE(library.data(library.index(0, 0, second), Qt::EditRole).toString(), QStringLiteral("Two"));
    // Column 1 shows the colour's colorId, which is "X" for the colour in the second list.
    QCOMPARE(library.data(library.index(0, 1, second), Qt::DisplayRole).toString(), QStringLiteral("X"));
    QVERIFY(library.isSavedList(second));
    // Looking a colour up by uid must land under the renamed list, so the rename keeps the colour
    // attached to its own list.
    QCOMPARE(library.findColorByUid(QStringLiteral("{aaaaaaaa-0000-0000-0000-000000000002}")).parent(), second);
}

void TestColorLibraryFiles::userFileFormat()
{
    ZVColorLibrary library;
    // Each change below is expected to reach the user file at once, with no explicit save call, so
    // the file can be read right after addNamedColor.
    library.loadFile(QString());
    library.createColorList(QStringLiteral("Stage"), true);
    // The fifth argument is expected in the colorId attribute and the sixth in originatingPreset,
    // as the checks at the end confirm.
    library.addNamedColor(ZVColor::fromRgb(255, 128, 0), QStringLiteral("Orange"), QStringLiteral("{u-1}"),
                          QStringLiteral("Stage"), QStringLiteral("V1"), QStringLiteral("Basics/Amber"));
    const QString text = QString::fromUtf8(readFile(ZVColorLibrary::userFilePath()));
    // The file starts with the root element and a one-space indent per level, with no XML
    // declaration; QVERIFY2 prints the whole text on failure so the layout can be seen.
    QVERIFY2(text.startsWith(QStringLiteral("<ColorLibraryList>\n <ColorLibrary ")), qPrintable(text));
    QVERIFY(!text.contains(QStringLiteral("<?xml")));
    QVERIFY(text.contains(QStringLiteral("\n  <Color ")));
    QDomDocument document;
    QVERIFY(document.setContent(text));
    const QDomElement list = document.documentElement().firstChildElement(QStringLiteral("ColorLibrary"));
    QCOMPARE(list.attribute(QStringLiteral("name")), QStringLiteral("Stage"));
    QCOMPARE(list.attribute(QStringLiteral("isUserLibrary")), QStringLiteral("1"));
    const QDomElement colour = list.firstChildElement(QStringLiteral("Color"));
    QCOMPARE(colour.attribute(QStringLiteral("name")), QStringLiteral("Orange"));
    QCOMPARE(colour.attribute(QStringLiteral("uid")), QStringLiteral("{u-1}"));
    QCOMPARE(colour.attribute(QStringLiteral("value")), ZVColor::fromRgb(255, 128, 0).toString());
    QCOMPARE(colour.attribute(QStringLiteral("originatingPreset")), QStringLiteral("Basics/Amber"));
    QCOMPARE(colour.attribute(QStringLiteral("colorId")), QStringLiteral("V1"));
}

void TestColorLibraryFiles::listsAtAnyDepth()
{
    // Preset lists are expected at any nesting depth, with unknown children such as Note skipped;
    // "Deep" lacks isUserLibrary entirely.
    writeFile(m_presets.filePath(QStringLiteral("deep.zvcolors")), R"(<Outer><Inner>
  <ColorLibrary name="Deep"><Color name="D" uid="{d}" value="#010203"/></ColorLibrary>
 </Inner><ColorLibrary name="Shallow" isUserLibrary="0"><Note/><Color name="S" uid="{s}" value="#040506"/></ColorLibrary>
</Outer>)");
    // Only the .zvcolors file is expected to be read; this .xml file in the same folder must add
    // no lists.
    writeFile(m_presets.filePath(QStringLiteral("ignored.xml")), kTwoSameNamedLists);
    ZVColorLibrary library;
    library.loadPresets();
    QCOMPARE(listNames(library), (QStringList {"Explicit Colors", "Project Swatches", "Deep", "Shallow"}));
    // Lists read from presets are not saved lists, so they stay out of the user file.
    QVERIFY(!library.isSavedList(library.findList(QStringLiteral("Deep"))));
    // colorForReference resolves a uid to its colour: S has value #040506, which gives RGB 4, 5,
    // 6.
    QCOMPARE(library.colorForReference(QStringLiteral("{s}")).toQColor(), QColor(4, 5, 6));
}

void TestColorLibraryFiles::exportAndImportTwice()
{
    ZVColorLibrary library;
    library.loadFile(QString());
    library.createColorList(QStringLiteral("Mine"), true);
    // Both colours carry the name "Same"; the import below is expected to return them as "Same"
    // and "Same 2".
    library.addNamedColor(ZVColor::fromRgb(1, 2, 3), QStringLiteral("Same"), QString(), QStringLiteral("Mine"),
                          QStringLiteral("V1"), QStringLiteral("P/1"));
    library.addNamedColor(ZVColor::fromRgb(4, 5, 6), QStringLiteral("Same"), QString(), QStringLiteral("Mine"), {},
                          {});
    const QModelIndex mine = library.findList(QStringLiteral("Mine"));
    const QModelIndexList indexes {library.index(0, 0, mine), library.index(1, 0, mine)};
    const QStringList originalUids {library.data(indexes[0], UidRole).toString(),
                                    library.data(indexes[1], UidRole).toString()};

    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("Export.Swatches.xml"));
    // baseName stops at the first dot, so "Export.Swatches.xml" gives the list name "Export",
    // which the checks below expect as the root's name attribute.
    QVERIFY(library.exportToFile(indexes, QFileInfo(path).baseName(), path));
    QDomDocument document;
    QVERIFY(document.setContent(readFile(path)));
    QCOMPARE(document.documentElement().tagName(), QStringLiteral("ColorLibrary"));
    QCOMPARE(document.documentElement().attribute(QStringLiteral("name")), QStringLiteral("Export"));
    const QDomNodeList colours = document.elementsByTagName(QStringLiteral("Color"));
    QCOMPARE(colours.count(), 2);
    for (int i = 0; i < colours.count(); ++i)
        QCOMPARE(colours.at(i).toElement().attribute(QStringLiteral("uid"), QStringLiteral("absent")), QString());

    // Each import is expected to write the user file exactly once. The second import of the same
    // file arrives as "Export 2".
    const int writes = library.userFileWrites();
    library.loadFile(path);
    QCOMPARE(library.userFileWrites(), writes + 1);
    library.loadFile(path);
    QCOMPARE(library.userFileWrites(), writes + 2);
    for (const QString &name : {QStringLiteral("Export"), QStringLiteral("Export 2")}) {
        const QModelIndex list = library.findList(name);
        QVERIFY2(list.isValid(), qPrintable(name));
        QVERIFY(library.isSavedList(list));
        QCOMPARE(library.rowCount(list), 2);
        QCOMPARE(library.data(library.index(0, 0, list), Qt::EditRole).toString(), QStringLiteral("Same"));
        QCOMPARE(library.data(library.index(1, 0, list), Qt::EditRole).toString(), QStringLiteral("Same 2"));
        QCOMPARE(library.data(library.index(0, 0, list), VendorIdRole).toString(), QStringLiteral("V1"));
        QCOMPARE(library.data(library.index(0, 0, list), OriginatingPresetRole).toString(), QStringLiteral("P/1"));
        QCOMPARE(library.data(library.index(1, 0, list), ColorRole).value<ZVColor>().toQColor(), QColor(4, 5, 6));
        const QString uid = library.data(library.index(0, 0, list), UidRole).toString();
        QVERIFY(!uid.isEmpty());
        // Imported colours get new uids, different from the exported originals and, per the check
        // after the loop, from each other's copies.
        QVERIFY(!originalUids.contains(uid));
    }
    QVERIFY(library.data(library.index(0, 0, library.findList(QStringLiteral("Export"))), UidRole)
            != library.data(library.index(0, 0, library.findList(QStringLiteral("Export 2"))), UidRole));
}

void TestColorLibraryFiles::emptyListAndMissingAttributes()
{
    QDomDocument document;
    QVERIFY(document.setContent(QStringLiteral(
        "<ColorLibraryList><ColorLibrary name=\"Empty\" isUserLibrary=\"1\"/>"
        "<ColorLibrary name=\"Bare\" isUserLibrary=\"x\"><Color uid=\"{b}\"/></ColorLibrary></ColorLibraryList>")));
    // The lambda hands every name back unchanged, so the spied signals show names exactly as read
    // from the document.
    FS3ProjectHelper helper([](const QString &n) { return n; });
    QSignalSpy lists(&helper, &FS3ProjectHelper::insertList);
    QSignalSpy colours(&helper, &FS3ProjectHelper::insertColor);
    QString error;
    // readDocument is expected to return true and still set the error text, so both are checked.
    QVERIFY(helper.readDocument(document, &error));
    QCOMPARE(error, QStringLiteral("Found NULL ZVColorLibrary element"));
    QCOMPARE(lists.count(), 2);
    QCOMPARE(lists.at(0).at(1).toBool(), true);
    // Only the value "1" counts as a user list here; the empty list is the first signal, the bare
    // one the second.
    QCOMPARE(lists.at(1).at(1).toBool(), false); // "x" is no number
    QCOMPARE(colours.count(), 1);
    // The colour has no name or value attribute, and arguments 1 and 2 of insertColor both come as
    // the placeholder "empty attribute"; argument 4 names its list.
    QCOMPARE(colours.at(0).at(1).toString(), QStringLiteral("empty attribute"));
    QCOMPARE(colours.at(0).at(2).toString(), QStringLiteral("empty attribute"));
    QCOMPARE(colours.at(0).at(4).toString(), QStringLiteral("Bare"));

    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("lists.xml"));
    writeFile(path, document.toByteArray());
    ZVColorLibrary library;
    // ignoreMessage must come before the call that warns, and the test fails if that warning never
    // appears.
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("setNamedColor")));
    library.loadFile(path);
    QCOMPARE(library.rowCount(library.findList(QStringLiteral("Empty"))), 0);
    const QModelIndex bare = library.index(0, 0, library.findList(QStringLiteral("Bare")));
    QCOMPARE(library.data(bare, Qt::EditRole).toString(), QStringLiteral("empty attribute"));
    // A colour with no value still gets a row, with the placeholder name and an invalid colour.
    QVERIFY(!library.data(bare, ColorRole).value<ZVColor>().isValid());
}

void TestColorLibraryFiles::userFileHoldsOnlyUserLists()
{
    writeFile(m_presets.filePath(QStringLiteral("p.zvcolors")),
              R"(<ColorLibrary name="Preset"><Color name="P" uid="{p}" value="#808080"/></ColorLibrary>)");
    ZVColorLibrary library;
    library.loadPresets();
    // Loading presets before the user file means the preset list exists in the model but must not
    // be saved with the user lists.
    library.loadFile(QString());
    library.addColorToList(ZVColor::fromRgb(1, 1, 1), QString(), QStringLiteral("Project Swatches"), {}, {});
    // A plain colour reference is looked up too; it must add nothing to the file either.
    library.colorForReference(QStringLiteral("#123456"));
    library.createColorList(QStringLiteral("User"), true);
    library.addColorToList(ZVColor::fromRgb(2, 2, 2), QString(), QStringLiteral("User"), {}, {});
    // Copying the preset colour by uid into User makes it a saved colour, so the file holds two
    // Color elements, both in User.
    library.copyColorToList(QStringLiteral("{p}"), QStringLiteral("User"));
    QCOMPARE(savedListNames(ZVColorLibrary::userFilePath()), QStringList {QStringLiteral("User")});
    QDomDocument document;
    QVERIFY(document.setContent(readFile(ZVColorLibrary::userFilePath())));
    QCOMPARE(document.elementsByTagName(QStringLiteral("Color")).count(), 2);
}

void TestColorLibraryFiles::malformedUserFileIsKept()
{
    // Half the bytes end before the root element closes, so the text cannot parse as XML.
    const QByteArray bad = kTwoSameNamedLists.left(kTwoSameNamedLists.size() / 2);
    writeFile(ZVColorLibrary::userFilePath(), bad);
    ZVColorLibrary library;
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("not readable XML")));
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("could not be read; it is kept")));
    library.loadFile(QString());
    // The load counts as done, but the file is marked refused: it is left as it was and also
    // copied to a .bak file beside it.
    QVERIFY(library.userFileLoaded());
    QVERIFY(library.userFileRefused());
    QCOMPARE(readFile(ZVColorLibrary::userFilePath()), bad);
    QCOMPARE(readFile(ZVColorLibrary::userFilePath() + QStringLiteral(".bak")), bad);

    QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("Colour changes not saved")));
    // While the file is refused every change warns and writes nothing, which the unchanged bytes
    // and the zero write count below confirm.
    library.createColorList(QStringLiteral("After"), true);
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("Colour changes not saved")));
    library.addColorToList(ZVColor::fromRgb(3, 3, 3), QString(), QStringLiteral("After"), {}, {});
    QCOMPARE(readFile(ZVColorLibrary::userFilePath()), bad);
    QCOMPARE(library.userFileWrites(), 0);

    // Once a readable file is there and read, saving works again.
    writeFile(ZVColorLibrary::userFilePath(), kTwoSameNamedLists);
    library.loadFile(QString());
    // A later successful load of a readable file clears the refusal, and the reload's rename to
    // "Name 2" reaches the saved file.
    QVERIFY(!library.userFileRefused());
    library.addColorToList(ZVColor::fromRgb(4, 4, 4), QString(), QStringLiteral("After"), {}, {});
    QCOMPARE(library.userFileWrites(), 2); // the load and the change
    QVERIFY(savedListNames(ZVColorLibrary::userFilePath()).contains(QStringLiteral("Name 2")));
}

void TestColorLibraryFiles::unreadableUserFileIsKept()
{
    // Something that exists under the user file's name but cannot be opened
    // as a file (a folder: even root cannot read it as a file).
    QVERIFY(QDir().mkpath(ZVColorLibrary::userFilePath()));
    // A file inside the folder shows that the folder and what it holds are left alone.
    writeFile(ZVColorLibrary::userFilePath() + QStringLiteral("/keep.txt"), "mine");
    ZVColorLibrary library;
    // Copying the "file" to .bak fails on a folder, so a second warning comes before the one about
    // the file being kept.
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("Could not keep a copy")));
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("could not be read; it is kept")));
    library.loadFile(QString());
    QVERIFY(library.userFileRefused());
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("Colour changes not saved")));
    library.createColorList(QStringLiteral("New"), true);
    // After a refused change the user file path is still the same folder with its content intact,
    // and nothing was written.
    QVERIFY(QFileInfo(ZVColorLibrary::userFilePath()).isDir());
    QCOMPARE(readFile(ZVColorLibrary::userFilePath() + QStringLiteral("/keep.txt")), QByteArray("mine"));
    QCOMPARE(library.userFileWrites(), 0);
}

void TestColorLibraryFiles::failedWritesAreReported()
{
    ZVColorLibrary library;
    library.loadFile(QString());
    library.createColorList(QStringLiteral("G"), true);
    library.addColorToList(ZVColor::fromRgb(1, 1, 1), QString(), QStringLiteral("G"), {}, {});
    const QModelIndexList colours {library.index(0, 0, library.findList(QStringLiteral("G")))};
    QTemporaryDir dir;
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("Could not write the colour export file")));
    // Exporting into a folder that does not exist fails with a warning and returns false, rather
    // than creating the folder.
    QVERIFY(!library.exportToFile(colours, QStringLiteral("X"), dir.filePath(QStringLiteral("missing/x.xml"))));

    // The user folder is taken by a plain file: the save fails and says so.
    const QByteArray before = readFile(ZVColorLibrary::userFilePath());
    QDir(ZVColorLibrary::userDataFolder()).removeRecursively();
    writeFile(ZVColorLibrary::userDataFolder(), "not a folder");
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("Could not create the folder")));
    // An explicit save cannot create the user folder over a plain file, so it warns and returns
    // false.
    QVERIFY(!library.saveUserFile());
    // The plain file is removed so it does not stay in place of the user folder.
    QFile::remove(ZVColorLibrary::userDataFolder());
    QVERIFY(!before.isEmpty());
}

void TestColorLibraryFiles::loadWritesOnce()
{
    // Five lists of forty colours, all named "C" with an empty uid; loading has to name the
    // duplicates and give every colour a uid.
    QByteArray many = "<ColorLibraryList>";
    for (int list = 0; list < 5; ++list) {
        many += "<ColorLibrary name=\"L" + QByteArray::number(list) + "\" isUserLibrary=\"1\">";
        for (int c = 0; c < 40; ++c)
            many += "<Color name=\"C\" uid=\"\" value=\"#102030\"/>";
        many += "</ColorLibrary>";
    }
    many += "</ColorLibraryList>";
    writeFile(ZVColorLibrary::userFilePath(), many);
    ZVColorLibrary library;
    library.loadFile(QString());
    // However many colours are added while loading, the load writes the user file exactly once.
    QCOMPARE(library.userFileWrites(), 1);
    QCOMPARE(library.rowCount(library.findList(QStringLiteral("L4"))), 40);
    // Duplicate names are numbered from the second copy on, so row 39, the fortieth "C", reads
    // back as "C 40".
    QCOMPARE(library.data(library.index(39, 0, library.findList(QStringLiteral("L4"))), Qt::EditRole).toString(),
             QStringLiteral("C 40"));
}

void TestColorLibraryFiles::startupOrder()
{
    writeFile(m_presets.filePath(QStringLiteral("p.zvcolors")),
              R"(<ColorLibrary name="Preset"><Color name="P" uid="{p}" value="#808080"/></ColorLibrary>)");
    writeFile(ZVColorLibrary::userFilePath(), kTwoSameNamedLists);
    ZVColorLibrary library;
    int calls = 0;
    const auto fill = [&calls](ZVColorLibrary *l) {
        ++calls;
        l->addNamedColor(ZVColor::fromRgb(255, 255, 255), QStringLiteral("White"), QString(),
                         QStringLiteral("OZV Swatches"), {}, {});
    };
    // The second call must not fill again; the callback runs once and fills the "OZV Swatches"
    // list.
    library.loadStartupLists(fill);
    library.loadStartupLists(fill);
    QCOMPARE(calls, 1);
    QVERIFY(library.builtInListsFilled());
    // Startup order is the two fixed lists, the list filled by the callback, the preset lists,
    // then the user file's lists.
    QCOMPARE(listNames(library),
             (QStringList {"Explicit Colors", "Project Swatches", "OZV Swatches", "Preset", "Name", "Name 2"}));
}

void TestColorLibraryFiles::samplePresetReads()
{
    // The sample preset path comes from a macro, and the copy is placed in the preset folder under
    // the .zvcolors suffix so loadPresets picks it up.
    const QString sample = QStringLiteral(SOLVANE_SAMPLE_PRESET);
    QVERIFY(QFile::copy(sample, m_presets.filePath(QStringLiteral("Basics.zvcolors"))));
    ZVColorLibrary library;
    library.loadPresets();
    const QModelIndex basics = library.findList(QStringLiteral("Basics"));
    QVERIFY(basics.isValid());
    // The sample must give at least nine rows, each with a valid colour.
    QVERIFY(library.rowCount(basics) >= 9);
    for (int row = 0; row < library.rowCount(basics); ++row)
        QVERIFY(library.data(library.index(row, 0, basics), ColorRole).value<ZVColor>().isValid());
}

namespace {

// A loaded library whose user file holds the list "Stage" with "Orange" and
// "Teal"; returns the file's bytes.
QByteArray stageList(ZVColorLibrary &library)
{
    // No user file exists after init, so the load starts empty and each change below rewrites the
    // file; the returned bytes are the file after the second colour.
    library.loadFile(QString());
    library.createColorList(QStringLiteral("Stage"), true);
    library.addNamedColor(ZVColor::fromRgb(255, 128, 0), QStringLiteral("Orange"), QStringLiteral("{u-1}"),
                          QStringLiteral("Stage"), {}, {});
    library.addNamedColor(ZVColor::fromRgb(0, 128, 128), QStringLiteral("Teal"), QStringLiteral("{u-2}"),
                          QStringLiteral("Stage"), {}, {});
    return readFile(ZVColorLibrary::userFilePath());
}

QStringList userFolderFiles()
{
    // Only plain files are listed, so a temporary or backup file left beside the user file shows
    // up in the comparisons.
    return QDir(ZVColorLibrary::userDataFolder()).entryList(QDir::Files);
}

} // namespace

// A user file the disk takes only in part (full disk, file-size limit; the
// file is smaller than a write buffer) fails the save: the file saved before
// stays whole, no temporary file is left, and the failure is announced.
void TestColorLibraryFiles::shortWriteKeepsTheUserFile_data()
{
    QTest::addColumn<int>("limit");
    QTest::newRow("full disk: no byte fits") << 0;
    QTest::newRow("cut part-way") << 100;
    // -1 stands for the old file's size: renaming "Orange" to "Orange2" makes the text one byte
    // longer, so a limit of the old size leaves it one byte short.
    QTest::newRow("one byte short") << -1;
}

void TestColorLibraryFiles::shortWriteKeepsTheUserFile()
{
    QFETCH(int, limit);
    ZVColorLibrary library;
    const QByteArray old = stageList(library);
    QVERIFY(old.contains("name=\"Teal\""));
    const QModelIndex stage = library.findList(QStringLiteral("Stage"));
    QSignalSpy notSaved(&library, &ZVColorLibrary::userFileNotSaved);
    const int writes = library.userFileWrites();
    bool saved = true;
    {
        // The rename writes the user file at once; the text is then one
        // byte longer than before.
        const FileSizeLimit fileLimit(limit < 0 ? old.size() : limit);
        QVERIFY(fileLimit.isSet());
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("Could not write the user colour file")));
        // setData still succeeds: the model takes the new name even though the write that follows
        // fails.
        QVERIFY(library.setData(library.index(0, 0, stage), QStringLiteral("Orange2"), Qt::EditRole));
        // The failed attempt still counts as a write.
        QCOMPARE(library.userFileWrites(), writes + 1);
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("Could not write the user colour file")));
        saved = library.saveUserFile();
    }
    QVERIFY(!saved);
    QCOMPARE(readFile(ZVColorLibrary::userFilePath()), old);
    // The failed writes must leave no temporary file behind, only the user file itself.
    QCOMPARE(userFolderFiles(), QStringList {QStringLiteral("userColors.xml")});
    // Two failed writes in a row announce the failure once.
    QCOMPARE(notSaved.count(), 1);
    // The message names the user file in native separators.
    QVERIFY(notSaved.at(0).at(0).toString().contains(QDir::toNativeSeparators(ZVColorLibrary::userFilePath())));
}

// A failed save is told once, not at every later change; a save that goes
// through again ends the failure, and the next one is told again.
void TestColorLibraryFiles::failedSaveIsToldOnceUntilASaveGoesThrough()
{
    ZVColorLibrary library;
    stageList(library);
    const QModelIndex stage = library.findList(QStringLiteral("Stage"));
    QSignalSpy notSaved(&library, &ZVColorLibrary::userFileNotSaved);
    // Each call sets a zero limit for one rename only, so every rename inside it fails and the
    // limit is gone on return.
    const auto failedRename = [&](const QString &name) {
        const FileSizeLimit fileLimit(0);
        QVERIFY(fileLimit.isSet());
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("Could not write the user colour file")));
        QVERIFY(library.setData(library.index(0, 0, stage), name, Qt::EditRole));
    };
    failedRename(QStringLiteral("A"));
    failedRename(QStringLiteral("B"));
    QCOMPARE(notSaved.count(), 1);
    // With no limit this rename writes the file, which ends the failure without a new
    // announcement.
    QVERIFY(library.setData(library.index(0, 0, stage), QStringLiteral("C"), Qt::EditRole));
    QVERIFY(readFile(ZVColorLibrary::userFilePath()).contains("name=\"C\""));
    QCOMPARE(notSaved.count(), 1);
    failedRename(QStringLiteral("D"));
    // A failure after a successful save is announced again, and the file still holds the last good
    // name, "C".
    QCOMPARE(notSaved.count(), 2);
    QVERIFY(readFile(ZVColorLibrary::userFilePath()).contains("name=\"C\""));
}

void TestColorLibraryFiles::namesTheFileCannotHoldAreRefused_data()
{
    QTest::addColumn<QString>("name");
    // The refused cases expect the code point in U+XXXX form inside nameProblem's reason text.
    QTest::addColumn<QString>("problem"); // a part of the reason, or empty when the name is kept

    QTest::newRow("control character") << QStringLiteral("bell\x01x") << QStringLiteral("U+0001");
    QTest::newRow("escape") << QStringLiteral("\x1b[1mRed") << QStringLiteral("U+001B");
    QTest::newRow("lone high surrogate") << QStringLiteral("a") + QChar(0xD800) + QStringLiteral("b")
                                         << QStringLiteral("U+D800");
    QTest::newRow("lone low surrogate at the end") << QStringLiteral("a") + QChar(0xDC00) << QStringLiteral("U+DC00");
    QTest::newRow("U+FFFF") << QStringLiteral("x") + QChar(0xFFFF) << QStringLiteral("U+FFFF");
    // A valid surrogate pair, tab, newline and markup characters must all be kept and read back
    // exactly as given.
    QTest::newRow("surrogate pair kept") << QStringLiteral("\U0001F4A1 bulb") << QString();
    QTest::newRow("tab and newline kept") << QStringLiteral("a\tb\nc") << QString();
    QTest::newRow("markup kept") << QStringLiteral("<a & \"b\">") << QString();
}

// A name is refused where it is given when the user file could not hold it:
// the file keeps the old name and reads back whole. A name it can hold is
// written and read back as it was given.
void TestColorLibraryFiles::namesTheFileCannotHoldAreRefused()
{
    QFETCH(QString, name);
    QFETCH(QString, problem);
    // An empty problem means the name is expected to be accepted.
    const bool kept = problem.isEmpty();
    QCOMPARE(ZVColorLibrary::nameProblem(name).isEmpty(), kept);
    if (!kept)
        QVERIFY2(ZVColorLibrary::nameProblem(name).contains(problem), qPrintable(ZVColorLibrary::nameProblem(name)));
    {
        ZVColorLibrary library;
        const QByteArray old = stageList(library);
        const QModelIndex stage = library.findList(QStringLiteral("Stage"));
        QSignalSpy notSaved(&library, &ZVColorLibrary::userFileNotSaved);
        QCOMPARE(library.setData(library.index(0, 0, stage), name, Qt::EditRole), kept);
        // The list itself is renamed too, with the same expected result as the colour.
        QCOMPARE(library.setData(stage, name, Qt::EditRole), kept);
        if (!kept) {
            QCOMPARE(library.data(library.index(0, 0, stage), Qt::EditRole).toString(), QStringLiteral("Orange"));
            QCOMPARE(readFile(ZVColorLibrary::userFilePath()), old);
        }
        // A refused name is not a failed save, so userFileNotSaved never fires in either case.
        QCOMPARE(notSaved.count(), 0);
    }
    ZVColorLibrary reopened;
    reopened.loadFile(QString());
    // A kept name renamed both the list and its first colour, so the reopened file is searched
    // under that name; a refused one leaves "Stage" and "Orange".
    const QString listName = kept ? name : QStringLiteral("Stage");
    const QModelIndex list = reopened.findList(listName);
    QVERIFY2(list.isValid(), qPrintable(listNames(reopened).join(QLatin1Char('|'))));
    QCOMPARE(reopened.rowCount(list), 2);
    QCOMPARE(reopened.data(reopened.index(0, 0, list), Qt::EditRole).toString(), kept ? name : QStringLiteral("Orange"));
    QCOMPARE(reopened.data(reopened.index(1, 0, list), Qt::EditRole).toString(), QStringLiteral("Teal"));
}

// A name that reached the library past the checks still never breaks the
// user file: the text is checked before it replaces the file.
void TestColorLibraryFiles::brokenTextNeverReplacesTheUserFile()
{
    ZVColorLibrary library;
    const QByteArray old = stageList(library);
    const QModelIndex orange = library.index(0, 0, library.findList(QStringLiteral("Stage")));
    // The item is reached through the index's internal pointer and renamed directly, skipping the
    // name check that setData applies.
    static_cast<ZVColorLibraryItem *>(orange.internalPointer())->setName(QStringLiteral("a") + QChar(0xD800));
    QSignalSpy notSaved(&library, &ZVColorLibrary::userFileNotSaved);
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("user colour file was not written")));
    // The text is checked before it replaces the file: the save fails, the old bytes stay, no
    // extra file remains and the failure is announced once.
    QVERIFY(!library.saveUserFile());
    QCOMPARE(readFile(ZVColorLibrary::userFilePath()), old);
    QCOMPARE(userFolderFiles(), QStringList {QStringLiteral("userColors.xml")});
    QCOMPARE(notSaved.count(), 1);
}

// The export's document form would write any character as it stands: an
// export holding a name the file cannot hold is refused, nothing written.
void TestColorLibraryFiles::exportRefusesNamesTheFileCannotHold()
{
    ZVColorLibrary library;
    stageList(library);
    const QModelIndex stage = library.findList(QStringLiteral("Stage"));
    const QModelIndexList colours {library.index(0, 0, stage), library.index(1, 0, stage)};
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("x.zvcolors"));
    // A list name with a control character is refused before anything is written, so no file
    // appears at the path.
    QVERIFY(!library.exportToFile(colours, QStringLiteral("bell\x01x"), path));
    QVERIFY(!QFile::exists(path));
    // The second colour gets a bad name directly, so exporting both colours fails, while exporting
    // only "Orange" succeeds.
    static_cast<ZVColorLibraryItem *>(colours.at(1).internalPointer())->setName(QStringLiteral("t\x02"));
    QVERIFY(!library.exportToFile(colours, QStringLiteral("Fine"), path));
    QVERIFY(!QFile::exists(path));
    QVERIFY(library.exportToFile({colours.at(0)}, QStringLiteral("Fine"), path));
    QVERIFY(readFile(path).contains("name=\"Orange\""));
}

// QTEST_MAIN creates the application object and runs the test slots; the moc include compiles the
// Q_OBJECT code for the class declared in this .cpp file.
QTEST_MAIN(TestColorLibraryFiles)
#include "tst_colorlibraryfiles.moc"
