/*
 * Runs the DMX addressing page for one supply port. A tree selection reaches
 * handleTreeViewSelectedDataSupplysChanged, which asks about unapplied moves when the port changes
 * and then calls setAddressablePort. That in turn calls refreshCurrentPage, which shows the
 * incomplete-scan banner or pauses device control, and resumes what was paused for any other
 * supply. Fixture selection moves between the tree and the map scene with signals blocked so that
 * it is not echoed back. attemptProgramFixtureAddresses collects moved fixtures into
 * m_pendingAddresses and emits a program request; the completion handler then writes the new
 * addresses into the model. m_active gates most handlers, and leaving the page resumes what it
 * paused.
 */
#include "addresspage.h"

#include "datasupply.h"
#include "dmxlog.h"
#include "dmxmapchannel.h"
#include "dmxmapconstants.h"
#include "dmxmapfixture.h"
#include "dmxmapscene.h"
#include "dmxmapview.h"
#include "dmxmapzoom.h"
#include "light.h"
#include "mapmodel.h"
#include "notificationbanner.h"
#include "prompter.h"
#include "propertynames.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QListView>
#include <QMenu>
#include <QPushButton>
#include <QSplitter>
#include <QVBoxLayout>

namespace {

constexpr int kSplitterStretchIndex = 1;
constexpr int kSplitterStretch = 3;
constexpr int kSplitterPaneSize = 448;
constexpr int kMapMinimumWidth = 190;
constexpr int kActionButtonMinimumWidth = 138;
constexpr int kProgramButtonMinimumWidth = 200;
constexpr int kPortLabelWeight = 700;
constexpr int kPortLabelIndent = 2;
constexpr int kBannerRowSpacing = 6;
constexpr int kBodySpacing = 6;
constexpr int kBodyMargin = 9;

const QString kAddressCategory = QStringLiteral("address");
const QString kApplyChangesTitle = QStringLiteral("Apply changes");
const QString kApplyChangesText = QStringLiteral(
    "Changes made on this NVU/port have not been applied and will be lost. Do you want to apply your changes?");
const QString kClearChanges = QStringLiteral("Clear changes");
const QString kApplyChanges = QStringLiteral("Apply changes");
const QString kNoReprogrammingTitle = QStringLiteral("No Reprogramming Needed");
const QString kNoFixturesText = QStringLiteral("There are no fixtures on the map.");
const QString kAllOriginalText = QStringLiteral(
    "The fixtures on the map are all at their original DMX addresses, so there is no reprogramming needed.");
const QString kProgramTitle = QStringLiteral("Program Addresses");
const QString kProgramText = QStringLiteral("Are you sure you want to program these fixtures?");
const QString kCompleteTitle = QStringLiteral("Addressing Complete");
const QString kCompleteText = QStringLiteral("Addressing Completed Successfully.");
const QString kErrorTitle = QStringLiteral("Error");
const QString kNotAllProgrammedText = QStringLiteral("Not all fixtures programmed successfully.");

} // namespace

// Pointers to the widgets and layouts setupForm creates; Qt parents own the widgets, and the
// struct only points at them.
struct AddressPage::Form
{
    QVBoxLayout *verticalLayout_2 = nullptr;
    QVBoxLayout *verticalLayout_4 = nullptr;
    QHBoxLayout *horizontalLayoutNotificationBanner = nullptr;
    QHBoxLayout *horizontalLayoutDeviceInformation = nullptr;
    QVBoxLayout *verticalLayout_3 = nullptr;
    QSplitter *splitter = nullptr;
    QWidget *widgetMapAndMenu = nullptr;
    QLabel *portLabel = nullptr;
    QLabel *fixturesCountLabel = nullptr;
    QLabel *labelZoom = nullptr;
    QComboBox *zoomComboBox = nullptr;
    QPushButton *actionButton = nullptr;
    DmxMapView *mapView = nullptr;
    QPushButton *programAddressesButton = nullptr;
};

