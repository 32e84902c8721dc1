/*
 * Checks that the resource library, registered on its own, supplies the style sheet, the fonts and
 * each image named in kWindowImages at the sizes the table sets. initTestCase registers the
 * resources once, and every later slot reads ":/" paths that depend on that registration.
 * resourcePaths reads a .qrc file as XML and turns each file entry into a cleaned ":/prefix/name"
 * path. pathsGivenTwice groups those paths across several files to find any path given more than
 * once. programResourceFiles supplies the real list of .qrc files, and writeQrc builds small .qrc
 * files in a temporary folder so the duplicate check can be tested on its own.
 */
#include "solvaneresources.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QFontDatabase>
#include <QImage>
#include <QImageReader>
#include <QMap>
#include <QSvgRenderer>
#include <QTemporaryDir>
#include <QTest>
#include <QXmlStreamReader>

#include <algorithm>

// The resource target alone: a window library's test reaches the style
// sheet, the fonts and every image the windows name without the main window,
// and no resource path is given by two resource files.

namespace {

// Every image under ":/Resources/" that the windows name, with the size a
// window relies on (an empty size: any size).
struct NamedImage
{
    // File name only; everyEveryWindowImageLoads_data joins it to AppResources::kResourcePrefix
    // and also uses it as the data row's tag.
    const char *name;
    // A default-constructed QSize is invalid, so size.isValid() is false and only loading is
    // checked; an entry such as {16, 16} must match exactly.
    QSize size;
};
const NamedImage kWindowImages[] = {
    {"BlackButton.png", {}}, {"BlackButton1.png", {}}, {"BlackButton2.png", {}}, {"BlackButton5.png", {}},
    {"BlackButton6.png", {}}, {"GrayButton.png", {}}, {"GrayButton1.png", {}}, {"GrayButton2.png", {}},
    {"GrayButton5.png", {}}, {"GrayButton6.png", {}}, {"collapse-invert.svg", {}}, {"collapse.svg", {16, 16}},
    {"device-network-gray.png", {24, 24}}, {"device-network-invert.png", {24, 24}},
    {"device-network.png", {24, 24}}, {"device-nvu-gray.png", {24, 24}}, {"device-nvu-invert.png", {24, 24}},
    {"device-nvu.png", {24, 24}}, {"device-nvu.svg", {}}, {"device-port-gray.png", {24, 24}},
    {"device-port-invert.png", {24, 24}}, {"device-port.png", {24, 24}}, {"device-unsaved-invert.png", {24, 24}},
    {"device-unsaved.png", {24, 24}}, {"device-vantor-gray.png", {24, 24}},
    {"device-vantor-invert.png", {24, 24}}, {"device-vantor.png", {24, 24}}, {"device-vantor.svg", {}},
    {"dnarrow.png", {12, 6}}, {"dropdown.svg", {}}, {"dropdown_disabled.svg", {}}, {"expand-invert.svg", {}},
    {"expand-right-invert.svg", {}}, {"expand-right.svg", {}}, {"expand.svg", {16, 16}},
    {"nav-address-off.svg", {}}, {"nav-address.svg", {}}, {"nav-effects-off.svg", {}}, {"nav-effects.svg", {}},
    {"nav-settings-off.svg", {}}, {"nav-settings.svg", {}}, {"nav-test-off.svg", {}}, {"nav-test.svg", {}},
    {"network-large.svg", {}}, {"remove.svg", {}}, {"searchClear.svg", {}}, {"sort-asc.svg", {}},
    {"sort-desc.svg", {}}, {"spin-down.svg", {}}, {"spin-down_disabled.svg", {}},
    {"spin-up.svg", {}}, {"spin-up_disabled.svg", {}}, {"spinner-invert.svg", {}}, {"spinner.svg", {16, 16}}, {"splash.png", {600, 600}},
    {"task-error.svg", {16, 16}}, {"undo.svg", {}}, {"Solvane.ico", {}},
    // The activity monitor's and the firmware dialog's icons.
    {"cancel.svg", {16, 16}}, {"cancel3.svg", {}}, {"ok.svg", {}}, {"pause.svg", {16, 16}},
    {"resume.svg", {16, 16}}, {"spinner-pause.svg", {16, 16}}, {"task-complete.svg", {16, 16}},
};

// The built-in font files and the family each brings.
const std::pair<const char *, const char *> kFonts[] = {
    {"DejaVu Sans.ttf", "DejaVu Sans"},
    {"League Spartan SemiBold.otf", "League Spartan SemiBold"},
    {"Liberation Sans.ttf", "Liberation Sans"},
    {"Open Sans regular.ttf", "Open Sans"},
    {"Open Sans semibold.ttf", "Open Sans Semibold"},
};

// The resource paths one resource file (.qrc) gives, as ":/prefix/name".
QStringList resourcePaths(const QString &qrcFile)
{
    QFile file(qrcFile);
    // An unreadable file yields no paths, so it adds nothing to pathsGivenTwice; the existence
    // check in noPathComesFromTwoResourceFiles keeps that case from passing silently.
    if (!file.open(QIODevice::ReadOnly))
        return {};
    QStringList paths;
    QXmlStreamReader xml(&file);
    // The prefix stays in force for every later file element until the next qresource element
    // replaces it; a qresource with no prefix attribute gives an empty prefix, and cleanPath then
    // removes the extra slash.
    QString prefix;
    while (!xml.atEnd()) {
        // Only start elements matter here; the RCC root, text and end tags fall through to the
        // next read.
        if (xml.readNext() != QXmlStreamReader::StartElement)
            continue;
        if (xml.name() == QLatin1String("qresource")) {
            prefix = xml.attributes().value(QLatin1String("prefix")).toString();
        } else if (xml.name() == QLatin1String("file")) {
            const QString alias = xml.attributes().value(QLatin1String("alias")).toString();
            // readElementText consumes the text up to the file's end tag, so the next readNext
            // starts after this entry.
            const QString name = xml.readElementText();
            // The alias wins over the file name because it is the name under which the entry is
            // served. Example: prefix "/" with "Resources/a.svg" builds "///Resources/a.svg";
            // prefix "/Resources" with "a.svg" builds "//Resources/a.svg". Both give the same key.
            const QString path = QStringLiteral("/") + prefix + QLatin1Char('/') + (alias.isEmpty() ? name : alias);
            // cleanPath collapses repeated slashes and "." or ".." parts, so one path written in
            // different ways yields one map key, e.g. ":/Resources/a.svg" for both examples above.
            paths.append(QLatin1Char(':') + QDir::cleanPath(path));
        }
    }
    return paths;
}

// Each resource path that two or more of `qrcFiles` give, with those files.
QMap<QString, QStringList> pathsGivenTwice(const QStringList &qrcFiles)
{
    // Maps each path to the files that give it, in the order of qrcFiles. A file that lists the
    // same path twice is appended twice and so also counts as a duplicate.
    QMap<QString, QStringList> givers;
    for (const QString &qrcFile : qrcFiles)
        for (const QString &path : resourcePaths(qrcFile))
            givers[path].append(qrcFile);
    QMap<QString, QStringList> twice;
    for (auto it = givers.cbegin(); it != givers.cend(); ++it)
        if (it.value().size() > 1)
            twice.insert(it.key(), it.value());
    return twice;
}

// Reads the file list at the path compiled in as SOLVANE_RESOURCE_FILE_LIST, one .qrc path per
// line with empty lines skipped. An unreadable list gives an empty result, which the any_of checks
// in noPathComesFromTwoResourceFiles then reject.
QStringList programResourceFiles()
{
    QFile list(QStringLiteral(SOLVANE_RESOURCE_FILE_LIST));
    if (!list.open(QIODevice::ReadOnly | QIODevice::Text))
        return {};
    return QString::fromUtf8(list.readAll()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
}

bool writeQrc(const QString &path, const QString &prefix, const QStringList &files)
{
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Text))
        return false;
    QString text = QStringLiteral("<RCC><qresource prefix=\"%1\">").arg(prefix);
    for (const QString &entry : files)
        text += entry;
    text += QStringLiteral("</qresource></RCC>\n");
    return file.write(text.toUtf8()) > 0;
}

} // namespace

