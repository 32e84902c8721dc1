/*
 * Drives the File menu's CSV export and import entries on a shown main window that holds one
 * supply and one light. Every file and message dialog is answered by a ScriptedPrompter. Each test
 * builds a fresh window under TestPreferences and queues the prompter's answers before it triggers
 * an action by its object name. It then checks the file written, the questions asked, and, in most
 * tests, that no QProgressDialog child is left. The import test puts a ManualClock into the write
 * interface singleton so the import's wait runs without real time, and a scope guard takes it out
 * again.
 */
#include "csvhandler.h"
#include "csvtestmodel.h"
#include "csvvalidator.h"
#include "logfile.h"
#include "manualclock.h"
#include "solvane.h"
#include "solvaneresources.h"
#include "solvaneversion.h"
#include "startup.h"
#include "vyrexwriteinterface.h"

// The support folder's manual clock: the window helpers come by path, so
// that their folder's older copy of it is never on the include path.
#include "../../gui/screenshot.h"
#include "../../gui/scriptedprompter.h"
#include "../../gui/testpreferences.h"

#include <QAction>
#include <QMenu>
#include <QProgressDialog>
#include <QtTest>

#include <memory>

// The File menu's CSV entries with the real handler in the main window, all
// through the prompt seam: the files are written or read, and the progress
// dialog is gone after success and after failure.
class TestCsvMenu : public QObject
{
    Q_OBJECT

private:
    std::unique_ptr<Solvane> makeWindow()
    {
        auto window = std::make_unique<Solvane>();
        window->show();
        // The data goes into the window's own MapModel child, so the menu handler reads the same
        // model.
        auto *model = window->findChild<MapModel *>();
        DataSupply *hall = CsvTest::addSupply(*model, 10, CsvTest::kNvuSerial, QStringLiteral("Hall"),
                                              QStringLiteral("198.18.0.50"));
        CsvTest::addLight(*model, hall, CsvTest::kCoveSerial, QStringLiteral("Spot"), 4)
            ->setProperty(QStringLiteral("DMX Address"), QStringLiteral("5"));
        return window;
    }

    // Looks up the File menu and the action by object name and hands both to clickMenuEntry, so an
    // action is reached through the menu rather than by calling the handler.
    void trigger(Solvane &window, const char *action)
    {
        clickMenuEntry(window.findChild<QMenu *>(QStringLiteral("menuFile")),
                       window.findChild<QAction *>(QString::fromLatin1(action)));
    }

private Q_SLOTS:
    // Runs once before any window is built; the test stops at once if the style sheet cannot be
    // applied.
    void initTestCase()
    {
        QCoreApplication::setOrganizationName(SolvaneVersion::kOrganisationName);
        QCoreApplication::setApplicationName(SolvaneVersion::kProductName);
        loadApplicationFonts(AppResources::kFontFolder);
        QVERIFY(applyStyleSheet(AppResources::kStyleSheet));
    }

    // Runs after each test function and each data row, so log state from one test never carries
    // into the next.
    void cleanup() { LogFile::resetForTest(); }

    // Makes sure the window built its own CsvHandler with a validator, so the menu tests below go
    // through that handler.
    void theWindowHoldsTheRealHandler()
    {
        TestPreferences preferences;
        auto window = makeWindow();
        auto *handler = window->findChild<CsvHandler *>();
        QVERIFY(handler);
        QVERIFY(handler->validator());
    }

