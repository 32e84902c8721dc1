/*
 * Declares the form that holds raw pointers to every object setupUi builds for the main window.
 * The pointers are unset until setupUi runs, and retranslateUi reads them, so it must follow
 * setupUi. The form has no destructor and does not own these objects; they are parented under the
 * window and deleted with it. Forward declarations keep the widget headers out of files that
 * include this one.
 */
#pragma once

#include <QtGlobal>

class AddressPage;
class EffectsPage;
class QAction;
class QDockWidget;
class QFrame;
class QHBoxLayout;
class QMainWindow;
class QMenu;
class QMenuBar;
class QPushButton;
class QStackedWidget;
class QToolBar;
class QVBoxLayout;
class QWidget;
class SettingsPage;
class TestPage;

namespace Ui {

// The main window's form: actions, menus, navigation tool bar, information
// row, page stack with the four pages, button bar and device dock, under the
// object names the style sheet and the slots named after objects rely on.
class SolvaneForm
{
public:
    // The four navigation actions; each one's data is its page's index in stackedWidgetPages.
    QAction *actionSettings;
    QAction *actionAddress;
    QAction *actionTest;
    QAction *actionEffects;
    QAction *actionLoadMap;
    QAction *actionExportFixtures;
    QAction *actionExportCSV;
    QAction *actionExportSelectedToCSV;
    QAction *actionImportCSV;
    QAction *actionExit;
    QAction *actionShowLightSimulation;
    QAction *actionShowDeviceTree;
    QAction *actionDockDeviceTree;
    QAction *actionScanInterfaces;
    QAction *actionLimitedBroadcastMode;
    QAction *actionDirectedBroadcastMode;
    QAction *actionToggleLightOutput;
    QAction *actionStartupBehavior;
    QAction *actionLogFiles;
    QAction *actionSortingDefaults;
    QAction *actionDefaultFolder;
    QAction *actionAbout;

    QWidget *centralWidget;
    QVBoxLayout *verticalLayout;
    // Empty row placed above the page stack in verticalLayout.
    QHBoxLayout *horizontalLayoutDevicInformation;
    QStackedWidget *stackedWidgetPages;
    SettingsPage *settingsPage;
    AddressPage *addressPage;
    TestPage *testPage;
    EffectsPage *effectsPage;
    QFrame *frameButtonBar;
    QHBoxLayout *horizontalLayout;
    QPushButton *cancelButton;
    QPushButton *addButton;
    QPushButton *scanSelectedButton;
    QPushButton *pushButtonUndo;
    QPushButton *pushButtonApply;

    QMenuBar *menuBar;
    QMenu *menuFile;
    QMenu *menuView;
    QMenu *menuNetwork;
    QMenu *menuBroadcastMode;
    QMenu *menuPreferences;
    QMenu *menuHelp;
    QToolBar *mainToolBar;
    QDockWidget *dockWidgetDevices;

    // Call once, on the window this form builds, before any member is read.
    void setupUi(QMainWindow *window);
    void retranslateUi(QMainWindow *window);

private:
    // setupUi calls these in this order; setupButtonBar relies on centralWidget and verticalLayout
    // from setupPages.
    void setupActions(QMainWindow *window);
    void setupPages(QMainWindow *window);
    void setupButtonBar();
    void setupMenus(QMainWindow *window);
};

} // namespace Ui
