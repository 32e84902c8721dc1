/*
 * Main window of the program. The constructor builds the form, creates the process-wide services,
 * the devices dock, one MapModel shared by the four pages, the map builder and the CSV handler,
 * and then connects everything through wire(). After that it scans the network interfaces, selects
 * the first tree row, applies the stored preferences and may open the start-up dialog or start a
 * scan. Page changes go from the exclusive toolbar group through onToolbarAction to setActivePage,
 * which activates the chosen page and tells the task bus its index, and then to showPage, which
 * hands the current tree selection to that page. Model and CSV operations report progress to one
 * modal dialog, which handleProgressStarted creates and closeProgressDialog deletes. At
 * aboutToQuit, quit() saves the broadcast mode and stops light output and device control, and the
 * destructor repeats those stops.
 */
#include "solvane.h"

#include "aboutdialog.h"
#include "addresspage.h"
#include "applog.h"
#include "comm.h"
#include "csvhandler.h"
#include "defaultfolderdialog.h"
#include "devicedictionary.h"
#include "deviceinformation.h"
#include "devicemanagementwidget.h"
#include "devicemodel.h"
#include "devicesortfilterproxymodel.h"
#include "effectspage.h"
#include "logfile.h"
#include "lightcontroltask.h"
#include "lightsim.h"
#include "logfilespreferencesdialog.h"
#include "mapbuilder.h"
#include "mapmodel.h"
#include "networkactivity.h"
#include "networkmanager.h"
#include "prompter.h"
#include "propertymapper.h"
#include "settingspage.h"
#include "solvaneform.h"
#include "solvaneversion.h"
#include "sortingdefaultsdialog.h"
#include "startupbehaviordialog.h"
#include "swatchhelpers.h"
#include "testpage.h"
#include "treechangewatch.h"
#include "usbinterface.h"
#include "usersettings.h"
#include "vyrexreadinterface.h"
#include "vyrexwriteinterface.h"
#include "zvcolorlibrary.h"

#include <QActionGroup>
#include <QApplication>
#include <QCloseEvent>
#include <QDir>
#include <QDockWidget>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QMenu>
#include <QMenuBar>
#include <QProgressDialog>
#include <QPushButton>
#include <QScopedValueRollback>
#include <QShortcut>
#include <QStackedWidget>
#include <QToolBar>
#include <QTreeView>

namespace {

// Width of the one custom button in the factory-reset question.
constexpr int kFactoryResetButtonWidth = 228;
// Texts of the light-output toggle action. The constructor starts with the pause text.
const QString kPauseLightOutput = QStringLiteral("Pause Light Output");
const QString kResumeLightOutput = QStringLiteral("Resume Light Output");

// An export that could not be written is told to the user: the run log
// drops debug lines, so nothing else would show it.
void tellExportFailed(QWidget *parent, const QString &fileName)
{
    Prompt::warning(parent, QObject::tr("Export Failed"),
                    QObject::tr("Unable to write %1.").arg(QDir::toNativeSeparators(fileName)));
}

// The progress dialog of a model or CSV operation. It has no close button,
// and Escape or a close request would only hide it while the operation runs
// on (and the window would take input again meanwhile): it goes when its
// operation ends, never before.
class OperationProgressDialog : public QProgressDialog
{
public:
    // Empty label and cancel texts with a 0..0 range, which QProgressDialog shows as a busy bar
    // until handleProgressStarted sets the real range. CustomizeWindowHint with only a title hint
    // leaves the frame without close, minimise or maximise buttons.
    explicit OperationProgressDialog(QWidget *parent)
        : QProgressDialog(QString(), QString(), 0, 0, parent,
                          Qt::Dialog | Qt::WindowTitleHint | Qt::CustomizeWindowHint)
    {
    }

protected:
    void keyPressEvent(QKeyEvent *event) override
    {
        // QDialog turns Escape into reject(), which hides the dialog. Accepting the key here stops
        // it before the base class sees it. Every other key goes on to the base class.
        if (event->key() == Qt::Key_Escape) {
            event->accept();
            return;
        }
        QProgressDialog::keyPressEvent(event);
    }
    // Ignoring every close request means only closeProgressDialog, by deleting the dialog, can
    // remove it.
    void closeEvent(QCloseEvent *event) override { event->ignore(); }
};

} // namespace

