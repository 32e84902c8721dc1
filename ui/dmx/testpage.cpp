/*
 * A page for driving DMX output by hand. A map scene of channel cells turns its selection,
 * per-position levels, brightness and channel grouping into a one-universe frame, and sendFrame
 * forwards that frame through the shared NetworkActivity. The device tree's selection arrives in
 * handleSelectedDevicesChanged, which works out the output ports it covers as pairs of supply uid
 * and 0-based port. While the page is active, it pauses the device-control tasks on those
 * supplies' addresses and resumes the ones no longer chosen. With no ports, the map and its
 * controls hide behind a notice. m_bulk stops a select-all from sending one frame per cell.
 */
#include "testpage.h"

#include "datasupply.h"
#include "devicedictionary.h"
#include "dmxlog.h"
#include "dmxmapchannelspinbox.h"
#include "dmxmapconstants.h"
#include "dmxmapscene.h"
#include "dmxmapview.h"
#include "dmxmapzoom.h"
#include "light.h"
#include "mapmodel.h"
#include "networkactivity.h"
#include "notificationbanner.h"

#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QListView>
#include <QPushButton>
#include <QSlider>
#include <QSpinBox>
#include <QVBoxLayout>

#include <algorithm>

namespace {

// One word per channel position, used only to build the labels' and spin boxes' object names, such
// as m_channelOneLabel.
const char *const kPositionNames[TestPage::kChannelPositions] = {"One", "Two",   "Three", "Four",  "Five",   "Six",
                                                                "Seven", "Eight", "Nine", "Ten", "Eleven", "Twelve"};
constexpr QSize kPageSize{1035, 654};
constexpr QSize kPageMinimum{550, 319};
constexpr int kComboMaxWidth = 200;
constexpr int kControlHeight = 36;
constexpr int kComboContentsLength = 30;
constexpr QSize kSpinBoxMinimum{90, 36};
constexpr QSize kResetMinimum{240, 36};
constexpr QSize kSelectButtonSize{113, 36};
constexpr int kSliderMinWidth = 150;
constexpr int kSliderMaxWidth = 170;

// Copies the set into a list sorted by supply uid, then by port, so addresses and announcements
// come out in a fixed order whatever the set's iteration order. For example, {(7,1),(3,2),(3,0)}
// gives (3,0),(3,2),(7,1).
QList<std::pair<quint64, int>> sortedPorts(const TestPage::PortSet &ports)
{
    QList<std::pair<quint64, int>> list;
    for (const auto &port : ports)
        list.append({port.first, port.second});
    std::sort(list.begin(), list.end());
    return list;
}

} // namespace

// Plain pointers to the page's widgets; the widgets are children of the page, which deletes them.
struct TestPage::Form
{
    QVBoxLayout *verticalLayout = nullptr;
    QVBoxLayout *horizontalLayoutNotificationBanner = nullptr;
    QVBoxLayout *testPageLayout = nullptr;
    QLabel *channelsLabel = nullptr;
    QComboBox *channelsComboBox = nullptr;
    // Null until setupForm fills one slot per position.
    QLabel *channelLabels[kChannelPositions] = {};
    DmxMapChannelSpinBox *channelSpinBoxes[kChannelPositions] = {};
    QPushButton *resetChannels = nullptr;
    DmxMapView *mapView = nullptr;
    QLabel *valueLabel = nullptr;
    QSlider *dmxValueSlider = nullptr;
    QSpinBox *dmxValueSpinBox = nullptr;
    QLabel *zoomLabel = nullptr;
    QComboBox *zoomComboBox = nullptr;
    QPushButton *allOnButton = nullptr;
    QPushButton *allOffButton = nullptr;
};

