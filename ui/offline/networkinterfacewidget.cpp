/*
 * Builds the panel shown for one network entry: its image, name and addresses, a discover button
 * with a menu, an add-devices button and Load/Save Map buttons. The constructor creates the
 * widgets, then the menu, then the connections, and each step uses what the one before it made.
 * setNetworkInformation stores the entry that adding, loading and saving all act on, and sets the
 * texts and whether discovery is offered. Discovery and adding devices are only signalled to the
 * host, while loading and saving go through the map model given by setMapModel and through the
 * file dialogs of the Prompter.
 */
#include "networkinterfacewidget.h"

#include "datasupply.h"
#include "light.h"
#include "mapfilecontents.h"
#include "mapmodel.h"
#include "prompter.h"
#include "solvaneresources.h"
#include "uiofflinelog.h"
#include "usersettings.h"
#include "vyrexreadinterface.h"

#include <QAction>
#include <QDir>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QIcon>
#include <QLabel>
#include <QMenu>
#include <QPixmap>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

const QString kNetworkImage = QStringLiteral(":/Resources/network-large.svg");
const QString kMenuArrowImage = QStringLiteral(":/Resources/dnarrow.png");
const QString kDescription = QStringLiteral("Discover and add devices on this network \n"
                                            " to configure and test lighting system\n");
// The %1 is filled with the chosen file name when loading or saving fails.
const QString kUnableToSave = QStringLiteral("Unable to save file %1.");
const QString kUnableToLoad = QStringLiteral("Unable to load map file %1.");
// The network image is drawn small; the panel shows it large.
constexpr QSize kNetworkImageSize{96, 96};
// The tool button keeps this fixed size, with the 12 by 6 arrow icon drawn inside it.
constexpr QSize kMenuButtonSize{30, 30};
constexpr QSize kMenuArrowSize{12, 6};
constexpr int kMapButtonsGap = 20;

// The label is owned by its Qt parent, and the object name lets style sheets and findChild find
// it.
QLabel *centredLabel(QWidget *parent, const QString &objectName, const QString &text)
{
    auto *label = new QLabel(text, parent);
    label->setObjectName(objectName);
    label->setAlignment(Qt::AlignCenter);
    return label;
}

QPushButton *namedButton(QWidget *parent, const QString &objectName, const QString &text)
{
    auto *button = new QPushButton(text, parent);
    button->setObjectName(objectName);
    return button;
}

} // namespace

NetworkInterfaceWidget::NetworkInterfaceWidget(QWidget *parent)
    : QWidget(parent)
{
    // Called before setupForm, which loads its images from ":/Resources" paths.
    registerSolvaneResources();
    setupForm();
    // Needs the menu button made by setupForm, and connectForm needs the two actions made here, so
    // this order must hold or a null pointer is used.
    buildDiscoverMenu();
    connectForm();
}

NetworkInterfaceWidget::~NetworkInterfaceWidget() = default;

void NetworkInterfaceWidget::setupForm()
{
    setObjectName(QStringLiteral("NetworkInterfaceWidget"));
    auto *layout = new QVBoxLayout(this);
    m_pixmapLabel = centredLabel(this, QStringLiteral("pixmapLabel"), QString());
    // The SVG icon is rendered into a 96 by 96 pixmap, whatever size the file itself declares.
    m_pixmapLabel->setPixmap(QIcon(kNetworkImage).pixmap(kNetworkImageSize));
    layout->addWidget(m_pixmapLabel);
    // Network names come from the system or a file name: plain text only.
    m_nameLabel = centredLabel(this, QStringLiteral("nameLabel"), kDefaultName);
    m_nameLabel->setTextFormat(Qt::PlainText);
    layout->addWidget(m_nameLabel);
    m_secondaryInformationLabel = centredLabel(this, QStringLiteral("secondaryInformationLabel"), QString());
    m_secondaryInformationLabel->setTextFormat(Qt::PlainText);
    layout->addWidget(m_secondaryInformationLabel);
    m_descriptionLabel = centredLabel(this, QStringLiteral("desciptionLabel"), kDescription);
    layout->addWidget(m_descriptionLabel);

    auto *discoverRow = new QWidget(this);
    discoverRow->setObjectName(QStringLiteral("discoverRow"));
    // A fixed size policy keeps the row as wide as its button plus the arrow, so AlignHCenter can
    // centre the pair.
    discoverRow->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    auto *discoverLayout = new QHBoxLayout(discoverRow);
    discoverLayout->setContentsMargins(0, 0, 0, 0);
    discoverLayout->setSpacing(0);
    m_discoverPushButton = namedButton(discoverRow, QStringLiteral("discoverPushButton"), kDiscoverEthernetText);
    discoverLayout->addWidget(m_discoverPushButton);
    m_discoverMenuButton = new QToolButton(discoverRow);
    m_discoverMenuButton->setObjectName(QStringLiteral("discoverMenuButton"));
    m_discoverMenuButton->setFixedSize(kMenuButtonSize);
    m_discoverMenuButton->setIcon(QIcon(kMenuArrowImage));
    m_discoverMenuButton->setIconSize(kMenuArrowSize);
    m_discoverMenuButton->setCursor(Qt::PointingHandCursor);
    m_discoverMenuButton->setLayoutDirection(Qt::RightToLeft);
    // InstantPopup opens the menu as soon as the tool button is pressed, with no separate default
    // action.
    m_discoverMenuButton->setPopupMode(QToolButton::InstantPopup);
    // The arrow image is the button's only mark: no second menu arrow.
    m_discoverMenuButton->setStyleSheet(QStringLiteral("QToolButton::menu-indicator { image: none; width: 0px; }"));
    discoverLayout->addWidget(m_discoverMenuButton);
    layout->addWidget(discoverRow, 0, Qt::AlignHCenter);

    // Starts with no text: setNetworkInformation gives it the Ethernet or USB wording.
    m_addDevicesButton = namedButton(this, QStringLiteral("addDevicesButton"), QString());
    layout->addWidget(m_addDevicesButton, 0, Qt::AlignHCenter);

    layout->addSpacing(kMapButtonsGap);
    auto *mapRow = new QHBoxLayout;
    mapRow->addStretch(1);
    m_loadMap = namedButton(this, QStringLiteral("loadMap"), QStringLiteral("Load Map"));
    mapRow->addWidget(m_loadMap);
    m_saveMap = namedButton(this, QStringLiteral("saveMap"), QStringLiteral("Save Map"));
    mapRow->addWidget(m_saveMap);
    mapRow->addStretch(1);
    layout->addLayout(mapRow);
    layout->addStretch(1);
}

