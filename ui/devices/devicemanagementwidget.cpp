/*
 * Runs a side panel that shows discovered network devices in a tree and, below it, a list of
 * running network tasks. Device rows live in a DeviceModel; a DeviceSortFilterProxyModel sits
 * between it and the tree view, and the search text, the chain of filter rows and the sort bar all
 * act on that proxy, after which a DeviceResultCounter recounts the rows that pass. Outside
 * callers name devices by id, which is looked up in the source model and mapped to the proxy for
 * selection and expansion. Task rows follow NetworkActivity signals and the status and end
 * handlers through the Running, Paused, Ended and Failed states: ended rows are taken away by a
 * delayed timer in taskDone, while failed rows wait until the user clicks their command button.
 * The constructor must run buildForm first, because the three setup steps after it use the widgets
 * it creates.
 */
#include "devicemanagementwidget.h"

#include "activitymonitoritem.h"
#include "activitymonitormodel.h"
#include "activitymonitorviewdelegate.h"
#include "datasupply.h"
#include "deviceclock.h"
#include "deviceitem.h"
#include "devicemodel.h"
#include "deviceresultcounter.h"
#include "devicesortfilterproxymodel.h"
#include "devicetreeviewdelegate.h"
#include "filterwidget.h"
#include "light.h"
#include "mapmodel.h"
#include "networkactivity.h"
#include "searchwidget.h"
#include "sortwidget.h"
#include "treechangewatch.h"
#include "uideviceslog.h"

#include <QAction>
#include <QLoggingCategory>
#include <QHeaderView>
#include <QKeyEvent>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QRegularExpression>
#include <QSpacerItem>
#include <QStyle>
#include <QStyleOption>
#include <QTreeView>
#include <QVBoxLayout>

namespace {

// Fixed pixel sizes that buildForm gives the search bar, the sort bar and the spacer between the
// sort bar and the device tree.
constexpr int kSearchMinimumHeight = 48;
constexpr int kSortHeight = 24;
constexpr QSize kSortSpacer(20, 8);
// A search text that contains this character is read as a wildcard pattern and not as a regular
// expression; see handleSearchTextChanged.
const QLatin1Char kWildcard('*');
// An ended row is removed by a timer once its end is older than this.
constexpr int kTaskRemovalDelayMs = 3000;
// The one light-control task has this id in the task list.
constexpr int kLightControlTaskId = 0;
// taskDone removes an ended row only when its end time is strictly below now minus this value:
// with now at 100, a row that ended at 97 goes, and one that ended at 98 stays for a later timer.
constexpr qint64 kEndedRowAgeSeconds = 2;

// Titles of the phase rows that handleTaskStatus adds under a task row.
const QString kPhaseSupplies = QStringLiteral("Discovering power data supply devices");
const QString kPhaseFixtures = QStringLiteral("Discovering fixture devices");
const QString kPhaseReading = QStringLiteral("Reading device properties");
// handleTaskStatus looks for these with contains, in a fixed order, so the first test that matches
// wins; a line that holds both "Ended" and "ERROR" counts as a failure only because that test
// comes before the plain "Ended" test.
const QString kStatusDiscovering = QStringLiteral("Discovering Ethernet Devices");
const QString kStatusDiscoveredLights = QStringLiteral("Discovered Lights");
const QString kStatusRead = QStringLiteral("Read");
const QString kStatusEnded = QStringLiteral("Ended");
const QString kStatusError = QStringLiteral("ERROR");

// Gives the opening words of a task row's title. A control type not listed here gives an empty
// string, so the title is then only the device suffix.
QString controlPrefix(DeviceControlTask::DeviceControlType type)
{
    switch (type) {
    case DeviceControlTask::DISCOVER:
        return QStringLiteral("Discovering ");
    case DeviceControlTask::DISCOVER_AND_READ:
        return QStringLiteral("Discovering and reading ");
    case DeviceControlTask::READ:
        return QStringLiteral("Reading from ");
    case DeviceControlTask::WRITE:
        return QStringLiteral("Writing to ");
    case DeviceControlTask::FIRMWARE_UPDATE:
        return QStringLiteral("Firmware update in progress on ");
    default:
        return {};
    }
}

// Plain and USB fixtures share one text. A value outside the listed cases leaves the switch and
// gives an empty suffix.
QString deviceSuffix(DeviceControlTask::DeviceType type)
{
    switch (type) {
    case DeviceControlTask::ALL:
        return QStringLiteral("all devices");
    case DeviceControlTask::CONTROLLER:
        return QStringLiteral("controllers");
    case DeviceControlTask::NVU:
        return QStringLiteral("NVU devices");
    case DeviceControlTask::FIXTURE:
    case DeviceControlTask::USB_FIXTURE:
        return QStringLiteral("fixtures");
    }
    return {};
}

// Only an exact count of 1 takes the singular, so 0 reads as "0 devices".
QString devices(int count)
{
    return count == 1 ? QStringLiteral("device") : QStringLiteral("devices");
}

// Builds the metric line of a task row. The remaining count is used only for reads: a read with
// total 3 and remaining 1 gives "Reading from 3 devices. 1 device remaining." Other types give an
// empty line, and that empty line replaces the row's status text.
QString metricLine(int controlType, int total, int remaining)
{
    switch (controlType) {
    case DeviceControlTask::DISCOVER:
        return QStringLiteral("Discovered %1 %2").arg(total).arg(devices(total));
    case DeviceControlTask::DISCOVER_AND_READ:
        return QStringLiteral("Discovering and reading (%1 %2)").arg(total).arg(devices(total));
    case DeviceControlTask::READ:
        return QStringLiteral("Reading from %1 %2. %3 %4 remaining.")
            .arg(total)
            .arg(devices(total))
            .arg(remaining)
            .arg(devices(remaining));
    case DeviceControlTask::WRITE:
        return QStringLiteral("Writing to %1 %2.").arg(total).arg(devices(total));
    default:
        return {};
    }
}

} // namespace

