#pragma once

#include "devicecontroltask.h"
#include "lightcontroltask.h"

#include <QHash>
#include <QItemSelection>
#include <QList>
#include <QMainWindow>
#include <QMap>
#include <QPair>
#include <QPointer>
#include <QSet>
#include <QStringList>

#include <memory>
#include <utility>

class CsvHandler;
class DataSupply;
class Light;
class LightSim;
class DeviceInformation;
class DeviceManagementWidget;
class MapBuilder;
class MapModel;
class NetworkActivity;
class QActionGroup;
class QProgressDialog;
class QShortcut;
class VyrexWriteInterface;

namespace Ui {
class SolvaneForm;
}

// The program's main window: menus, the vertical navigation tool bar, the
// device dock, the information row, the stack of four pages (0 settings,
// 1 address, 2 test, 3 effects) and the button bar below them. It creates
// the installation model and the objects that fill it, keeps the user's
// preferences and the run's log, and on quitting stops the light output
// before anything it uses goes away.
class Solvane : public QMainWindow
{
    Q_OBJECT
    Q_DISABLE_COPY(Solvane)

public:
    static constexpr quint8 kFrameRate = 40;
    static inline const QString kUsbDevicesEntry = QStringLiteral("USB Devices");
    static inline const QString kOfflineMappingEntry = QStringLiteral("Offline mapping");
    static inline const QString kExportFileName = QStringLiteral("SLV2_Export.csv");
    static inline const QString kCsvSuffix = QStringLiteral(".csv");
    static inline const QString kLightingProfileFileName = QStringLiteral("SLV2_LightingProfile.csv");

    explicit Solvane(QWidget *parent = nullptr);
    ~Solvane() override;

    void setActivePage(QAction *action);
    void updateButtonBar(bool modified);
    void showStartupBehaviorDialog(bool atStartup);
    void confirmFactoryReset();
    void disablePages();
    void updateWindowTitle();
    // The light outputs of the current selection.
    QList<LightControlTask::OutputInterface> collectOutputInterfaces() const;
    // Whether a selected supply, port or fixture is on an address that a
    // running device task works on.
    bool isSelectionInActiveTask() const;
    DeviceManagementWidget *devicePanel() const { return m_devicePanel; }
    MapModel *mapModel() const { return m_mapModel; }
    MapBuilder *mapBuilder() const { return m_mapBuilder; }
    QList<quint64> selectedLights() const { return m_selectedLights; }
    QList<std::pair<quint64, int>> selectedDataSupplyPorts() const { return m_selectedDataSupplyPorts; }
    QStringList selectedNetworks() const { return m_selectedNetworkInterfaces.keys(); }

Q_SIGNALS:
    void selectedLightsChanged(QList<quint64> lights);
    void selectedDataSupplysChanged(QList<std::pair<quint64, int>> supplies);
    void selectedDevicesChanged(QList<quint64> lights, QList<std::pair<quint64, int>> supplies,
                                QStringList networks);
    void currentDataSupplysChanged(quint64 uid, int port);
    void signalTaskStatus(int taskId, QString status);
    void signalProgramFixtureAddressesCompleted(bool success);
    void updateSimLights();
    void signalActivePageIndex(int index);
    void signalDiscoveryOnSelectedActive(bool active);

public Q_SLOTS:
    void altDslot();
    // Lists the computer's interfaces in the device tree: new ones added in
    // address order, vanished ones removed.
    void ScanNIC();
    void disableInactiveNIC();
    // Fills the header above the pages for a selection.
    void setDeviceInformation(QList<quint64> lights, QList<QPair<quint64, int>> supplies, QList<QString> networks);
    void altEslot();
    void altLslot();
    void handleStartupBehaviorDialog(bool checked = false);
    void handleLogFilesPreferencesDialog();
    void handleSortingDefaultsDialog();
    void handleDefaultFolderDialog();
    void handleAboutActionTriggered(bool checked = false);
    void handleExitButtonClicked(bool checked = false);
    void handleExportCsvActionTriggered(bool checked = false);
    void handleExportSelectedToCsvActionTriggered(bool checked = false);
    void handleImportCsvActionTriggered(bool checked = false);
    void handleLightingProfileTriggered(bool checked = false);
    void handleProgressStarted(int minimum, int maximum, QString windowText);
    void handleProgressUpdated(int current);
    void handleProgressTextChanged(QString text);
    void handleShowLightSimulation();
    void handleCloseLightSimulation();
    void openRightClickMenu();
    void handleEmitLogMsg(QString msg);
    void handleShowDeviceTree(bool visible);
    void handleDockDeviceTree(bool dock);
    void onDockWidgetVisible(bool visible);
    void onDockWidgetFloating(bool floating);
    void onToolbarAction(QAction *action);
    void handleLimitedModeChanged(bool checked);
    void handleDirectedModeChanged(bool checked);
    void handleToggleLightOutput(bool onOff);
    void handleScanNetworkForAllDevices(bool checked = false);
    void handleReadDevicesActionTriggered(bool checked = false);
    void handleScanEthernetDevicesActionTriggered(bool checked = false);
    void handleScanLightsActionTriggered(bool checked = false);
    void quit();