void NetworkInterfaceWidget::buildDiscoverMenu()
{
    m_discoverMenu = new QMenu(this);
    m_discoverMenu->setObjectName(QStringLiteral("discoverMenu"));
    m_discoverEthernetAction = m_discoverMenu->addAction(kDiscoverEthernetText);
    m_discoverAllAction = m_discoverMenu->addAction(kDiscoverAllText);
    m_discoverMenuButton->setMenu(m_discoverMenu);
}

void NetworkInterfaceWidget::connectForm()
{
    connect(m_discoverPushButton, &QPushButton::clicked, this, &NetworkInterfaceWidget::on_discoverPushButton_clicked);
    // The action is not checkable, so triggered passes false here, while the push button emits
    // signalDiscoverNVU with true.
    connect(m_discoverEthernetAction, &QAction::triggered, this, &NetworkInterfaceWidget::signalDiscoverNVU);
    connect(m_discoverAllAction, &QAction::triggered, this, &NetworkInterfaceWidget::signalDiscoverAndReadAll);
    // The lambda reads m_network at click time, so it sends the entry that setNetworkInformation
    // set last.
    connect(m_addDevicesButton, &QPushButton::clicked, this, [this] { Q_EMIT signalAddDevice(m_network); });
    connect(m_loadMap, &QPushButton::clicked, this, &NetworkInterfaceWidget::on_loadMap_clicked);
    connect(m_saveMap, &QPushButton::clicked, this, &NetworkInterfaceWidget::on_saveMap_clicked);
}

void NetworkInterfaceWidget::setMapModel(MapModel *model)
{
    m_model = model;
}

void NetworkInterfaceWidget::setReadInterface(VyrexReadInterface *readInterface)
{
    // Dropping the old interface's connections stops its errors from being relayed, and setting
    // the same interface twice does not connect it twice.
    if (m_readInterface)
        disconnect(m_readInterface, nullptr, this, nullptr);
    m_readInterface = readInterface;
    // The read interface may report from a task thread: the relay is then
    // queued, so this panel always signals on the GUI thread.
    if (m_readInterface)
        connect(m_readInterface, &VyrexReadInterface::signalErrorNetwork, this,
                &NetworkInterfaceWidget::signalErrorNetwork);
}

// ------------------------------------------------------------------ network

bool NetworkInterfaceWidget::isOfflineNetwork(const QString &name)
{
    // Any name that holds the marker anywhere, in any letter case, counts as offline.
    return name.contains(kOfflineMarker, Qt::CaseInsensitive);
}

bool NetworkInterfaceWidget::isUsbEntry() const
{
    // A USB entry needs the USB name and an empty address and mask, so an entry with that name but
    // with an address is handled as Ethernet.
    return m_network.name == kUsbNetworkName && m_network.ipAddress.isEmpty() && m_network.subnetMask.isEmpty();
}