// Order matters: setupForm creates the widgets, and the scene and banner exist before connectForm
// connects to them.
AddressPage::AddressPage(QWidget *parent) : QWidget(parent), m_form(std::make_unique<Form>())
{
    // Registered so that QSet<quint64> can travel through queued signal connections.
    qRegisterMetaType<QSet<quint64>>("QSet<quint64>");
    setupForm();
    m_form->actionButton->setLayoutDirection(Qt::RightToLeft);
    m_form->zoomComboBox->setView(new QListView(m_form->zoomComboBox));
    m_scene = new DmxMapScene(false, this);
    m_form->mapView->setScene(m_scene);
    m_scene->buildGrid(1);
    m_scene->setGridCellsSelectable(false);
    m_form->splitter->setStretchFactor(kSplitterStretchIndex, kSplitterStretch);
    m_form->splitter->setSizes({kSplitterPaneSize, kSplitterPaneSize});
    buildActionMenu();
    // Alt+M clicks the action button, which opens the action menu.
    m_form->actionButton->setShortcut(QKeySequence(Qt::ALT | Qt::Key_M));
    m_banner = new NotificationBanner(this);
    connectForm();
    // setupForm chose the default zoom before the combo box was connected, so the scale is applied
    // here by hand.
    handleZoomComboBoxCurrentIndexChanged(m_form->zoomComboBox->currentIndex());
    m_banner->hide();
    // The program button stays hidden until a fixture on the map has moved from its original
    // channel.
    m_form->programAddressesButton->hide();
}

AddressPage::~AddressPage()
{
    // The scene goes first, while the page is still whole: deleting selected
    // cells reports a selection change to the page.
    disconnect(m_scene, nullptr, this, nullptr);
    // The view lets go of the scene before the scene is deleted.
    m_form->mapView->setScene(nullptr);
    delete m_scene;
}