TestPage::TestPage(QWidget *parent)
    : QWidget(parent), m_form(std::make_unique<Form>()), m_activity(NetworkActivity::instance())
{
    // The form comes first: the scene is set on its map view, and connectForm wires the scene to
    // the form's widgets.
    setupForm();
    m_scene = new DmxMapScene(true, this);
    m_form->mapView->setScene(m_scene);
    m_form->verticalLayout->setAlignment(m_form->horizontalLayoutNotificationBanner, Qt::AlignTop);
    m_form->channelsComboBox->setView(new QListView(m_form->channelsComboBox));
    m_form->zoomComboBox->setView(new QListView(m_form->zoomComboBox));
    connectForm();
    // The frame has to hold a whole universe before the scene writes into it through the raw
    // pointer.
    m_frame.resize(DmxMap::kUniverseSize);
    m_scene->fillFrame(reinterpret_cast<uchar *>(m_frame.data()));
    m_form->channelsComboBox->installEventFilter(this);
    m_form->zoomComboBox->installEventFilter(this);
    // setupForm chose the zoom combo's default index before connectForm ran, so the index handler
    // never fired; the scale is applied here instead.
    m_scene->setScale(DmxMapZoom::scaleOf(m_form->zoomComboBox, m_form->zoomComboBox->currentIndex()));
    focusMapView(true);
    setupChannelControls();
    m_form->dmxValueSlider->setValue(kBrightnessMax);
    m_form->dmxValueSpinBox->setValue(kBrightnessMax);
    // Stays off until the scene reports, through signalEnableResetButton, that channels were
    // modified.
    m_form->resetChannels->setEnabled(false);
    m_banner = new NotificationBanner(this);
    m_banner->hide();
    m_form->horizontalLayoutNotificationBanner->addWidget(m_banner);
    connect(m_activity, &NetworkActivity::signalToggleLightOutput, this, &TestPage::handleLightOutputToggled);
    // Shows the pause notice at once if light output is already off.
    updateBanner();
}

TestPage::~TestPage()
{
    // The scene goes first, while the page is still whole: deleting its
    // selected cells reports a selection change to the page.
    disconnect(m_scene, nullptr, this, nullptr);
    // Detaches the scene from the view before deleting it, so the view holds no pointer to a
    // deleted scene.
    m_form->mapView->setScene(nullptr);
    delete m_scene;
}