Solvane::Solvane(QWidget *parent)
    : QMainWindow(parent)
    , ui(std::make_unique<Ui::SolvaneForm>())
{
    // Registered by these exact spellings so that signals with these argument types can travel
    // over queued connections, such as those from task threads.
    qRegisterMetaType<QList<LightControlTask::OutputInterface>>("QList<LightControlTask::OutputInterface>");
    qRegisterMetaType<QHash<QString, QList<quint64>>>("QHash<QString, QList<quint64>>");
    // The five property category names, in this order.
    m_propertyCategories = {QStringLiteral("address"), QStringLiteral("output"), QStringLiteral("settings"),
                            QStringLiteral("information"), QStringLiteral("statistics")};
    // The colour library gets its swatch-icon function and reference resolver before setupUi
    // builds the pages.
    ZVColorLibrary *library = ZVColorLibrary::instance();
    library->setSwatchIconFunction(&swatchIcon);
    installColorReferenceResolver(library);

    ui->setupUi(this);
    // The pages' process-wide services, created on first use (the keypad
    // client binds its UDP ports here and ends the process when it cannot).
    VyrexReadInterface::instance();
    DeviceDictionary::instance();
    PropertyMapper::instance();
    NetworkManager::instance();
    m_activity = NetworkActivity::instance();
    Comm::instance();

    // The load-map, show-tree and dock-tree actions leave the menus. Their triggered signals are
    // still connected in setUpDock, but the user no longer reaches them from the menus. The dock
    // itself cannot be moved, floated or closed.
    ui->menuFile->removeAction(ui->actionLoadMap);
    ui->menuView->removeAction(ui->actionShowDeviceTree);
    ui->menuView->removeAction(ui->actionDockDeviceTree);
    ui->dockWidgetDevices->setFeatures(QDockWidget::NoDockWidgetFeatures);
    ui->dockWidgetDevices->setAllowedAreas(Qt::NoDockWidgetArea);
    // Each of the five menus gets the no-drop-shadow window flag.
    for (QMenu *menu : {ui->menuFile, ui->menuView, ui->menuNetwork, ui->menuPreferences, ui->menuHelp})
        menu->setWindowFlag(Qt::NoDropShadowWindowHint);
    updateWindowTitle();
    setWindowIcon(QIcon(QStringLiteral(":/Resources/") + QStringLiteral("/Solvane.ico")));
    // The window is shown before the rest of the set-up, so the start-up dialogs and progress
    // dialogs opened further down have a visible parent.
    show();

    // The order matters. setUpDock creates m_devicePanel and m_informationPanel, which
    // createModelObjects, createShortcuts and wire all use. createModelObjects needs m_activity,
    // taken above, and creates m_mapModel and m_mapBuilder, which wire connects.
    connectMenuActions();
    setUpNavigation();
    setUpDock();
    createModelObjects();
    // The effects page takes m_frameRate once its map model has been assigned.
    ui->effectsPage->setFrameRate(m_frameRate);
    createShortcuts();
    connect(this, &Solvane::signalDiscoveryOnSelectedActive, ui->effectsPage,
            &EffectsPage::handleDiscoveryOnSelectedEnd);
    wire();
    m_currentInterfaceName.clear();
    // Right clicks on these three do nothing. QMainWindow would otherwise offer a menu for hiding
    // the toolbar and the dock.
    for (QWidget *widget : std::initializer_list<QWidget *>{ui->dockWidgetDevices, ui->mainToolBar, ui->menuBar})
        widget->setContextMenuPolicy(Qt::PreventContextMenu);
    ui->actionToggleLightOutput->setText(kPauseLightOutput);
    ui->addressPage->clearDmxMap();
    // The light control task is added before the interfaces are scanned and before anything is
    // selected.
    m_activity->addLightControlTask();
    ScanNIC();
    // After the scanned network interfaces, the tree gets two fixed entries, one for USB devices
    // and one for offline mapping. Both have empty address arguments.
    DeviceModel *deviceModel = m_devicePanel->getDeviceModel();
    deviceModel->addNetworkInterface(kUsbDevicesEntry, {}, {});
    deviceModel->addNetworkInterface(kOfflineMappingEntry, {}, {});
    connect(ui->actionScanInterfaces, &QAction::triggered, this, &Solvane::ScanNIC);
    // Runs after all interface entries exist. It resorts the tree first, so the row chosen is the
    // first one in sorted order.
    selectFirstTreeRow();
    for (QPushButton *button : {ui->cancelButton, ui->addButton, ui->scanSelectedButton, ui->pushButtonUndo,
                                ui->pushButtonApply})
        button->hide();
    // Called after the five buttons are hidden. With nothing modified it can show only the
    // scan-selected button, and only when the first-row selection holds devices but no interface.
    updateButtonBar(false);
    // The map model's progress is connected once, here. The CSV handler's progress is connected at
    // each operation, through connectCsvProgress.
    connect(m_mapModel, &MapModel::progressUpdated, this, &Solvane::handleProgressUpdated);
    connect(m_mapModel, &MapModel::progressStarted, this, &Solvane::handleProgressStarted);
    connect(m_mapModel, &MapModel::progressTextChanged, this, &Solvane::handleProgressTextChanged);
    // Broadcast mode, the log file and the tree's sort order come from the stored preferences.
    // This runs after the tree has been filled and selected.
    initLogFileAndPreferences();

    // The start-up dialog runs first, because it may change the discover-at-start-up setting that
    // the next check reads through a fresh UserSettings.
    if (UserSettings().getQueryStartupBehavior())
        showStartupBehaviorDialog(true);
    if (UserSettings().getDiscoverReadAtStartup())
        handleScanNetworkForAllDevices();
}

Solvane::~Solvane()
{
    // The base class hides the dock while it goes; its signals must not reach
    // this half-destroyed window.
    disconnect(ui->dockWidgetDevices, nullptr, this, nullptr);
    // Light output first: its thread sends through the USB interface. Then
    // every device task, whose USB jobs use it too (quitting has done both
    // already; a second call does nothing).
    stopLightOutput();
    m_activity->shutdownDeviceControl();
    // Deleting a QObject removes it from its parent, so the window's own child cleanup will not
    // meet these objects again. Each pointer is nulled after its delete.
    delete m_navigationGroup;
    m_navigationGroup = nullptr;
    delete m_devicePanel;
    m_devicePanel = nullptr;
    delete m_progressDialog;
    m_progressDialog = nullptr;
    delete m_informationPanel;
    m_informationPanel = nullptr;
    // The USB interface goes last, after light output and every device task that used it have been
    // stopped above.
    delete USBInterface::instance();
}

void Solvane::connectMenuActions()
{
    connect(ui->actionAbout, &QAction::triggered, this, &Solvane::handleAboutActionTriggered);
    connect(ui->actionExportFixtures, &QAction::triggered, this, &Solvane::handleLightingProfileTriggered);
    connect(ui->actionExportCSV, &QAction::triggered, this, &Solvane::handleExportCsvActionTriggered);
    connect(ui->actionExportSelectedToCSV, &QAction::triggered, this,
            &Solvane::handleExportSelectedToCsvActionTriggered);
    connect(ui->actionImportCSV, &QAction::triggered, this, &Solvane::handleImportCsvActionTriggered);
    connect(ui->actionExit, &QAction::triggered, this, &Solvane::handleExitButtonClicked);
    // aboutToQuit comes once the application's event loop is ending, whatever ended it. quit()
    // then saves and stops while the window still exists.
    connect(qApp, &QCoreApplication::aboutToQuit, this, &Solvane::quit);
    connect(ui->actionStartupBehavior, &QAction::triggered, this, &Solvane::handleStartupBehaviorDialog);
    connect(ui->actionLogFiles, &QAction::triggered, this, &Solvane::handleLogFilesPreferencesDialog);
    connect(ui->actionSortingDefaults, &QAction::triggered, this, &Solvane::handleSortingDefaultsDialog);
    connect(ui->actionDefaultFolder, &QAction::triggered, this, &Solvane::handleDefaultFolderDialog);
}

void Solvane::setUpNavigation()
{
    // The toolbar is moved into the left area. It may later be dragged to the right or top, but
    // not to the bottom.
    removeToolBar(ui->mainToolBar);
    addToolBar(Qt::LeftToolBarArea, ui->mainToolBar);
    ui->mainToolBar->setAllowedAreas(Qt::LeftToolBarArea | Qt::RightToolBarArea | Qt::TopToolBarArea);
    ui->mainToolBar->show();
    // An exclusive group, so that exactly one of the four page actions is checked at a time.
    m_navigationGroup = new QActionGroup(this);
    m_navigationGroup->setExclusive(true);
    for (QAction *action : {ui->actionSettings, ui->actionAddress, ui->actionTest, ui->actionEffects})
        m_navigationGroup->addAction(action);
    // The start state is set directly. setChecked does not trigger, so onToolbarAction and
    // setActivePage do not run here, and no page index is sent to the task bus.
    ui->actionSettings->setChecked(true);
    ui->stackedWidgetPages->setCurrentIndex(0);
    ui->settingsPage->setActive(true);
    // QActionGroup::triggered carries the action chosen by the user, which onToolbarAction turns
    // into a page change.
    connect(m_navigationGroup, &QActionGroup::triggered, this, &Solvane::onToolbarAction);
}

