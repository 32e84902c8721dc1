/*
 * Checks the startup pieces of the desktop program one slot at a time: the colour-file save
 * warning shown through the prompt seam, the version texts, the splash image, applying a style
 * sheet, loading fonts from a folder, the border of a modified property editor, and the lifetime
 * of the single about box. Pixel checks grab a shown widget and count light or exact-colour pixels
 * in a rectangle. Log checks install recordingHandler only around the call under test and then
 * restore the previous handler. cleanup empties the application style sheet after every slot, so
 * each slot starts with no sheet.
 */
#include "aboutdialog.h"
#include "solvaneresources.h"
#include "solvaneversion.h"
#include "splashscreen.h"
#include "startup.h"

#include "screenshot.h"
#include "scriptedprompter.h"
#include "zvcolorlibrary.h"

#include <QApplication>
#include <QDate>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QFontDatabase>
#include <QImage>
#include <QLabel>
#include <QPixmap>
#include <QRegularExpression>
#include <QSpinBox>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

namespace {

// One captured log message, kept in the order recordingHandler receives it.
struct Message
{
    QtMsgType type;
    QString text;
};
// Filled only while recordingHandler is installed; each test clears it before installing the
// handler, so it holds only that test's messages.
QList<Message> g_messages;

// The context is ignored: only the type and text are compared.
void recordingHandler(QtMsgType type, const QMessageLogContext &, const QString &text)
{
    g_messages.append({type, text});
}

// Every ":/Resources/…" image the desktop program's windows name.
// Pixels of the text colour, antialiased edges included.
int countLight(const QImage &image, const QRect &area)
{
    // A pixel counts when its gray level is above 200 of 255. QRect's bottom() and right() are
    // inclusive, so QRect(0, 520, 600, 80) scans rows 520 to 599.
    int count = 0;
    for (int y = area.top(); y <= area.bottom(); ++y)
        for (int x = area.left(); x <= area.right(); ++x)
            count += qGray(image.pixel(x, y)) > 200;
    return count;
}

// Exact equality, so blended edge pixels don't count; this proves some pure pixels of the colour
// are present.
int countColour(const QImage &image, const QRect &area, const QColor &colour)
{
    int count = 0;
    for (int y = area.top(); y <= area.bottom(); ++y)
        for (int x = area.left(); x <= area.right(); ++x)
            count += QColor(image.pixel(x, y)) == colour;
    return count;
}

} // namespace