void TestPage::setupForm()
{
    Form &f = *m_form;
    setObjectName(QStringLiteral("TestPage"));
    resize(kPageSize);
    setMinimumSize(kPageMinimum);
    f.verticalLayout = new QVBoxLayout(this);
    f.verticalLayout->setObjectName(QStringLiteral("verticalLayout"));
    f.horizontalLayoutNotificationBanner = new QVBoxLayout();
    f.horizontalLayoutNotificationBanner->setObjectName(QStringLiteral("horizontalLayoutNotificationBanner"));
    f.verticalLayout->addLayout(f.horizontalLayoutNotificationBanner);
    f.testPageLayout = new QVBoxLayout();
    f.testPageLayout->setObjectName(QStringLiteral("testPageLayout"));
    f.horizontalLayoutNotificationBanner->addLayout(f.testPageLayout);

    auto *rowOne = new QHBoxLayout();
    auto *rowTwo = new QHBoxLayout();
    f.channelsLabel = new QLabel(tr("Select:"), this);
    f.channelsLabel->setObjectName(QStringLiteral("m_channelsLabel"));
    f.channelsComboBox = new QComboBox(this);
    f.channelsComboBox->setObjectName(QStringLiteral("m_channelsComboBox"));
    f.channelsComboBox->addItem(tr("Individual Channels"));
    // Combo index i stands for a width of i + 1: index 0 is "Individual Channels" (width 1), and
    // index 1 is "2 Channel Fixtures".
    for (int width = 2; width <= kChannelPositions; ++width)
        f.channelsComboBox->addItem(tr("%1 Channel Fixtures").arg(width));
    f.channelsComboBox->setMaximumWidth(kComboMaxWidth);
    f.channelsComboBox->setMinimumHeight(kControlHeight);
    f.channelsComboBox->setMinimumContentsLength(kComboContentsLength);
    rowOne->addWidget(f.channelsLabel);
    rowOne->addWidget(f.channelsComboBox);
    for (int i = 0; i < kChannelPositions; ++i) {
        const QString word = QString::fromLatin1(kPositionNames[i]);
        f.channelLabels[i] = new QLabel(tr("%1: ").arg(i + 1), this);
        f.channelLabels[i]->setObjectName(QStringLiteral("m_channel%1Label").arg(word));
        f.channelSpinBoxes[i] = new DmxMapChannelSpinBox(this);
        f.channelSpinBoxes[i]->setObjectName(QStringLiteral("m_channel%1SpinBox").arg(word));
        f.channelSpinBoxes[i]->setMinimumSize(kSpinBoxMinimum);
        // The first half of the positions goes on the first row and the rest on the second.
        QHBoxLayout *row = i < kChannelPositions / 2 ? rowOne : rowTwo;
        row->addWidget(f.channelLabels[i]);
        row->addWidget(f.channelSpinBoxes[i]);
    }
    rowOne->addStretch();
    rowTwo->addStretch();
    f.testPageLayout->addLayout(rowOne);
    f.testPageLayout->addLayout(rowTwo);

    auto *resetRow = new QHBoxLayout();
    f.resetChannels = new QPushButton(tr("Reset All Modified Channels"), this);
    f.resetChannels->setObjectName(QStringLiteral("m_resetChannels"));
    f.resetChannels->setMinimumSize(kResetMinimum);
    resetRow->addWidget(f.resetChannels);
    resetRow->addStretch();
    f.testPageLayout->addLayout(resetRow);

    f.mapView = new DmxMapView(this);
    f.mapView->setObjectName(QStringLiteral("m_mapView"));
    f.testPageLayout->addWidget(f.mapView);

    auto *grid = new QGridLayout();
    grid->addItem(new QSpacerItem(57, 20), 0, 2);
    f.valueLabel = new QLabel(tr("Brightness: "), this);
    f.valueLabel->setObjectName(QStringLiteral("m_valueLabel"));
    f.dmxValueSlider = new QSlider(Qt::Horizontal, this);
    f.dmxValueSlider->setObjectName(QStringLiteral("m_dmxValueSlider"));
    f.dmxValueSlider->setRange(0, kBrightnessMax);
    f.dmxValueSlider->setValue(kBrightnessMax);
    f.dmxValueSlider->setMinimumWidth(kSliderMinWidth);
    f.dmxValueSlider->setMaximumWidth(kSliderMaxWidth);
    // The slider never takes the focus, so keyboard input stays on the map.
    f.dmxValueSlider->setFocusPolicy(Qt::NoFocus);
    f.dmxValueSpinBox = new QSpinBox(this);
    f.dmxValueSpinBox->setObjectName(QStringLiteral("m_dmxValueSpinBox"));
    f.dmxValueSpinBox->setRange(0, kBrightnessMax);
    f.dmxValueSpinBox->setValue(kBrightnessMax);
    grid->addWidget(f.valueLabel, 0, 3);
    grid->addWidget(f.dmxValueSlider, 0, 4);
    grid->addWidget(f.dmxValueSpinBox, 0, 7);
    f.zoomLabel = new QLabel(tr("Zoom:"), this);
    f.zoomLabel->setObjectName(QStringLiteral("m_zoomLabel"));
    f.zoomComboBox = new QComboBox(this);
    f.zoomComboBox->setObjectName(QStringLiteral("m_zoomComboBox"));
    f.zoomComboBox->addItems(DmxMapZoom::kEntries);
    f.zoomComboBox->setCurrentIndex(DmxMapZoom::kDefaultIndex);
    f.allOnButton = new QPushButton(tr("Select All"), this);
    f.allOnButton->setObjectName(QStringLiteral("m_allOnButton"));
    f.allOnButton->setFixedSize(kSelectButtonSize);
    f.allOffButton = new QPushButton(tr("Select None"), this);
    f.allOffButton->setObjectName(QStringLiteral("m_allOffButton"));
    f.allOffButton->setFixedSize(kSelectButtonSize);
    grid->addWidget(f.zoomLabel, 1, 0);
    grid->addWidget(f.zoomComboBox, 1, 1);
    grid->addItem(new QSpacerItem(47, 24), 1, 2);
    grid->addWidget(f.allOnButton, 1, 5);
    grid->addWidget(f.allOffButton, 1, 6);
    f.testPageLayout->addLayout(grid);
    setTabOrder(f.zoomComboBox, f.dmxValueSpinBox);
}