DeviceManagementWidget::DeviceManagementWidget(QWidget *parent)
    : QWidget(parent)
    , m_clock(DeviceClock::system())
{
    buildForm();
    setUpDeviceTree();
    setContextMenuPolicy(Qt::NoContextMenu);
    // The panel owns these actions and reuses them for every menu, so contextMenuActions hands out
    // the same pointers each time.
    m_readPropertiesAction = new QAction(kReadPropertiesText, this);
    m_discoverFixturesAction = new QAction(kDiscoverFixturesText, this);
    m_discoverNvuAction = new QAction(kDiscoverNvuText, this);
    m_discoverAllAction = new QAction(kDiscoverAllText, this);
    setFocusPolicy(Qt::StrongFocus);
    setUpActivityTree();
    // This connection must come after setUpDeviceTree, because a tree view gets its selection
    // model only when setModel gives it a model.
    connect(m_treeView->selectionModel(), &QItemSelectionModel::selectionChanged, this,
            &DeviceManagementWidget::handleSelectionChanged);
    connectSearchSortAndFilter();
}

DeviceManagementWidget::~DeviceManagementWidget()
{
    // The views go with the form; they must not paint or report through
    // models that are already gone.
    m_treeView->setModel(nullptr);
    m_activityView->setModel(nullptr);
}

// Lays out a fixed-width column from top to bottom: search bar, filter area, sort bar, spacer,
// device tree and activity tree. The filter area gets its own layout later, in
// connectSearchSortAndFilter.
void DeviceManagementWidget::buildForm()
{
    setObjectName(QStringLiteral("DeviceManagementWidget"));
    resize(kPanelWidth, kPanelHeight);
    setFixedWidth(kPanelWidth);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Preferred);
    setWindowTitle(QStringLiteral("Form"));
    auto *layout = new QVBoxLayout(this);
    layout->setSpacing(0);
    layout->setContentsMargins(0, 0, 0, 0);

    m_searchWidget = new SearchWidget(this);
    m_searchWidget->setObjectName(QStringLiteral("widgetSearch"));
    m_searchWidget->setMinimumHeight(kSearchMinimumHeight);
    m_searchWidget->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Minimum);
    m_searchWidget->setFocusPolicy(Qt::StrongFocus);
    m_filterArea = new QWidget(this);
    m_filterArea->setObjectName(QStringLiteral("widgetFilterArea"));
    m_filterArea->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    m_filterArea->setFocusPolicy(Qt::StrongFocus);
    m_sortWidget = new SortWidget(this);
    m_sortWidget->setObjectName(QStringLiteral("widgetSort"));
    m_sortWidget->setFixedHeight(kSortHeight);
    m_sortWidget->setFocusPolicy(Qt::StrongFocus);
    m_treeView = new QTreeView(this);
    m_treeView->setObjectName(QStringLiteral("treeViewDevices"));
    m_treeView->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::MinimumExpanding);
    m_treeView->setFrameShadow(QFrame::Plain);
    m_activityView = new QTreeView(this);
    m_activityView->setObjectName(QStringLiteral("treeViewActivityMonitor"));
    m_activityView->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Minimum);

    layout->addWidget(m_searchWidget);
    layout->addWidget(m_filterArea);
    layout->addWidget(m_sortWidget);
    layout->addItem(new QSpacerItem(kSortSpacer.width(), kSortSpacer.height(), QSizePolicy::Minimum,
                                    QSizePolicy::Fixed));
    layout->addWidget(m_treeView);
    layout->addWidget(m_activityView);
}

void DeviceManagementWidget::setUpDeviceTree()
{
    m_treeView->setSelectionMode(QAbstractItemView::ExtendedSelection);
    m_treeView->setDragDropMode(QAbstractItemView::DragDrop);
    m_treeView->setDragEnabled(true);
    m_treeView->setExpandsOnDoubleClick(false);
    m_treeView->setItemsExpandable(true);
    m_treeView->setIndentation(0);
    m_treeView->setHeaderHidden(true);
    // The filter goes on both the tree and its viewport: key presses reach the tree itself, while
    // mouse presses reach the viewport. eventFilter tests for both of them.
    m_treeView->installEventFilter(this);
    m_treeView->viewport()->installEventFilter(this);

    m_deviceModel = new DeviceModel(this);
    m_proxyModel = new DeviceSortFilterProxyModel(this);
    // With recursive filtering, a parent row stays visible whenever any row below it matches, so a
    // matching fixture keeps its port, supply and network rows on screen.
    m_proxyModel->setRecursiveFilteringEnabled(true);
    // The proxy sorts and filters again by itself when the source data changes, so setData calls
    // on the device model reorder rows with no further call.
    m_proxyModel->setDynamicSortFilter(true);
    // Hears of the proxy's changes before the tree's selection model does,
    // and of their ends after it.
    m_treeChanges = new TreeChangeWatch(m_proxyModel, this);
    m_treeView->setModel(m_proxyModel);
    // Comes after setModel, which creates the tree's selection model, so the order of
    // notifications described above holds.
    m_treeChanges->watchEnds();
    m_treeDelegate = new DeviceTreeViewDelegate(m_treeView);
    m_treeView->setItemDelegate(m_treeDelegate);
    m_proxyModel->setSourceModel(m_deviceModel);

    connect(m_deviceModel, &QAbstractItemModel::dataChanged, this, &DeviceManagementWidget::handleDataChanged);
    connect(m_treeDelegate, &DeviceTreeViewDelegate::itemClicked, this,
            &DeviceManagementWidget::onTreeItemSingleClicked);
    connect(m_treeDelegate, &DeviceTreeViewDelegate::itemArrowClicked, this,
            &DeviceManagementWidget::onTreeItemArrowClicked);
    connect(m_treeDelegate, &DeviceTreeViewDelegate::itemRightClicked, this,
            &DeviceManagementWidget::onTreeItemRightClicked);
}