// Builds a banner row and a device-information row, then a body with a splitter whose single pane
// holds the header controls and the map, and finally a right-aligned program button row.
void AddressPage::setupForm()
{
    Form &f = *m_form;
    setObjectName(QStringLiteral("AddressPage"));
    setWindowTitle(QStringLiteral("Form"));
    f.verticalLayout_2 = new QVBoxLayout(this);
    f.verticalLayout_2->setObjectName(QStringLiteral("verticalLayout_2"));
    f.verticalLayout_2->setSpacing(0);
    f.verticalLayout_2->setContentsMargins(0, 0, 0, 0);
    f.verticalLayout_4 = new QVBoxLayout();
    f.verticalLayout_4->setObjectName(QStringLiteral("verticalLayout_4"));
    f.verticalLayout_4->setSpacing(0);
    f.horizontalLayoutNotificationBanner = new QHBoxLayout();
    f.horizontalLayoutNotificationBanner->setObjectName(QStringLiteral("horizontalLayoutNotificationBanner"));
    f.horizontalLayoutNotificationBanner->setSpacing(kBannerRowSpacing);
    f.horizontalLayoutDeviceInformation = new QHBoxLayout();
    f.horizontalLayoutDeviceInformation->setObjectName(QStringLiteral("horizontalLayoutDeviceInformation"));
    f.verticalLayout_4->addLayout(f.horizontalLayoutNotificationBanner);
    f.verticalLayout_4->addLayout(f.horizontalLayoutDeviceInformation);
    f.verticalLayout_2->addLayout(f.verticalLayout_4);
    f.verticalLayout_3 = new QVBoxLayout();
    f.verticalLayout_3->setObjectName(QStringLiteral("verticalLayout_3"));
    f.verticalLayout_3->setSpacing(kBodySpacing);
    f.verticalLayout_3->setContentsMargins(kBodyMargin, kBodyMargin, kBodyMargin, kBodyMargin);
    f.verticalLayout_2->addLayout(f.verticalLayout_3);

    f.splitter = new QSplitter(Qt::Horizontal, this);
    f.splitter->setObjectName(QStringLiteral("splitter"));
    f.splitter->setChildrenCollapsible(false);
    f.splitter->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    f.widgetMapAndMenu = new QWidget(f.splitter);
    f.widgetMapAndMenu->setObjectName(QStringLiteral("widgetMapAndMenu"));
    f.widgetMapAndMenu->setMinimumWidth(kMapMinimumWidth);
    auto *paneLayout = new QVBoxLayout(f.widgetMapAndMenu);
    paneLayout->setContentsMargins(0, 0, 0, 0);
    auto *header = new QHBoxLayout();
    header->setObjectName(QStringLiteral("horizontalLayout"));
    f.portLabel = new QLabel(tr("Port"), f.widgetMapAndMenu);
    f.portLabel->setObjectName(QStringLiteral("portLabel"));
    QFont bold = f.portLabel->font();
    bold.setWeight(QFont::Weight(kPortLabelWeight));
    f.portLabel->setFont(bold);
    f.portLabel->setAlignment(Qt::AlignCenter);
    f.portLabel->setIndent(kPortLabelIndent);
    f.fixturesCountLabel = new QLabel(f.widgetMapAndMenu);
    f.fixturesCountLabel->setObjectName(QStringLiteral("fixturesCountLabel"));
    f.labelZoom = new QLabel(tr("Zoom:"), f.widgetMapAndMenu);
    f.labelZoom->setObjectName(QStringLiteral("labelZoom"));
    f.zoomComboBox = new QComboBox(f.widgetMapAndMenu);
    f.zoomComboBox->setObjectName(QStringLiteral("zoomComboBox"));
    f.zoomComboBox->addItems(DmxMapZoom::kEntries);
    f.zoomComboBox->setCurrentIndex(DmxMapZoom::kDefaultIndex);
    // The spaces pad the text, and the right-to-left direction set in the constructor puts the
    // arrow icon after it.
    f.actionButton = new QPushButton(tr("  Add to map  "), f.widgetMapAndMenu);
    f.actionButton->setObjectName(QStringLiteral("actionButton"));
    f.actionButton->setIcon(QIcon(QStringLiteral(":/Resources/dnarrow.png")));
    f.actionButton->setMinimumWidth(kActionButtonMinimumWidth);
    f.actionButton->setFocusPolicy(Qt::StrongFocus);
    f.actionButton->setAutoDefault(true);
    f.actionButton->setDefault(false);
    header->addWidget(f.portLabel);
    header->addWidget(f.fixturesCountLabel);
    header->addStretch();
    header->addWidget(f.labelZoom);
    header->addWidget(f.zoomComboBox);
    header->addWidget(f.actionButton);
    paneLayout->addLayout(header);
    f.mapView = new DmxMapView(f.widgetMapAndMenu);
    f.mapView->setObjectName(QStringLiteral("mapView"));
    f.mapView->setFrameShape(QFrame::NoFrame);
    f.mapView->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    paneLayout->addWidget(f.mapView);
    f.splitter->addWidget(f.widgetMapAndMenu);
    f.verticalLayout_3->addWidget(f.splitter);

    auto *layoutProgram = new QHBoxLayout();
    layoutProgram->setObjectName(QStringLiteral("layoutProgram"));
    layoutProgram->addStretch();
    f.programAddressesButton = new QPushButton(tr("Program Addresses..."), this);
    f.programAddressesButton->setObjectName(QStringLiteral("programAddressesButton"));
    f.programAddressesButton->setMinimumWidth(kProgramButtonMinimumWidth);
    f.programAddressesButton->setAutoDefault(true);
    layoutProgram->addWidget(f.programAddressesButton);
    f.verticalLayout_3->addLayout(layoutProgram);
}

// The actions are kept as members so the click handler can enable each one and match the one
// chosen; "&" marks each mnemonic key.
void AddressPage::buildActionMenu()
{
    m_actionMenu = new QMenu(this);
    m_actionMenu->setObjectName(QStringLiteral("actionMenu"));
    m_useCurrentAction = m_actionMenu->addAction(tr("&Use current address"));
    m_nextAvailableAction = m_actionMenu->addAction(tr("Add at &next available channel"));
    m_actionMenu->addSeparator();
    m_distributeAction = m_actionMenu->addAction(tr("&Distribute all fixtures on map to unique addresses"));
    m_moveAllAction = m_actionMenu->addAction(tr("&Move all fixtures on map to one address..."));
    m_actionMenu->addSeparator();
    m_removeAllAction = m_actionMenu->addAction(tr("&Remove all fixtures from the map"));
}