void Solvane::setUpDock()
{
    // An empty widget replaces the dock's title bar, so no title or buttons show.
    ui->dockWidgetDevices->setTitleBarWidget(new QWidget(ui->dockWidgetDevices));
    // Created without a parent. setWidget then makes the dock its parent, and the destructor
    // deletes it explicitly.
    m_devicePanel = new DeviceManagementWidget();
    ui->dockWidgetDevices->setWidget(m_devicePanel);
    connect(ui->dockWidgetDevices, &QDockWidget::visibilityChanged, this, &Solvane::onDockWidgetVisible);
    connect(ui->dockWidgetDevices, &QDockWidget::topLevelChanged, this, &Solvane::onDockWidgetFloating);
    connect(ui->actionShowDeviceTree, &QAction::triggered, this, &Solvane::handleShowDeviceTree);
    connect(ui->actionDockDeviceTree, &QAction::triggered, this, &Solvane::handleDockDeviceTree);
    // The information panel sits in the form's layout and stays hidden until a selection, Cancel
    // or an add-devices request shows it.
    m_informationPanel = new DeviceInformation(this);
    ui->horizontalLayoutDevicInformation->addWidget(m_informationPanel);
    m_informationPanel->hide();
}

void Solvane::createModelObjects()
{
    // Made after the pages, so that the window releases them after the
    // pages that use them.
    m_mapModel = new MapModel(this);
    // The builder and the CSV handler get the window as parent after construction, so they are
    // released with the window.
    m_mapBuilder = new MapBuilder();
    m_mapBuilder->setParent(this);
    m_writeInterface = VyrexWriteInterface::instance();
    m_csvHandler = new CsvHandler(m_mapModel);
    m_csvHandler->setParent(this);
    // The bus and the write interface must exist before any page or the builder is given the
    // model.
    Q_CHECK_PTR(m_activity);
    Q_CHECK_PTR(m_writeInterface);
    // All four pages, the builder and the device tree's model share this one MapModel.
    ui->settingsPage->setMapModel(m_mapModel);
    ui->addressPage->setMapModel(m_mapModel);
    ui->testPage->setMapModel(m_mapModel);
    ui->effectsPage->setMapModel(m_mapModel);
    m_mapBuilder->setMapModel(m_mapModel);
    m_devicePanel->getDeviceModel()->setMapModel(m_mapModel);
}

void Solvane::createShortcuts()
{
    // Window-wide shortcuts. D, L and E call slots of this window, and P moves focus to the device
    // tree.
    m_altD = new QShortcut(QKeySequence(QStringLiteral("Alt+D")), this, this, &Solvane::altDslot);
    m_altL = new QShortcut(QKeySequence(QStringLiteral("Alt+L")), this, this, &Solvane::altLslot);
    m_altE = new QShortcut(QKeySequence(QStringLiteral("Alt+E")), this, this, &Solvane::altEslot);
    m_altP = new QShortcut(QKeySequence(QStringLiteral("Alt+P")), this, m_devicePanel,
                           &DeviceManagementWidget::handleSetTreeFocus);
    // Alt+P is also the mnemonic of "&Preferences", which the menu bar would
    // take; the tree focus wins (see eventFilter).
    qApp->installEventFilter(this);
}

// Every connection between the window, its pages, the devices panel, the map
// builder and the task bus, in a fixed order: receivers of one signal run in
// the order connected. Pause and resume requests of the pages, the page index
// and the Add button are direct.
void Solvane::wire()
{
    wireSettingsPage();
    wireAddressPage();
    wireTestAndEffectsPages();
    wireDevicePanel();
    wireWindowFrame();
    wireMapBuilder();
    wireActivity();
    wireInformationPanel();
}

void Solvane::wireSettingsPage()
{
    SettingsPage *page = ui->settingsPage;
    connect(this, &Solvane::selectedDevicesChanged, page, &SettingsPage::handleSelectedDevicesChanged);
    connect(page, &SettingsPage::propertyModified, this, &Solvane::onPropertyModified);
    connect(page, &SettingsPage::signalAllPropertiesReset, this, &Solvane::onClearModifiedFlags);
    connect(page, &SettingsPage::signalPropertiesChanged, this, &Solvane::handlePropertiesChanged);
    connect(page, &SettingsPage::signalDataSupplyIPAddressesChanged, this,
            &Solvane::handleDataSupplyIPAddressesChanged);
    connect(page, &SettingsPage::signalDataSupplyNamesChanged, this, &Solvane::handleDataSupplyNamesChanged);
    connect(page, &SettingsPage::signalDataSupplyUniversesChanged, this,
            &Solvane::handleDataSupplyUniversesChanged);
    connect(page, &SettingsPage::signalSettingsButtonTriggered, this, &Solvane::handleSettingsButtonTriggered);
    connect(page, &SettingsPage::signalDiscoverNVU, this, &Solvane::handleScanEthernetDevicesActionTriggered);
    connect(page, &SettingsPage::signalDiscoverAndReadAll, this, &Solvane::handleScanNetworkForAllDevices);
    connect(page, &SettingsPage::signalUpdateMapName, m_devicePanel, &DeviceManagementWidget::setNetworkMapName);
    connect(page, &SettingsPage::signalClearModel, m_devicePanel->getDeviceModel(), &DeviceModel::handleClearModel);
    connect(page, &SettingsPage::signalUpdateDeviceState, m_devicePanel,
            &DeviceManagementWidget::handleDeviceStateChanged);
    connect(page, &SettingsPage::signalShowAddDevicesWindow, this, &Solvane::handleShowAddDeviceWindow);
    connect(ui->cancelButton, &QPushButton::pressed, this, &Solvane::handleCancelButtonPressed);
    // Direct, so the Add button's work runs inside the button's pressed signal, before the press
    // returns.
    connect(ui->addButton, &QPushButton::pressed, this, &Solvane::handleAddButtonPressed, Qt::DirectConnection);
    // The settings page alone decides when Add may be pressed.
    connect(page, &SettingsPage::signalEnableAddButton, ui->addButton, &QPushButton::setEnabled);
    connect(m_informationPanel, &DeviceInformation::signalAddFixturesClicked, page,
            &SettingsPage::handleAddFixturesClicked);
}

void Solvane::wireAddressPage()
{
    AddressPage *page = ui->addressPage;
    connect(this, &Solvane::selectedLightsChanged, page, &AddressPage::handleTreeViewSelectedLightsChanged);
    connect(this, &Solvane::currentDataSupplysChanged, page, &AddressPage::handleTreeViewSelectedDataSupplysChanged);
    connect(page, &AddressPage::signalDeviceItemDropped, this, &Solvane::handleDeviceItemDroppedOnAddressPage);
    connect(m_devicePanel, &DeviceManagementWidget::signalAddSelectionToMap, page,
            &AddressPage::handleAddSelectionToMap);
    connect(m_devicePanel, &DeviceManagementWidget::signalAddSelectionAtNextAvailable, page,
            &AddressPage::handleAddSelectionAtNextAvailable);
    connect(m_devicePanel, &DeviceManagementWidget::signalRemoveSelectionFromMap, page,
            &AddressPage::handleRemoveSelectionFromMap);
    connect(page, &AddressPage::signalDmxMapSceneSelectionChanged, this, &Solvane::handleDmxMapSceneSelectionChanged);
    connect(page, &AddressPage::signalAddressablePortChanged, this, &Solvane::handleAddressablePortChanged);
    // Direct connections: each pause or resume reaches the task bus inside the page's emit, before
    // the page goes on with its next step.
    connect(page, &AddressPage::signalPauseDeviceControl, m_activity, &NetworkActivity::signalPauseDeviceControl,
            Qt::DirectConnection);
    connect(page, &AddressPage::signalResumeDeviceControl, m_activity, &NetworkActivity::resumeDeviceControl,
            Qt::DirectConnection);
    connect(page, &AddressPage::signalPauseLightControl, m_activity, &NetworkActivity::signalPauseLightControl,
            Qt::DirectConnection);
    connect(page, &AddressPage::signalResumeLightControl, m_activity, &NetworkActivity::signalResumeLightControl,
            Qt::DirectConnection);
    connect(page, &AddressPage::signalProgramFixtureAddresses, this, &Solvane::handleDMXAddressChanged);
    connect(page, &AddressPage::signalProgramUSBFixtureAddresses, this, &Solvane::handleUSBFixtureDMXAddressChanged);
    // The address page hears when the programming of fixture addresses has finished.
    connect(this, &Solvane::signalProgramFixtureAddressesCompleted, page,
            &AddressPage::handleProgramFixtureAddressesCompleted);
}

