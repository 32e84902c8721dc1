#pragma once

#include <QItemSelection>
#include <QList>
#include <QModelIndex>
#include <QPoint>
#include <QSet>
#include <QVariant>
#include <QWidget>

#include "devicecontroltask.h"
#include "lightcontroltask.h"

class ActivityMonitorItem;
class ActivityMonitorModel;
class ActivityMonitorViewDelegate;
class DeviceClock;
class DeviceModel;
class DeviceResultCounter;
class DeviceSortFilterProxyModel;
class DeviceTreeViewDelegate;
class FilterWidget;
class QAction;
class QTreeView;
class SearchWidget;
class SortWidget;
class TreeChangeWatch;

// The devices panel in the main window's dock: the search field, the filter
// rows, the sort bar, the device tree and, below it, the list of running
// tasks. It turns tree keys and clicks into signals for the address page and
// the main window, offers the context actions the main window connects to
// its read and discover commands, and gives the main window helpers that
// select rows, mark them addressable or modified and label network rows.
// GUI thread only; it owns no device logic.
class DeviceManagementWidget : public QWidget
{
    Q_OBJECT
    Q_DISABLE_COPY(DeviceManagementWidget)

public:
    static constexpr int kPanelWidth = 376;
    static constexpr int kPanelHeight = 795;
    // Device id of a supply that is not set; the addressable marks ignore it.
    static constexpr quint64 kUnsetDeviceId = 0xFFFFFFFF;
    // The device-state filter offers these two values, whatever the tree holds.
    static inline const QStringList kDeviceStateFilterValues = {QStringLiteral("0"), QStringLiteral("5")};
    static inline const QString kReadPropertiesText = QStringLiteral("Read properties");
    static inline const QString kDiscoverFixturesText = QStringLiteral("Discover fixtures");
    static inline const QString kDiscoverNvuText = QStringLiteral("Discover NVU");
    static inline const QString kDiscoverAllText = QStringLiteral("Discover All");
    // The status line a discovery row ends with when no device answered it.
    static inline const QString kNoDeviceAnsweredText = QStringLiteral("No device answered.");

    explicit DeviceManagementWidget(QWidget *parent = nullptr);
    ~DeviceManagementWidget() override;

    QTreeView *getTreeView() const { return m_treeView; }
    QTreeView *getActivityTreeView() const { return m_activityView; }
    DeviceModel *getDeviceModel() const { return m_deviceModel; }
    DeviceSortFilterProxyModel *getProxyModel() const { return m_proxyModel; }
    QAction *getReadPropertiesAction() const { return m_readPropertiesAction; }
    QAction *getDiscoverFixturesAction() const { return m_discoverFixturesAction; }
    QAction *getDiscoverNVUAction() const { return m_discoverNvuAction; }
    QAction *getDiscoverAllAction() const { return m_discoverAllAction; }
    QList<FilterWidget *> filterRows() const { return m_filterRows; }
    ActivityMonitorModel *getActivityModel() const { return m_activityModel; }
    // The clock the activity rows' times and removal timers run on (the
    // process-wide clock unless set; tests give a manual one).
    void setClock(DeviceClock *clock);
    bool isUsbSelected() const { return m_usbSelected; }

    // The actions the context menu of the last clicked row holds; none for
    // a network row, an inactive row or while a USB device is selected.
    QList<QAction *> contextMenuActions() const;
    void showContextMenu();
    // Structure changes of the tree (its proxy's rows and layout), as the
    // tree's selection sees them.
    TreeChangeWatch *treeChanges() const { return m_treeChanges; }
    // Shows every row again: the search field emptied, every filter row's
    // choice cleared.
    void clearSearchAndFilters();
    void selectDevices(const QSet<quint64> &ids);
    void selectPort(quint64 id, quint8 port);
    void markSelectionModified();
    void setAddressableState(quint64 id, const QList<quint8> &ports);
    void clearAddressableState(quint64 id);
    void setNetworkInterfaceState(const QString &name, bool active);
    void setSortRoles(int ethernetRole, int fixtureRole);
    void setSortAscending(bool ascending);
    void resortTree();
    // The values a filter row of the role offers, in the order first met.
    QStringList collectFilterValues(int role) const;