    // Each row pairs an action with the exact bytes it must write, CRLF line ends included. The
    // fixture export has its own header and writes Spot's serial in a shorter form than the device
    // export. Nothing is selected in a fresh window, so the selected-devices export writes the
    // header alone.
    void exports_data()
    {
        QTest::addColumn<QString>("action");
        QTest::addColumn<QByteArray>("expected");
        QTest::newRow("all devices") << "actionExportCSV"
                                     << QByteArray("NVU_IP, New_NVU_IP, Name, Serial_Number, Dmx_Address\r\n"
                                                   "198.18.0.50,,Hall,00100001,\r\n"
                                                   "198.18.0.50,,Spot,000E0001,5\r\n");
        QTest::newRow("fixtures") << "actionExportFixtures"
                                  << QByteArray("# nvuIp, FixtureID, FixtureSN, DMXStartAddr, PortIdx, NodeCount\r\n"
                                                "198.18.0.50,Spot,E0001,5,1,\r\n");
        QTest::newRow("selected devices, nothing selected")
            << "actionExportSelectedToCSV" << QByteArray("NVU_IP, New_NVU_IP, Name, Serial_Number, Dmx_Address\r\n");
    }
    // The save dialog is answered with a path in the test preferences folder. The file must match
    // byte for byte, no progress dialog may remain, and no prompt may have come that was not
    // scripted.
    void exports()
    {
        QFETCH(QString, action);
        QFETCH(QByteArray, expected);
        TestPreferences preferences;
        auto window = makeWindow();
        ScriptedPrompter prompter;
        const QString path = preferences.path(QStringLiteral("out.csv"));
        prompter.answerFile(QStringLiteral("save"), path);
        trigger(*window, action.toLatin1().constData());
        QCOMPARE(CsvTest::fileContents(path), expected);
        QCOMPARE(window->findChild<QProgressDialog *>(), nullptr);
        QVERIFY(prompter.unexpected().isEmpty());
    }

    // A name typed without ".csv" is written with it, as Save Map appends
    // ".map"; an existing file of the appended name is replaced only when
    // the user says so (the dialog asked about the name it returned).
    void exportAppendsTheSuffix_data()
    {
        QTest::addColumn<QString>("action");
        QTest::addColumn<QString>("chosen");
        QTest::addColumn<bool>("exists");
        QTest::addColumn<int>("answer");
        QTest::addColumn<bool>("written");
        // An answer of 0 scripts no message box; only rows with a nonzero answer expect the
        // Replace File question.
        QTest::newRow("all devices, new name") << "actionExportCSV" << "out" << false << 0 << true;
        QTest::newRow("fixtures, new name") << "actionExportFixtures" << "out" << false << 0 << true;
        QTest::newRow("selected, new name") << "actionExportSelectedToCSV" << "out" << false << 0 << true;
        QTest::newRow("existing, kept") << "actionExportCSV" << "out" << true << int(QMessageBox::No) << false;
        QTest::newRow("existing, replaced") << "actionExportCSV" << "out" << true << int(QMessageBox::Yes) << true;
        // The file exists, but the typed name already ends in ".csv", so no Replace question
        // follows and the file is written over.
        QTest::newRow("suffix typed") << "actionExportCSV" << "out.csv" << true << 0 << true;
    }
    void exportAppendsTheSuffix()
    {
        QFETCH(QString, action);
        QFETCH(QString, chosen);
        QFETCH(bool, exists);
        QFETCH(int, answer);
        QFETCH(bool, written);
        TestPreferences preferences;
        auto window = makeWindow();
        const QString target = preferences.path(QStringLiteral("out.csv"));
        const QByteArray old("the user's earlier export");
        // Writing the earlier contents first is what makes the appended name collide with an
        // existing file.
        if (exists) {
            QFile file(target);
            QVERIFY(file.open(QIODevice::WriteOnly));
            file.write(old);
        }
        ScriptedPrompter prompter;
        prompter.answerFile(QStringLiteral("save"), preferences.path(chosen));
        if (answer)
            prompter.answerMessage(QMessageBox::StandardButton(answer));
        trigger(*window, action.toLatin1().constData());
        // There is one prompt for the save dialog, plus one for the Replace question when an
        // answer was scripted.
        QCOMPARE(prompter.asked().size(), answer ? 2 : 1);
        if (answer) {
            QCOMPARE(prompter.asked().at(1).title, QStringLiteral("Replace File"));
            QCOMPARE(prompter.asked().at(1).text,
                     QStringLiteral("out.csv already exists.\nDo you want to replace it?"));
        }
        // The bare name the user typed must never be created on disk.
        QVERIFY(!QFile::exists(preferences.path(QStringLiteral("out"))));
        const QByteArray contents = CsvTest::fileContents(target);
        // The old bytes survive exactly when the row expects no write. Answering No keeps them,
        // and the no-existing-file rows have nothing old to compare.
        QCOMPARE(contents == old, !written);
        if (written)
            QVERIFY2(contents.startsWith("NVU_IP") || contents.startsWith("# nvuIp"), contents.constData());
        QVERIFY(prompter.unexpected().isEmpty());
    }