void DeviceManagementWidget::setUpActivityTree()
{
    m_activityView->setFrameShape(QFrame::NoFrame);
    // The activity view grows and shrinks with its rows instead of keeping a fixed height.
    m_activityView->setSizeAdjustPolicy(QAbstractScrollArea::AdjustToContents);
    m_activityView->setEditTriggers(QAbstractItemView::EditKeyPressed);
    m_activityView->setSelectionMode(QAbstractItemView::NoSelection);
    m_activityView->setIconSize(QSize(0, 0));
    m_activityView->setIndentation(0);
    m_activityView->setRootIsDecorated(true);
    m_activityView->setExpandsOnDoubleClick(false);
    m_activityView->setItemsExpandable(false);
    m_activityView->setDragDropMode(QAbstractItemView::NoDragDrop);
    m_activityView->setDragEnabled(false);
    m_activityView->setHeaderHidden(true);
    // The header is hidden, but its sizes still apply: with a default section size of 0 and the
    // last section stretched, the single column fills the view's width.
    m_activityView->header()->setMinimumSectionSize(0);
    m_activityView->header()->setDefaultSectionSize(0);
    m_activityView->header()->setStretchLastSection(true);
    // The view stays hidden until the model's first itemAdded signal calls showActivityMonitor.
    m_activityView->hide();
    // The model and the delegate belong to the panel (the delegate through
    // the activity tree), so they go with it.
    m_activityModel = new ActivityMonitorModel(this);
    m_activityView->setModel(m_activityModel);
    connect(m_activityModel, &ActivityMonitorModel::itemAdded, this, &DeviceManagementWidget::showActivityMonitor);
    m_activityDelegate = new ActivityMonitorViewDelegate(m_activityView, m_activityView);
    m_activityView->setItemDelegate(m_activityDelegate);
    connect(m_activityDelegate, &ActivityMonitorViewDelegate::itemCommandButtonClicked, this,
            &DeviceManagementWidget::onActivityMonitorItemCommandButtonClicked);
    connect(m_activityDelegate, &ActivityMonitorViewDelegate::itemCancelButtonClicked, this,
            &DeviceManagementWidget::onActivityMonitorCancelButtonClicked);
    // NetworkActivity is a single shared hub; task starts and metrics reach the panel from it
    // through these connections.
    NetworkActivity *hub = NetworkActivity::instance();
    connect(hub, &NetworkActivity::signalTaskMetrics, this, &DeviceManagementWidget::handleActivityMetrics);
    connect(hub, &NetworkActivity::signalDeviceControlTaskStart, this, &DeviceManagementWidget::startActivityTask);
    connect(hub, &NetworkActivity::signalLightControlTaskStart, this,
            &DeviceManagementWidget::startActivityTaskForLightControl);
}

void DeviceManagementWidget::connectSearchSortAndFilter()
{
    connect(m_sortWidget, &SortWidget::signalSortOrderChanged, this, &DeviceManagementWidget::handleSortOrderChanged);
    connect(m_sortWidget, &SortWidget::signalSortRoleChanged, this, &DeviceManagementWidget::handleSortRoleChanged);
    // Default sort keys: IP address for Ethernet rows and DMX address for fixture rows.
    m_sortWidget->setSortRoles(IpAddressRole, DmxAddressRole);
    connect(m_searchWidget, &SearchWidget::signalSearchTextChanged, this,
            &DeviceManagementWidget::handleSearchTextChanged);
    connect(m_searchWidget, &SearchWidget::signalFilterAdded, this, &DeviceManagementWidget::handleFilterAdded);
    connect(m_searchWidget, &SearchWidget::signalFilterRemoved, this, &DeviceManagementWidget::handleFilterRemoved);
    // The counter follows the proxy's own change signals and counts once per
    // turn of the event loop; the sort bar shows what it reports.
    m_resultCounter = new DeviceResultCounter(m_proxyModel, this);
    // Passes a count to the sort bar only when it differs from the count shown last, so repeated
    // recounts with the same result do not update the bar.
    connect(m_resultCounter, &DeviceResultCounter::resultCountChanged, this, [this](int count) {
        if (count == m_shownResultCount)
            return;
        m_shownResultCount = count;
        m_sortWidget->setResultCount(count);
    });
    // handleFilterAdded adds filter rows through m_filterArea->layout(), so this layout has to
    // exist before any filter is added.
    auto *filterLayout = new QVBoxLayout(m_filterArea);
    filterLayout->setSpacing(0);
    filterLayout->setContentsMargins(0, 0, 0, 0);
}

// Only the device tree and its viewport are handled here; events for any other object go to the
// base class. Returning true stops the tree from seeing the event.
bool DeviceManagementWidget::eventFilter(QObject *watched, QEvent *event)
{
    if (watched != m_treeView && watched != m_treeView->viewport())
        return QWidget::eventFilter(watched, event);
    switch (event->type()) {
    case QEvent::KeyPress:
        return handleTreeKey(static_cast<QKeyEvent *>(event));
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonRelease:
    case QEvent::MouseButtonDblClick: {
        const auto *mouse = static_cast<QMouseEvent *>(event);
        // A press, release or double click on the viewport below the last row is swallowed, so the
        // tree does not clear its selection. Clicks on rows and events on the tree's own frame
        // still reach the tree.
        if (watched == m_treeView->viewport() && !m_treeView->indexAt(mouse->position().toPoint()).isValid()) {
            // Empty space below the rows keeps the selection as it is.
            event->accept();
            return true;
        }
        return false;
    }
    default:
        return QWidget::eventFilter(watched, event);
    }
}

// Alt+Left collapses the current row and everything below it; an invalid current index leaves
// nothing to change. Alt+Right expands everything below only for expandable rows. The return value
// tells eventFilter whether the tree still gets the key.
bool DeviceManagementWidget::handleTreeKey(QKeyEvent *event)
{
    const Qt::KeyboardModifiers modifiers = event->modifiers();
    if (modifiers & Qt::AltModifier) {
        const QModelIndex current = m_treeView->currentIndex();
        if (event->key() == Qt::Key_Left) {
            setExpandedRecursively(current, false);
            return true;
        }
        if (event->key() == Qt::Key_Right && current.isValid()) {
            // An inactive network row stays closed: the tree's own Right
            // would open it otherwise.
            if (isExpandableRow(current))
                setExpandedRecursively(current, true);
            return true;
        }
        return false;
    }
    const bool ctrl = modifiers & Qt::ControlModifier;
    // C and N without Ctrl only emit the panel's signals, which keeps Ctrl+C free for the tree.
    // Delete emits its signal whatever modifiers are held.
    if (event->key() == Qt::Key_C && !ctrl)
        Q_EMIT signalAddSelectionToMap();
    else if (event->key() == Qt::Key_N && !ctrl)
        Q_EMIT signalAddSelectionAtNextAvailable();
    else if (event->key() == Qt::Key_Delete)
        Q_EMIT signalRemoveSelectionFromMap();
    // The tree still handles these keys itself.
    return false;
}

// Draws the PE_Widget primitive so that a style sheet background and border set on this panel get
// painted; a plain QWidget subclass does not paint them otherwise.
void DeviceManagementWidget::paintEvent(QPaintEvent *)
{
    QStyleOption option;
    option.initFrom(this);
    QPainter painter(this);
    style()->drawPrimitive(QStyle::PE_Widget, &option, &painter, this);
}