namespace {

// The test and the effects page share their five connections to the window
// and the task bus.
template <typename Page>
void wireOutputPage(Solvane *window, Page *page, NetworkActivity *activity)
{
    // Page must provide these four members. Both the test page and the effects page do.
    QObject::connect(window, &Solvane::selectedDevicesChanged, page, &Page::handleSelectedDevicesChanged);
    QObject::connect(page, &Page::signalAddressablePortChanged, window, &Solvane::handleSetAddressableState);
    QObject::connect(page, &Page::signalClearAddressableState, window, &Solvane::clearAddressableState);
    QObject::connect(page, &Page::signalPauseDeviceControl, activity, &NetworkActivity::signalPauseDeviceControl,
                     Qt::DirectConnection);
    QObject::connect(page, &Page::signalResumeDeviceControl, activity, &NetworkActivity::resumeDeviceControl,
                     Qt::DirectConnection);
}

} // namespace

void Solvane::wireTestAndEffectsPages()
{
    wireOutputPage(this, ui->testPage, m_activity);
    wireOutputPage(this, ui->effectsPage, m_activity);
    // Only the effects page also pauses and resumes the light control task. The test page has no
    // such connection here.
    connect(ui->effectsPage, &EffectsPage::signalPauseLightControl, m_activity,
            &NetworkActivity::signalPauseLightControl, Qt::DirectConnection);
    connect(ui->effectsPage, &EffectsPage::signalResumeLightControl, m_activity,
            &NetworkActivity::signalResumeLightControl, Qt::DirectConnection);
}

void Solvane::wireDevicePanel()
{
    // Every change of the tree's selection goes to onSelectionChanged.
    connect(m_devicePanel->getTreeView()->selectionModel(), &QItemSelectionModel::selectionChanged, this,
            &Solvane::onSelectionChanged);
    // The tree's selection is read once a change of its rows has finished.
    TreeChangeWatch *changes = m_devicePanel->treeChanges();
    connect(changes, &TreeChangeWatch::changeStarting, this, &Solvane::handleTreeChangeStarting);
    connect(changes, &TreeChangeWatch::resetStarting, this, &Solvane::handleTreeResetStarting);
    connect(changes, &TreeChangeWatch::changeFinished, this, &Solvane::handleTreeChangeFinished);
    DeviceModel *model = m_devicePanel->getDeviceModel();
    // Connected before the settings page is given the tree, so the window hears of leaving rows
    // before any receiver that setDeviceTree may add.
    connect(model, &QAbstractItemModel::rowsAboutToBeRemoved, this, &Solvane::handleDeviceRowsLeaving);
    // The settings page tells the devices that left the tree by its rows.
    ui->settingsPage->setDeviceTree(model);
    connect(m_devicePanel->getReadPropertiesAction(), &QAction::triggered, this,
            &Solvane::handleReadDevicesActionTriggered);
    connect(m_devicePanel->getDiscoverFixturesAction(), &QAction::triggered, this,
            &Solvane::handleScanLightsActionTriggered);
    connect(m_devicePanel->getDiscoverNVUAction(), &QAction::triggered, this,
            &Solvane::handleScanEthernetDevicesActionTriggered);
    connect(m_devicePanel->getDiscoverAllAction(), &QAction::triggered, this,
            &Solvane::handleScanNetworkForAllDevices);
    connect(m_devicePanel, &DeviceManagementWidget::rightClickOnSelectedItemTriggered, this,
            &Solvane::openRightClickMenu);
    // The information panel follows the same selection signal the pages get. Its update comes
    // after the receivers connected earlier in wire.
    connect(this, &Solvane::selectedDevicesChanged, this, &Solvane::setDeviceInformation);
    // Task status from the bus is forwarded (see wireActivity) through this window's own signal to
    // the devices panel.
    connect(this, &Solvane::signalTaskStatus, m_devicePanel, &DeviceManagementWidget::handleTaskStatus);
}

// The dock, navigation and scan-interfaces connections are made where those
// parts are set up (setUpDock, setUpNavigation, the constructor).
void Solvane::wireWindowFrame()
{
    connect(ui->actionShowLightSimulation, &QAction::triggered, this, &Solvane::handleShowLightSimulation);
    connect(ui->actionLimitedBroadcastMode, &QAction::triggered, this, &Solvane::handleLimitedModeChanged);
    connect(ui->actionDirectedBroadcastMode, &QAction::triggered, this, &Solvane::handleDirectedModeChanged);
    connect(ui->actionToggleLightOutput, &QAction::triggered, this, &Solvane::handleToggleLightOutput);
    connect(ui->pushButtonUndo, &QPushButton::clicked, this, &Solvane::onUndo);
    connect(ui->pushButtonApply, &QPushButton::clicked, this, &Solvane::onApply);
}

void Solvane::wireMapBuilder()
{
    // A map change refreshes the settings, effects and address pages. The test page is not told.
    connect(m_mapBuilder, &MapBuilder::signalMapModelChange, ui->settingsPage, &SettingsPage::refreshCurrentPage);
    connect(m_mapBuilder, &MapBuilder::signalMapModelChange, ui->effectsPage, &EffectsPage::refreshCurrentPage);
    connect(m_mapBuilder, &MapBuilder::signalMapModelChange, ui->addressPage, &AddressPage::refreshCurrentPage);
    connect(m_mapBuilder, &MapBuilder::signalDeviceStateChanged, m_devicePanel,
            &DeviceManagementWidget::handleDeviceStateChanged);
    // The output is paused before the warning shows.
    connect(m_mapBuilder, &MapBuilder::signalToggleLightOutput, this, &Solvane::handleToggleLightOutput);
    connect(m_mapBuilder, &MapBuilder::signalToggleLightOutput, this, &Solvane::handleStopLightOutputAlert);
    // The builder's wait timer is handled by the settings page.
    connect(m_mapBuilder, &MapBuilder::signalWaitTimer, ui->settingsPage, &SettingsPage::handleWaitTimer);
}

