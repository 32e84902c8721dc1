/*
 * Widget tests of the Solvane main window and its startup, each building a real window and driving
 * it through menus, shortcuts and dialogs. TestPreferences holds the stored settings for one test
 * and is created before the window, which reads them while it is built. ScriptedPrompter answers
 * file and message prompts in order and records each one asked. DialogDriver runs a lambda on each
 * dialog of the named class when it opens and counts them with seen(). saveShot stores
 * screenshots, ManualClock drives the splash timer, and cleanup closes the run log that each
 * window opens.
 */
#include "defaultfolderdialog.h"
#include "lightsim.h"
#include "logfile.h"
#include "mapmodel.h"
#include "networkactivity.h"
#include "labpeer.h"
#include "logfilespreferencesdialog.h"
#include "solvane.h"
#include "solvaneresources.h"
#include "solvaneversion.h"
#include "sortingdefaultsdialog.h"
#include "splashscreen.h"
#include "startup.h"
#include "startupbehaviordialog.h"

#include "testpreferences.h"
#include "dialogdriver.h"
#include "manualclock.h"
#include "screenshot.h"
#include "scriptedprompter.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QDockWidget>
#include <QFile>
#include <QMenu>
#include <QMenuBar>
#include <QProgressDialog>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QStackedWidget>
#include <QSignalSpy>
#include <QTest>
#include <QToolBar>

namespace {

// Looks up the child named "buttonBox". Returns nullptr when the dialog has none, and click then
// fails the test.
QPushButton *dialogButton(QDialog *dialog, QDialogButtonBox::StandardButton which)
{
    auto *box = dialog->findChild<QDialogButtonBox *>(QStringLiteral("buttonBox"));
    return box ? box->button(which) : nullptr;
}

// Sends a real mouse click, so the button's enabled state and its signals work as they do for a
// user.
void click(QAbstractButton *button)
{
    QVERIFY(button);
    // Check boxes and radio buttons take clicks on their indicator and text
    // only, at the left of a row that may be wider.
    const bool indicator = qobject_cast<QCheckBox *>(button) || qobject_cast<QRadioButton *>(button);
    // The point 6 pixels from the left at mid-height lands on the indicator. Other buttons are
    // clicked at their centre.
    const QPoint where = indicator ? QPoint(6, button->height() / 2) : button->rect().center();
    QTest::mouseClick(button, Qt::LeftButton, {}, where);
}

// Returns each entry's text in menu order, with "-" for a separator, so a whole menu can be
// compared as one list.
QStringList menuTexts(QMenu *menu)
{
    QStringList texts;
    for (QAction *action : menu->actions())
        texts << (action->isSeparator() ? QStringLiteral("-") : action->text());
    return texts;
}

} // namespace

// The main window as the program builds it, inside the lab (the keypad
// client binds its UDP ports while the window is made).
class TestMainWindow : public QObject
{
    Q_OBJECT

private:
    // The window is shown so that visibility, focus and screenshot checks see a laid-out window.
    std::unique_ptr<Solvane> makeWindow()
    {
        auto window = std::make_unique<Solvane>();
        window->show();
        return window;
    }

    // Returns nullptr when no action has that object name, and the callers use the result without
    // checking it.
    QAction *action(Solvane &window, const char *name)
    {
        return window.findChild<QAction *>(QString::fromLatin1(name));
    }

private Q_SLOTS:
    void initTestCase()
    {
        // Set before any window is built. These values also serve as the organisation and
        // application names that QCoreApplication reports.
        QCoreApplication::setOrganizationName(SolvaneVersion::kOrganisationName);
        QCoreApplication::setApplicationName(SolvaneVersion::kProductName);
        // The program's look, so the screenshots show it.
        loadApplicationFonts(AppResources::kFontFolder);
        // Fails the whole test case if the style sheet cannot be applied.
        QVERIFY(applyStyleSheet(AppResources::kStyleSheet));
    }

    // Each window opens a run log, so closing it after every test keeps the next window from
    // finding one already open.
    void cleanup() { LogFile::resetForTest(); }

