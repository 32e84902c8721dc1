/*
 * Builds the main window's widget tree by hand: sizes, actions, page stack, button bar, menus, a
 * vertical navigation tool bar and a device dock. setupUi runs the helpers in a fixed order. The
 * button bar needs the central widget and layout that setupPages makes, and the menus need the
 * actions. retranslateUi needs every action, button and menu to exist before it sets their texts.
 * Every object gets an object name and a parent chain rooted at the window, so the window owns
 * them all and connectSlotsByName, called last, can link slots named after those objects.
 */
#include "solvaneform.h"

#include "addresspage.h"
#include "effectspage.h"
#include "settingspage.h"
#include "testpage.h"

#include <QAction>
#include <QCoreApplication>
#include <QDockWidget>
#include <QFrame>
#include <QHBoxLayout>
#include <QIcon>
#include <QMainWindow>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QSpacerItem>
#include <QStackedWidget>
#include <QToolBar>
#include <QVBoxLayout>

namespace {

// Initial window size; setupMenus also takes the menu bar's starting width from its width.
constexpr QSize kWindowSize(1181, 710);
constexpr QSize kWindowMinimum(1000, 500);
constexpr QSize kPagesMinimum(500, 300);
constexpr int kButtonBarMinimumHeight = 60;
constexpr int kButtonBarSideMargin = 24;
// Preferred size of the expanding spacer that pushes the button bar's buttons to the right.
constexpr QSize kSpacerSize(317, 27);
constexpr QSize kDockMinimum(330, 46);
constexpr QSize kDockBase(300, 0);
constexpr int kMenuBarHeight = 26;

// Each action is parented to the window, so the window owns and deletes it, and it is named so
// connectSlotsByName can match slots to it.
QAction *makeAction(QMainWindow *window, const char *name)
{
    auto *action = new QAction(window);
    action->setObjectName(QString::fromLatin1(name));
    return action;
}

// A navigation action: the first image when checked, the "-off" one when not.
QAction *makeNavigationAction(QMainWindow *window, const char *name, const QString &image)
{
    QAction *action = makeAction(window, name);
    QIcon icon;
    // With image "nav-settings" the checked state shows ":/Resources/nav-settings.svg" and the
    // unchecked state shows ":/Resources/nav-settings-off.svg". QSize() registers each file for
    // any requested size.
    icon.addFile(QStringLiteral(":/Resources/%1.svg").arg(image), QSize(), QIcon::Normal, QIcon::On);
    icon.addFile(QStringLiteral(":/Resources/%1-off.svg").arg(image), QSize(), QIcon::Normal, QIcon::Off);
    action->setIcon(icon);
    // Checkable, so the action keeps a checked state for the On and Off images to follow.
    action->setCheckable(true);
    return action;
}

// An invalid size such as QSize() skips the minimum, so the button keeps its size hint; the cancel
// button is made this way.
QPushButton *makeButton(QWidget *parent, const char *name, QSize minimum, bool isDefault)
{
    auto *button = new QPushButton(parent);
    button->setObjectName(QString::fromLatin1(name));
    if (minimum.isValid())
        button->setMinimumSize(minimum);
    button->setAutoDefault(true);
    button->setDefault(isDefault);
    button->setFocusPolicy(Qt::StrongFocus);
    return button;
}

QMenu *makeMenu(QMenuBar *bar, const char *name)
{
    auto *menu = new QMenu(bar);
    menu->setObjectName(QString::fromLatin1(name));
    // Menus made here never take keyboard focus themselves.
    menu->setFocusPolicy(Qt::NoFocus);
    return menu;
}

} // namespace