void AddressPage::connectForm()
{
    Form &f = *m_form;
    connect(f.actionButton, &QPushButton::clicked, this, &AddressPage::handleActionButtonClicked);
    connect(f.mapView, &DmxMapView::fixtureDropped, this, &AddressPage::fixtureDroppedOnMap);
    // A resized view makes the scene lay out all its items again.
    connect(f.mapView, &DmxMapView::mapViewResized, m_scene, &DmxMapScene::reflowAllItems);
    connect(m_scene, &DmxMapScene::signalFixtureSelectionChanged, this,
            &AddressPage::handleDmxMapSceneFixtureSelectionChanged);
    connect(m_scene, &DmxMapScene::deleteChannelsRequested, this, &AddressPage::handleDMXSceneChannelsRemoved);
    connect(f.programAddressesButton, &QPushButton::clicked, this, &AddressPage::attemptProgramFixtureAddresses);
    // A finished DMX map takes every fixture off the map, as hiding the page does.
    connect(this, &AddressPage::dmxMapFinished, this, &AddressPage::aboutToHide);
    connect(f.zoomComboBox, &QComboBox::currentIndexChanged, this,
            &AddressPage::handleZoomComboBoxCurrentIndexChanged);
    connect(m_banner, &NotificationBanner::clicked, this, &AddressPage::onStatusClicked);
}

void AddressPage::setMapModel(MapModel *model)
{
    m_model = model;
}

// The uid is resolved through the model on every call, so a supply the model dropped gives nullptr
// instead of a dangling pointer.
DataSupply *AddressPage::currentDataSupply() const
{
    if (!m_model || m_currentSupplyUid == kNoSupply)
        return nullptr;
    return m_model->getDataSupply(m_currentSupplyUid);
}

// The one-element list the pause and resume signals take; it is empty when there is no current
// supply.
QStringList AddressPage::currentAddressList() const
{
    const DataSupply *supply = currentDataSupply();
    if (!supply)
        return {};
    return {supply->getIpAddress()};
}

// 0 when there is no supply or port, which also disables the two add actions in the menu.
int AddressPage::lightCountOnCurrentPort() const
{
    const DataSupply *supply = currentDataSupply();
    if (!supply || m_currentPort == kNoPort)
        return 0;
    return supply->getLightCountOnPort(m_currentPort);
}

// ---- Active page, port, banner ---------------------------------------------

void AddressPage::setActive(bool active)
{
    // Leaving the page asks about moved fixtures, clears the map and tells
    // that no port is addressed any more.
    if (!active && m_active) {
        // Runs while m_active is still true, which is why m_active is assigned only after these
        // steps.
        checkForUnsavedChanges();
        resumeWhatThePagePaused();
    }
    m_active = active;
}

// Leaving the page hands the supply back to device control and to light
// control, whichever page comes next.
void AddressPage::resumeWhatThePagePaused()
{
    // Each held address is resumed at most once, and both are cleared afterwards.
    if (!m_deviceControlPausedFor.isEmpty())
        Q_EMIT signalResumeDeviceControl({m_deviceControlPausedFor});
    if (!m_lightControlPausedFor.isEmpty())
        Q_EMIT signalResumeLightControl({m_lightControlPausedFor});
    m_deviceControlPausedFor.clear();
    m_lightControlPausedFor.clear();
}

// A supply the page moved away from gets back what the page paused for it:
// only one supply is held at a time.
void AddressPage::resumeAnotherSupply(const QString &ipAddress)
{
    // For example, device control paused for address A and a refresh for address B: A is resumed
    // and forgotten, and B is handled by the caller.
    if (!m_deviceControlPausedFor.isEmpty() && m_deviceControlPausedFor != ipAddress) {
        Q_EMIT signalResumeDeviceControl({m_deviceControlPausedFor});
        m_deviceControlPausedFor.clear();
    }
    if (!m_lightControlPausedFor.isEmpty() && m_lightControlPausedFor != ipAddress) {
        Q_EMIT signalResumeLightControl({m_lightControlPausedFor});
        m_lightControlPausedFor.clear();
    }
}

void AddressPage::setAddressablePort(DataSupply *supply, quint8 port)
{
    const DataSupply *previousSupply = currentDataSupply();
    // Taken before the change so that the signal can report the port being left.
    const quint64 previous = previousSupply ? previousSupply->getUid() : kNoSupply;
    quint64 cid = kNoSupply;
    // Only a non-null supply becomes current. A null supply changes no stored uid or port and only
    // sends the signal, with kNoSupply as the new uid.
    if (supply) {
        cid = supply->getUid();
        m_currentSupplyUid = cid;
        m_currentPort = port;
        m_form->portLabel->setText(tr("Port %1").arg(port));
        // Passing the supply's own address makes refreshCurrentPage act on this supply.
        refreshCurrentPage(supply->getIpAddress());
    }
    Q_EMIT signalAddressablePortChanged(previous, cid, {port});
}