    void frameAfterConstruction()
    {
        TestPreferences preferences;
        ScriptedPrompter prompter;
        auto window = makeWindow();
        // The title is built from the product name, version and build text.
        QCOMPARE(window->windowTitle(), QStringLiteral("Solvane - Release 2.2.0 [Build 20260122-a604c2d]"));
        QCOMPARE(window->size(), QSize(1181, 710));
        QCOMPARE(window->minimumSize(), QSize(1000, 500));
        // Every button in the bar starts hidden; buttonBarFollowsTheModification shows which ones
        // appear later.
        for (const char *name : {"cancelButton", "addButton", "scanSelectedButton", "pushButtonUndo", "pushButtonApply"}) {
            auto *button = window->findChild<QPushButton *>(QString::fromLatin1(name));
            QVERIFY2(button, name);
            QVERIFY2(button->isHidden(), name);
        }
        QVERIFY(action(*window, "actionSettings")->isChecked());
        QVERIFY(action(*window, "actionAddress")->isEnabled());
        auto *stack = window->findChild<QStackedWidget *>(QStringLiteral("stackedWidgetPages"));
        // The stack starts on the settings page. The indices 0 to 3 listed below are the ones
        // altKeysSwitchPages expects.
        QCOMPARE(stack->currentIndex(), 0);
        QCOMPARE(stack->count(), 4);
        QStringList pageNames;
        for (int i = 0; i < stack->count(); ++i)
            pageNames << stack->widget(i)->objectName();
        QCOMPARE(pageNames, QStringList({"settingsPage", "addressPage", "testPage", "effectsPage"}));
        auto *toolBar = window->findChild<QToolBar *>(QStringLiteral("mainToolBar"));
        QVERIFY(toolBar->isEnabled() && toolBar->isVisible());
        QCOMPARE(window->toolBarArea(toolBar), Qt::LeftToolBarArea);
        QCOMPARE(toolBar->orientation(), Qt::Vertical);
        auto *dock = window->findChild<QDockWidget *>(QStringLiteral("dockWidgetDevices"));
        QCOMPARE(dock->features(), QDockWidget::NoDockWidgetFeatures);
        QCOMPARE(dock->widget()->objectName(), QStringLiteral("DeviceManagementWidget"));
        QCOMPARE(dock->contextMenuPolicy(), Qt::PreventContextMenu);

        auto *menuBar = window->findChild<QMenuBar *>(QStringLiteral("menuBar"));
        QStringList titles;
        for (QAction *entry : menuBar->actions())
            titles << entry->text();
        QCOMPARE(titles, QStringList({"&File", "&View", "&Network", "&Preferences", "&Help"}));
        // The File menu opens with a separator, which menuTexts reports as "-".
        QCOMPARE(menuTexts(window->findChild<QMenu *>(QStringLiteral("menuFile"))),
                 QStringList({"-", "Export fixtures", "Export all devices", "Export selected devices",
                              "Import devices", "E&xit"}));
        QCOMPARE(menuTexts(window->findChild<QMenu *>(QStringLiteral("menuView"))),
                 QStringList({"Show Light Simulation"}));
        QCOMPARE(menuTexts(window->findChild<QMenu *>(QStringLiteral("menuNetwork"))),
                 QStringList({"Refresh network", "-", "Broadcast Mode", "Pause Light Output"}));
        QCOMPARE(menuTexts(window->findChild<QMenu *>(QStringLiteral("menuPreferences"))),
                 QStringList({"&Startup behavior", "Log files", "Sorting defaults", "Default folder"}));
        QCOMPARE(menuTexts(window->findChild<QMenu *>(QStringLiteral("menuBroadcastMode"))),
                 QStringList({"Limited", "Directed"}));
        QVERIFY(action(*window, "actionLimitedBroadcastMode")->isChecked());
        QVERIFY(!action(*window, "actionDirectedBroadcastMode")->isChecked());
        QCOMPARE(action(*window, "actionSettings")->shortcut(), QKeySequence(QStringLiteral("Alt+S")));
        QCOMPARE(action(*window, "actionEffects")->shortcut(), QKeySequence(QStringLiteral("Alt+X")));
        // With default preferences, building the window asks nothing.
        QVERIFY(prompter.asked().isEmpty());
        // The run's log was opened under the home folder.
        QVERIFY(LogFile::currentLogFilePath().startsWith(preferences.homePath() + QStringLiteral("/Solvane_logs/")));
        QVERIFY(QFile::exists(LogFile::currentLogFilePath()));
        saveShot(window.get(), QStringLiteral("page-0-settings"));
    }

    void altKeysSwitchPages_data()
    {
        QTest::addColumn<int>("key");
        QTest::addColumn<QString>("action");
        QTest::addColumn<int>("page");
        // Each row gives the key pressed with Alt, the action expected checked, and the stack
        // index expected afterwards.
        QTest::newRow("Alt+T test") << int(Qt::Key_T) << "actionTest" << 2;
        QTest::newRow("Alt+X effects") << int(Qt::Key_X) << "actionEffects" << 3;
        QTest::newRow("Alt+A address") << int(Qt::Key_A) << "actionAddress" << 1;
    }
    void altKeysSwitchPages()
    {
        QFETCH(int, key);
        QFETCH(QString, action);
        QFETCH(int, page);
        TestPreferences preferences;
        auto window = makeWindow();
        window->activateWindow();
        // Shortcuts reach the window only once it is active, so the test waits for that before
        // pressing keys.
        QVERIFY(QTest::qWaitForWindowActive(window.get()));
        auto *stack = window->findChild<QStackedWidget *>(QStringLiteral("stackedWidgetPages"));
        auto *buttonBar = window->findChild<QWidget *>(QStringLiteral("frameButtonBar"));
        QTest::keyClick(window.get(), Qt::Key(key), Qt::AltModifier);
        QCOMPARE(stack->currentIndex(), page);
        QVERIFY(window->findChild<QAction *>(action)->isChecked());
        // The button bar is expected to show only on the settings page; Alt+S below brings both it
        // and page 0 back.
        QVERIFY(!buttonBar->isVisible());
        saveShot(window.get(), QStringLiteral("page-%1-%2").arg(page).arg(stack->currentWidget()->objectName()));
        QTest::keyClick(window.get(), Qt::Key_S, Qt::AltModifier);
        QCOMPARE(stack->currentIndex(), 0);
        QVERIFY(window->findChild<QAction *>(QStringLiteral("actionSettings"))->isChecked());
        QVERIFY(buttonBar->isVisible());
    }