    bool rightClickPending = false;

public Q_SLOTS:
    void handleDataChanged(const QModelIndex &topLeft, const QModelIndex &bottomRight, const QList<int> &roles);
    void onTreeItemSingleClicked(const QModelIndex &proxyIndex);
    void onTreeItemArrowClicked(const QModelIndex &proxyIndex, bool altKey);
    void onTreeItemRightClicked(const QModelIndex &proxyIndex, QPoint position);
    void expandAll();
    void handleSortOrderChanged(bool ascending);
    void handleSortRoleChanged(int type, int role);
    void handleSearchTextChanged(const QString &searchText);
    void handleFilterAdded(int role);
    void handleFilterChanged(int role, const QVariant &value);
    void handleFilterRemoved(int role);
    void handleSelectionChanged(const QItemSelection &selected, const QItemSelection &deselected);
    void handleTreeCountChanged();
    void handleDiscoveryOnSelectedFinished(quint64 serial);
    void handleDeviceStateChanged(quint64 uid, int state);
    void handleSetTreeFocus();
    void setNetworkMapName(const QString &networkName, const QString &mapName);
    void onActivityMonitorItemCommandButtonClicked(const QModelIndex &index);
    void onActivityMonitorCancelButtonClicked(const QModelIndex &index);
    void showActivityMonitor();
    void taskDone();
    void startActivityTask(int taskId, DeviceControlTask::DeviceControlType controlType,
                           DeviceControlTask::DeviceType deviceType);
    void startActivityTaskForLightControl(LightControlTask::LightControlType taskType,
                                          const QStringList &ipAddressList);
    void handleActivityMetrics(int taskID, int totalDevices, int remainingDevices, int totalProperties,
                               int remainingProperties);
    void handleTaskEnd(int taskId);
    void handleTaskStatus(int taskId, const QString &status);

Q_SIGNALS:
    void rightClickOnSelectedItemTriggered();
    void signalAddSelectionToMap();
    void signalAddSelectionAtNextAvailable();
    void signalRemoveSelectionFromMap();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void paintEvent(QPaintEvent *event) override;

private:
    void buildForm();
    void setUpDeviceTree();
    void setUpActivityTree();
    void connectSearchSortAndFilter();
    bool handleTreeKey(QKeyEvent *event);
    bool isExpandableRow(const QModelIndex &proxyIndex) const;
    void setExpandedRecursively(const QModelIndex &proxyIndex, bool expand);
    QModelIndex findNetworkRow(const QString &name) const;
    void collectFilterValuesBelow(const QModelIndex &parent, int role, QStringList &values) const;
    void refreshFilterValueLists();
    bool supplyOfRowIsUsb(const QModelIndex &sourceIndex) const;
    void setAddressableMarks(quint64 id, const QList<quint8> *ports);
    void expandActivityIfFlagged();
    void setPhase(ActivityMonitorItem *task, int phase, int controlType, const QString &title);
    void endPhaseIfRunning(ActivityMonitorItem *task, int phase);
    bool hasLiveTaskRow(int taskId);
    void endTaskRow(ActivityMonitorItem *task);
    void failTaskRow(ActivityMonitorItem *task);
    // The status line a task row ends with: empty, or that no device
    // answered a discovery.
    QString endedStatusLine(const ActivityMonitorItem *task) const;
    void noteDeviceAnswered(ActivityMonitorItem *task);
    void removeTaskRow(ActivityMonitorItem *task);
    void settleEmptyActivityList();

    SearchWidget *m_searchWidget = nullptr;
    QWidget *m_filterArea = nullptr;
    SortWidget *m_sortWidget = nullptr;
    QTreeView *m_treeView = nullptr;
    QTreeView *m_activityView = nullptr;
    DeviceModel *m_deviceModel = nullptr;
    DeviceSortFilterProxyModel *m_proxyModel = nullptr;
    TreeChangeWatch *m_treeChanges = nullptr;
    DeviceTreeViewDelegate *m_treeDelegate = nullptr;
    DeviceResultCounter *m_resultCounter = nullptr;
    QAction *m_readPropertiesAction = nullptr;
    QAction *m_discoverFixturesAction = nullptr;
    QAction *m_discoverNvuAction = nullptr;
    QAction *m_discoverAllAction = nullptr;
    QPersistentModelIndex m_lastClickedIndex;
    QPoint m_menuPosition;
    QString m_searchText;
    QList<FilterWidget *> m_filterRows;
    ActivityMonitorModel *m_activityModel = nullptr;
    ActivityMonitorViewDelegate *m_activityDelegate = nullptr;
    DeviceClock *m_clock = nullptr;
    // Task ids of rows that ended and wait for their removal timer; ids, not
    // rows, so a timer never reaches a row that is gone.
    QList<int> m_endedTaskIds;
    // Task ids of rows whose progress counted at least one device, or that a
    // device answered with its fixtures.
    QSet<int> m_tasksWithDevices;
    int m_shownResultCount = -1;
    bool m_usbSelected = false;
};