    void failedExportLeavesNoProgressDialog_data()
    {
        QTest::addColumn<QString>("action");
        QTest::newRow("all devices") << "actionExportCSV";
        QTest::newRow("fixtures") << "actionExportFixtures";
        QTest::newRow("selected devices") << "actionExportSelectedToCSV";
    }
    void failedExportLeavesNoProgressDialog()
    {
        QFETCH(QString, action);
        TestPreferences preferences;
        auto window = makeWindow();
        ScriptedPrompter prompter;
        // The folder does not exist, so opening the file fails for all three export actions.
        const QString path = preferences.path(QStringLiteral("no/such/folder/out.csv"));
        prompter.answerFile(QStringLiteral("save"), path);
        trigger(*window, action.toLatin1().constData());
        QVERIFY(!QFile::exists(path));
        QCOMPARE(window->findChild<QProgressDialog *>(), nullptr);
    }

    // An import that writes nothing: the dialog shows while the import
    // waits its final 1000 ms, and is gone when the end box asks.
    void importShowsProgressAndEnds()
    {
        TestPreferences preferences;
        auto window = makeWindow();
        ManualClock clock;
        // The singleton keeps this pointer, so the guard below clears it even when a check returns
        // early, before the clock goes out of scope.
        VyrexWriteInterface::instance()->setClock(&clock);
        const auto restore = qScopeGuard([] { VyrexWriteInterface::instance()->setClock(nullptr); });
        const QString path = preferences.path(QStringLiteral("same.csv"));
        ScriptedPrompter prompter;
        prompter.answerFile(QStringLiteral("save"), path);
        // The import reads back a file exported from this same model, so it finds nothing to
        // write.
        trigger(*window, "actionExportCSV");
        QVERIFY(QFile::exists(path));

        QString titleWhileWaiting;
        // On the manual clock this fires only when the import advances time past 500 ms, that is,
        // during its wait, while the dialog should still be up.
        clock.singleShot(500, window.get(), [&] {
            if (auto *dialog = window->findChild<QProgressDialog *>()) {
                titleWhileWaiting = dialog->windowTitle();
                saveShot(window.get(), QStringLiteral("import-waiting"));
            }
        });
        prompter.answerFile(QStringLiteral("open"), path);
        // Ok answers the end box ("Import Complete") that the import shows once it is done.
        prompter.answerMessage(QMessageBox::Ok);
        trigger(*window, "actionImportCSV");
        QCOMPARE(titleWhileWaiting, QStringLiteral("Importing CSV file..."));
        // The clock stands at exactly 1000, so the import waited once, for 1000 ms.
        QCOMPARE(clock.now(), 1000);
        QCOMPARE(prompter.asked().last().title, QStringLiteral("Import Complete"));
        QCOMPARE(window->findChild<QProgressDialog *>(), nullptr);
        QVERIFY(prompter.unexpected().isEmpty());
    }

    void failedImportLeavesNoProgressDialog()
    {
        TestPreferences preferences;
        auto window = makeWindow();
        const QString path = preferences.path(QStringLiteral("bad.csv"));
        {
            QFile file(path);
            QVERIFY(file.open(QIODevice::WriteOnly));
            // This header names columns the validator does not know, so the import is refused
            // right after the open dialog.
            file.write("Colour, Name\r\n");
        }
        ScriptedPrompter prompter;
        prompter.answerFile(QStringLiteral("open"), path);
        prompter.answerMessage(QMessageBox::Ok);
        trigger(*window, "actionImportCSV");
        // The second prompt (index 1) follows the open dialog and carries the header error.
        QCOMPARE(prompter.asked().at(1).text, QStringLiteral("Invalid format or invalid headers"));
        QCOMPARE(window->findChild<QProgressDialog *>(), nullptr);
    }
};

QTEST_MAIN(TestCsvMenu)
#include "tst_csvmenu.moc"