// Returns false for an invalid index and for inactive network rows. Every other row counts as
// expandable, including rows with no network state at all, since an empty QVariant reads as 0
// through toInt.
bool DeviceManagementWidget::isExpandableRow(const QModelIndex &proxyIndex) const
{
    const QModelIndex source = m_proxyModel->mapToSource(proxyIndex);
    if (!source.isValid())
        return false;
    return source.data(NetworkStateRole).toInt() != NetworkState::Inactive;
}

// Works depth first over proxy rows: it handles the children first and the row itself last. Rows
// hidden by the search or the filters are not visited, so their expanded state stays as it was.
void DeviceManagementWidget::setExpandedRecursively(const QModelIndex &proxyIndex, bool expand)
{
    if (!proxyIndex.isValid())
        return;
    for (int row = 0; row < m_proxyModel->rowCount(proxyIndex); ++row)
        setExpandedRecursively(m_proxyModel->index(row, 0, proxyIndex), expand);
    m_treeView->setExpanded(proxyIndex, expand);
}

void DeviceManagementWidget::handleDataChanged(const QModelIndex &, const QModelIndex &, const QList<int> &) {}

// Remembers the row for the context menu and for the same-row test of a later right click, and
// drops any pending right click.
void DeviceManagementWidget::onTreeItemSingleClicked(const QModelIndex &proxyIndex)
{
    m_lastClickedIndex = proxyIndex;
    rightClickPending = false;
}

void DeviceManagementWidget::onTreeItemArrowClicked(const QModelIndex &proxyIndex, bool altKey)
{
    if (!isExpandableRow(proxyIndex))
        return;
    const bool expand = !m_treeView->isExpanded(proxyIndex);
    if (altKey)
        setExpandedRecursively(proxyIndex, expand);
    else
        m_treeView->setExpanded(proxyIndex, expand);
}

// The same-row test runs before the stored row is replaced, so the signal goes out only when the
// right-clicked row is the row clicked before. menu.exec later uses the stored position as a
// global screen position.
void DeviceManagementWidget::onTreeItemRightClicked(const QModelIndex &proxyIndex, QPoint position)
{
    m_menuPosition = position;
    if (proxyIndex == QModelIndex(m_lastClickedIndex))
        Q_EMIT rightClickOnSelectedItemTriggered();
    rightClickPending = true;
    m_lastClickedIndex = proxyIndex;
}

// Decides what the menu offers. There is no menu on an invalid or inactive network row, while a
// USB supply is selected, or on any network row. Otherwise "read properties" is always offered,
// and "discover fixtures" is added for rows that are not fixtures when their IP address is not in
// an active task. For example, a supply at an address that is still being discovered gets only the
// read action.
QList<QAction *> DeviceManagementWidget::contextMenuActions() const
{
    const QModelIndex index = m_lastClickedIndex;
    if (!isExpandableRow(index) || m_usbSelected)
        return {};
    const QModelIndex source = m_proxyModel->mapToSource(index);
    const int type = source.data(ItemTypeRole).toInt();
    if (type == DeviceItemType::Network)
        return {};
    QList<QAction *> actions{m_readPropertiesAction};
    // A supply already being discovered or read is not offered again.
    if (type != DeviceItemType::Fixture
        && !NetworkActivity::instance()->isAddressInActiveTask(source.data(IpAddressRole).toString()))
        actions.append(m_discoverFixturesAction);
    return actions;
}

// exec blocks until the menu closes, and only then is the pending right click cleared. An empty
// action list shows no menu and leaves the pending flag set.
void DeviceManagementWidget::showContextMenu()
{
    const QList<QAction *> actions = contextMenuActions();
    if (actions.isEmpty())
        return;
    QMenu menu(this);
    menu.addActions(actions);
    menu.exec(m_menuPosition);
    rightClickPending = false;
}

void DeviceManagementWidget::expandAll()
{
    m_treeView->expandAll();
}

void DeviceManagementWidget::handleSortOrderChanged(bool ascending)
{
    m_proxyModel->setSortOrder(ascending ? Qt::AscendingOrder : Qt::DescendingOrder);
}

void DeviceManagementWidget::handleSortRoleChanged(int type, int role)
{
    m_proxyModel->setKindSortRole(type, role);
}

// The pattern is always case-insensitive. With a star, wildcardToRegularExpression makes a pattern
// anchored at both ends, so "10.0.*" matches only texts that start with "10.0.". Without a star,
// the text itself is the regular expression and may match anywhere, so in "10.0" each dot stands
// for any single character.
void DeviceManagementWidget::handleSearchTextChanged(const QString &searchText)
{
    m_searchText = searchText;
    const QString pattern = searchText.contains(kWildcard) ? QRegularExpression::wildcardToRegularExpression(searchText)
                                                           : searchText;
    m_proxyModel->setFilterRegularExpression(QRegularExpression(pattern, QRegularExpression::CaseInsensitiveOption));
    m_resultCounter->scheduleRecount();
}

// The new row offers only the values found in rows that pass the current filters. Rows are
// appended in the order they are added, and that order is what makes handleFilterChanged treat
// them as a chain.
void DeviceManagementWidget::handleFilterAdded(int role)
{
    auto *row = new FilterWidget(m_filterArea, role);
    row->setValues(collectFilterValues(role));
    m_filterArea->layout()->addWidget(row);
    m_filterRows.append(row);
    connect(row, &FilterWidget::signalFilterChanged, this, &DeviceManagementWidget::handleFilterChanged);
    connect(row, &FilterWidget::signalFilterRemoved, this, &DeviceManagementWidget::handleFilterRemoved);
}

// The device state role gets a fixed list; every other role has its values collected from the rows
// of the tree.
QStringList DeviceManagementWidget::collectFilterValues(int role) const
{
    if (role == DeviceStateRole)
        return kDeviceStateFilterValues;
    QStringList values;
    collectFilterValuesBelow(QModelIndex(), role, values);
    return values;
}