    // Alt+P moves the keyboard focus to the device tree.
    void altPFocusesTheDeviceTree()
    {
        TestPreferences preferences;
        auto window = makeWindow();
        window->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(window.get()));
        auto *tree = window->findChild<QWidget *>(QStringLiteral("treeViewDevices"));
        QVERIFY(tree);
        // Focus is moved elsewhere first, so the check after the key press shows it was the
        // shortcut that moved focus to the tree.
        window->findChild<QWidget *>(QStringLiteral("settingsPage"))->setFocus();
        QVERIFY(!tree->hasFocus());
        QTest::keyClick(window.get(), Qt::Key_P, Qt::AltModifier);
        // No popup may open. The Preferences menu also has P as its mnemonic, so an open menu
        // would mean the key went to the menu bar.
        QCOMPARE(QApplication::activePopupWidget(), nullptr);
        QVERIFY(tree->hasFocus());
    }

    // The splash closes on its 2000 ms timer; the start builds the titled
    // window.
    void startShowsTheSplashForTwoSeconds()
    {
        TestPreferences preferences;
        ManualClock clock;
        // startSolvane sets the application's names and version, applies the style sheet, and
        // returns the splash and the window, both shown.
        SolvaneStartup started = startSolvane(*qApp, &clock);
        QCOMPARE(QCoreApplication::organizationName(), QStringLiteral("Kestrune"));
        QCOMPARE(QCoreApplication::organizationDomain(), QStringLiteral("kestrune.invalid"));
        QCOMPARE(QCoreApplication::applicationVersion(), QStringLiteral("2.2.0"));
        QVERIFY(!qApp->styleSheet().isEmpty());
        QVERIFY(started.splash->isVisible());
        QVERIFY(started.window->isVisible());
        QCOMPARE(started.window->windowTitle(), SolvaneVersion::windowTitle());
        saveShot(started.splash.get(), QStringLiteral("splash-at-start"));
        // One millisecond before the 2000 ms timer the splash is still up, and the next
        // millisecond closes it.
        clock.advance(1999);
        QVERIFY(started.splash->isVisible());
        clock.advance(1);
        QVERIFY(!started.splash->isVisible());
        // The window is released before the splash, and both go before the test's preferences and
        // clock are destroyed.
        started.window.reset();
        started.splash.reset();
    }

    void startupDialogFromTheMenu()
    {
        TestPreferences preferences;
        auto window = makeWindow();
        // Starts true so that the check below shows the lambda ran and found the check box hidden.
        bool optionShown = true;
        DialogDriver driver("StartupBehaviorDialog", [&](QDialog *dialog) {
            // From the menu the "don't ask" box is hidden; at start it is shown.
            optionShown = dialog->findChild<QCheckBox *>(QStringLiteral("checkBoxDontAsk"))->isVisibleTo(dialog);
            QCOMPARE(dialog->windowTitle(), QStringLiteral("Startup behavior"));
            QVERIFY(dialog->findChild<QRadioButton *>(QStringLiteral("radioButtonManual"))->isChecked());
            saveShot(dialog, QStringLiteral("startup-behavior-from-menu"));
            click(dialog->findChild<QRadioButton *>(QStringLiteral("radioButtonAutomatic")));
            click(dialogButton(dialog, QDialogButtonBox::Save));
        });
        clickMenuEntry(window->findChild<QMenu *>(QStringLiteral("menuPreferences")),
                       window->findChild<QAction *>(QStringLiteral("actionStartupBehavior")));
        QCOMPARE(driver.seen(), 1);
        QVERIFY(!optionShown);
        // Choosing Automatic and saving stores true under discover_read_at_startup.
        QCOMPARE(preferences.stored(QStringLiteral("startup_behavior/discover_read_at_startup")).toBool(), true);
        // Seeded false and never written from the menu.
        QCOMPARE(preferences.stored(QStringLiteral("startup_behavior/query_startup_behavor")).toBool(), false);
    }

    void startupDialogAtStart_data()
    {
        QTest::addColumn<bool>("dontAsk");
        QTest::addColumn<bool>("save");
        QTest::addColumn<bool>("queryAfter");
        // Each row gives whether to tick "don't ask", whether to press Save, and the expected
        // value of the query setting afterwards.
        QTest::newRow("cancel leaves the question on") << true << false << true;
        QTest::newRow("save with don't ask") << true << true << false;
        QTest::newRow("save asking again") << false << true << true;
    }
    void startupDialogAtStart()
    {
        QFETCH(bool, dontAsk);
        QFETCH(bool, save);
        QFETCH(bool, queryAfter);
        // A true query setting makes the window open this dialog while it is built, so the driver
        // is created before makeWindow.
        TestPreferences preferences({{QStringLiteral("startup_behavior/query_startup_behavor"), true}});
        bool optionShown = false;
        DialogDriver driver("StartupBehaviorDialog", [&](QDialog *dialog) {
            auto *box = dialog->findChild<QCheckBox *>(QStringLiteral("checkBoxDontAsk"));
            optionShown = box->isVisibleTo(dialog);
            QVERIFY(!box->isChecked());
            if (dontAsk)
                click(box);
            saveShot(dialog, QStringLiteral("startup-behavior-at-start"));
            click(dialogButton(dialog, save ? QDialogButtonBox::Save : QDialogButtonBox::Cancel));
        });
        auto window = makeWindow();
        QCOMPARE(driver.seen(), 1);
        QVERIFY(optionShown);
        QCOMPARE(preferences.stored(QStringLiteral("startup_behavior/query_startup_behavor")).toBool(), queryAfter);
        // The discover setting is written only when Save is pressed; Cancel leaves it unset.
        QCOMPARE(preferences.has(QStringLiteral("startup_behavior/discover_read_at_startup")), save);
    }

    // Discover at start runs on the first row of the sorted tree, which the
    // window selects: the lab interface. The pages wait for its end.
    void discoverAtStartOnTheFirstRow()
    {
        TestPreferences preferences({{QStringLiteral("startup_behavior/discover_read_at_startup"), true}});
        // The spy is attached before the window is built, so a task started during construction is
        // counted.
        QSignalSpy started(NetworkActivity::instance(), &NetworkActivity::signalDeviceControlTaskStart);
        auto window = makeWindow();
        // Waits up to the lab's timeout for the first task start.
        QVERIFY(QTest::qWaitFor([&started] { return started.count() > 0; }, Lab::kWaitMs));
        // The task type is argument 1 and the device type argument 2 of the signal.
        QCOMPARE(started.first().at(1).value<DeviceControlTask::DeviceControlType>(),
                 DeviceControlTask::DISCOVER_AND_READ);
        QCOMPARE(started.first().at(2).value<DeviceControlTask::DeviceType>(), DeviceControlTask::ALL);
        // Both pages stay disabled while the discover task runs.
        QVERIFY(!window->findChild<QWidget *>(QStringLiteral("settingsPage"))->isEnabled());
        QVERIFY(!window->findChild<QWidget *>(QStringLiteral("effectsPage"))->isEnabled());
    }

    void storedDirectedModeIsCheckedAtStart()
    {
        // A stored false makes the window check Directed instead of the default Limited.
        TestPreferences preferences({{QStringLiteral("network/limited_broadcast_mode"), false}});
        auto window = makeWindow();
        QVERIFY(!window->findChild<QAction *>(QStringLiteral("actionLimitedBroadcastMode"))->isChecked());
        QVERIFY(window->findChild<QAction *>(QStringLiteral("actionDirectedBroadcastMode"))->isChecked());
        // Choosing "Limited" stores it at once and unchecks "Directed".
        clickMenuEntry(window->findChild<QMenu *>(QStringLiteral("menuBroadcastMode")),
                       window->findChild<QAction *>(QStringLiteral("actionLimitedBroadcastMode")));
        QCOMPARE(preferences.stored(QStringLiteral("network/limited_broadcast_mode")).toBool(), true);
        QVERIFY(!window->findChild<QAction *>(QStringLiteral("actionDirectedBroadcastMode"))->isChecked());
    }

    void logFilesDialog_data()
    {
        QTest::addColumn<bool>("save");
        QTest::newRow("save") << true;
        QTest::newRow("cancel") << false;
    }
    void logFilesDialog()
    {
        QFETCH(bool, save);
        // A stored maximum of 0 with keep-all set exercises how the dialog shows an out-of-range
        // value.
        TestPreferences preferences({{QStringLiteral("log_files/max_log_files"), 0},
                                     {QStringLiteral("log_files/keep_all_log_files"), true}});
        auto window = makeWindow();
        int shownMaximum = -1;
        bool spinEnabledAtOpen = true;
        DialogDriver driver("LogFilesPreferencesDialog", [&](QDialog *dialog) {
            auto *spin = dialog->findChild<QSpinBox *>(QStringLiteral("spinBoxMaxLogFiles"));
            // Read before anything is clicked, so it records what the dialog shows on opening.
            shownMaximum = spin->value();
            spinEnabledAtOpen = spin->isEnabled();
            // Unticking keep-all enables the maximum spin box.
            click(dialog->findChild<QCheckBox *>(QStringLiteral("checkBoxKeepAll")));
            QVERIFY(spin->isEnabled());
            saveShot(dialog, QStringLiteral("log-files"));
            click(dialogButton(dialog, save ? QDialogButtonBox::Save : QDialogButtonBox::Cancel));
        });
        clickMenuEntry(window->findChild<QMenu *>(QStringLiteral("menuPreferences")),
                       window->findChild<QAction *>(QStringLiteral("actionLogFiles")));
        QCOMPARE(driver.seen(), 1);
        // The stored 0 is shown as 1.
        QCOMPARE(shownMaximum, 1);
        QVERIFY(!spinEnabledAtOpen);
        // Save writes the shown 1 and the cleared keep-all; Cancel leaves both stored values as
        // seeded.
        QCOMPARE(preferences.stored(QStringLiteral("log_files/max_log_files")).toInt(), save ? 1 : 0);
        QCOMPARE(preferences.stored(QStringLiteral("log_files/keep_all_log_files")).toBool(), !save);
    }

    // A new log folder: the running log is copied there and later lines go
    // to the copy.
    void logFolderChangeMovesTheLog()
    {
        TestPreferences preferences;
        auto window = makeWindow();
        const QString before = LogFile::currentLogFilePath();
        const QString newFolder = preferences.path(QStringLiteral("logs-elsewhere"));
        QVERIFY(QDir().mkpath(newFolder));
        ScriptedPrompter prompter;
        // The answer to the next folder prompt, which pushButtonSelect asks.
        prompter.answerFile(QStringLiteral("folder"), newFolder);
        DialogDriver driver("LogFilesPreferencesDialog", [&](QDialog *dialog) {
            click(dialog->findChild<QPushButton *>(QStringLiteral("pushButtonSelect")));
            click(dialogButton(dialog, QDialogButtonBox::Save));
        });
        clickMenuEntry(window->findChild<QMenu *>(QStringLiteral("menuPreferences")),
                       window->findChild<QAction *>(QStringLiteral("actionLogFiles")));
        QCOMPARE(prompter.asked().size(), 1);
        QCOMPARE(prompter.asked().first().title, QStringLiteral("Select Log directory location"));
        // The folder chooser starts at the home folder.
        QCOMPARE(prompter.asked().first().text, preferences.homePath());
        QVERIFY(prompter.unexpected().isEmpty());
        QCOMPARE(preferences.stored(QStringLiteral("log_files/log_directory_path")).toString(), newFolder);
        const QString after = LogFile::currentLogFilePath();
        // The copy keeps the log's file name and goes into Solvane_logs under the chosen folder.
        QCOMPARE(after, newFolder + QStringLiteral("/Solvane_logs/") + LogFile::currentLogFileName());
        qInfo("[INFO] written after the move");
        QFile copy(after);
        QVERIFY(copy.open(QIODevice::ReadOnly));
        QVERIFY(copy.readAll().contains("[INFO] written after the move"));
        // The old file is copied, not moved, so it still exists.
        QVERIFY(QFile::exists(before));
    }

    // A copy that fails keeps the log where it is and says so.
    void failedLogCopyIsReported()
    {
        TestPreferences preferences;
        auto window = makeWindow();
        const QString before = LogFile::currentLogFilePath();
        const QString newFolder = preferences.path(QStringLiteral("taken"));
        // A file already at the copy's path makes the copy fail.
        QVERIFY(QDir().mkpath(newFolder + QStringLiteral("/Solvane_logs")));
        QFile taken(newFolder + QStringLiteral("/Solvane_logs/") + LogFile::currentLogFileName());
        QVERIFY(taken.open(QIODevice::WriteOnly));
        taken.close();
        ScriptedPrompter prompter;
        prompter.answerFile(QStringLiteral("folder"), newFolder);
        // Answers the message that reports the failure; without this answer the prompter would
        // have nothing scripted for the second prompt.
        prompter.answerMessage(QMessageBox::Ok);
        DialogDriver driver("LogFilesPreferencesDialog", [&](QDialog *dialog) {
            click(dialog->findChild<QPushButton *>(QStringLiteral("pushButtonSelect")));
            click(dialogButton(dialog, QDialogButtonBox::Save));
        });
        clickMenuEntry(window->findChild<QMenu *>(QStringLiteral("menuPreferences")),
                       window->findChild<QAction *>(QStringLiteral("actionLogFiles")));
        // The first prompt is the folder chooser and the second is the failure message.
        QCOMPARE(prompter.asked().size(), 2);
        QCOMPARE(prompter.asked().at(1).title, QStringLiteral("Log Files"));
        // The message names the log's current path.
        QVERIFY(prompter.asked().at(1).text.contains(before));
        QVERIFY(prompter.unexpected().isEmpty());
        // After the failed copy the log stays at its old path and keeps taking new lines.
        QCOMPARE(LogFile::currentLogFilePath(), before);
        qInfo("[INFO] still in the old log");
        QFile old(before);
        QVERIFY(old.open(QIODevice::ReadOnly));
        QVERIFY(old.readAll().contains("[INFO] still in the old log"));
    }

    void sortingDefaultsDialog_data()
    {
        QTest::addColumn<bool>("save");
        QTest::newRow("save") << true;
        QTest::newRow("cancel") << false;
    }
    void sortingDefaultsDialog()
    {
        QFETCH(bool, save);
        // 4242 is no offered role: the first entry shows, and Save stores it.
        TestPreferences preferences({{QStringLiteral("sorting_defaults/ethernet_role"), 4242},
                                     {QStringLiteral("sorting_defaults/fixture_role"), 268}});
        auto window = makeWindow();
        QString ethernetShown;
        QString fixtureShown;
        DialogDriver driver("SortingDefaultsDialog", [&](QDialog *dialog) {
            ethernetShown = dialog->findChild<QComboBox *>(QStringLiteral("comboBoxEthernet"))->currentText();
            fixtureShown = dialog->findChild<QComboBox *>(QStringLiteral("comboBoxFixtures"))->currentText();
            // Ascending is selected at opening because no order is stored yet.
            QVERIFY(dialog->findChild<QRadioButton *>(QStringLiteral("radioButtonAscending"))->isChecked());
            click(dialog->findChild<QRadioButton *>(QStringLiteral("radioButtonDescending")));
            saveShot(dialog, QStringLiteral("sorting-defaults"));
            click(dialogButton(dialog, save ? QDialogButtonBox::Save : QDialogButtonBox::Cancel));
        });
        clickMenuEntry(window->findChild<QMenu *>(QStringLiteral("menuPreferences")),
                       window->findChild<QAction *>(QStringLiteral("actionSortingDefaults")));
        QCOMPARE(ethernetShown, QStringLiteral("IP Address"));
        QCOMPARE(fixtureShown, QStringLiteral("Location"));
        // On Save the shown first entry's role, 265, replaces 4242. Cancel keeps the seeded value.
        QCOMPARE(preferences.stored(QStringLiteral("sorting_defaults/ethernet_role")).toInt(), save ? 265 : 4242);
        QCOMPARE(preferences.stored(QStringLiteral("sorting_defaults/fixture_role")).toInt(), 268);
        // The order key is written only on Save, and then it holds false after Descending was
        // picked.
        QCOMPARE(preferences.has(QStringLiteral("sorting_defaults/ascending_order")), save);
        if (save)
            QCOMPARE(preferences.stored(QStringLiteral("sorting_defaults/ascending_order")).toBool(), false);
    }

    void defaultFolderDialog_data()
    {
        QTest::addColumn<QString>("chosen");
        QTest::addColumn<bool>("save");
        QTest::newRow("choose and save") << "maps" << true;
        // An empty answer stands for a cancelled chooser; Save then stores the folder the dialog
        // already showed.
        QTest::newRow("chooser cancelled") << "" << true;
        QTest::newRow("choose and cancel") << "maps" << false;
    }
    void defaultFolderDialog()
    {
        QFETCH(QString, chosen);
        QFETCH(bool, save);
        TestPreferences preferences;
        auto window = makeWindow();
        // A null QString is the answer for the cancelled row; other rows answer with a folder
        // under the test's path.
        const QString folder = chosen.isEmpty() ? QString() : preferences.path(chosen);
        ScriptedPrompter prompter;
        prompter.answerFile(QStringLiteral("folder"), folder);
        QString shownAtOpen;
        DialogDriver driver("DefaultFolderDialog", [&](QDialog *dialog) {
            // The folder shown at opening, which is the home folder while none is stored.
            shownAtOpen = static_cast<DefaultFolderDialog *>(dialog)->getDefaultFolder();
            click(dialog->findChild<QPushButton *>(QStringLiteral("pushButtonSelect")));
            saveShot(dialog, QStringLiteral("default-folder"));
            click(dialogButton(dialog, save ? QDialogButtonBox::Save : QDialogButtonBox::Cancel));
        });
        clickMenuEntry(window->findChild<QMenu *>(QStringLiteral("menuPreferences")),
                       window->findChild<QAction *>(QStringLiteral("actionDefaultFolder")));
        QCOMPARE(shownAtOpen, preferences.homePath());
        QCOMPARE(prompter.asked().first().title, QStringLiteral("Select the default folder"));
        // When the chooser is cancelled, the stored value falls back to the home folder shown at
        // opening.
        const QString expected = folder.isEmpty() ? preferences.homePath() : folder;
        // Cancel writes nothing at all.
        QCOMPARE(preferences.has(QStringLiteral("default_folder")), save);
        if (save)
            QCOMPARE(preferences.stored(QStringLiteral("default_folder")).toString(), expected);
    }

    void aboutFromTheHelpMenu()
    {
        TestPreferences preferences;
        auto window = makeWindow();
        clickMenuEntry(window->findChild<QMenu *>(QStringLiteral("menuHelp")),
                       window->findChild<QAction *>(QStringLiteral("actionAbout")));
        QDialog *box = nullptr;
        // The about box is found as a visible top-level dialog of 600 by 600 pixels. If several
        // matched, the last one wins.
        for (QWidget *widget : QApplication::topLevelWidgets())
            if (widget->isVisible() && widget->size() == QSize(600, 600) && qobject_cast<QDialog *>(widget))
                box = static_cast<QDialog *>(widget);
        QVERIFY(box);
        QCOMPARE(box->parentWidget(), window.get());
        // A mouse press anywhere in the box closes it.
        QTest::mousePress(box, Qt::LeftButton, {}, QPoint(10, 10));
        QVERIFY(!box->isVisible());
    }

    // The dock's show and dock actions are out of the menus; their slots
    // still follow the dock.
    void dockActionsFollowTheDock()
    {
        TestPreferences preferences;
        auto window = makeWindow();
        auto *dock = window->findChild<QDockWidget *>(QStringLiteral("dockWidgetDevices"));
        auto *show = window->findChild<QAction *>(QStringLiteral("actionShowDeviceTree"));
        auto *docking = window->findChild<QAction *>(QStringLiteral("actionDockDeviceTree"));
        // The dock action is disabled, and the show action's text follows the dock's visibility
        // both ways.
        QVERIFY(!docking->isEnabled());
        QCOMPARE(show->text(), QStringLiteral("Hide Device Tree"));
        show->trigger();
        QVERIFY(!dock->isVisible());
        QCOMPARE(show->text(), QStringLiteral("Show Device Tree"));
        show->trigger();
        QVERIFY(dock->isVisible());
        QCOMPARE(show->text(), QStringLiteral("Hide Device Tree"));
    }

    void buttonBarFollowsTheModification()
    {
        TestPreferences preferences;
        auto window = makeWindow();
        auto visible = [&](const char *name) {
            return !window->findChild<QPushButton *>(QString::fromLatin1(name))->isHidden();
        };
        // true shows only Apply and Undo.
        window->updateButtonBar(true);
        QVERIFY(visible("pushButtonApply") && visible("pushButtonUndo"));
        QVERIFY(!visible("cancelButton") && !visible("addButton") && !visible("scanSelectedButton"));
        saveShot(window.get(), QStringLiteral("button-bar-modified"));
        window->updateButtonBar(false);
        // Nothing is selected: no button at all.
        for (const char *name : {"cancelButton", "addButton", "scanSelectedButton", "pushButtonUndo", "pushButtonApply"})
            QVERIFY2(!visible(name), name);
    }

    void factoryResetQuestion()
    {
        TestPreferences preferences;
        auto window = makeWindow();
        ScriptedPrompter prompter;
        prompter.answerMessage(QMessageBox::Cancel);
        // Called directly rather than through a menu. The scripted Cancel ends the question
        // without a reset.
        window->confirmFactoryReset();
        QCOMPARE(prompter.asked().size(), 1);
        const ScriptedPrompter::Asked asked = prompter.asked().first();
        QCOMPARE(asked.title, QStringLiteral("Reset  to Factory Default Settings?"));
        QCOMPARE(asked.text, QStringLiteral("Are you sure you want to reset the  to its factory settings? This will erase "
                                            "all current settings. This action cannot be undone.\n\nIf the IP Address "
                                            "has been changed, then you will need to close and restart Solvane."));
        // The reset itself is a custom button; the only standard button offered is Cancel.
        QCOMPARE(asked.customButtons, QStringList{QStringLiteral("Restore to Factory Settings")});
        QCOMPARE(asked.buttons, QMessageBox::Cancel);
        QVERIFY(prompter.unexpected().isEmpty());
    }

    void csvExportsAsk_data()
    {
        QTest::addColumn<QString>("action");
        QTest::addColumn<QString>("caption");
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("answer");
        // The answers lie in a folder that does not exist, so no export can write them.
        QTest::newRow("all devices") << "actionExportCSV" << "Save To a CSV File" << "SLV2_Export.csv"
                                     << "missing/out.csv";
        QTest::newRow("selected devices") << "actionExportSelectedToCSV" << "Save Selected To a CSV File"
                                          << "SLV2_Export.csv" << "missing/out.csv";
        QTest::newRow("fixtures") << "actionExportFixtures" << "Save To a CSV File" << "SLV2_LightingProfile.csv"
                                  << "missing/out.csv";
        // An empty answer stands for a cancelled save dialog, after which no message follows.
        QTest::newRow("cancelled") << "actionExportCSV" << "Save To a CSV File" << "SLV2_Export.csv" << "";
    }
    void csvExportsAsk()
    {
        QFETCH(QString, action);
        QFETCH(QString, caption);
        QFETCH(QString, name);
        QFETCH(QString, answer);
        // The stored default folder is the start of the suggested save path checked below.
        TestPreferences preferences({{QStringLiteral("default_folder"), QStringLiteral("/srv/maps")}});
        auto window = makeWindow();
        ScriptedPrompter prompter;
        const QString fileName = answer.isEmpty() ? QString() : preferences.path(answer);
        prompter.answerFile(QStringLiteral("save"), fileName);
        if (!answer.isEmpty())
            prompter.answerMessage(QMessageBox::Ok);
        clickMenuEntry(window->findChild<QMenu *>(QStringLiteral("menuFile")), window->findChild<QAction *>(action));
        QCOMPARE(prompter.asked().size(), answer.isEmpty() ? 1 : 2);
        QCOMPARE(prompter.asked().first().kind, QStringLiteral("save"));
        QCOMPARE(prompter.asked().first().title, caption);
        // The suggestion is the stored folder plus the export's file name.
        QCOMPARE(prompter.asked().first().text, QStringLiteral("/srv/maps/") + name);
        QCOMPARE(prompter.asked().first().filter, QStringLiteral("CSV Files (*.csv);;All Files (*.*)"));
        if (!answer.isEmpty()) {
            // The failed export is told, not only logged at debug level.
            const ScriptedPrompter::Asked told = prompter.asked().at(1);
            QCOMPARE(told.kind, QStringLiteral("message"));
            QCOMPARE(told.title, QStringLiteral("Export Failed"));
            QCOMPARE(told.text, QStringLiteral("Unable to write %1.").arg(fileName));
            QCOMPARE(told.buttons, QMessageBox::Ok);
            // The folder "missing" does not exist, so the export fails and no file appears.
            QVERIFY(!QFile::exists(fileName));
        }
        QVERIFY(prompter.unexpected().isEmpty());
        // Whatever the outcome, no progress dialog is left behind.
        QCOMPARE(window->findChild<QProgressDialog *>(), nullptr);
    }

    void csvImportAsks()
    {
        TestPreferences preferences;
        auto window = makeWindow();
        ScriptedPrompter prompter;
        // The answer ends in upper-case .CSV; the test checks only the prompt, which is the single
        // one asked.
        prompter.answerFile(QStringLiteral("open"), preferences.path(QStringLiteral("devices.CSV")));
        clickMenuEntry(window->findChild<QMenu *>(QStringLiteral("menuFile")),
                       window->findChild<QAction *>(QStringLiteral("actionImportCSV")));
        QCOMPARE(prompter.asked().size(), 1);
        QCOMPARE(prompter.asked().first().kind, QStringLiteral("open"));
        QCOMPARE(prompter.asked().first().title, QStringLiteral("Select a CSV File"));
        // With no default folder stored, the chooser starts at the home folder.
        QCOMPARE(prompter.asked().first().text, preferences.homePath());
        QCOMPARE(prompter.asked().first().filter, QStringLiteral("CSV Files (*.csv)"));
        QVERIFY(prompter.unexpected().isEmpty());
    }

    // Long model operations drive one modal progress dialog.
    void modelProgressDialog()
    {
        TestPreferences preferences;
        auto window = makeWindow();
        auto *model = window->findChild<MapModel *>();
        QVERIFY(model);
        // The arguments are minimum, maximum and title; the dialog is made as a child of the
        // window.
        Q_EMIT model->progressStarted(0, 10, QStringLiteral("Opening map"));
        auto *dialog = window->findChild<QProgressDialog *>();
        QVERIFY(dialog);
        QVERIFY(dialog->isModal());
        QCOMPARE(dialog->windowTitle(), QStringLiteral("Opening map"));
        QCOMPARE(dialog->maximum(), 10);
        // An empty text keeps the current title.
        Q_EMIT model->progressTextChanged(QString());
        QCOMPARE(dialog->windowTitle(), QStringLiteral("Opening map"));
        Q_EMIT model->progressTextChanged(QStringLiteral("Reading lights"));
        QCOMPARE(dialog->windowTitle(), QStringLiteral("Reading lights"));
        Q_EMIT model->progressUpdated(4);
        QCOMPARE(dialog->value(), 4);
        saveShot(dialog, QStringLiteral("progress"));
        // Neither Escape nor a close request dismisses it while its operation
        // runs: the window would otherwise take input again meanwhile.
        QTest::keyClick(dialog, Qt::Key_Escape);
        QVERIFY(dialog->isVisible());
        // close() returns false because the dialog refuses to close.
        QVERIFY(!dialog->close());
        QVERIFY(dialog->isVisible());
        QCOMPARE(window->findChild<QProgressDialog *>(), dialog);
        // A new start replaces the open dialog.
        Q_EMIT model->progressStarted(0, 3, QStringLiteral("Deleting DataSupply"));
        QCOMPARE(window->findChildren<QProgressDialog *>().size(), 1);
        // Reaching the maximum, 3 of 3, removes the dialog.
        Q_EMIT model->progressUpdated(3);
        QCOMPARE(window->findChild<QProgressDialog *>(), nullptr);
    }

    void lightSimulationWindow()
    {
        TestPreferences preferences;
        auto window = makeWindow();
        // Counts selection signals; each time the simulation window opens, one is expected.
        QSignalSpy selection(window.get(), &Solvane::selectedDevicesChanged);
        auto *menu = window->findChild<QMenu *>(QStringLiteral("menuView"));
        auto *show = window->findChild<QAction *>(QStringLiteral("actionShowLightSimulation"));
        clickMenuEntry(menu, show);
        // QPointer turns null once the first window is deleted, which the second request checks.
        QPointer<LightSim> first = window->findChild<LightSim *>();
        QVERIFY(first);
        QCOMPARE(first->windowTitle(), QStringLiteral("Light Simulation"));
        QVERIFY(first->isVisible());
        QCOMPARE(selection.count(), 1);
        // A second request replaces the window.
        clickMenuEntry(menu, show);
        // QTRY_VERIFY waits, so a deletion that the event loop carries out later also passes.
        QTRY_VERIFY(!first);
        QCOMPARE(window->findChildren<LightSim *>().size(), 1);
        QCOMPARE(selection.count(), 2);
    }

    void lightOutputActionToggles()
    {
        TestPreferences preferences;
        auto window = makeWindow();
        auto *toggle = window->findChild<QAction *>(QStringLiteral("actionToggleLightOutput"));
        auto *menu = window->findChild<QMenu *>(QStringLiteral("menuNetwork"));
        // The action's text names what a click will do next, while its tooltip stays the same.
        QCOMPARE(toggle->text(), QStringLiteral("Pause Light Output"));
        QCOMPARE(toggle->toolTip(), QStringLiteral("Toggle Light Output"));
        clickMenuEntry(menu, toggle);
        QCOMPARE(toggle->text(), QStringLiteral("Resume Light Output"));
        clickMenuEntry(menu, toggle);
        QCOMPARE(toggle->text(), QStringLiteral("Pause Light Output"));
    }
};

// QTEST_MAIN supplies main and creates the application object before running the tests.
QTEST_MAIN(TestMainWindow)
#include "tst_mainwindow.moc"