void TestPage::connectForm()
{
    Form &f = *m_form;
    // A resized view makes the scene lay its cells out again.
    connect(f.mapView, &DmxMapView::mapViewResized, m_scene, &DmxMapScene::reflowAllItems);
    connect(f.channelsComboBox, &QComboBox::currentIndexChanged, this,
            &TestPage::handleChannelsComboBoxCurrentIndexChanged);
    connect(f.zoomComboBox, &QComboBox::currentIndexChanged, this,
            &TestPage::handleZoomComboBoxCurrentIndexChanged);
    connect(f.dmxValueSpinBox, &QSpinBox::valueChanged, this, &TestPage::handleDmxValueSpinBoxValueChanged);
    connect(f.dmxValueSlider, &QSlider::valueChanged, this, &TestPage::handleDmxValueSliderValueChanged);
    connect(f.allOnButton, &QPushButton::clicked, this, &TestPage::handleAllOnButtonClicked);
    connect(f.allOffButton, &QPushButton::clicked, this, &TestPage::handleAllOffButtonClicked);
    // Both a selection change and the scene's own data updates send a frame, except during a bulk
    // select.
    connect(m_scene, &QGraphicsScene::selectionChanged, this, &TestPage::handleSendUpdate);
    connect(m_scene, &DmxMapScene::signalUpdateLightData, this, &TestPage::handleSendUpdate);
    connect(m_scene, &DmxMapScene::signalEnableResetButton, this, &TestPage::handleEnableResetButton);
    connect(f.resetChannels, &QPushButton::clicked, m_scene, &DmxMapScene::handleResetAllChannelsClicked);
    // The page's three signals carry level, brightness and width changes into the scene.
    connect(this, &TestPage::signalChannelSpinBoxChanged, m_scene, &DmxMapScene::handleChannelOutputValueChanged);
    connect(this, &TestPage::signalBrightnessChanged, m_scene, &DmxMapScene::handleBrightnessChanged);
    connect(this, &TestPage::signalChannelWidthChanged, m_scene, &DmxMapScene::handleChannelWidthChanged);
}

void TestPage::setupChannelControls()
{
    for (int i = 0; i < kChannelPositions; ++i) {
        DmxMapChannelSpinBox *box = m_form->channelSpinBoxes[i];
        // m_channelControls pairs each position's label and spin box; showChannelControls and
        // showNoOutputNotice read it by position.
        m_channelControls.insert(i, {m_form->channelLabels[i], box});
        // Range and value first: setting them is not a user's change.
        box->setRange(0, kLevelMax);
        box->setValue(kLevelMax);
        // Connected only after the initial value is set, so setting it sends no frame.
        connect(box, &QSpinBox::valueChanged, this, &TestPage::handleChannelSpinBoxesChanged);
        // The index lets handleChannelSpinBoxesChanged tell, through sender(), which position
        // changed.
        box->setChannelIndex(i);
        // Hidden until applyChannelWidth shows the positions for the chosen width.
        m_form->channelLabels[i]->hide();
        box->hide();
    }
}

void TestPage::setMapModel(MapModel *model)
{
    // Not owned. collectPorts and addressesOf return empty results while it is null.
    m_model = model;
}

void TestPage::focusMapView(bool focus)
{
    // A false argument leaves the focus where it is.
    if (focus)
        m_form->mapView->setFocus(Qt::OtherFocusReason);
}

// ---- The frame ------------------------------------------------------------

void TestPage::sendFrame()
{
    // Sized again before each fill, so the scene always writes into one full universe.
    m_frame.resize(DmxMap::kUniverseSize);
    m_scene->fillFrame(reinterpret_cast<uchar *>(m_frame.data()));
    Q_EMIT m_activity->forwardFrameDataForLightOutput(QByteArray(m_frame));
}

void TestPage::sendFrameUnlessBulk()
{
    // Callers that change many cells at once set m_bulk and send a single frame afterwards.
    if (!m_bulk)
        sendFrame();
}

void TestPage::handleDmxOutputChanged()
{
    sendFrame();
}

void TestPage::handleSendUpdate()
{
    sendFrameUnlessBulk();
}

void TestPage::setAllSelected(bool selected)
{
    // Selecting every cell emits the scene's selectionChanged, whose handler would otherwise send
    // a frame per change; m_bulk mutes those frames until the loop ends.
    m_bulk = true;
    m_scene->setAllChannelsSelected(selected);
    m_bulk = false;
}