void NetworkInterfaceWidget::setNetworkInformation(NetworkInfo network)
{
    m_network = network;
    m_nameLabel->setText(network.name);
    // When both the address and the mask are empty, this line shows a single space.
    m_secondaryInformationLabel->setText(network.ipAddress + QLatin1Char(' ') + network.subnetMask);
    // Set back to the Ethernet wording first, so that text from an earlier USB entry does not
    // remain.
    m_addDevicesButton->setText(kAddEthernetText);
    if (isOfflineNetwork(network.name)) {
        // Nothing to discover offline; the texts stay as they were.
        m_discoverPushButton->setEnabled(false);
        m_discoverMenuButton->setEnabled(false);
        return;
    }
    const bool usb = isUsbEntry();
    m_discoverPushButton->setText(usb ? kDiscoverUsbText : kDiscoverEthernetText);
    m_discoverEthernetAction->setText(usb ? kDiscoverUsbText : kDiscoverEthernetText);
    if (usb)
        m_addDevicesButton->setText(kAddUsbText);
    // Discovery is enabled again here because an earlier offline entry may have disabled it.
    m_discoverPushButton->setEnabled(true);
    m_discoverMenuButton->setEnabled(true);
}

void NetworkInterfaceWidget::on_discoverPushButton_clicked()
{
    Q_EMIT signalDiscoverNVU(true);
}

// ------------------------------------------------------------------ map files

void NetworkInterfaceWidget::rememberFolderOf(const QString &fileName)
{
    // Changes the whole process's current directory to the file's folder, which affects every
    // relative path resolved afterwards.
    QDir::setCurrent(QFileInfo(fileName).absolutePath());
}

void NetworkInterfaceWidget::clearNetworkDevices()
{
    // Deletes each supply listed for this network name by its uid, and then tells listeners that
    // this network's devices are gone.
    for (DataSupply *supply : m_model->getDataSuppliesOnNetwork(m_network.name))
        m_model->deleteDataSupply(supply->getUid(), true);
    Q_EMIT signalClearModel(m_network.name);
}

bool NetworkInterfaceWidget::modelKeptWhileAsking() const
{
    // The file dialog runs its own event loop: the host may have deleted
    // its model meanwhile. Nothing is then loaded or saved.
    if (m_model)
        return true;
    qCWarning(lcUiOffline) << "The map model went away while a map file was chosen: nothing done";
    return false;
}

void NetworkInterfaceWidget::on_loadMap_clicked()
{
    // The host sets the model before the panel shows; without one, loaded
    // devices would land where nobody sees them.
    if (!m_model) {
        qCWarning(lcUiOffline) << "Load Map without a map model: nothing loaded";
        return;
    }
    const QString fileName = Prompter::current()->openFileName(this, kMapDialogTitle,
                                                               UserSettings().getDefaultFolder(), kOpenFilter);
    // An empty name means the dialog was cancelled.
    if (fileName.isEmpty() || !modelKeptWhileAsking())
        return;
    rememberFolderOf(fileName);
    // The whole file is read and checked before anything of the map changes,
    // so a bad file leaves the offline devices as they were.
    MapFileContents contents;
    if (!m_model->readMapFile(fileName, contents)) {
        qCWarning(lcUiOffline) << "Unable to load map file" << fileName;
        Prompt::critical(this, kLoadFailedTitle, kUnableToLoad.arg(fileName));
        return;
    }
    // Only an offline network is emptied before the map is taken in; on other networks the devices
    // already present are not removed here.
    const bool offline = isOfflineNetwork(m_network.name);
    if (offline)
        clearNetworkDevices();
    if (!m_model->takeInMap(contents, m_network)) {
        qCWarning(lcUiOffline) << "Unable to load map file" << fileName;
        Prompt::critical(this, kLoadFailedTitle, kUnableToLoad.arg(fileName));
        return;
    }
    // The offline entry takes the file's name without its folder as its map name, and only after
    // takeInMap succeeded.
    if (offline)
        Q_EMIT signalUpdateMapName(m_network.name, QFileInfo(fileName).fileName());
}

void NetworkInterfaceWidget::on_saveMap_clicked()
{
    if (!m_model) {
        qCWarning(lcUiOffline) << "Save Map without a map model: nothing saved";
        return;
    }
    // The proposed file sits in the user's default folder, while the load dialog opens that folder
    // directly.
    const QString proposed = QDir(UserSettings().getDefaultFolder()).filePath(kProposedName);
    const QString chosen = Prompter::current()->saveFileName(this, kMapDialogTitle, proposed, kSaveFilter);
    if (chosen.isEmpty() || !modelKeptWhileAsking())
        return;
    rememberFolderOf(chosen);
    // The "Replace File" question runs its own event loop as well.
    const QString fileName = Prompt::savedFileName(this, chosen, kMapSuffix);
    if (fileName.isEmpty() || !modelKeptWhileAsking())
        return;
    // Only the supplies listed for this network and their lights are collected, so the file holds
    // just this entry's devices.
    QList<quint64> supplyUids;
    QList<quint64> lightUids;
    for (const DataSupply *supply : m_model->getDataSuppliesOnNetwork(m_network.name)) {
        supplyUids.append(supply->getUid());
        for (const Light *light : supply->getLights())
            lightUids.append(light->getUid());
    }
    // The model writes a temporary file and puts it in place only whole.
    if (!m_model->saveMap(fileName, supplyUids, lightUids)) {
        qCWarning(lcUiOffline) << "Unable to save map file" << fileName;
        Prompt::critical(this, kSaveFailedTitle, kUnableToSave.arg(fileName));
    }
}