void Solvane::wireActivity()
{
    connect(m_activity, &NetworkActivity::signalDeviceControlTaskEnded, this, &Solvane::handleDeviceControlTaskEnded);
    connect(m_activity, &NetworkActivity::signalDataSupplyNameChanged, this, &Solvane::handleDataSupplyNameChanged);
    connect(m_activity, &NetworkActivity::signalDataSupplyUniverseChanged, this,
            &Solvane::handleDataSupplyUniverseChanged);
    connect(m_activity, &NetworkActivity::signalDataSupplyIPChanged, this, &Solvane::handleDataSupplyIPChanged);
    connect(m_activity, &NetworkActivity::signalPropertiesChangedCompleted, this,
            &Solvane::handlePropertiesChangedCompleted);
    // Signal-to-signal: the window re-emits the bus's status, and wireDevicePanel routes it on to
    // the panel.
    connect(m_activity, &NetworkActivity::signalTaskStatus, this, &Solvane::signalTaskStatus);
    // The builder hears of a finished read before the window does, because receivers run in the
    // order they were connected.
    connect(m_activity, &NetworkActivity::signalDeviceReadEnd, m_mapBuilder, &MapBuilder::handleDeviceReadEnd);
    connect(m_activity, &NetworkActivity::signalDeviceReadEnd, this, &Solvane::handleDeviceReadEnd);
    connect(m_activity, &NetworkActivity::signalDeviceWriteEnd, m_mapBuilder, &MapBuilder::handleDeviceWriteEnd);
    // Direct, so the bus knows the new page index inside setActivePage, before showPage runs.
    connect(this, &Solvane::signalActivePageIndex, m_activity, &NetworkActivity::forwardActivePageIndex,
            Qt::DirectConnection);
}

void Solvane::wireInformationPanel()
{
    // Both the discover action and the discover-and-read action of the panel start the same
    // fixture scan handler.
    connect(m_informationPanel, &DeviceInformation::signalDiscoverFixturesAction, this,
            &Solvane::handleScanLightsActionTriggered);
    connect(m_informationPanel, &DeviceInformation::signalDiscoverAndReadAction, this,
            &Solvane::handleScanLightsActionTriggered);
    connect(m_informationPanel, &DeviceInformation::signalRemoveDeviceAction, this,
            &Solvane::handleRemoveDeviceActionTriggered);
}

// Installed on the whole application. It acts only on ShortcutOverride events of widgets in this
// window, which come before shortcuts and menu mnemonics are matched. Keys of other windows, such
// as dialogs, pass through untouched.
bool Solvane::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::ShortcutOverride && watched->isWidgetType()
        && static_cast<QWidget *>(watched)->window() == this) {
        auto *key = static_cast<QKeyEvent *>(event);
        // When the key combination equals Alt+P, the filter moves focus to the tree itself and
        // consumes the event, so nothing else gets this override.
        if (QKeySequence(key->keyCombination()) == m_altP->key()) {
            m_devicePanel->handleSetTreeFocus();
            event->accept();
            return true;
        }
    }
    return QMainWindow::eventFilter(watched, event);
}

void Solvane::selectFirstTreeRow()
{
    m_devicePanel->resortTree();
    QTreeView *view = m_devicePanel->getTreeView();
    // On an empty model, index(0, 0) is invalid and the current index is left as it is.
    const QModelIndex first = view->model()->index(0, 0);
    if (first.isValid())
        view->setCurrentIndex(first);
}

void Solvane::updateWindowTitle()
{
    // The title comes from the version module alone.
    setWindowTitle(SolvaneVersion::windowTitle());
}

void Solvane::setActivePage(QAction *action)
{
    // The pages left first: what they paused is resumed before the page
    // shown pauses its own.
    const auto tell = [this, action](bool current) {
        // Example for the test action: tell(false) deactivates settings, address and effects, the
        // three pages for which "is this the action" is false. tell(true) then activates the test
        // page alone.
        if ((action == ui->actionSettings) == current)
            ui->settingsPage->setActive(current);
        if ((action == ui->actionAddress) == current)
            ui->addressPage->setActive(current);
        if ((action == ui->actionTest) == current)
            ui->testPage->setActive(current);
        if ((action == ui->actionEffects) == current)
            ui->effectsPage->setActive(current);
    };
    tell(false);
    tell(true);
    // The effect engine is stopped for every page but effects, and released (argument false) when
    // effects is chosen.
    ui->effectsPage->stopEffectEngine(action != ui->actionEffects);
    if (action == ui->actionTest) {
        ui->testPage->initializeChannelGrouping();
        // Calls the bus's forwardActivePageIndex directly with 2. This is the same receiver that
        // signalActivePageIndex reaches for the other pages.
        Q_EMIT m_activity->forwardActivePageIndex(2);
    } else if (action == ui->actionEffects) {
        Q_EMIT signalActivePageIndex(3);
    } else if (action == ui->actionSettings) {
        Q_EMIT signalActivePageIndex(0);
        // Showing the settings page also resumes device control, with a default-constructed
        // argument.
        m_activity->resumeDeviceControl({});
    } else if (action == ui->actionAddress) {
        Q_EMIT signalActivePageIndex(1);
    }
}

void Solvane::onToolbarAction(QAction *action)
{
    // Guards against a null action.
    if (!action)
        return;
    // Unapplied edits on the settings page: the page asks, and a closed
    // question keeps the user there. While it is open the window decides:
    // what the tree does meanwhile (rows leaving, a reset, a scan) is read
    // once it is answered, on the page it was asked on, before any other
    // page hears of the selection.
    if (ui->settingsPage->isActive() && action != ui->actionSettings && ui->settingsPage->hasModifiedProperties()) {
        // m_decidingSelection stays true only while the page's question is open.
        // QScopedValueRollback restores the earlier value when the block ends, even if the
        // question throws.
        bool leave = false;
        {
            const QScopedValueRollback deciding(m_decidingSelection, true);
            leave = ui->settingsPage->checkForUnsavedChanges();
        }
        // A selection change that arrived while the question was open is read now, while the
        // settings page is still the current page.
        if (m_selectionPending)
            readSelectionNow();
        if (!leave) {
            // The recursive call takes the settings path without a question, because the action is
            // settings. With this window's signals blocked, onSettings' selectedDevicesChanged
            // reaches no page.
            const QSignalBlocker blocker(this);
            onToolbarAction(ui->actionSettings);
            // The exclusive group has already checked the action the user picked, so settings must
            // be checked again by hand.
            ui->actionSettings->setChecked(true);
            return;
        }
    }
    setActivePage(action);
    // The stack index comes from each action's data. The indices used here are 0 settings, 1
    // address, 2 test and 3 effects.
    showPage(action->data().toInt());
}

void Solvane::showPage(int index)
{
    ui->stackedWidgetPages->setCurrentIndex(index);
    // Focus moves into the page shown, so keys go there and not to the page left.
    if (QWidget *page = ui->stackedWidgetPages->currentWidget())
        page->setFocus(Qt::OtherFocusReason);
    switch (index) {
    case 0:
        onSettings();
        break;
    case 1:
        onAddress();
        break;
    // Indices 2 and 3, the test and effects pages, hide the button bar and only receive the
    // selection.
    default:
        ui->frameButtonBar->hide();
        Q_EMIT selectedDevicesChanged(m_selectedLights, m_selectedDataSupplyPorts, m_selectedNetworkInterfaces.keys());
        break;
    }
}