void TestPage::handleAllOnButtonClicked()
{
    setAllSelected(true);
    sendFrame();
    focusMapView(true);
}

void TestPage::handleAllOffButtonClicked()
{
    setAllSelected(false);
    sendFrame();
    focusMapView(true);
}

// ---- Levels, brightness, grouping ------------------------------------------

void TestPage::handleDmxValueSliderValueChanged(int value)
{
    {
        // Blocked so the spin box's valueChanged does not call back into its own handler, which
        // would emit the brightness twice.
        const QSignalBlocker blocker(m_form->dmxValueSpinBox);
        m_form->dmxValueSpinBox->setValue(value);
    }
    // The scene takes brightness as value / 100.0: 50 gives 0.5.
    Q_EMIT signalBrightnessChanged(value / 100.0);
    sendFrameUnlessBulk();
    focusMapView(true);
}

void TestPage::handleDmxValueSpinBoxValueChanged(int value)
{
    {
        const QSignalBlocker blocker(m_form->dmxValueSlider);
        m_form->dmxValueSlider->setValue(value);
    }
    // The focus is left where it is here, so the user can keep typing in the spin box.
    Q_EMIT signalBrightnessChanged(value / 100.0);
    sendFrameUnlessBulk();
}

void TestPage::handleChannelSpinBoxesChanged(int value)
{
    // Without a DmxMapChannelSpinBox as sender, no level is emitted, but the frame is still sent.
    if (auto *box = qobject_cast<DmxMapChannelSpinBox *>(sender()))
        Q_EMIT signalChannelSpinBoxChanged(quint32(box->getChannelIndex()), quint32(value));
    sendFrameUnlessBulk();
}

void TestPage::handleChannelsComboBoxCurrentIndexChanged(int index)
{
    applyChannelWidth(index);
    focusMapView(true);
}

void TestPage::applyChannelWidth(int index)
{
    // Shows positions 0 to index, sends the width index + 1, then sends the current brightness
    // again after the width.
    showChannelControls(index);
    Q_EMIT signalChannelWidthChanged(index + 1);
    Q_EMIT signalBrightnessChanged(m_form->dmxValueSlider->value() / 100.0);
}

void TestPage::handleEnableResetButton(bool enable)
{
    m_form->resetChannels->setEnabled(enable);
    // The focus follows the button: it moves onto the button when enabled and leaves it when
    // disabled.
    if (enable)
        m_form->resetChannels->setFocus(Qt::OtherFocusReason);
    else
        m_form->resetChannels->clearFocus();
}

void TestPage::initializeChannelGrouping()
{
    // Runs only once, on the first selection that yields output ports; later selections keep
    // whatever grouping the user chose.
    if (m_groupingApplied || m_outputPorts.isEmpty())
        return;
    // Runs on a selection in the device tree: the keyboard focus stays
    // where the user is.
    applyChannelWidth(m_form->channelsComboBox->currentIndex());
    m_groupingApplied = true;
}

// ---- Output ports -----------------------------------------------------------

void TestPage::setActive(bool active)
{
    const bool wasActive = m_active;
    m_active = active;
    if (!active) {
        // Leaving the page hands the supplies it drove back to the
        // device-control tasks, whichever page comes next.
        const QStringList addresses = addressesOf(m_outputPorts);
        // Resumes only on a real change from active to inactive, so a repeated deactivation does
        // not resume the same supplies twice.
        if (wasActive && !addresses.isEmpty())
            Q_EMIT signalResumeDeviceControl(addresses);
        return;
    }
    // An empty list would pause every device of every running task.
    const QStringList addresses = addressesOf(m_outputPorts);
    if (!addresses.isEmpty())
        Q_EMIT signalPauseDeviceControl(addresses);
}