void AddressPage::handleTreeViewSelectedDataSupplysChanged(quint64 serial, int port)
{
    DataSupply *supply = m_model ? m_model->getDataSupply(serial) : nullptr;
    if (!m_active || !supply)
        return;
    // For example, port -1 (whole supply) or 0 gives port number 1, and 2 gives 3.
    const quint8 number = port == -1 ? 1 : quint8(port + 1);
    const DataSupply *current = currentDataSupply();
    // A different supply or port number goes through the unsaved-changes question, which also
    // clears the map and sets the new port.
    if (current && m_currentPort != kNoPort && (current != supply || number != m_currentPort)) {
        checkForUnsavedChanges(supply, number);
        return;
    }
    // Without a current supply (none chosen yet, or freed by a map load)
    // whatever the map still shows is dropped without a question.
    if (!current)
        clearDmxMap();
    setAddressablePort(supply, number);
}

bool AddressPage::hasUnsavedChanges() const
{
    // Only fixtures placed on the map count; one that differs from its original channel is an
    // unapplied move.
    for (const DmxMapFixture *fixture : m_mapFixtures) {
        if (fixture->onMap() && fixture->startChannel() != fixture->originalChannel())
            return true;
    }
    return false;
}

void AddressPage::checkForUnsavedChanges(DataSupply *dataSupply, int port)
{
    // Without moves no box appears, but the map is still cleared and the port still set.
    if (hasUnsavedChanges()) {
        PromptMessage message;
        message.title = kApplyChangesTitle;
        message.text = kApplyChangesText;
        message.buttons = QMessageBox::NoButton;
        // Closing the box without a click answers this hidden button,
        // which counts as "Clear changes".
        message.hiddenButtons = QMessageBox::Abort;
        message.customButtons = {{kClearChanges, QMessageBox::ActionRole}, {kApplyChanges, QMessageBox::ActionRole}};
        // Index 1 is "Apply changes", the button a press of Enter chooses.
        message.defaultCustomIndex = 1;
        const PromptAnswer answer = Prompter::current()->message(nullptr, message);
        // "Apply changes" starts programming; any other answer, including closing the box, drops
        // the moves.
        if (answer.customIndex == 1)
            attemptProgramFixtureAddresses();
    }
    clearDmxMap();
    // Port -1 maps to port 1 here too; any other value is taken as a port number as it stands.
    setAddressablePort(dataSupply, port == -1 ? 1 : quint8(port));
}

void AddressPage::clearDmxMap()
{
    // The port change is reported before the fixtures leave the scene.
    setAddressablePort(nullptr, kNoPort);
    removeAllFixturesFromMap();
    // The values are copied and the hash emptied before deletion, so nothing can reach a deleted
    // fixture through m_mapFixtures.
    const QList<DmxMapFixture *> fixtures = m_mapFixtures.values();
    m_mapFixtures.clear();
    qDeleteAll(fixtures);
    updateFixturesCountLabel();
}

void AddressPage::updateFixturesCountLabel()
{
    // For example, "3/8 fixtures": placed fixtures against the lights the current port holds.
    m_form->fixturesCountLabel->setText(
        tr("%1/%2 fixtures").arg(m_placedFixtures.size()).arg(lightCountOnCurrentPort()));
}