void Solvane::onSettings()
{
    ui->frameButtonBar->show();
    // The settings page drives no addressable state, so any state left by another page is cleared
    // on arrival.
    clearAddressableState();
    Q_EMIT selectedDevicesChanged(m_selectedLights, m_selectedDataSupplyPorts, m_selectedNetworkInterfaces.keys());
}

void Solvane::onAddress()
{
    ui->frameButtonBar->hide();
    // The current data supply and its port are taken from the tree and sent before the lights, so
    // the page knows the supply before it gets the fixtures.
    const std::pair<quint64, int> current = currentSupplyAndPort();
    Q_EMIT currentDataSupplysChanged(current.first, current.second);
    // The page takes the tree's selection as it is, an empty one too: a
    // fixture it held from an earlier visit must not be placed or written
    // when the tree no longer shows it selected.
    Q_EMIT selectedLightsChanged(m_selectedLights);
    Q_EMIT selectedDevicesChanged(m_selectedLights, m_selectedDataSupplyPorts, m_selectedNetworkInterfaces.keys());
}

void Solvane::onTest()
{
    // Used for both the test page and the effects page: button bar hidden, selection sent again.
    ui->frameButtonBar->hide();
    Q_EMIT selectedDevicesChanged(m_selectedLights, m_selectedDataSupplyPorts, m_selectedNetworkInterfaces.keys());
}

void Solvane::onEffects()
{
    onTest();
}

void Solvane::onApply()
{
    // Apply and Undo act only while the settings page is shown.
    if (ui->stackedWidgetPages->currentIndex() != 0)
        return;
    // The buttons are reset only when the apply succeeds. After a failure Apply and Undo stay
    // visible, so the user can try again or undo.
    if (ui->settingsPage->applyProperties())
        updateButtonBar(false);
}

void Solvane::onUndo()
{
    if (ui->stackedWidgetPages->currentIndex() != 0)
        return;
    ui->settingsPage->undoProperties();
    updateButtonBar(false);
}

void Solvane::handleCancelButtonPressed()
{
    // Cancel brings back the information panel, refreshed, when a light or a data-supply port is
    // selected, and hides it otherwise. The settings page then drops its add state.
    if (!m_selectedLights.isEmpty() || !m_selectedDataSupplyPorts.isEmpty()) {
        refreshDeviceInformation();
        m_informationPanel->show();
    } else {
        m_informationPanel->hide();
    }
    ui->settingsPage->handleCancelButtonPressed();
    updateButtonBar(false);
}

void Solvane::handleAddButtonPressed()
{
    // Emits the settings page's own signal from here. The page's receivers run before the
    // Cancel-like reset that follows.
    Q_EMIT ui->settingsPage->signalAddButtonClicked();
    handleCancelButtonPressed();
}

void Solvane::handleShowAddDeviceWindow()
{
    ui->scanSelectedButton->hide();
    m_informationPanel->setDiscoverButtonVisible(false);
    m_informationPanel->setAddFixturesButtonVisible(false);
    // The title depends only on whether a network interface is selected.
    m_informationPanel->setTitle(m_selectedNetworkInterfaces.isEmpty() ? tr("Add fixture devices")
                                                                       : tr("Add Ethernet devices"));
    m_informationPanel->show();
    ui->cancelButton->show();
    ui->addButton->show();
}

void Solvane::updateButtonBar(bool modified)
{
    // Cancel, Add and scan-selected are always hidden first. Example: nothing modified, one light
    // selected and no interface selected, so only scan-selected is shown. With an interface also
    // selected, nothing is shown.
    ui->cancelButton->hide();
    ui->addButton->hide();
    ui->scanSelectedButton->hide();
    if (modified) {
        ui->pushButtonApply->show();
        ui->pushButtonUndo->show();
        return;
    }
    ui->pushButtonApply->hide();
    ui->pushButtonUndo->hide();
    const bool devicesSelected = !m_selectedLights.isEmpty() || !m_selectedDataSupplyPorts.isEmpty();
    ui->scanSelectedButton->setVisible(m_selectedNetworkInterfaces.isEmpty() && devicesSelected);
}

void Solvane::disablePages()
{
    // Turns off input on all four pages at once.
    ui->settingsPage->setEnabled(false);
    ui->addressPage->setEnabled(false);
    ui->testPage->setEnabled(false);
    ui->effectsPage->setEnabled(false);
}

void Solvane::confirmFactoryReset()
{
    const QString deviceName = m_informationPanel->getDeviceName();
    PromptMessage message;
    message.icon = QMessageBox::Question;
    // The device name comes from the information panel and appears in both the title and the text.
    message.title = tr("Reset %1 to Factory Default Settings?").arg(deviceName);
    message.text = tr("Are you sure you want to reset the %1 to its factory settings? This will erase all current "
                      "settings. This action cannot be undone.\n\nIf the IP Address has been changed, then you will "
                      "need to close and restart %2.")
                       .arg(deviceName, SolvaneVersion::kProductName);
    message.customButtons = {{tr("Restore to Factory Settings"), QMessageBox::ActionRole, kFactoryResetButtonWidth}};
    message.buttons = QMessageBox::Cancel;
    // Index 0 is the only custom button, Restore. Cancel or closing the box gives another result
    // and leaves the device untouched. The box gets no parent widget.
    if (Prompter::current()->message(nullptr, message).customIndex != 0)
        return;
    // After the reset every device is read again, so the tree and pages show the new state.
    Comm::instance()->resetAll();
    handleReadDevicesActionTriggered(true);
}

void Solvane::showStartupBehaviorDialog(bool atStartup)
{
    UserSettings settings;
    StartupBehaviorDialog dialog(this);
    dialog.setDiscoverAutomatically(settings.getDiscoverReadAtStartup());
    dialog.setQueryAtStartup(settings.getQueryStartupBehavior());
    // At start-up the "ask at start-up" option is shown and saved. From the Preferences menu it is
    // hidden and left unchanged.
    dialog.setQueryOptionVisible(atStartup);
    // A rejected dialog saves nothing.
    if (dialog.exec() != QDialog::Accepted)
        return;
    settings.setDiscoverReadAtStartup(dialog.isDiscoverAutomatically());
    if (atStartup)
        settings.setQueryStartupBehavior(dialog.getQueryAtStartup());
}

void Solvane::handleStartupBehaviorDialog(bool)
{
    showStartupBehaviorDialog(false);
}