// Needs a non-null m_model; collectPorts, its only caller, checks that first. A supply's port
// numbers are 1-based and are stored 0-based: port 3 becomes (uid, 2). Numbers below 1 are
// skipped.
void TestPage::addSupplyPorts(quint64 uid, PortSet &ports) const
{
    const DataSupply *supply = m_model->getDataSupply(uid);
    if (!supply || supply->getPortCount() == 0)
        return;
    // Keypads drive no channels; the type comes from the whole serial number.
    if (DeviceDictionary::instance()->getDeviceType(supply->getSerialNumber()) == DeviceDictionary::KEYPAD)
        return;
    for (int i = 0; i < supply->getPortCount(); ++i) {
        const int number = supply->getPortNumber(i);
        if (number >= 1)
            ports.insert({uid, number - 1});
    }
}

// Merges three sources into one set, which drops duplicates. Every supply on each chosen network
// is added. A supply port of -1 means the whole supply, and any other value is taken as it stands.
// Each light adds its own supply and port number. Lights and supplies the model no longer knows
// are skipped.
TestPage::PortSet TestPage::collectPorts(const QList<quint64> &lights,
                                         const QList<std::pair<quint64, int>> &supplyPorts,
                                         const QStringList &networks) const
{
    PortSet ports;
    if (!m_model)
        return ports;
    for (const QString &network : networks) {
        for (const DataSupply *supply : m_model->getDataSuppliesOnInterface(network))
            addSupplyPorts(supply->getUid(), ports);
    }
    for (const auto &[uid, port] : supplyPorts) {
        if (port != -1)
            ports.insert({uid, port});
        else
            addSupplyPorts(uid, ports);
    }
    for (quint64 uid : lights) {
        if (const Light *light = m_model->getLight(uid))
            ports.insert({light->getDataSupplyUid(), int(light->getPortNumber())});
    }
    return ports;
}

// One address per supply, in sorted port order, with no duplicates: three ports on one supply give
// a single address. Supplies the model no longer knows are skipped.
QStringList TestPage::addressesOf(const PortSet &ports) const
{
    QStringList addresses;
    if (!m_model)
        return addresses;
    for (const auto &[uid, port] : sortedPorts(ports)) {
        const DataSupply *supply = m_model->getDataSupply(uid);
        if (supply && !addresses.contains(supply->getIpAddress()))
            addresses.append(supply->getIpAddress());
    }
    return addresses;
}

void TestPage::announceAddressablePorts()
{
    // Clears first, then sends one signal per supply in ascending uid order with its ports as
    // 1-based numbers. For example, ports (3,0),(3,2),(7,1) give 3: [1,3] and then 7: [2].
    Q_EMIT signalClearAddressableState();
    QList<quint64> order;
    QHash<quint64, QList<quint8>> bySupply;
    for (const auto &[uid, port] : sortedPorts(m_outputPorts)) {
        if (!bySupply.contains(uid))
            order.append(uid);
        bySupply[uid].append(quint8(port + 1));
    }
    for (quint64 uid : order)
        Q_EMIT signalAddressablePortChanged(uid, bySupply.value(uid));
}

void TestPage::handleSelectedDevicesChanged(QList<quint64> selectedLights,
                                            QList<std::pair<quint64, int>> selectedDataSupplyPorts,
                                            QStringList selectedNetworks)
{
    // Only the addresses that drop out of the selection are resumed. If the old addresses were A
    // and B and the new ones are B and C, then A is resumed and B and C are paused. Resume goes
    // out before pause.
    const PortSet ports = collectPorts(selectedLights, selectedDataSupplyPorts, selectedNetworks);
    const QStringList pause = addressesOf(ports);
    QStringList resume;
    for (const QString &address : addressesOf(m_outputPorts)) {
        if (!pause.contains(address))
            resume.append(address);
    }
    if (m_active) {
        if (!resume.isEmpty())
            Q_EMIT signalResumeDeviceControl(resume);
        if (!pause.isEmpty())
            Q_EMIT signalPauseDeviceControl(pause);
    }
    // The new ports are stored even while inactive, so setActive pauses the right supplies later.
    m_outputPorts = ports;
    if (m_active)
        announceAddressablePorts();
    // Sent before the emptiness check, so the outputs see the new port set at once.
    sendFrame();
    if (!m_outputPorts.isEmpty()) {
        showNoOutputNotice(false);
        initializeChannelGrouping();
        return;
    }
    // The keyboard focus stays where the user is (the device tree, while
    // choosing rows by keys).
    setAllSelected(false);
    // A second frame carries the deselected map.
    sendFrame();
    showNoOutputNotice(true);
}