// Qt Test runs these private slots in declaration order, after initTestCase; data slots feed the
// slot of the same name without the _data suffix.
class TestSolvaneResources : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // Every other slot reads ":/" paths, so registration must succeed here first; the library is
    // expected to report exactly 1.
    void initTestCase() { QCOMPARE(registerSolvaneResources(), 1); }

    void styleSheetIsBuiltIn()
    {
        QFile sheet(AppResources::kStyleSheet);
        QVERIFY(sheet.open(QIODevice::ReadOnly | QIODevice::Text));
        // The sheet is read as Latin-1, so the checks below look only for ASCII markers.
        const QString text = QString::fromLatin1(sheet.readAll());
        // The border of an editor that holds an unapplied change.
        QVERIFY(text.contains(QStringLiteral("[modified=\"true\"]")));
        // An exact, case-sensitive match: the same colour spelled in lower case would fail.
        QVERIFY(text.contains(QStringLiteral("#2C94F7")));
        // Every image the sheet names is built in too.
        qsizetype from = 0;
        const QString url = QStringLiteral("url(");
        int images = 0;
        // Each "url(" is followed by the text up to the next ")", taken as an image path. For
        // example, "url(:/Resources/a.svg)" gives ":/Resources/a.svg". A quoted URL would keep its
        // quotes and fail to load.
        while ((from = text.indexOf(url, from)) >= 0) {
            from += url.size();
            const QString path = text.mid(from, text.indexOf(QLatin1Char(')'), from) - from);
            QVERIFY2(!QImage(path).isNull(), qPrintable(path));
            ++images;
        }
        // Without this check, a sheet with no url( at all would pass the loop above without
        // testing anything.
        QVERIFY(images > 0);
    }

    void fontsAreBuiltIn()
    {
        QStringList expected;
        for (const auto &[file, family] : kFonts)
            expected.append(QString::fromLatin1(file));
        // The folder's files, in QDir::Name order, must equal kFonts' file names in table order.
        // The table must therefore stay in that order, and an extra font file in the folder fails
        // the test.
        QCOMPARE(QDir(AppResources::kFontFolder).entryList(QDir::Files, QDir::Name), expected);
        for (const auto &[file, family] : kFonts) {
            // addApplicationFont returns -1 when the file cannot be loaded as a font.
            const int id = QFontDatabase::addApplicationFont(AppResources::kFontFolder + QString::fromLatin1(file));
            QVERIFY2(id >= 0, file);
            // A font may name its family both plainly and with its weight.
            QVERIFY2(QFontDatabase::applicationFontFamilies(id).contains(QString::fromLatin1(family)), family);
        }
        // QFontDatabase::families() lists system fonts as well as loaded ones, so these checks
        // pass whichever source provides the family.
        QVERIFY(QFontDatabase::families().contains(AppResources::kVerdanaFamily));
        QVERIFY(QFontDatabase::families().contains(AppResources::kArialFamily));
    }

    void everyWindowImageLoads_data()
    {
        QTest::addColumn<QString>("path");
        QTest::addColumn<QSize>("size");
        for (const NamedImage &image : kWindowImages)
            QTest::newRow(image.name) << AppResources::kResourcePrefix + QString::fromLatin1(image.name)
                                      << image.size;
    }
    void everyWindowImageLoads()
    {
        QFETCH(QString, path);
        QFETCH(QSize, size);
        // A QImageReader is used instead of QImage(path) so that the failure message can carry
        // errorString.
        QImageReader reader(path);
        const QImage image = reader.read();
        QVERIFY2(!image.isNull(), qPrintable(path + QStringLiteral(": ") + reader.errorString()));
        QVERIFY(image.width() > 0 && image.height() > 0);
        // For an SVG, the size read is the file's default render size, so SVG entries with a size
        // in the table are held to that size too.
        if (size.isValid())
            QCOMPARE(image.size(), size);
        if (path.endsWith(QStringLiteral(".svg")))
            QVERIFY(QSvgRenderer(path).isValid());
    }

    // The program's own paths, joined as the program writes them.
    void programPathsLoad()
    {
        // The program's constant is tested as well as the table's "splash.png", so a constant
        // spelled differently from the .qrc entry is caught.
        QCOMPARE(QImage(AppResources::kSplashImage).size(), QSize(600, 600));
        QVERIFY(!QImage(AppResources::kWindowIcon).isNull());
    }

    void noPathComesFromTwoResourceFiles()
    {
        const QStringList files = programResourceFiles();
        // The list holds the resource target's own file and the device
        // library's, so it is the program's list and not an empty one.
        QVERIFY(std::any_of(files.cbegin(), files.cend(),
                            [](const QString &f) { return f.endsWith(QStringLiteral("/solvane_images.qrc")); }));
        QVERIFY(std::any_of(files.cbegin(), files.cend(),
                            [](const QString &f) { return f.endsWith(QStringLiteral("/devicedescriptions.qrc")); }));
        // Each listed file must exist, because resourcePaths silently gives nothing for a missing
        // file and would hide duplicates.
        for (const QString &file : files)
            QVERIFY2(QFileInfo::exists(file), qPrintable(file));
        const QMap<QString, QStringList> twice = pathsGivenTwice(files);
        QStringList report;
        for (auto it = twice.cbegin(); it != twice.cend(); ++it)
            report.append(it.key() + QStringLiteral(" from ") + it.value().join(QStringLiteral(", ")));
        QVERIFY2(twice.isEmpty(), qPrintable(report.join(QLatin1Char('\n'))));
    }

    // Every path the resource target's own file lists is registered.
    void resourceTargetPathsAreRegistered()
    {
        const QStringList files = programResourceFiles();
        const auto own = std::find_if(files.cbegin(), files.cend(),
                                      [](const QString &f) { return f.endsWith(QStringLiteral("/solvane_images.qrc")); });
        // QVERIFY returns from the slot on failure, so *own below is never taken from the end
        // iterator.
        QVERIFY(own != files.cend());
        const QStringList paths = resourcePaths(*own);
        QVERIFY(paths.contains(QStringLiteral(":/Resources/task-error.svg")));
        // The constant must spell the same path as the .qrc after cleanPath, or this exact
        // comparison fails.
        QVERIFY(paths.contains(AppResources::kStyleSheet));
        for (const QString &path : paths)
            QVERIFY2(QFile::exists(path), qPrintable(path));
    }

    // The check itself: one path written two ways in two files is found.
    void twiceGivenPathIsFound_data()
    {
        QTest::addColumn<QString>("firstPrefix");
        QTest::addColumn<QString>("first");
        QTest::addColumn<QString>("secondPrefix");
        QTest::addColumn<QString>("second");
        QTest::addColumn<QStringList>("twice");
        // Traced through resourcePaths: "prefix and folder" builds "//Resources/a.svg"; the alias
        // row serves drawn/b.svg as "Resources/a.svg"; "different prefixes" gives
        // ":/images/Resources/a.svg", which matches nothing.
        const QString a = QStringLiteral("<file>Resources/a.svg</file>");
        QTest::newRow("same entry") << "/" << a << "/" << a << QStringList{":/Resources/a.svg"};
        QTest::newRow("prefix and folder") << "/" << a << "/Resources" << "<file>a.svg</file>"
                                           << QStringList{":/Resources/a.svg"};
        QTest::newRow("alias") << "/" << a << "/" << "<file alias=\"Resources/a.svg\">drawn/b.svg</file>"
                               << QStringList{":/Resources/a.svg"};
        QTest::newRow("different names") << "/" << a << "/" << "<file>Resources/b.svg</file>" << QStringList{};
        QTest::newRow("different prefixes") << "/" << a << "/images" << a << QStringList{};
    }
    void twiceGivenPathIsFound()
    {
        QFETCH(QString, firstPrefix);
        QFETCH(QString, first);
        QFETCH(QString, secondPrefix);
        QFETCH(QString, second);
        QFETCH(QStringList, twice);
        // The folder and both .qrc files are removed when dir goes out of scope at the end of each
        // row.
        QTemporaryDir dir;
        const QString one = dir.filePath(QStringLiteral("one.qrc"));
        const QString two = dir.filePath(QStringLiteral("two.qrc"));
        QVERIFY(writeQrc(one, firstPrefix, {first}));
        QVERIFY(writeQrc(two, secondPrefix, {second}));
        const QMap<QString, QStringList> found = pathsGivenTwice({one, two});
        // Keys come back in QMap order; each row expects at most one path.
        QCOMPARE(found.keys(), twice);
        // pathsGivenTwice appends givers in argument order, so each list must be exactly {one,
        // two}.
        for (const QStringList &givers : found)
            QCOMPARE(givers, QStringList({one, two}));
    }
};

QTEST_MAIN(TestSolvaneResources)
#include "tst_solvaneresources.moc"