void Solvane::handleLogFilesPreferencesDialog()
{
    UserSettings settings;
    LogFilesPreferencesDialog dialog(this);
    dialog.setLogDirectory(settings.getLogDirectoryPath());
    dialog.setMaxLogFiles(settings.getMaxLogFiles());
    dialog.setKeepAllLogFiles(settings.getKeepAllLogFiles());
    if (dialog.exec() != QDialog::Accepted)
        return;
    // The old folder is read before the new one is stored. The new folder is kept even when the
    // move fails, and the warning then names the log path this run keeps writing to.
    const QString previousFolder = settings.getLogDirectoryPath();
    const QString folder = dialog.getLogDirectory();
    settings.setLogDirectoryPath(folder);
    settings.setMaxLogFiles(dialog.getMaxLogFiles());
    settings.setKeepAllLogFiles(dialog.getKeepAllLogFiles());
    // A move is tried only when the folder changed.
    if (folder == previousFolder || LogFile::moveTo(folder))
        return;
    Prompt::warning(this, tr("Log Files"),
                    tr("The running log could not be copied to %1.\nThis run keeps writing to %2.")
                        .arg(folder, LogFile::currentLogFilePath()));
}

void Solvane::handleSortingDefaultsDialog()
{
    UserSettings settings;
    SortingDefaultsDialog dialog(this);
    dialog.setEthernetRole(settings.getEthernetSortRole());
    dialog.setFixtureRole(settings.getFixtureSortRole());
    dialog.setAscending(settings.getSortAscending());
    if (dialog.exec() != QDialog::Accepted)
        return;
    // Stored only when the dialog is accepted. The tree itself takes these roles when
    // initLogFileAndPreferences runs.
    settings.setEthernetSortRole(dialog.getEthernetRole());
    settings.setFixtureSortRole(dialog.getFixtureRole());
    settings.setSortAscending(dialog.isAscending());
}

void Solvane::handleDefaultFolderDialog()
{
    UserSettings settings;
    DefaultFolderDialog dialog(this);
    dialog.setDefaultFolder(settings.getDefaultFolder());
    if (dialog.exec() == QDialog::Accepted)
        settings.setDefaultFolder(dialog.getDefaultFolder());
}

void Solvane::handleAboutActionTriggered(bool)
{
    AboutDialog::showAboutDialog(this);
}

void Solvane::handleExitButtonClicked(bool)
{
    // Closing goes through closeEvent, so the lights-on question there can keep the program
    // running.
    QApplication::closeAllWindows();
}

QString Solvane::askCsvSaveName(const QString &caption, const QString &name)
{
    // The proposed file sits in the user's default folder. An empty result means no file was
    // chosen, and the callers stop.
    const QString proposed = QDir(UserSettings().getDefaultFolder()).filePath(name);
    const QString chosen = Prompter::current()->saveFileName(this, caption, proposed,
                                                             tr("CSV Files (*.csv);;All Files (*.*)"));
    // A name typed without ".csv" gets it, as Save Map gives ".map": the
    // import takes only ".csv" files.
    return Prompt::savedFileName(this, chosen, kCsvSuffix);
}

void Solvane::connectCsvProgress()
{
    // UniqueConnection: each export or import calls this again, and without it every call would
    // add another connection, so each progress step would be handled several times.
    connect(m_csvHandler, &CsvHandler::progressUpdated, this, &Solvane::handleProgressUpdated, Qt::UniqueConnection);
    connect(m_csvHandler, &CsvHandler::progressStarted, this, &Solvane::handleProgressStarted, Qt::UniqueConnection);
    connect(m_csvHandler, &CsvHandler::progressTextChanged, this, &Solvane::handleProgressTextChanged,
            Qt::UniqueConnection);
}

void Solvane::closeProgressDialog()
{
    // Deleting a null pointer does nothing, so this may run when no dialog exists, and may run
    // twice.
    delete m_progressDialog;
    m_progressDialog = nullptr;
}

// Every CSV operation closes its progress dialog whatever the outcome: a
// modal dialog without a close button must never outlive its operation.
void Solvane::handleExportCsvActionTriggered(bool)
{
    const QString fileName = askCsvSaveName(tr("Save To a CSV File"), kExportFileName);
    // A cancelled save dialog or a missing handler ends the action before any progress is
    // connected.
    if (fileName.isEmpty() || !m_csvHandler)
        return;
    connectCsvProgress();
    const bool exported = m_csvHandler->exportCsv(fileName);
    // The export runs synchronously, and its progress dialog is removed as soon as it returns,
    // before any message about the result.
    closeProgressDialog();
    if (exported)
        qCDebug(lcApp, "CSV Export Completed");
    else
        tellExportFailed(this, fileName);
}

void Solvane::handleExportSelectedToCsvActionTriggered(bool)
{
    const QString fileName = askCsvSaveName(tr("Save Selected To a CSV File"), kExportFileName);
    if (fileName.isEmpty() || !m_csvHandler)
        return;
    connectCsvProgress();
    // Exports only the current tree selection: lights, data-supply ports and selected interfaces.
    const bool exported = m_csvHandler->exportSelectedCsv(fileName, m_selectedLights, m_selectedDataSupplyPorts,
                                                          m_selectedNetworkInterfaces.keys());
    closeProgressDialog();
    if (!exported) {
        qCDebug(lcApp, "CSV Export Failed");
        tellExportFailed(this, fileName);
    }
}

void Solvane::handleLightingProfileTriggered(bool)
{
    const QString fileName = askCsvSaveName(tr("Save To a CSV File"), kLightingProfileFileName);
    if (fileName.isEmpty() || !m_csvHandler)
        return;
    connectCsvProgress();
    // The lighting profile is written as a CSV file under its own default name.
    const bool exported = m_csvHandler->exportLightingProfile(fileName);
    closeProgressDialog();
    if (!exported) {
        qCDebug(lcApp, "Lighting profile failed");
        tellExportFailed(this, fileName);
    }
}

void Solvane::handleImportCsvActionTriggered(bool)
{
    // Files are offered from the default folder, filtered to CSV.
    const QString fileName = Prompter::current()->openFileName(this, tr("Select a CSV File"),
                                                               UserSettings().getDefaultFolder(),
                                                               tr("CSV Files (*.csv)"));
    // Only a lower-case ".csv" name is taken.
    if (fileName.isEmpty() || !fileName.endsWith(QStringLiteral(".csv")) || !m_csvHandler)
        return;
    connectCsvProgress();
    const bool imported = m_csvHandler->importCsv(fileName);
    // The dialog is removed before the result is logged, whatever the outcome.
    closeProgressDialog();
    // A failed import has been told by the handler's own boxes (rejected
    // header, or the user declined to import rows with errors).
    if (!imported)
        qCDebug(lcApp, "CSV Import Failed");
}

void Solvane::handleProgressStarted(int minimum, int maximum, QString windowText)
{
    // A dialog still open from an earlier operation is deleted first, so at most one exists.
    closeProgressDialog();
    // Parented to the window. Modal, with the cancel button removed, it blocks the window until
    // closeProgressDialog deletes it.
    m_progressDialog = new OperationProgressDialog(this);
    m_progressDialog->setObjectName(QStringLiteral("progressDialog"));
    m_progressDialog->setCancelButton(nullptr);
    m_progressDialog->setModal(true);
    m_progressDialog->show();
    // Set after show(). Until then the dialog has the busy range it was built with.
    m_progressDialog->setRange(minimum, maximum);
    m_progressDialog->setWindowTitle(windowText);
    // The operation runs in this thread, so processing events here lets the new dialog paint
    // before the work goes on.
    QCoreApplication::processEvents();
}

