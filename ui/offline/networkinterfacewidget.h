#pragma once

#include "networkinfo.h"

#include <QPointer>
#include <QString>
#include <QWidget>

#include <memory>

class MapModel;
class QAction;
class QDomDocument;
class QLabel;
class QMenu;
class QPushButton;
class QToolButton;
class VyrexReadInterface;

// The panel the settings page shows for a network entry of the device tree:
// the network's name and address, its discovery buttons (discovery leaves
// as signals the page and the main window turn into tasks), the button that
// opens the add-devices window for it, and loading and saving map files.
//
// Two entries are special: a name holding "Offline" (any case) has no
// discovery, and "USB Devices" without addresses discovers and adds USB
// devices. Map files are read and written by the map model. Saving writes
// only the shown network's supplies and their fixtures. Loading checks the
// whole file first; only then, for the offline entry, are that entry's old
// devices replaced by the file's and the entry renamed after the file; on a
// real network the file's devices are added. A file that cannot be read or
// written is told in a box, and the model keeps what it had. GUI thread only.
class NetworkInterfaceWidget : public QWidget
{
    Q_OBJECT
    Q_DISABLE_COPY(NetworkInterfaceWidget)

public:
    static inline const QString kDefaultName = QStringLiteral("Lighting Network");
    static inline const QString kDiscoverEthernetText = QStringLiteral("Discover Ethernet devices");
    static inline const QString kDiscoverUsbText = QStringLiteral("Discover USB devices");
    static inline const QString kDiscoverAllText = QStringLiteral("Discover all devices");
    static inline const QString kAddEthernetText = QStringLiteral("Add Ethernet devices");
    static inline const QString kAddUsbText = QStringLiteral("Add USB devices");
    static inline const QString kUsbNetworkName = QStringLiteral("USB Devices");
    static inline const QString kOfflineMarker = QStringLiteral("Offline");
    static inline const QString kMapDialogTitle = QStringLiteral("Select a Map File");
    static inline const QString kOpenFilter = QStringLiteral("Map Files (*.map);;All Files (*.*)");
    static inline const QString kSaveFilter = QStringLiteral("Map Files (*.map)");
    static inline const QString kProposedName = QStringLiteral("SLV2_map.map");
    static inline const QString kMapSuffix = QStringLiteral(".map");
    static inline const QString kSaveFailedTitle = QStringLiteral("Save Failed");
    static inline const QString kLoadFailedTitle = QStringLiteral("Load Failed");

    explicit NetworkInterfaceWidget(QWidget *parent = nullptr);
    ~NetworkInterfaceWidget() override;

    void setMapModel(MapModel *model);
    // Relays this read interface's network errors as signalErrorNetwork
    // (replacing an earlier one). The host passes the process's read
    // interface; tests pass their own.
    void setReadInterface(VyrexReadInterface *readInterface);
    void setNetworkInformation(NetworkInfo network);
    NetworkInfo networkInformation() const { return m_network; }

    static bool isOfflineNetwork(const QString &name);

public Q_SLOTS:
    void on_discoverPushButton_clicked();
    void on_loadMap_clicked();
    void on_saveMap_clicked();

Q_SIGNALS:
    void signalDiscoverNVU(bool);
    void signalDiscoverAndReadAll(bool);
    void signalAddDevice(NetworkInfo network);
    void signalUpdateMapName(QString networkName, QString mapName);
    void signalClearModel(QString networkName);
    void signalErrorNetwork(QString);

private:
    void setupForm();
    void buildDiscoverMenu();
    void connectForm();
    void rememberFolderOf(const QString &fileName);
    void clearNetworkDevices();
    bool modelKeptWhileAsking() const;
    bool isUsbEntry() const;

    QPointer<MapModel> m_model;
    QPointer<VyrexReadInterface> m_readInterface;
    NetworkInfo m_network;
    QMenu *m_discoverMenu = nullptr;
    QAction *m_discoverEthernetAction = nullptr;
    QAction *m_discoverAllAction = nullptr;
    QLabel *m_pixmapLabel = nullptr;
    QLabel *m_nameLabel = nullptr;
    QLabel *m_secondaryInformationLabel = nullptr;
    QLabel *m_descriptionLabel = nullptr;
    QPushButton *m_discoverPushButton = nullptr;
    QToolButton *m_discoverMenuButton = nullptr;
    QPushButton *m_addDevicesButton = nullptr;
    QPushButton *m_loadMap = nullptr;
    QPushButton *m_saveMap = nullptr;
};