namespace Ui {

void SolvaneForm::setupUi(QMainWindow *window)
{
    window->setObjectName(QStringLiteral("Solvane"));
    window->resize(kWindowSize);
    window->setMinimumSize(kWindowMinimum);
    window->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    window->setStyleSheet(QString());
    // Docks animate when moved, can be stacked as tabs and can be dragged together as a group.
    window->setDockOptions(QMainWindow::AnimatedDocks | QMainWindow::AllowTabbedDocks
                           | QMainWindow::GroupedDragging);
    // Has an effect on macOS only.
    window->setUnifiedTitleAndToolBarOnMac(true);
    // Runs first because the tool bar below and setupMenus both add these actions.
    setupActions(window);
    setupPages(window);
    // Runs after setupPages because it parents its frame to centralWidget and appends to
    // verticalLayout, which puts the button bar below the page stack.
    setupButtonBar();
    setupMenus(window);

    // The tool bar shows the four navigation actions with text under each icon, in the same order
    // as the pages in the stack.
    mainToolBar = new QToolBar(window);
    mainToolBar->setObjectName(QStringLiteral("mainToolBar"));
    mainToolBar->setOrientation(Qt::Vertical);
    mainToolBar->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
    mainToolBar->setWindowTitle(QString());
    mainToolBar->setAllowedAreas(Qt::LeftToolBarArea | Qt::RightToolBarArea | Qt::TopToolBarArea);
    window->addToolBar(Qt::LeftToolBarArea, mainToolBar);
    mainToolBar->addAction(actionSettings);
    mainToolBar->addAction(actionAddress);
    mainToolBar->addAction(actionTest);
    mainToolBar->addAction(actionEffects);

    // No widget is set on the dock in this form; it is docked on the left with a minimum of 330 by
    // 46 pixels.
    dockWidgetDevices = new QDockWidget(window);
    dockWidgetDevices->setObjectName(QStringLiteral("dockWidgetDevices"));
    dockWidgetDevices->setMinimumSize(kDockMinimum);
    dockWidgetDevices->setBaseSize(kDockBase);
    dockWidgetDevices->setStyleSheet(QString());
    window->addDockWidget(Qt::LeftDockWidgetArea, dockWidgetDevices);

    // Texts come after every object exists, since retranslateUi dereferences every action, button
    // and menu pointer.
    retranslateUi(window);
    // Index 0 is the settings page, which matches actionSettings starting checked.
    stackedWidgetPages->setCurrentIndex(0);
    // Comes last, so every named child already exists when Qt matches the window's slots of the
    // form on_<objectName>_<signal>.
    QMetaObject::connectSlotsByName(window);
}

void SolvaneForm::setupActions(QMainWindow *window)
{
    actionSettings = makeNavigationAction(window, "actionSettings", QStringLiteral("nav-settings"));
    // The settings action starts checked, matching the first page that setupUi shows.
    actionSettings->setChecked(true);
    actionAddress = makeNavigationAction(window, "actionAddress", QStringLiteral("nav-address"));
    actionTest = makeNavigationAction(window, "actionTest", QStringLiteral("nav-test"));
    actionEffects = makeNavigationAction(window, "actionEffects", QStringLiteral("nav-effects"));
    // Each data value equals that page's index in stackedWidgetPages, given the order in which
    // setupPages adds them: settings 0, address 1, test 2, effects 3. Reordering either place
    // breaks the match.
    actionSettings->setData(0);
    actionAddress->setData(1);
    actionTest->setData(2);
    actionEffects->setData(3);
    actionLoadMap = makeAction(window, "actionLoadMap");
    // Load map starts hidden, though setupMenus still adds it to the File menu.
    actionLoadMap->setVisible(false);
    actionExportFixtures = makeAction(window, "actionExportFixtures");
    actionExportCSV = makeAction(window, "actionExportCSV");
    actionExportSelectedToCSV = makeAction(window, "actionExportSelectedToCSV");
    actionImportCSV = makeAction(window, "actionImportCSV");
    actionExit = makeAction(window, "actionExit");
    actionShowLightSimulation = makeAction(window, "actionShowLightSimulation");
    actionShowDeviceTree = makeAction(window, "actionShowDeviceTree");
    actionDockDeviceTree = makeAction(window, "actionDockDeviceTree");
    actionDockDeviceTree->setEnabled(false);
    actionScanInterfaces = makeAction(window, "actionScanInterfaces");
    actionLimitedBroadcastMode = makeAction(window, "actionLimitedBroadcastMode");
    actionLimitedBroadcastMode->setCheckable(true);
    // Both broadcast actions are checkable; Limited starts checked and Directed unchecked.
    actionLimitedBroadcastMode->setChecked(true);
    actionDirectedBroadcastMode = makeAction(window, "actionDirectedBroadcastMode");
    actionDirectedBroadcastMode->setCheckable(true);
    actionToggleLightOutput = makeAction(window, "actionToggleLightOutput");
    actionStartupBehavior = makeAction(window, "actionStartupBehavior");
    actionLogFiles = makeAction(window, "actionLogFiles");
    actionSortingDefaults = makeAction(window, "actionSortingDefaults");
    actionDefaultFolder = makeAction(window, "actionDefaultFolder");
    actionAbout = makeAction(window, "actionAbout");
}

void SolvaneForm::setupPages(QMainWindow *window)
{
    centralWidget = new QWidget(window);
    centralWidget->setObjectName(QStringLiteral("centralWidget"));
    // From top to bottom, verticalLayout holds the information row, the page stack and, from
    // setupButtonBar, the button bar, with no spacing or margins between them.
    verticalLayout = new QVBoxLayout(centralWidget);
    verticalLayout->setObjectName(QStringLiteral("verticalLayout"));
    verticalLayout->setSpacing(0);
    verticalLayout->setContentsMargins(0, 0, 0, 0);
    // The information row is empty when built here and sits above the page stack.
    horizontalLayoutDevicInformation = new QHBoxLayout();
    horizontalLayoutDevicInformation->setObjectName(QStringLiteral("horizontalLayoutDevicInformation"));
    horizontalLayoutDevicInformation->setSpacing(0);
    horizontalLayoutDevicInformation->setContentsMargins(0, 0, 0, 0);
    verticalLayout->addLayout(horizontalLayoutDevicInformation);

    stackedWidgetPages = new QStackedWidget(centralWidget);
    stackedWidgetPages->setObjectName(QStringLiteral("stackedWidgetPages"));
    stackedWidgetPages->setMinimumSize(kPagesMinimum);
    stackedWidgetPages->setFocusPolicy(Qt::NoFocus);
    // The pages are made without a parent, then handed to the stack.
    settingsPage = new SettingsPage();
    settingsPage->setObjectName(QStringLiteral("settingsPage"));
    // Only the settings page asks for strong focus; the stack itself takes none.
    settingsPage->setFocusPolicy(Qt::StrongFocus);
    stackedWidgetPages->addWidget(settingsPage);
    addressPage = new AddressPage();
    addressPage->setObjectName(QStringLiteral("addressPage"));
    stackedWidgetPages->addWidget(addressPage);
    testPage = new TestPage();
    testPage->setObjectName(QStringLiteral("testPage"));
    stackedWidgetPages->addWidget(testPage);
    effectsPage = new EffectsPage();
    effectsPage->setObjectName(QStringLiteral("effectsPage"));
    stackedWidgetPages->addWidget(effectsPage);
    verticalLayout->addWidget(stackedWidgetPages);
    // The window takes ownership of centralWidget and everything under it.
    window->setCentralWidget(centralWidget);
}

void SolvaneForm::setupButtonBar()
{
    frameButtonBar = new QFrame(centralWidget);
    frameButtonBar->setObjectName(QStringLiteral("frameButtonBar"));
    frameButtonBar->setMinimumHeight(kButtonBarMinimumHeight);
    frameButtonBar->setFrameShape(QFrame::NoFrame);
    frameButtonBar->setFrameShadow(QFrame::Raised);
    horizontalLayout = new QHBoxLayout(frameButtonBar);
    horizontalLayout->setObjectName(QStringLiteral("horizontalLayout"));
    // Only the side margins are fixed; -1 for top and bottom leaves those margins to the style's
    // default.
    horizontalLayout->setContentsMargins(kButtonBarSideMargin, -1, kButtonBarSideMargin, -1);
    // The spacer comes first and expands, so it takes the free width and the buttons sit at the
    // right end.
    horizontalLayout->addItem(
        new QSpacerItem(kSpacerSize.width(), kSpacerSize.height(), QSizePolicy::Expanding, QSizePolicy::Minimum));
    cancelButton = makeButton(frameButtonBar, "cancelButton", QSize(), false);
    // Add and Apply are made default buttons. All five are auto-default and take focus by both tab
    // and click.
    addButton = makeButton(frameButtonBar, "addButton", QSize(95, 30), true);
    scanSelectedButton = makeButton(frameButtonBar, "scanSelectedButton", QSize(150, 30), false);
    pushButtonUndo = makeButton(frameButtonBar, "pushButtonUndo", QSize(120, 30), false);
    pushButtonApply = makeButton(frameButtonBar, "pushButtonApply", QSize(95, 30), true);
    // From left to right the layout reads cancel, add, read properties, clear changes, apply.
    for (QPushButton *button : {cancelButton, addButton, scanSelectedButton, pushButtonUndo, pushButtonApply})
        horizontalLayout->addWidget(button);
    verticalLayout->addWidget(frameButtonBar);
}

void SolvaneForm::setupMenus(QMainWindow *window)
{
    menuBar = new QMenuBar(window);
    menuBar->setObjectName(QStringLiteral("menuBar"));
    // The starting geometry spans the window's initial width; once setMenuBar installs the bar,
    // the window lays it out.
    menuBar->setGeometry(QRect(0, 0, kWindowSize.width(), kMenuBarHeight));
    menuBar->setFocusPolicy(Qt::StrongFocus);
    menuFile = makeMenu(menuBar, "menuFile");
    menuView = makeMenu(menuBar, "menuView");
    menuNetwork = makeMenu(menuBar, "menuNetwork");
    // Broadcast Mode never goes on the menu bar; it appears as a submenu of Network, after the
    // separator.
    menuBroadcastMode = makeMenu(menuBar, "menuBroadcastMode");
    menuPreferences = makeMenu(menuBar, "menuPreferences");
    menuHelp = makeMenu(menuBar, "menuHelp");
    window->setMenuBar(menuBar);

    // The top-level menus appear in this order: File, View, Network, Preferences, Help.
    menuBar->addAction(menuFile->menuAction());
    menuBar->addAction(menuView->menuAction());
    menuBar->addAction(menuNetwork->menuAction());
    menuBar->addAction(menuPreferences->menuAction());
    menuBar->addAction(menuHelp->menuAction());
    menuFile->addAction(actionLoadMap);
    menuFile->addSeparator();
    menuFile->addAction(actionExportFixtures);
    menuFile->addAction(actionExportCSV);
    menuFile->addAction(actionExportSelectedToCSV);
    menuFile->addAction(actionImportCSV);
    menuFile->addAction(actionExit);
    menuView->addAction(actionShowLightSimulation);
    menuView->addAction(actionShowDeviceTree);
    menuView->addAction(actionDockDeviceTree);
    menuNetwork->addAction(actionScanInterfaces);
    menuNetwork->addSeparator();
    menuNetwork->addAction(menuBroadcastMode->menuAction());
    menuNetwork->addAction(actionToggleLightOutput);
    menuBroadcastMode->addAction(actionLimitedBroadcastMode);
    menuBroadcastMode->addAction(actionDirectedBroadcastMode);
    menuPreferences->addAction(actionStartupBehavior);
    menuPreferences->addAction(actionLogFiles);
    menuPreferences->addAction(actionSortingDefaults);
    menuPreferences->addAction(actionDefaultFolder);
    menuHelp->addAction(actionAbout);
}

void SolvaneForm::retranslateUi(QMainWindow *window)
{
    // Every string is looked up under the "Solvane" context, the same as the window's object name,
    // so translations must be filed there.
    auto tr = [](const char *text) { return QCoreApplication::translate("Solvane", text); };
    window->setWindowTitle(tr("Solvane"));
    // One row per action. The text is always set, while the tooltip and shortcut are set only when
    // not null, so rows without them leave those properties as they were.
    const struct
    {
        QAction *action;
        const char *text;
        const char *toolTip;
        const char *shortcut;
    } actions[] = {
        {actionSettings, "Settings", "Settings", "Alt+S"},
        {actionAddress, "Address", "Address", "Alt+A"},
        {actionTest, "Test", "Test", "Alt+T"},
        {actionEffects, "Effects", "Effects", "Alt+X"},
        {actionLoadMap, "Load map", nullptr, nullptr},
        {actionExportFixtures, "Export fixtures", "Export fixtures to CSV file", nullptr},
        {actionExportCSV, "Export all devices", "Export all devices", nullptr},
        {actionExportSelectedToCSV, "Export selected devices", "Export selected devices to CSV file", nullptr},
        {actionImportCSV, "Import devices", "Import devices from CSV file", nullptr},
        {actionExit, "E&xit", nullptr, nullptr},
        {actionShowLightSimulation, "Show Light Simulation", nullptr, nullptr},
        {actionShowDeviceTree, "Hide Device Tree", nullptr, nullptr},
        {actionDockDeviceTree, "Dock Device Tree", nullptr, nullptr},
        {actionScanInterfaces, "Refresh network", "Refresh Network Interfaces", nullptr},
        {actionLimitedBroadcastMode, "Limited", nullptr, nullptr},
        {actionDirectedBroadcastMode, "Directed", nullptr, nullptr},
        {actionToggleLightOutput, "Stop Light Output", "Toggle Light Output", nullptr},
        {actionStartupBehavior, "&Startup behavior", nullptr, nullptr},
        {actionLogFiles, "Log files", nullptr, nullptr},
        {actionSortingDefaults, "Sorting defaults", nullptr, nullptr},
        {actionDefaultFolder, "Default folder", nullptr, nullptr},
        {actionAbout, "&About", nullptr, nullptr},
    };
    for (const auto &entry : actions) {
        // An "&" in a text such as "E&xit" or "&About" marks the mnemonic letter.
        entry.action->setText(tr(entry.text));
        if (entry.toolTip)
            entry.action->setToolTip(tr(entry.toolTip));
        if (entry.shortcut)
            entry.action->setShortcut(QKeySequence(tr(entry.shortcut)));
    }
    cancelButton->setText(tr("Cancel"));
    addButton->setText(tr("Add"));
    scanSelectedButton->setText(tr("Read properties"));
    pushButtonUndo->setText(tr("Clear changes"));
    pushButtonApply->setText(tr("Apply"));
    menuFile->setTitle(tr("&File"));
    menuView->setTitle(tr("&View"));
    menuNetwork->setTitle(tr("&Network"));
    menuBroadcastMode->setTitle(tr("Broadcast Mode"));
    menuPreferences->setTitle(tr("&Preferences"));
    menuHelp->setTitle(tr("&Help"));
}

} // namespace Ui