// ---- The notice -------------------------------------------------------------

QList<QWidget *> TestPage::noticeHiddenWidgets() const
{
    // The widgets the no-output notice hides. The channel controls are handled apart, since their
    // visibility also depends on the chosen width.
    const Form &f = *m_form;
    QList<QWidget *> widgets{f.mapView,       f.allOnButton,  f.allOffButton,    f.channelsComboBox,
                             f.channelsLabel, f.dmxValueSlider, f.dmxValueSpinBox, f.valueLabel,
                             f.zoomComboBox,  f.zoomLabel,    f.resetChannels};
    return widgets;
}

void TestPage::handleLightOutputToggled(bool)
{
    // The toggled value is ignored; updateBanner asks NetworkActivity for the current state.
    updateBanner();
}

// The missing output channels come first: they hide the map. Otherwise a
// pause of light output is told above the map.
void TestPage::updateBanner()
{
    const bool paused = !m_activity->isLightOutputOn();
    // Four cases. Paused with output shows the paused text. No output shows the no-output text,
    // paused or not. Neither case hides the banner.
    m_banner->setText(paused && !m_noOutput ? kOutputPausedText : kNoOutputText);
    m_banner->setVisible(m_noOutput || paused);
}

void TestPage::showNoOutputNotice(bool show)
{
    m_noOutput = show;
    updateBanner();
    // All listed widgets are hidden with the notice and shown again without it.
    for (QWidget *widget : noticeHiddenWidgets())
        widget->setVisible(!show);
    if (show) {
        for (int i = 0; i < kChannelPositions; ++i) {
            m_channelControls.value(i).first->hide();
            m_channelControls.value(i).second->hide();
        }
    } else {
        // Leaving the notice brings back only the positions the current width needs.
        showChannelControls(m_form->channelsComboBox->currentIndex());
    }
}

void TestPage::showChannelControls(int index)
{
    for (int i = 0; i < kChannelPositions; ++i) {
        // Index 2 shows positions 0 to 2, the labels "1: " to "3: ", and hides the rest.
        m_channelControls.value(i).first->setVisible(i <= index);
        m_channelControls.value(i).second->setVisible(i <= index);
    }
}

// ---- Zoom, keys, mouse ------------------------------------------------------

void TestPage::handleZoomComboBoxCurrentIndexChanged(int index)
{
    // The scale comes from the entry at that index; the focus then goes back to the map.
    m_scene->setScale(DmxMapZoom::scaleOf(m_form->zoomComboBox, index));
    focusMapView(true);
}

void TestPage::doZoomIn()
{
    // Zooming goes through the zoom combo, starting from the scene's current scale.
    DmxMapZoom::zoomIn(m_form->zoomComboBox, m_scene->scale());
}

void TestPage::doZoomOut()
{
    DmxMapZoom::zoomOut(m_form->zoomComboBox, m_scene->scale());
}

void TestPage::doZoom100()
{
    DmxMapZoom::zoom100(m_form->zoomComboBox);
}

void TestPage::keyPressEvent(QKeyEvent *event)
{
    // Keys count only while the map has the focus.
    if (!m_scene->hasFocus()) {
        event->accept();
        return;
    }
    // Zoom keys that DmxMapZoom handles stop here; other keys go to the base class.
    if (DmxMapZoom::handleKey(event, m_form->zoomComboBox, m_scene->scale()))
        return;
    QWidget::keyPressEvent(event);
}

void TestPage::mousePressEvent(QMouseEvent *event)
{
    // The base class handles the press first; a click anywhere on the page then returns the focus
    // to the map.
    QWidget::mousePressEvent(event);
    focusMapView(true);
}

bool TestPage::eventFilter(QObject *watched, QEvent *event)
{
    // The wheel over the two combo boxes changes nothing.
    if (event->type() == QEvent::Wheel
        && (watched == m_form->channelsComboBox || watched == m_form->zoomComboBox))
        return true;
    // Every other event, and the wheel over any other object, goes on as usual.
    return QWidget::eventFilter(watched, event);
}