void AddressPage::refreshCurrentPage(QString ipAddress)
{
    DataSupply *supply = currentDataSupply();
    // Only a refresh for the current supply's address counts, so reports about other supplies
    // change nothing.
    if (!supply || m_currentPort == kNoPort || ipAddress.isEmpty() || supply->getIpAddress() != ipAddress)
        return;
    bool complete = true;
    // USB supplies are always complete. On Ethernet, a single light on the port that lacks an
    // "address" category property makes the scan incomplete.
    if (!supply->isUsb()) {
        for (const Light *light : supply->getLightsOnPort(m_currentPort)) {
            if (!light->hasAllProperties({kAddressCategory})) {
                complete = false;
                break;
            }
        }
    }
    const QStringList addresses{ipAddress};
    // Before this supply is paused, anything still held for another supply is handed back.
    if (m_active)
        resumeAnotherSupply(ipAddress);
    if (complete) {
        // Away from the page the banner goes and the page is enabled again,
        // but device and light control are left to the page shown.
        m_banner->hide();
        setEnabled(true);
        if (m_active) {
            // A complete scan holds device control for this supply and hands light control back to
            // it.
            m_deviceControlPausedFor = ipAddress;
            m_lightControlPausedFor.clear();
            Q_EMIT signalPauseDeviceControl(addresses);
            Q_EMIT signalResumeLightControl(addresses);
        }
    } else {
        // An incomplete scan disables the whole page until a later refresh finds it complete.
        setNotificationText(kIncompleteScanText);
        m_banner->show();
        setEnabled(false);
        // Light control is paused only for the page the user is on: away
        // from it, another page may be driving the supply.
        if (m_active) {
            m_lightControlPausedFor = ipAddress;
            Q_EMIT signalPauseLightControl(addresses);
        }
    }
    updateFixturesCountLabel();
}

void AddressPage::setNotificationText(const QString &text, const QString &detail)
{
    // The banner joins its row on first use only.
    if (m_form->horizontalLayoutNotificationBanner->indexOf(m_banner) < 0)
        m_form->horizontalLayoutNotificationBanner->addWidget(m_banner);
    m_banner->setText(text, detail);
}

void AddressPage::onStatusClicked()
{
    // A click puts back the incomplete-scan text without a detail.
    m_banner->setText(kIncompleteScanText);
}

// ---- Selection between tree and map ----------------------------------------

void AddressPage::handleTreeViewSelectedLightsChanged(QList<quint64> lids)
{
    if (!m_active)
        return;
    // Kept without a current port too, so the page never acts on lights the
    // tree has stopped showing selected.
    const QSet<quint64> selected(lids.cbegin(), lids.cend());
    // For example, previous {1, 2} and new {2, 3} give deselected {1}.
    const QSet<quint64> deselected = m_selectedLights - selected;
    m_selectedLights = selected;
    const DataSupply *supply = currentDataSupply();
    if (!supply || m_currentPort == kNoPort)
        return;
    // Refreshed first, so the banner and the paused controls match the supply before the map
    // changes.
    refreshCurrentPage(supply->getIpAddress());
    applyTreeSelection(selected, deselected);
}

void AddressPage::applyTreeSelection(const QSet<quint64> &selected, const QSet<quint64> &deselected)
{
    if (!m_active)
        return;
    // Blocked, so the scene does not report the selection back to the tree.
    const auto apply = [this](const QSet<quint64> &uids, bool select) {
        for (quint64 uid : uids) {
            // Uids that have no fixture on the map are skipped.
            if (DmxMapFixture *fixture = m_mapFixtures.value(uid)) {
                const QSignalBlocker blocker(m_scene);
                fixture->setSelected(select);
            }
        }
    };
    apply(selected, true);
    apply(deselected, false);
}

void AddressPage::handleDmxMapSceneFixtureSelectionChanged(QSet<quint64> selectedFixtures)
{
    const DataSupply *supply = currentDataSupply();
    // An unchanged set is not sent on, which stops a selection bouncing between the tree and the
    // map.
    if (!m_active || !supply || selectedFixtures == m_selectedLights)
        return;
    m_selectedLights = selectedFixtures;
    Q_EMIT signalDmxMapSceneSelectionChanged(supply->getUid(), m_currentPort, selectedFixtures);
}

// The three tree-menu handlers act only on the active page.
void AddressPage::handleAddSelectionToMap()
{
    if (m_active)
        addSelectedFixturesToMap();
}

void AddressPage::handleAddSelectionAtNextAvailable()
{
    if (m_active)
        addSelectedFixturesAtNextAvailable();
}

void AddressPage::handleRemoveSelectionFromMap()
{
    if (m_active)
        removeSelectedFixturesFromMap();
}

// ---- Programming -----------------------------------------------------------