// Visits every proxy row depth first, and descends into rows that fail matchesRow too, since a row
// below one of them may pass. Values keep the order in which they are first seen; empty and
// repeated values are left out.
void DeviceManagementWidget::collectFilterValuesBelow(const QModelIndex &parent, int role,
                                                      QStringList &values) const
{
    for (int row = 0; row < m_proxyModel->rowCount(parent); ++row) {
        const QModelIndex index = m_proxyModel->index(row, 0, parent);
        if (m_proxyModel->matchesRow(index)) {
            const QString text = m_proxyModel->mapToSource(index).data(role).toString();
            if (!text.isEmpty() && !values.contains(text))
                values.append(text);
        }
        collectFilterValuesBelow(index, role, values);
    }
}

// Filter rows form a chain, since each row's values were collected after the rows before it had
// narrowed the tree. With rows [IP, State, DMX] and a change to State, the IP filter stays, State
// takes the new value, and DMX loses its filter and its choice. A role that matches no row sets
// nothing, but the proxy is still filtered and sorted again.
void DeviceManagementWidget::handleFilterChanged(int role, const QVariant &value)
{
    bool passed = false;
    for (FilterWidget *row : std::as_const(m_filterRows)) {
        if (passed) {
            // A later row's choice was made on the old rows: it starts again.
            m_proxyModel->removeRoleFilter(row->getRole());
            row->clearSelection();
        } else if (row->getRole() == role) {
            m_proxyModel->setRoleFilter(role, value);
            passed = true;
        }
    }
    m_proxyModel->invalidateAndSort();
    refreshFilterValueLists();
    m_resultCounter->scheduleRecount();
}

// Works like handleFilterChanged: the matching row loses its filter, its option goes back to the
// search bar, and every row after it is cleared. deleteLater keeps the removed widget valid
// through the loop and through removeOne. A role that matches no row changes nothing and returns
// before the recount.
void DeviceManagementWidget::handleFilterRemoved(int role)
{
    FilterWidget *removed = nullptr;
    for (FilterWidget *row : std::as_const(m_filterRows)) {
        if (removed) {
            m_proxyModel->removeRoleFilter(row->getRole());
            row->clearSelection();
        } else if (row->getRole() == role) {
            removed = row;
            m_proxyModel->removeRoleFilter(role);
            m_searchWidget->showFilterOption(role);
            row->deleteLater();
        }
    }
    if (!removed)
        return;
    m_filterRows.removeOne(removed);
    m_proxyModel->invalidateAndSort();
    refreshFilterValueLists();
    m_resultCounter->scheduleRecount();
}

// A currentIndex below 0 means the row has no choice. Only those rows get fresh values, so a
// choice that has been made is not disturbed by a new value list.
void DeviceManagementWidget::refreshFilterValueLists()
{
    for (FilterWidget *row : std::as_const(m_filterRows)) {
        if (row->currentIndex() < 0)
            row->setValues(collectFilterValues(row->getRole()));
    }
}

// Only the rows added by this change are checked, and each one overwrites the flag, so it ends up
// holding the result for the last index added. An empty addition leaves the flag as it was.
void DeviceManagementWidget::handleSelectionChanged(const QItemSelection &selected, const QItemSelection &)
{
    const QItemSelection source = m_proxyModel->mapSelectionToSource(selected);
    for (const QModelIndex &index : source.indexes())
        m_usbSelected = supplyOfRowIsUsb(index);
}

// A fixture is judged by the supply its light names; a data supply is judged by its own id. Every
// other row kind, a missing map, a missing light or a missing supply gives false.
bool DeviceManagementWidget::supplyOfRowIsUsb(const QModelIndex &sourceIndex) const
{
    const MapModel *map = m_deviceModel->mapModel();
    if (!map)
        return false;
    const int type = sourceIndex.data(ItemTypeRole).toInt();
    const quint64 id = sourceIndex.data(IdRole).toULongLong();
    quint64 supplyUid = id;
    if (type == DeviceItemType::Fixture) {
        const Light *light = map->getLight(id);
        if (!light)
            return false;
        supplyUid = light->getDataSupplyUid();
    } else if (type != DeviceItemType::DataSupply) {
        return false;
    }
    const DataSupply *supply = map->getDataSupply(supplyUid);
    return supply && supply->isUsb();
}

void DeviceManagementWidget::handleTreeCountChanged()
{
    m_resultCounter->scheduleRecount();
}