    // Selection handling.
    void onSelectionChanged(const QItemSelection &selected, const QItemSelection &deselected);
    // Rows of the tree's model leave it (`parent`, `first` to `last`): notes
    // the supply address of each selected fixture that leaves, while its
    // supply can still be found.
    void handleDeviceRowsLeaving(const QModelIndex &parent, int first, int last);
    void handleDmxMapSceneSelectionChanged(quint64 dataSupplyID, uchar portNumber, QSet<quint64> lids);
    void handleAddressablePortChanged(quint64 previousCID, quint64 cid, QList<quint8> port);
    void handleSetAddressableState(quint64 cid, QList<quint8> port);
    void clearAddressableState();
    void handleDeviceItemDroppedOnAddressPage(QSet<quint64> lids, bool addressChanged);
    void onPropertyModified();
    void onClearModifiedFlags(QSet<DataSupply *> controllers, QSet<Light *> lights);

    // Device commands.
    void handleScanFailed();
    void handleScanComplete();
    void handleDeviceControlTaskEnded();
    // A device read ended; one that answered nothing (state 0) is noted and
    // told at the end of its task.
    void handleDeviceReadEnd(const QString &serialNumber, int state);
    void handlePropertiesChanged(QHash<QString, QStringList> devices, QHash<QString, QString> properties,
                                 DeviceControlTask::DeviceType type);
    void handleDataSupplyIPAddressesChanged(QHash<QString, QString> newIPs);
    void handleDataSupplyNamesChanged(QHash<QString, QString> newNames);
    void handleDataSupplyUniversesChanged(QHash<QString, QString> newUniverses);
    void handleDataSupplyIPChanged(QString oldIp, QString newIP);
    void handleDataSupplyNameChanged(QString ip, QString newName);
    void handleDataSupplyUniverseChanged(QString ip, QString newUniverse);
    void handlePropertiesChangedCompleted();
    void handleDMXAddressChanged(QString ip, QHash<quint64, QString> pendingDMXAddresses);
    void handleUSBFixtureDMXAddressChanged(quint64 serial, QHash<quint64, QString> pendingDMXAddresses);
    void handleStopLightOutputAlert(bool onOff);
    void handleSettingsButtonTriggered(int buttonID);
    void handleRemoveDeviceActionTriggered(bool checked = false);