// The new start addresses of the moved fixtures on the map; returns how
// many fixtures the map holds.
int AddressPage::collectPendingAddresses()
{
    m_pendingAddresses.clear();
    int onMap = 0;
    for (const DmxMapFixture *fixture : m_mapFixtures) {
        if (!fixture->onMap())
            continue;
        ++onMap;
        if (fixture->startChannel() != fixture->originalChannel())
            m_pendingAddresses.insert(fixture->uid(), QString::number(fixture->startChannel() + 1));
    }
    return onMap;
}

void AddressPage::attemptProgramFixtureAddresses()
{
    // A map that is empty, or that holds no moved fixture, gets a warning and no program request.
    const int onMap = collectPendingAddresses();
    if (onMap == 0) {
        Prompt::warning(this, kNoReprogrammingTitle, kNoFixturesText);
        return;
    }
    if (m_pendingAddresses.isEmpty()) {
        Prompt::warning(this, kNoReprogrammingTitle, kAllOriginalText);
        return;
    }
    const QMessageBox::StandardButton answer = Prompt::question(
        this, kProgramTitle, kProgramText, QMessageBox::Yes | QMessageBox::Cancel, QMessageBox::NoButton);
    // The map may have been cleared or reloaded while the box was open:
    // only what it still holds is written.
    collectPendingAddresses();
    const DataSupply *supply = currentDataSupply();
    if (answer != QMessageBox::Yes || !supply || m_pendingAddresses.isEmpty())
        return;
    // The model keeps the programmed addresses until the devices confirmed
    // the new ones (handleProgramFixtureAddressesCompleted).
    const QStringList addresses = currentAddressList();
    // Set before the request so that the completion handler accepts the answer.
    m_awaitingCompletion = true;
    // Light control stays paused for the supply until the completion handler resumes it.
    Q_EMIT signalPauseLightControl(addresses);
    // USB supplies are addressed by serial number, Ethernet supplies by IP address.
    if (supply->isUsb())
        Q_EMIT signalProgramUSBFixtureAddresses(supply->getSerialNumber(), m_pendingAddresses);
    else
        Q_EMIT signalProgramFixtureAddresses(supply->getIpAddress(), m_pendingAddresses);
}

void AddressPage::handleProgramFixtureAddressesCompleted(bool success)
{
    // A completion without a request is logged and dropped, and light control is not resumed.
    if (!m_awaitingCompletion) {
        qCWarning(lcDmx, "A programming completion arrived without a request; ignored");
        return;
    }
    m_awaitingCompletion = false;
    finishProgramming(success);
    const QStringList addresses = currentAddressList();
    // Resumes the supply that is current now, which may differ from the one programmed if the port
    // changed meanwhile.
    if (!addresses.isEmpty())
        Q_EMIT signalResumeLightControl(addresses);
}

void AddressPage::finishProgramming(bool success)
{
    // On failure the original channels stay, so the moves still count as unapplied.
    if (!success) {
        Prompt::warning(this, kErrorTitle, kNotAllProgrammedText);
        return;
    }
    for (auto it = m_pendingAddresses.cbegin(); it != m_pendingAddresses.cend(); ++it) {
        DmxMapFixture *fixture = m_mapFixtures.value(it.key());
        if (!fixture)
            continue;
        // The new start becomes the original channel, so the fixture no longer counts as moved.
        fixture->setOriginalChannel(fixture->startChannel());
        fixture->setSelected(false);
        Light *light = m_model ? m_model->getLight(it.key()) : nullptr;
        if (!light)
            continue;
        // Taken before the new address lays the light out again.
        const int nodeChannels = light->getChannelCount();
        light->setProperty(PropertyNames::kDmxAddress, it.value());
        light->setChannel(fixture->originalChannel());
        // Only pixel fixtures, marked by kPixelCellCount, move their further nodes.
        if (light->hasProperty(kPixelCellCount))
            programFollowUpNodes(light, it.value(), nodeChannels);
    }
    m_form->programAddressesButton->hide();
    Prompt::information(this, kCompleteTitle, kCompleteText);
}