// The rows replace the selection in one change, so whoever reads the
// selection reads it once, not once per row.
void DeviceManagementWidget::selectDevices(const QSet<quint64> &ids)
{
    // Blocks only this panel's own signals; the selection model still emits selectionChanged,
    // which reaches handleSelectionChanged.
    const QSignalBlocker blocker(this);
    QItemSelection rows;
    for (quint64 id : ids) {
        // Ids that have no row, or whose row is hidden by the search or the filters, are skipped;
        // an empty set clears the selection.
        const QModelIndex index = m_proxyModel->mapFromSource(m_deviceModel->findIndexById(id));
        if (index.isValid())
            rows.select(index, index);
    }
    m_treeView->selectionModel()->select(rows, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
}

void DeviceManagementWidget::selectPort(quint64 id, quint8 port)
{
    const QSignalBlocker blocker(this);
    QItemSelection rows;
    const QModelIndex device = m_deviceModel->findIndexById(id);
    // Port rows carry their 0-based port index as id; a supply lists only
    // the ports it uses, so the row is found by id, not by position.
    for (int row = 0; device.isValid() && port != 0 && row < m_deviceModel->rowCount(device); ++row) {
        const QModelIndex child = m_deviceModel->index(row, 0, device);
        if (child.data(IdRole).toULongLong() == quint64(port - 1)) {
            const QModelIndex shown = m_proxyModel->mapFromSource(child);
            if (shown.isValid())
                rows.select(shown, shown);
            break;
        }
    }
    // When no row is found (unknown device, port 0, a port the supply does not list, or a port row
    // that is filtered out), the empty selection clears the current one. Port 3, for example, is
    // the child row with id 2.
    m_treeView->selectionModel()->select(rows, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
}

// Clears the search and every filter choice but keeps the filter rows themselves. With no filter
// rows the method returns before the value lists are refreshed and the rows recounted.
void DeviceManagementWidget::clearSearchAndFilters()
{
    m_searchWidget->clearSearch();
    for (FilterWidget *row : std::as_const(m_filterRows)) {
        m_proxyModel->removeRoleFilter(row->getRole());
        row->clearSelection();
    }
    if (m_filterRows.isEmpty())
        return;
    refreshFilterValueLists();
    m_resultCounter->scheduleRecount();
}

// Modification is kept per device, so a selected port row marks its supply instead.
// selectedIndexes gives one index per selected column, and several ports of one supply set the
// same mark more than once, which changes nothing.
void DeviceManagementWidget::markSelectionModified()
{
    const QModelIndexList selected = m_treeView->selectionModel()->selectedIndexes();
    for (const QModelIndex &index : selected) {
        QModelIndex source = m_proxyModel->mapToSource(index);
        if (m_deviceModel->isPortRow(source))
            source = source.parent();
        m_deviceModel->setData(source, true, ModifiedRole);
    }
}

void DeviceManagementWidget::setAddressableState(quint64 id, const QList<quint8> &ports)
{
    setAddressableMarks(id, &ports);
}

void DeviceManagementWidget::clearAddressableState(quint64 id)
{
    setAddressableMarks(id, nullptr);
}

// Marks a supply with its ports and fixtures: without a port list every mark
// is cleared; with one the supply and the listed ports are addressed, the
// supply's other ports that hold fixtures are "another port". Ports without
// fixtures keep their mark when marking.
void DeviceManagementWidget::setAddressableMarks(quint64 id, const QList<quint8> *ports)
{
    // These values are what AddressableStateRole holds on supply, port and fixture rows.
    enum { None = 0, Addressed = 1, OtherPort = 2 };
    // Without a real device id there is nothing to mark, and any row that is not a data supply is
    // left alone.
    if (id == kUnsetDeviceId)
        return;
    const QModelIndex supply = m_deviceModel->findIndexById(id);
    if (!m_deviceModel->isDataSupplyRow(supply))
        return;
    m_deviceModel->setData(supply, ports ? Addressed : None, AddressableStateRole);
    for (int row = 0; row < m_deviceModel->rowCount(supply); ++row) {
        const QModelIndex port = m_deviceModel->index(row, 0, supply);
        const int fixtures = m_deviceModel->rowCount(port);
        if (ports && fixtures == 0)
            continue;
        int state = None;
        if (ports)
            state = ports->contains(quint8(port.data(IdRole).toULongLong() + 1)) ? Addressed : OtherPort;
        m_deviceModel->setData(port, state, AddressableStateRole);
        for (int fixture = 0; fixture < fixtures; ++fixture)
            m_deviceModel->setData(m_deviceModel->index(fixture, 0, port), state, AddressableStateRole);
    }
}

QModelIndex DeviceManagementWidget::findNetworkRow(const QString &name) const
{
    // Network rows are told apart by their whole name: "eth1" must not
    // answer for "eth10".
    for (int row = 0; row < m_proxyModel->rowCount(); ++row) {
        const QModelIndex index = m_proxyModel->index(row, 0);
        if (index.data(Qt::DisplayRole).toString() == name)
            return index;
    }
    return {};
}

void DeviceManagementWidget::setNetworkInterfaceState(const QString &name, bool active)
{
    const QModelIndex index = findNetworkRow(name);
    if (!index.isValid())
        return;
    // The expansion changes before the state is stored. A network that is not found keeps both its
    // state and its expansion.
    setExpandedRecursively(index, active);
    m_deviceModel->setData(m_proxyModel->mapToSource(index),
                           active ? NetworkState::Active : NetworkState::Inactive, NetworkStateRole);
}

void DeviceManagementWidget::setNetworkMapName(const QString &networkName, const QString &mapName)
{
    const QModelIndex index = findNetworkRow(networkName);
    if (!index.isValid())
        return;
    const QModelIndex source = m_proxyModel->mapToSource(index);
    // The map name is stored twice: as its own role and as the row's tooltip.
    m_deviceModel->setData(source, mapName, MapNameRole);
    m_deviceModel->setData(source, mapName, Qt::ToolTipRole);
}

void DeviceManagementWidget::handleDeviceStateChanged(quint64 uid, int state)
{
    const QModelIndex index = m_deviceModel->findIndexById(uid);
    if (!index.isValid())
        return;
    // Any state report also clears the row's modified mark, whatever the new state is.
    m_deviceModel->setData(index, state, DeviceStateRole);
    m_deviceModel->setData(index, false, ModifiedRole);
}

// Expands the finished device only if it is currently selected in the tree. The serial is looked
// up as a row id, and a row that appears once per selected column is expanded again without harm.
void DeviceManagementWidget::handleDiscoveryOnSelectedFinished(quint64 serial)
{
    const QModelIndex device = m_deviceModel->findIndexById(serial);
    if (!device.isValid())
        return;
    const QModelIndexList selected = m_treeView->selectionModel()->selectedIndexes();
    for (const QModelIndex &index : selected) {
        if (m_proxyModel->mapToSource(index) == device)
            setExpandedRecursively(index, true);
    }
}

void DeviceManagementWidget::handleSetTreeFocus()
{
    m_treeView->setFocus();
}

void DeviceManagementWidget::setSortRoles(int ethernetRole, int fixtureRole)
{
    m_sortWidget->setSortRoles(ethernetRole, fixtureRole);
}

void DeviceManagementWidget::setSortAscending(bool ascending)
{
    m_sortWidget->setSortAscending(ascending);
}

void DeviceManagementWidget::resortTree()
{
    m_proxyModel->invalidateAndSort();
}

// ------------------------------------------------------------------ activity

void DeviceManagementWidget::setClock(DeviceClock *clock)
{
    // A null argument falls back to the system clock instead of being stored.
    m_clock = clock ? clock : DeviceClock::system();
}

void DeviceManagementWidget::expandActivityIfFlagged()
{
    // Only expands here; collapsing happens in showActivityMonitor and through the command button.
    if (m_activityModel->isExpanded())
        m_activityView->expandAll();
}

// Runs on every added item: it shows the view and brings its expansion in line with the model's
// flag.
void DeviceManagementWidget::showActivityMonitor()
{
    m_activityView->show();
    if (m_activityModel->isExpanded())
        m_activityView->expandAll();
    else
        m_activityView->collapseAll();
}

// An ended row waiting for its removal belongs to a finished run: a task
// started again under the same id (the light-control task always has id 0)
// replaces it, or the waiting timer would take the new run's row away.
bool DeviceManagementWidget::hasLiveTaskRow(int taskId)
{
    ActivityMonitorItem *row = m_activityModel->findTaskItem(taskId);
    if (!row)
        return false;
    // Running, paused and failed rows all count as live, so a start under their id adds no second
    // row.
    if (row->getState() != ActivityMonitorItem::Ended)
        return true;
    removeTaskRow(row);
    return false;
}

void DeviceManagementWidget::removeTaskRow(ActivityMonitorItem *task)
{
    // Forgets the task's answered mark together with its row, so a later task under the same id
    // starts without it.
    m_tasksWithDevices.remove(task->getTaskId());
    m_activityModel->removeItem(task);
}

void DeviceManagementWidget::startActivityTask(int taskId, DeviceControlTask::DeviceControlType controlType,
                                               DeviceControlTask::DeviceType deviceType)
{
    if (hasLiveTaskRow(taskId))
        return;
    // For example, DISCOVER with FIXTURE gives "Discovering fixtures".
    const QString title = controlPrefix(controlType) + deviceSuffix(deviceType);
    ActivityMonitorItem *item = m_activityModel->addItem(title, ActivityMonitorItem::TaskItem);
    item->setTaskId(taskId);
    item->setControlType(controlType);
    item->setText(title);
    m_activityModel->itemChanged(item);
}

void DeviceManagementWidget::startActivityTaskForLightControl(LightControlTask::LightControlType taskType,
                                                              const QStringList &)
{
    // The name list is not used. The row always takes id 0, and it gets no control type, so
    // metricLine and endedStatusLine give it no line.
    if (hasLiveTaskRow(kLightControlTaskId))
        return;
    const QString title = taskType == LightControlTask::IDENTIFY_LIGHT
                              ? QStringLiteral("Light data with Identify Packets is sent.")
                              : QStringLiteral("Light data with DMX Frames is sent.");
    ActivityMonitorItem *item = m_activityModel->addItem(title, ActivityMonitorItem::TaskItem);
    item->setTaskId(kLightControlTaskId);
    m_activityModel->itemChanged(item);
}

// The first report stamps the start time, with 0 meaning not yet set. Any report with a positive
// total marks the task as answered, and each report replaces the status line. The last two counts
// are not used. The activity view is expanded as flagged even when the id is unknown.
void DeviceManagementWidget::handleActivityMetrics(int taskID, int totalDevices, int remainingDevices, int, int)
{
    if (ActivityMonitorItem *item = m_activityModel->findTaskItem(taskID)) {
        if (item->getStartTime() == 0)
            item->setStartTime(m_clock);
        if (totalDevices > 0)
            m_tasksWithDevices.insert(taskID);
        item->setStatusText(metricLine(item->getControlType(), totalDevices, remainingDevices));
        m_activityModel->itemChanged(item);
        m_activityView->viewport()->update();
    } else {
        qCDebug(lcUiDevices) << "WARNING: Network activity task ID:" << taskID << "not found!";
    }
    expandActivityIfFlagged();
}

// An existing phase row with the same phase and control type only gets its title updated and keeps
// its state; a new phase row starts out Running.
void DeviceManagementWidget::setPhase(ActivityMonitorItem *task, int phase, int controlType, const QString &title)
{
    if (ActivityMonitorItem *existing = task->findChild(phase, controlType)) {
        existing->setText(title);
        m_activityModel->itemChanged(existing);
        return;
    }
    ActivityMonitorItem *row = m_activityModel->addItem(title, ActivityMonitorItem::PhaseItem, task);
    row->setPhase(phase);
    row->setControlType(controlType);
    m_activityModel->setState(row, ActivityMonitorItem::Running);
}

// Looks only for phase rows keyed by DISCOVER, and moves them from Running to Ended. Rows that are
// Failed, Paused or already Ended keep their state.
void DeviceManagementWidget::endPhaseIfRunning(ActivityMonitorItem *task, int phase)
{
    ActivityMonitorItem *row = task->findChild(phase, DeviceControlTask::DISCOVER);
    if (row && row->getState() == ActivityMonitorItem::Running)
        m_activityModel->setState(row, ActivityMonitorItem::Ended);
}

void DeviceManagementWidget::handleTaskStatus(int taskId, const QString &status)
{
    ActivityMonitorItem *task = m_activityModel->findTaskItem(taskId);
    // A row in the error state waits for the user as it is: a phase line
    // that comes after the task's error (a discovery that could not be sent
    // ends the task before its "Discovering" line) would start a spinner
    // that no end stops.
    if (task && task->getState() == ActivityMonitorItem::Failed)
        task = nullptr;
    // A typical run: "Discovering Ethernet Devices" opens the supply phase; "Discovered Lights"
    // marks the task answered, opens the fixture phase and ends the supply phase; a line
    // containing "Read" opens the reading phase once and ends both discovery phases. A final line
    // then ends the task or marks it failed.
    if (task) {
        if (status.contains(kStatusDiscovering)) {
            task->setDiscovering(true);
            setPhase(task, ActivityMonitorItem::SupplyDiscoveryPhase, DeviceControlTask::DISCOVER, kPhaseSupplies);
        } else if (status.contains(kStatusDiscoveredLights)) {
            noteDeviceAnswered(task);
            task->setDiscovering(true);
            setPhase(task, ActivityMonitorItem::FixtureDiscoveryPhase, DeviceControlTask::DISCOVER, kPhaseFixtures);
            endPhaseIfRunning(task, ActivityMonitorItem::SupplyDiscoveryPhase);
        } else if (status.contains(kStatusRead)) {
            task->setDiscovering(false);
            if (!task->findChild(ActivityMonitorItem::PropertyReadingPhase, DeviceControlTask::READ))
                setPhase(task, ActivityMonitorItem::PropertyReadingPhase, DeviceControlTask::READ, kPhaseReading);
            endPhaseIfRunning(task, ActivityMonitorItem::SupplyDiscoveryPhase);
            endPhaseIfRunning(task, ActivityMonitorItem::FixtureDiscoveryPhase);
        } else if (status.contains(kStatusEnded) && status.contains(kStatusError)) {
            failTaskRow(task);
        } else if (status.contains(kStatusEnded)) {
            endTaskRow(task);
        }
    }
    expandActivityIfFlagged();
}

void DeviceManagementWidget::handleTaskEnd(int taskId)
{
    // An end reported here is treated the same as an "Ended" status line.
    if (ActivityMonitorItem *task = m_activityModel->findTaskItem(taskId))
        endTaskRow(task);
}

void DeviceManagementWidget::endTaskRow(ActivityMonitorItem *task)
{
    // A row in the error state waits for the user: a later end line must
    // not turn it into an ended row that the timer takes away.
    if (task->getState() == ActivityMonitorItem::Failed)
        return;
    // The status line is set first, so even a task whose children are still running shows its
    // ended line.
    task->setStatusText(endedStatusLine(task));
    m_activityModel->itemChanged(task);
    // A task with no phases is ended directly. A task with phases goes through endChildren, and
    // its own state is read back afterwards; the removal timer is armed only if that state is
    // Ended.
    if (task->childCount() == 0)
        m_activityModel->setState(task, ActivityMonitorItem::Ended);
    else
        m_activityModel->endChildren(task);
    if (task->getState() != ActivityMonitorItem::Ended)
        return;
    task->setEndTime(m_clock);
    m_endedTaskIds.append(task->getTaskId());
    // The delay runs through m_clock, the same clock that stamped the end time. Each ended task
    // arms its own timer.
    m_clock->singleShot(kTaskRemovalDelayMs, this, [this] { taskDone(); });
}

// A task that ended in error shows it ended: the phase that was under way
// shows the error instead of a spinner that would turn for good; phases that
// had ended keep their mark. The row waits in the error state for the user.
void DeviceManagementWidget::failTaskRow(ActivityMonitorItem *task)
{
    for (int i = 0; i < task->childCount(); ++i) {
        ActivityMonitorItem *phase = task->child(i);
        // Phases that are Running, Paused or in any other state that is not Ended become Failed.
        if (phase->getState() != ActivityMonitorItem::Ended)
            m_activityModel->setState(phase, ActivityMonitorItem::Failed);
    }
    m_activityModel->setState(task, ActivityMonitorItem::Failed);
}

// A discovery ends "Ended" also when nothing answered it (a supply switched
// off, a link down); its row says so instead of ending blank, since nothing
// else changes (the tree keeps the devices it listed). A device that
// answered was read, and its read counted it, or it answered with its
// fixtures.
QString DeviceManagementWidget::endedStatusLine(const ActivityMonitorItem *task) const
{
    const int type = task->getControlType();
    const bool discovery = type == DeviceControlTask::DISCOVER || type == DeviceControlTask::DISCOVER_AND_READ;
    // For example, a DISCOVER task that got no positive metric total and no "Discovered Lights"
    // line ends with the no-answer text. Reads, writes and the light-control task get an empty
    // line, which clears their metric line.
    if (!discovery || task->getTaskId() == kLightControlTaskId || m_tasksWithDevices.contains(task->getTaskId()))
        return {};
    return kNoDeviceAnsweredText;
}

// A device answered the task: its fixtures' reply came. A USB fixture
// discovery reads them in a task of its own, so its row counts no devices;
// an end it passed on the way ("USB Scan Ended" of a device without
// fixtures) no longer holds for it.
void DeviceManagementWidget::noteDeviceAnswered(ActivityMonitorItem *task)
{
    m_tasksWithDevices.insert(task->getTaskId());
    // Only the exact no-answer text is cleared; a metric line or any other status stays.
    if (task->getStatusText() == kNoDeviceAnsweredText) {
        task->setStatusText(QString());
        m_activityModel->itemChanged(task);
    }
}

// Each timer run scans every ended id, not only the one that armed it. A row still too young is
// left to the timer armed by its own end. Ids stay in the list until settleEmptyActivityList finds
// no task rows left.
void DeviceManagementWidget::taskDone()
{
    const qint64 now = ActivityMonitorItem::currentTime(m_clock);
    for (int taskId : std::as_const(m_endedTaskIds)) {
        ActivityMonitorItem *task = m_activityModel->findTaskItem(taskId);
        // Only a row that is still ended goes: a new task may carry the id.
        if (task && task->getState() == ActivityMonitorItem::Ended
            && task->getEndTime() < now - kEndedRowAgeSeconds)
            removeTaskRow(task);
    }
    expandActivityIfFlagged();
    settleEmptyActivityList();
}

// When the tasks item has no rows left, the ended ids are forgotten and the expanded flag is set
// back to true, so the next list shown opens expanded.
void DeviceManagementWidget::settleEmptyActivityList()
{
    if (m_activityModel->getTasksItem()->childCount() > 0)
        return;
    m_endedTaskIds.clear();
    m_activityModel->setExpanded(true);
}

void DeviceManagementWidget::onActivityMonitorItemCommandButtonClicked(const QModelIndex &index)
{
    ActivityMonitorItem *item = m_activityModel->itemFromIndex(index);
    // The tasks header row toggles both the model's flag and the view: collapsing affects only the
    // header row, while expanding opens everything.
    if (item == m_activityModel->getTasksItem()) {
        const bool expanded = m_activityView->isExpanded(index);
        m_activityModel->setExpanded(!expanded);
        if (expanded)
            m_activityView->collapse(index);
        else
            m_activityView->expandAll();
        return;
    }
    if (item->getItemType() != ActivityMonitorItem::TaskItem)
        return;
    const int state = item->getState();
    const bool busy = state == ActivityMonitorItem::Running || state == ActivityMonitorItem::Paused;
    // A write task can be neither paused nor resumed. On other task rows the button pauses a
    // running task, resumes a paused one and dismisses a failed one; an ended row does nothing.
    // The model state changes before the hub is told.
    if (busy && item->getControlType() == DeviceControlTask::WRITE)
        return;
    NetworkActivity *hub = NetworkActivity::instance();
    if (state == ActivityMonitorItem::Running) {
        m_activityModel->setState(item, ActivityMonitorItem::Paused);
        hub->pauseTask(item->getTaskId());
    } else if (state == ActivityMonitorItem::Paused) {
        m_activityModel->setState(item, ActivityMonitorItem::Running);
        hub->resumeTask(item->getTaskId());
    } else if (state == ActivityMonitorItem::Failed) {
        removeTaskRow(item);
        expandActivityIfFlagged();
        settleEmptyActivityList();
    }
}

void DeviceManagementWidget::onActivityMonitorCancelButtonClicked(const QModelIndex &index)
{
    const ActivityMonitorItem *item = m_activityModel->itemFromIndex(index);
    // Every row except the model's root sends a cancel for the row's task id. The row's state is
    // not changed here.
    if (item != m_activityModel->getRootItem())
        NetworkActivity::instance()->cancelTask(item->getTaskId());
}