class TestStartup : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void cleanup() { qApp->setStyleSheet(QString()); }

    // A user colour file that cannot be saved is told in a box through the
    // prompt seam, once, and the file's place is left as it was.
    void colourFileNotSavedIsShown()
    {
        // HOME and test mode move the user colour file into the temporary folder, which the next
        // check confirms.
        QTemporaryDir home;
        QVERIFY(home.isValid());
        qputenv("HOME", home.path().toLocal8Bit());
        QStandardPaths::setTestModeEnabled(true);
        ZVColorLibrary *library = ZVColorLibrary::instance();
        QVERIFY(ZVColorLibrary::userFilePath().startsWith(home.path()));
        library->loadFile(QString());
        installColorLibraryPrompts();
        installColorLibraryPrompts(); // as a second start in one process does: still one box
        // A folder holds the user file's place: no save can replace it.
        QVERIFY(QDir().mkpath(ZVColorLibrary::userFilePath()));
        ScriptedPrompter prompter;
        prompter.answerMessage(QMessageBox::Ok);
        // ignoreMessage absorbs one occurrence, so it is registered again before each of the two
        // failing saves.
        const QRegularExpression warning(QStringLiteral("Could not write the user colour file"));
        QTest::ignoreMessage(QtWarningMsg, warning);
        library->createColorList(QStringLiteral("Mine"), true);
        QTest::ignoreMessage(QtWarningMsg, warning);
        library->createColorList(QStringLiteral("Mine too"), true);
        QCOMPARE(prompter.unexpected(), QStringList());
        // Two failed saves and two installs still give a single box.
        QCOMPARE(prompter.asked().size(), 1);
        QCOMPARE(prompter.asked().at(0).kind, QStringLiteral("message"));
        QCOMPARE(prompter.asked().at(0).title, QStringLiteral("Colors Not Saved"));
        QVERIFY(prompter.asked().at(0).text.contains(QDir::toNativeSeparators(ZVColorLibrary::userFilePath())));
        // The failed save left the folder in place.
        QVERIFY(QFileInfo(ZVColorLibrary::userFilePath()).isDir());
    }

    void versionTexts()
    {
        QCOMPARE(SolvaneVersion::versionLine(), QStringLiteral("Version: 2.2.0 20260122-a604c2d"));
        QCOMPARE(SolvaneVersion::windowTitle(), QStringLiteral("Solvane - Release 2.2.0 [Build 20260122-a604c2d]"));
        QCOMPARE(SolvaneVersion::applicationVersion(), QStringLiteral("2.2.0"));
        // The year is passed in, so this text doesn't depend on today's date.
        QCOMPARE(SolvaneVersion::noticeLine(2031), QStringLiteral("\u00A9 2031 Kestrune"));
    }

    // The splash paints its two white lines into the bottom band of the
    // image and nowhere else.
    void splashPaintsTheVersionAtTheBottom()
    {
        SplashScreen splash;
        splash.show();
        QVERIFY(QTest::qWaitForWindowExposed(&splash));
        const QImage painted = splash.grab().toImage();
        // Converted to the grab's format so the QImage comparisons below depend only on the
        // pixels.
        const QImage image = QImage(AppResources::kSplashImage).convertToFormat(painted.format());
        QCOMPARE(painted.size(), QSize(600, 600));
        // Rows 520 to 599. The plain image has no light pixels there, so the light pixels in the
        // grab come from the painted text.
        const QRect bottom(0, 520, 600, 80);
        QVERIFY(countLight(painted, bottom) > 50);
        QCOMPARE(countLight(image, bottom), 0);
        QVERIFY(countColour(painted, bottom, Qt::white) > 0);
        // The top 500 rows must match the image exactly; rows 500 to 519 are not checked.
        QCOMPARE(painted.copy(0, 0, 600, 500), image.copy(0, 0, 600, 500));
        saveShot(&splash, QStringLiteral("splash"));
        splash.killSplash();
        QVERIFY(!splash.isVisible());
    }

    void styleSheet_data()
    {
        QTest::addColumn<QByteArray>("content");
        QTest::addColumn<bool>("applied");
        QTest::newRow("empty is not applied") << QByteArray() << false;
        QTest::newRow("a rule is applied") << QByteArray("QLabel { color: red; }") << true;
        // The lone 0xE9 byte is not valid UTF-8; the expected text is built with fromLatin1, so
        // the file must be decoded as Latin-1.
        QTest::newRow("read as Latin-1") << QByteArray("/* caf\xe9 */ QLabel { color: red; }") << true;
    }
    void styleSheet()
    {
        QFETCH(QByteArray, content);
        QFETCH(bool, applied);
        QTemporaryDir dir;
        QFile file(dir.filePath(QStringLiteral("sheet.qss")));
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(content);
        file.close();
        // A known sheet set first shows that a refused file leaves the sheet untouched rather than
        // clearing it.
        qApp->setStyleSheet(QStringLiteral("QWidget { }"));
        QCOMPARE(applyStyleSheet(file.fileName()), applied);
        QCOMPARE(qApp->styleSheet(), applied ? QString::fromLatin1(content) : QStringLiteral("QWidget { }"));
    }

    void missingStyleSheetIsNotApplied()
    {
        // cleanup left the sheet empty, and a missing resource keeps it empty.
        QVERIFY(!applyStyleSheet(QStringLiteral(":/no/such.qss")));
        QCOMPARE(qApp->styleSheet(), QString());
    }

    void refusedFontGivesOnlyADebugLine()
    {
        QTemporaryDir dir;
        QFile broken(dir.filePath(QStringLiteral("Broken font.ttf")));
        QVERIFY(broken.open(QIODevice::WriteOnly));
        broken.write("not a font at all");
        broken.close();
        // The folder holds one unreadable file and one real font copied from the resources; the
        // folder path is passed with its trailing slash.
        QVERIFY(QFile::copy(AppResources::kFontFolder + QStringLiteral("DejaVu Sans.ttf"),
                            dir.filePath(QStringLiteral("DejaVu Sans.ttf"))));
        g_messages.clear();
        // Installed only for the load and restored right after, so the test's own output isn't
        // captured.
        const QtMessageHandler previous = qInstallMessageHandler(&recordingHandler);
        const int added = loadApplicationFonts(dir.path() + QLatin1Char('/'));
        qInstallMessageHandler(previous);
        // Only the accepted font counts. The refused one yields exactly one debug line naming its
        // file, and nothing at warning level.
        QCOMPARE(added, 1);
        QCOMPARE(g_messages.size(), 1);
        QCOMPARE(g_messages.first().type, QtDebugMsg);
        QCOMPARE(g_messages.first().text, QStringLiteral("Failed to add font Broken font.ttf"));
    }

    void emptyFontFolderAddsNothing()
    {
        QTemporaryDir dir;
        g_messages.clear();
        const QtMessageHandler previous = qInstallMessageHandler(&recordingHandler);
        QCOMPARE(loadApplicationFonts(dir.path() + QLatin1Char('/')), 0);
        qInstallMessageHandler(previous);
        QVERIFY(g_messages.isEmpty());
    }

    void everyBuiltInFontLoads()
    {
        // All five resource fonts load, and each family named below becomes available.
        QCOMPARE(loadApplicationFonts(AppResources::kFontFolder), 5);
        const QStringList families = QFontDatabase::families();
        for (const QString &family : {QStringLiteral("Open Sans"), QStringLiteral("Open Sans Semibold"),
                                      QStringLiteral("League Spartan SemiBold"), AppResources::kVerdanaFamily,
                                      AppResources::kArialFamily})
            QVERIFY2(families.contains(family), qPrintable(family));
    }

    // The look a property editor takes while it holds an unapplied change.
    void modifiedEditorHasTheBlueBorder_data()
    {
        QTest::addColumn<bool>("modified");
        QTest::newRow("modified") << true;
        QTest::newRow("unchanged") << false;
    }
    void modifiedEditorHasTheBlueBorder()
    {
        QFETCH(bool, modified);
        // The application sheet is applied before the editor is shown, so its rule on the modified
        // property takes effect at the first polish.
        QVERIFY(applyStyleSheet(AppResources::kStyleSheet));
        QWidget page;
        QSpinBox spin(&page);
        spin.setObjectName(QStringLiteral("spinBoxProperty"));
        spin.setProperty("modified", modified);
        spin.setGeometry(10, 10, 120, 32);
        page.resize(140, 52);
        page.show();
        QVERIFY(QTest::qWaitForWindowExposed(&page));
        const QImage image = spin.grab().toImage();
        // Middle of the left edge and middle of the top edge: both must be the test's blue exactly
        // when modified is true.
        const QColor left(image.pixel(0, image.height() / 2));
        const QColor top(image.pixel(image.width() / 2, 0));
        const QColor blue(0x2C, 0x94, 0xF7);
        QCOMPARE(left == blue, modified);
        QCOMPARE(top == blue, modified);
        saveShot(&page, modified ? QStringLiteral("spinbox-modified") : QStringLiteral("spinbox-unchanged"));
    }

    void aboutBox()
    {
        QWidget parent;
        parent.resize(800, 700);
        parent.show();
        // No box exists before the first request.
        QVERIFY(!AboutDialog::existing());
        AboutDialog::showAboutDialog(&parent);
        AboutDialog *box = AboutDialog::existing();
        QVERIFY(box);
        QVERIFY(QTest::qWaitForWindowExposed(box));
        // Minimum and maximum equal the size, so the box can't be resized.
        QCOMPARE(box->size(), QSize(600, 600));
        QCOMPARE(box->minimumSize(), QSize(600, 600));
        QCOMPARE(box->maximumSize(), QSize(600, 600));
        QVERIFY(box->windowFlags() & Qt::FramelessWindowHint);
        QVERIFY(box->isModal());
        auto *version = box->findChild<QLabel *>(QStringLiteral("labelVersion"));
        auto *notice = box->findChild<QLabel *>(QStringLiteral("labelNotice"));
        QVERIFY(version && notice);
        QCOMPARE(version->text(), QStringLiteral("Version: 2.2.0 20260122-a604c2d"));
        // The notice uses the current year.
        QCOMPARE(notice->text(), SolvaneVersion::noticeLine(QDate::currentDate().year()));
        saveShot(box, QStringLiteral("about-box"));

        // A press on a label closes it; a second request shows the same box.
        QTest::mousePress(notice, Qt::LeftButton, {}, notice->rect().center());
        // A left press on a label closes the box as accepted.
        QVERIFY(!box->isVisible());
        QCOMPARE(box->result(), int(QDialog::Accepted));
        AboutDialog::showAboutDialog(&parent);
        // A second request shows the same object again.
        QCOMPARE(AboutDialog::existing(), box);
        QVERIFY(box->isVisible());
        // A right press elsewhere on the box hides it too.
        QTest::mousePress(box, Qt::RightButton, {}, QPoint(300, 100));
        QVERIFY(!box->isVisible());
    }

    // The box goes with its parent; a later request makes a new one instead
    // of reaching the destroyed box.
    void aboutBoxGoesWithItsParent()
    {
        {
            QWidget parent;
            AboutDialog::showAboutDialog(&parent);
            QVERIFY(AboutDialog::existing());
        }
        // Destroying the parent destroys the box, and existing() then returns null.
        QCOMPARE(AboutDialog::existing(), nullptr);
        QWidget second;
        AboutDialog::showAboutDialog(&second);
        QVERIFY(AboutDialog::existing());
        QCOMPARE(AboutDialog::existing()->parentWidget(), &second);
        // The new box is closed before the test ends.
        AboutDialog::existing()->close();
    }
};

QTEST_MAIN(TestStartup)
#include "tst_startup.moc"