// The further nodes of a pixel fixture follow its first one, each one
// channel block further on.
void AddressPage::programFollowUpNodes(Light *light, const QString &addressText, int nodeChannels)
{
    // For example, address "10" with 3-channel nodes gives the further nodes 13, 16 and so on. A
    // non-numeric text counts as 0.
    const int address = addressText.toInt();
    int k = 1;
    for (Light *node : m_model->getLightNodes(light)) {
        // The light itself is skipped wherever it appears among its nodes, and the order of the
        // list sets each node's offset.
        if (node == light)
            continue;
        node->setProperty(PropertyNames::kDmxAddress, QString::number(address + k * nodeChannels));
        ++k;
    }
}

// The arguments are not used; every change recounts the label and checks every fixture in the
// hash.
void AddressPage::handleFixtureChangeOnDMXMap(QSet<quint64>, bool)
{
    updateFixturesCountLabel();
    bool moved = false;
    for (const DmxMapFixture *fixture : m_mapFixtures)
        moved = moved || fixture->startChannel() != fixture->originalChannel();
    // The button shows while at least one fixture has moved from its original channel.
    m_form->programAddressesButton->setVisible(moved);
}

// ---- Zoom, keys, menu ------------------------------------------------------

void AddressPage::handleZoomComboBoxCurrentIndexChanged(int index)
{
    // The scale comes from the combo entry; focus returns to the map so keys reach it.
    m_scene->setScale(DmxMapZoom::scaleOf(m_form->zoomComboBox, index));
    m_form->mapView->setFocus(Qt::OtherFocusReason);
}

void AddressPage::doZoomIn()
{
    DmxMapZoom::zoomIn(m_form->zoomComboBox, m_scene->scale());
}

void AddressPage::doZoomOut()
{
    DmxMapZoom::zoomOut(m_form->zoomComboBox, m_scene->scale());
}

void AddressPage::doZoom100()
{
    DmxMapZoom::zoom100(m_form->zoomComboBox);
}

void AddressPage::keyPressEvent(QKeyEvent *event)
{
    // Zoom keys are handled first; a handled key goes no further.
    if (DmxMapZoom::handleKey(event, m_form->zoomComboBox, m_scene->scale()))
        return;
    // C and N act only without Ctrl or Alt, so Shift still counts as plain. Delete and Backspace
    // act with any modifiers.
    const bool plain = !(event->modifiers() & (Qt::ControlModifier | Qt::AltModifier));
    switch (event->key()) {
    case Qt::Key_C:
        if (plain) {
            addSelectedFixturesToMap();
            return;
        }
        break;
    case Qt::Key_N:
        if (plain) {
            addSelectedFixturesAtNextAvailable();
            return;
        }
        break;
    case Qt::Key_Backspace:
    case Qt::Key_Delete:
        removeSelectedFixturesFromMap();
        return;
    default:
        break;
    }
    QWidget::keyPressEvent(event);
}

void AddressPage::handleActionButtonClicked()
{
    // The menu is re-enabled on each click: the add actions need lights on the port, and the
    // whole-map actions need cells on the scene.
    const bool hasLights = lightCountOnCurrentPort() > 0;
    m_useCurrentAction->setEnabled(hasLights);
    m_nextAvailableAction->setEnabled(hasLights);
    const bool hasCells = m_scene->fixtureCellCount() > 0;
    m_distributeAction->setEnabled(hasCells);
    m_moveAllAction->setEnabled(hasCells);
    m_removeAllAction->setEnabled(hasCells);
    const QPoint at = m_form->actionButton->mapToGlobal(QPoint(kMenuOffsetX, m_form->actionButton->height()));
    QAction *chosen = DmxMapChannel::runMenu(*m_actionMenu, at);
    // A dismissed menu, or a disabled entry that was chosen, does nothing.
    if (!chosen || !chosen->isEnabled())
        return;
    if (chosen == m_useCurrentAction)
        addSelectedFixturesToMap();
    else if (chosen == m_nextAvailableAction)
        addSelectedFixturesAtNextAvailable();
    else if (chosen == m_distributeAction)
        distributeAllFixtures();
    else if (chosen == m_moveAllAction)
        handleMoveAllFixturesActionTriggered();
    else if (chosen == m_removeAllAction)
        removeAllFixturesFromMap();
}

void AddressPage::aboutToHide()
{
    // Reached through dmxMapFinished and clears the fixtures from the map.
    removeAllFixturesFromMap();
}