    // Page navigation and the button bar.
    void onSettings();
    void onAddress();
    void onTest();
    void onEffects();
    void onApply();
    void onUndo();
    void handleCancelButtonPressed();
    void handleShowAddDeviceWindow();

protected:
    void closeEvent(QCloseEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private Q_SLOTS:
    void on_scanSelectedButton_clicked();

private:
    void initLogFileAndPreferences();
    void connectMenuActions();
    void setUpNavigation();
    void setUpDock();
    void createModelObjects();
    void createShortcuts();
    void wire();
    void wireSettingsPage();
    void wireAddressPage();
    void wireTestAndEffectsPages();
    void wireDevicePanel();
    void wireWindowFrame();
    void wireMapBuilder();
    void wireActivity();
    void wireInformationPanel();
    void handleAddButtonPressed();
    void selectFirstTreeRow();
    void setPagesEnabled(bool enabled);
    // The selection state of the tree's current row: its supply and port.
    std::pair<quint64, int> currentSupplyAndPort() const;
    // The network a tree row belongs to: its own for a network row, its
    // supply's for the rows below; unknown when the model lacks the supply
    // or the light.
    struct NetworkOfRow
    {
        bool known = false;
        QString name;
        QString address;
    };
    // The tree's selection as the window reads it: the entries of the rows
    // of one network, and the rows of the others, which leave it.
    struct TreeSelection
    {
        QList<quint64> lights;
        QList<std::pair<quint64, int>> ports;
        QHash<QString, QPair<QString, QString>> interfaces;
        NetworkOfRow network;
        QItemSelection otherNetworkRows;
    };
    // Tree rows by what they show: fixtures by light uid, supplies (port -1)
    // and ports, networks by name.
    struct SelectedRows
    {
        QList<quint64> lights;
        QList<std::pair<quint64, int>> ports;
        QStringList networks;
    };
    // The source rows the tree shows selected, and how many.
    QModelIndexList selectedTreeRows() const;
    int selectedTreeRowCount() const;
    NetworkOfRow networkOfRow(const QModelIndex &source) const;
    // Reads the tree's selection, whole; `newlySelected` (proxy rows) names
    // the network that wins when the tree holds rows of several, else
    // `preferredNetwork` while the tree holds a row of it (empty: the
    // current network).
    TreeSelection readTreeSelection(const QItemSelection &newlySelected,
                                    const QString &preferredNetwork = QString()) const;
    // Makes the window's selection what the tree shows, after the settings
    // page's edits are settled, and tells the header, the pages and the light
    // output what changed. `byUser`: a change the user made in the tree
    // (also one the window made for the DMX map), not one of the tree's rows.
    void followTreeSelection(const QItemSelection &newlySelected, bool byUser);
    // The tree's selection once the settings page's edits are settled for
    // it: read again whole after a question, whatever arrived meanwhile.
    TreeSelection settledTreeSelection(const QItemSelection &newlySelected);
    // Records the supply address of each selected fixture among the rows
    // that leave the tree's model (and the rows below them).
    void noteLeavingSelectedFixtures(const QModelIndex &parent, int first, int last);
    void noteLeavingSelectedFixture(const QModelIndex &row);
    // The settings page's edits before the selection moves to `read`.
    enum class Settled {
        Follow, // nothing to ask: the selection moves
        Answered, // the question was answered with the edits cleared or applied
        Kept, // the question was closed, or its apply refused: the page keeps its devices
    };
    Settled settleSettingsEdits(const TreeSelection &read);
    // Puts the tree's selection back on the window's, bringing rows a search
    // or a filter hides back into view; quietly.
    void putSelectionBack();
    // Selects exactly the rows of `rows` the tree's model holds (the first
    // becomes current unless the current row is among them); true when a
    // search or a filter hides some of them.
    bool selectRows(const SelectedRows &rows);
    // Reading once a change of the tree's rows has finished.
    void handleTreeChangeStarting();
    void handleTreeResetStarting();
    void handleTreeChangeFinished(bool reset);
    void scheduleSelectionRead();
    void readPendingSelection();
    void readSelectionNow();
    void rereadIfChangedMeanwhile();
    // After the tree view forgot its selection (an interface removed): the
    // rows of the window's selection the model still holds are selected
    // again, and the tree is read.
    void keepSelectionAfterViewReset();
    // Tells the pages and the light-output task the selection as it stands.
    void emitSelection(const QHash<QString, QList<quint64>> &deselectedFixtures);
    void refreshDeviceInformation();
    QStringList selectedSupplyAddresses() const;
    // The "Scan Failed" warning with the reason under its text.
    void tellScanFailed(const QString &reason);
    // The devices a read could not reach, named as the tree names them.
    void tellUnansweredDevices();
    // The supply a light hangs on; null when the model lacks either.
    const DataSupply *supplyOfLight(quint64 uid) const;
    // Discovers on the first selected interface: controllers on "USB
    // Devices", supplies (or everything) on a named one; false when nothing
    // started (no interface, or "Offline mapping").
    bool startInterfaceDiscovery(bool everything);
    // Writes the result of a DMX programming: the marks, the progress dialog
    // and the address page's answer.
    void finishDmxProgramming(const QHash<quint64, QString> &pendingDMXAddresses, bool success);
    QHash<QString, QString> dmxAddressTable(const QHash<quint64, QString> &pendingDMXAddresses) const;
    void setLightOutput(bool on);
    bool isLightOutputOn() const;
    void openKeypadConfiguration();
    void saveKeypadConfiguration();
    void applyBroadcastMode(bool limited);
    void showPage(int index);
    // Whether closing now could cut light data that is being sent.
    bool lightOutputMayBeRunning() const;
    void stopLightOutput();
    void connectCsvProgress();
    void closeProgressDialog();
    // Asks where to save a CSV file, proposing `name` in the default folder.
    QString askCsvSaveName(const QString &caption, const QString &name);

    std::unique_ptr<Ui::SolvaneForm> ui;
    QActionGroup *m_navigationGroup = nullptr;
    // The tree's selection as last read (followTreeSelection): what the
    // pages and commands work on, never patched.
    QList<quint64> m_selectedLights;
    QList<std::pair<quint64, int>> m_selectedDataSupplyPorts;
    QHash<QString, QPair<QString, QString>> m_selectedNetworkInterfaces;
    QShortcut *m_altD = nullptr;
    QShortcut *m_altL = nullptr;
    QShortcut *m_altE = nullptr;
    QShortcut *m_altP = nullptr;
    DeviceManagementWidget *m_devicePanel = nullptr;
    DeviceInformation *m_informationPanel = nullptr;
    QProgressDialog *m_progressDialog = nullptr;
    QPointer<LightSim> m_simulationWindow;
    QStringList m_propertyCategories;
    // Devices whose read got no reply, by name, until the task end tells them.
    QStringList m_unansweredDevices;
    quint8 m_frameRate = kFrameRate;
    QString m_currentInterfaceName;
    MapModel *m_mapModel = nullptr;
    NetworkActivity *m_activity = nullptr;
    QMap<QString, QMap<QString, QString>> m_interfaceTable;
    MapBuilder *m_mapBuilder = nullptr;
    CsvHandler *m_csvHandler = nullptr;
    VyrexWriteInterface *m_writeInterface = nullptr;
    bool m_lightOutputStopped = false;
    // Set while the window itself selects rows in the tree (a put-back, the
    // rows of one network): it reads the tree once it is done.
    bool m_restoringSelection = false;
    // Set while the window decides about a change (the settings page's
    // question is open, asked for a selection or a page change): changes
    // meanwhile are read once it has decided.
    bool m_decidingSelection = false;
    // The tree's selection changed and is still to be read; a read is queued.
    bool m_selectionPending = false;
    bool m_selectionReadScheduled = false;
    // Selected rows when the tree's current change started, and what a reset
    // is about to drop.
    int m_rowsSelectedBeforeChange = 0;
    SelectedRows m_selectionBeforeReset;
    // Selected fixtures whose rows left the tree's model, by uid, with their
    // supply's address as it was when they left: the model may have deleted
    // the light by the time the selection is read, and the light output
    // must still hear that it left.
    QHash<quint64, QString> m_leftFixtureAddresses;
};