void Solvane::handleProgressUpdated(int current)
{
    if (!m_progressDialog)
        return;
    m_progressDialog->setValue(current);
    // Processing events may run other handlers, closeProgressDialog among them, so the pointer is
    // checked again before it is used.
    QCoreApplication::processEvents();
    // Example: with range 0..10, an update of 10 deletes the dialog right away. An operation that
    // never reaches its maximum is closed by its caller instead.
    if (m_progressDialog && current == m_progressDialog->maximum())
        closeProgressDialog();
}

void Solvane::handleProgressTextChanged(QString text)
{
    // An empty text leaves the title as it is.
    if (text.isEmpty() || !m_progressDialog)
        return;
    m_progressDialog->setWindowTitle(text);
    QCoreApplication::processEvents();
}

void Solvane::handleShowLightSimulation()
{
    // Each trigger replaces the window. The old one is deleted later by the event loop, so a
    // window still inside its own event is not deleted under it.
    if (m_simulationWindow) {
        m_simulationWindow->deleteLater();
        m_simulationWindow = nullptr;
    }
    // Parented to the main window. The string is its title.
    auto *simulation = new LightSim(m_mapModel, this, tr("Light Simulation"), 0);
    m_simulationWindow = simulation;
    // A tool window of the main window: it stays above the main window but
    // never above the program's own modal boxes, which would then be hidden
    // behind it while they block the main window.
    simulation->setWindowFlags((simulation->windowFlags() | Qt::Dialog | Qt::WindowTitleHint)
                               & ~(Qt::WindowContextHelpButtonHint | Qt::WindowStaysOnTopHint));
    // The simulation follows the lights compiled by the effects page and the tree selection.
    connect(ui->effectsPage, &EffectsPage::signalPropertiesCompiled, simulation, &LightSim::updateLights);
    connect(this, &Solvane::selectedDevicesChanged, simulation, &LightSim::handleSelectedDevicesChanged);
    // When the window finishes, only the pointer is cleared here.
    connect(simulation, &QDialog::finished, this, &Solvane::handleCloseLightSimulation);
    // The current selection is sent at once so the new window starts in step. Every other receiver
    // of this signal, the pages included, gets it again too.
    Q_EMIT selectedDevicesChanged(m_selectedLights, m_selectedDataSupplyPorts, m_selectedNetworkInterfaces.keys());
    simulation->show();
}

void Solvane::handleCloseLightSimulation()
{
    m_simulationWindow = nullptr;
}

void Solvane::openRightClickMenu()
{
    // The tree's context menu opens only while the settings page is active.
    if (ui->settingsPage->isActive())
        m_devicePanel->showContextMenu();
}

void Solvane::handleEmitLogMsg(QString) {}

void Solvane::handleShowDeviceTree(bool)
{
    // Toggles the dock's visibility.
    ui->dockWidgetDevices->setVisible(!ui->dockWidgetDevices->isVisible());
}

void Solvane::handleDockDeviceTree(bool dock)
{
    // True makes the dock float, false docks it again.
    ui->dockWidgetDevices->setFloating(dock);
}

void Solvane::onDockWidgetVisible(bool visible)
{
    // The action's text follows the dock's actual visibility.
    ui->actionShowDeviceTree->setText(visible ? tr("Hide Device Tree") : tr("Show Device Tree"));
}

void Solvane::onDockWidgetFloating(bool floating)
{
    // The dock action is enabled only while the dock floats.
    ui->actionDockDeviceTree->setEnabled(floating);
}

void Solvane::applyBroadcastMode(bool limited)
{
    // The stored setting, the network manager and both actions change together. The two actions
    // always hold opposite states.
    UserSettings().setLimitedBroadcastMode(limited);
    NetworkManager::instance()->setLimitedBroadcast(limited);
    ui->actionLimitedBroadcastMode->setChecked(limited);
    ui->actionDirectedBroadcastMode->setChecked(!limited);
}

void Solvane::handleLimitedModeChanged(bool checked)
{
    applyBroadcastMode(checked);
}

void Solvane::handleDirectedModeChanged(bool checked)
{
    // Unchecking directed mode means limited mode. Example: unchecking directed passes false, so
    // limited becomes true and directed shows unchecked.
    applyBroadcastMode(!checked);
}

void Solvane::initLogFileAndPreferences()
{
    UserSettings settings;
    const bool limited = settings.getLimitedBroadcastMode();
    // Same effect as applyBroadcastMode but reads the stored value and writes nothing back.
    NetworkManager::instance()->setLimitedBroadcast(limited);
    ui->actionLimitedBroadcastMode->setChecked(limited);
    ui->actionDirectedBroadcastMode->setChecked(!limited);
    // The run log is opened with the stored folder, count limit and keep-all flag.
    LogFile::open(settings.getLogDirectoryPath(), settings.getMaxLogFiles(), settings.getKeepAllLogFiles());
    m_devicePanel->setSortRoles(settings.getEthernetSortRole(), settings.getFixtureSortRole());
    m_devicePanel->setSortAscending(settings.getSortAscending());
}

bool Solvane::lightOutputMayBeRunning() const
{
    const int page = ui->stackedWidgetPages->currentIndex();
    // Light data counts as flowing on the effects page (index 3), and on the address page (index
    // 1) only while lights are selected. Example: address page with no lights selected gives
    // false, so the window closes without a question.
    return page == 3 || (page == 1 && !m_selectedLights.isEmpty());
}

void Solvane::closeEvent(QCloseEvent *event)
{
    // Ignored first, so that any early return (the answer No) keeps the window open.
    // QWidget::closeEvent accepts the event.
    event->ignore();
    if (lightOutputMayBeRunning()) {
        // Yes is also the default button.
        const auto answer = Prompt::question(
            this, tr("Light are 'On'"),
            QStringLiteral("Currently light data is being sent to fixtures.\nYou can navigate to 'Settings' page to "
                           "stop light data before exit.\nDo you want to exit ?"),
            QMessageBox::Yes | QMessageBox::No, QMessageBox::Yes);
        if (answer != QMessageBox::Yes)
            return;
    }
    QMainWindow::closeEvent(event);
}

void Solvane::stopLightOutput()
{
    // The flag limits the stop to one call per run, whether it comes from quit() or from the
    // destructor.
    if (m_lightOutputStopped)
        return;
    m_lightOutputStopped = true;
    m_activity->shutdownLightOutput();
}

void Solvane::quit()
{
    UserSettings settings;
    // The broadcast mode is saved from the action's checked state. sync() writes it to storage at
    // once.
    settings.setLimitedBroadcastMode(ui->actionLimitedBroadcastMode->isChecked());
    settings.sync();
    stopLightOutput();
    // No device task may still run (or be left half-way) once the window and
    // the model it fills are gone.
    m_activity->shutdownDeviceControl();
}
