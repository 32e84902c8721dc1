// The window's selection: read from the device tree's selection, whole,
// after every change of it (a click, a key, a search or a filter, rows that
// leave the tree, a reset, a put-back), never patched from the parts a
// change reports. Also the network the selection belongs to, whether a
// running task works on it, and the marks the window writes into the tree.
#include "solvane.h"

#include "addresspage.h"
#include "applog.h"
#include "datasupply.h"
#include "deviceitem.h"
#include "devicemanagementwidget.h"
#include "devicemodel.h"
#include "devicesortfilterproxymodel.h"
#include "effectspage.h"
#include "light.h"
#include "mapmodel.h"
#include "networkactivity.h"
#include "networkinfo.h"
#include "networkmanager.h"
#include "settingspage.h"
#include "solvaneform.h"
#include "testpage.h"
#include "treechangewatch.h"

#include <QPushButton>
#include <QScopedValueRollback>
#include <QSet>
#include <QStackedWidget>
#include <QTreeView>

namespace {

constexpr int kNoPort = -1;
constexpr int kSettingsPageIndex = 0;
constexpr int kAddressPageIndex = 1;

quint64 rowId(const QModelIndex &index)
{
    return index.data(IdRole).toULongLong();
}

int rowType(const QModelIndex &index)
{
    return index.data(ItemTypeRole).toInt();
}

// The supply and port a source row belongs to: none for a network row.
std::pair<quint64, int> supplyAndPortOf(const QModelIndex &index)
{
    switch (rowType(index)) {
    case DeviceItemType::DataSupply:
        return {rowId(index), kNoPort};
    case DeviceItemType::Port:
        return {rowId(index.parent()), static_cast<int>(rowId(index))};
    case DeviceItemType::Fixture:
        return {rowId(index.parent().parent()), static_cast<int>(rowId(index.parent()))};
    default:
        return {0, kNoPort};
    }
}

// Source rows of a proxy selection, one per row.
QModelIndexList sourceRows(const QSortFilterProxyModel *proxy, const QItemSelection &selection)
{
    QModelIndexList rows;
    for (const QItemSelectionRange &range : selection) {
        if (!range.isValid())
            continue;
        for (int row = range.top(); row <= range.bottom(); ++row)
            rows << proxy->mapToSource(proxy->index(row, 0, range.parent()));
    }
    return rows;
}

// The entries of `read` in the order of `previous` for those it kept, then
// the new ones in the order read: the order in which they were selected.
template <typename Entry>
QList<Entry> inSelectionOrder(const QList<Entry> &previous, const QList<Entry> &read)
{
    const QSet<Entry> now(read.cbegin(), read.cend());
    QList<Entry> ordered;
    ordered.reserve(read.size());
    QSet<Entry> kept;
    for (const Entry &entry : previous) {
        if (now.contains(entry) && !kept.contains(entry)) {
            ordered.append(entry);
            kept.insert(entry);
        }
    }
    for (const Entry &entry : read) {
        if (!kept.contains(entry)) {
            ordered.append(entry);
            kept.insert(entry);
        }
    }
    return ordered;
}

} // namespace

// ------------------------------------------------------------------ reading the tree

std::pair<quint64, int> Solvane::currentSupplyAndPort() const
{
    const QModelIndex current = m_devicePanel->getProxyModel()->mapToSource(
        m_devicePanel->getTreeView()->currentIndex());
    return supplyAndPortOf(current);
}

QModelIndexList Solvane::selectedTreeRows() const
{
    return sourceRows(m_devicePanel->getProxyModel(), m_devicePanel->getTreeView()->selectionModel()->selection());
}

int Solvane::selectedTreeRowCount() const
{
    int count = 0;
    for (const QItemSelectionRange &range : m_devicePanel->getTreeView()->selectionModel()->selection()) {
        if (range.isValid())
            count += range.height();
    }
    return count;
}

Solvane::NetworkOfRow Solvane::networkOfRow(const QModelIndex &source) const
{
    const DataSupply *supply = nullptr;
    switch (rowType(source)) {
    case DeviceItemType::Network:
        return {true, source.data(Qt::DisplayRole).toString(), source.data(IpAddressRole).toString()};
    case DeviceItemType::DataSupply:
    case DeviceItemType::Port:
        supply = m_mapModel->getDataSupply(supplyAndPortOf(source).first);
        break;
    case DeviceItemType::Fixture:
        supply = supplyOfLight(rowId(source));
        break;
    default:
        break;
    }
    // A row whose supply or light the model lacks belongs to no network.
    if (!supply)
        return {};
    return {true, supply->getNetworkName(), supply->getInterfaceAddress()};
}

Solvane::TreeSelection Solvane::readTreeSelection(const QItemSelection &newlySelected,
                                                  const QString &preferredNetwork) const
{
    const QString preferred = preferredNetwork.isEmpty() ? m_currentInterfaceName : preferredNetwork;
    TreeSelection read;
    const QModelIndexList rows = selectedTreeRows();
    QList<NetworkOfRow> networks;
    networks.reserve(rows.size());
    for (const QModelIndex &row : rows)
        networks.append(networkOfRow(row));

    // One network at a time: the network of the row newly selected last
    // wins; without one, the preferred (current) network stays while the
    // tree holds a row of it, else the first network the tree holds.
    read.network = {true, m_currentInterfaceName, {}};
    const QSortFilterProxyModel *proxy = m_devicePanel->getProxyModel();
    bool chosen = false;
    for (auto range = newlySelected.crbegin(); range != newlySelected.crend() && !chosen; ++range) {
        for (int row = range->bottom(); range->isValid() && row >= range->top() && !chosen; --row) {
            const NetworkOfRow network = networkOfRow(proxy->mapToSource(proxy->index(row, 0, range->parent())));
            if (network.known) {
                read.network = network;
                chosen = true;
            }
        }
    }
    if (!chosen) {
        const auto current = std::find_if(networks.cbegin(), networks.cend(), [&](const NetworkOfRow &network) {
            return network.known && network.name == preferred;
        });
        const auto first = std::find_if(networks.cbegin(), networks.cend(),
                                        [](const NetworkOfRow &network) { return network.known; });
        if (current != networks.cend() && preferred != m_currentInterfaceName)
            read.network = *current;
        else if (current == networks.cend() && first != networks.cend())
            read.network = *first;
    }

    QList<quint64> lights;
    QList<std::pair<quint64, int>> ports;
    for (qsizetype i = 0; i < rows.size(); ++i) {
        const QModelIndex &row = rows.at(i);
        // Rows whose supply or light the model lacks belong to no network:
        // they stay as they are, and select nothing.
        if (!networks.at(i).known)
            continue;
        if (networks.at(i).name != read.network.name) {
            const QModelIndex shown = proxy->mapFromSource(row);
            read.otherNetworkRows.select(shown, shown);
            continue;
        }
        switch (rowType(row)) {
        case DeviceItemType::Network:
            read.interfaces.insert(row.data(IpAddressRole).toString(),
                                   {row.data(Qt::DisplayRole).toString(), row.data(SubnetMaskRole).toString()});
            break;
        case DeviceItemType::DataSupply:
        case DeviceItemType::Port:
            ports.append(supplyAndPortOf(row));
            break;
        case DeviceItemType::Fixture:
            lights.append(rowId(row));
            break;
        default:
            break;
        }
    }
    read.lights = inSelectionOrder(m_selectedLights, lights);
    read.ports = inSelectionOrder(m_selectedDataSupplyPorts, ports);
    return read;
}

// ------------------------------------------------------------------ following the tree

void Solvane::onSelectionChanged(const QItemSelection &selected, const QItemSelection &)
{
    if (m_restoringSelection)
        return;
    // Inside a change of the tree's rows (a search, rows leaving, a reset)
    // the selection is read once the change has finished; while the window
    // is deciding about a change (the settings page's question is open), the
    // tree is read again once it has decided.
    if (m_devicePanel->treeChanges()->isChanging() || m_decidingSelection) {
        m_selectionPending = true;
        if (!m_devicePanel->treeChanges()->isChanging())
            scheduleSelectionRead();
        return;
    }
    followTreeSelection(selected, true);
}

void Solvane::handleTreeChangeStarting()
{
    m_rowsSelectedBeforeChange = selectedTreeRowCount();
}

void Solvane::handleTreeResetStarting()
{
    // A reset of the tree's model (a map loaded into "Offline mapping" clears
    // that entry's rows first) drops the tree's selection without a
    // selectionChanged: what it selected is noted here, and the rows the
    // model still holds are selected again once the reset is done.
    m_selectionBeforeReset = {};
    for (const QModelIndex &row : selectedTreeRows()) {
        switch (rowType(row)) {
        case DeviceItemType::Network:
            m_selectionBeforeReset.networks.append(row.data(Qt::DisplayRole).toString());
            break;
        case DeviceItemType::DataSupply:
        case DeviceItemType::Port:
            m_selectionBeforeReset.ports.append(supplyAndPortOf(row));
            break;
        case DeviceItemType::Fixture:
            m_selectionBeforeReset.lights.append(rowId(row));
            // Its row may not come back: the light output is then told by
            // the address its supply has now.
            noteLeavingSelectedFixture(row);
            break;
        default:
            break;
        }
    }
}

void Solvane::handleTreeChangeFinished(bool reset)
{
    if (reset) {
        // Quietly: the rows selected again are no change; the read below
        // tells the pages of those that left.
        const QScopedValueRollback restoring(m_restoringSelection, true);
        selectRows(m_selectionBeforeReset);
        m_selectionBeforeReset = {};
    }
    // A change the selection took part in, or one that can drop selected
    // rows without telling (a reset, a filter that invalidates the proxy's
    // layout), is read once control is back in the event loop: the tree's
    // change may be one step of a longer one (a search removes rows under
    // several parents), and the settings page's question must not come
    // inside it.
    if (m_selectionPending || reset || selectedTreeRowCount() != m_rowsSelectedBeforeChange)
        scheduleSelectionRead();
}

void Solvane::scheduleSelectionRead()
{
    m_selectionPending = true;
    if (m_selectionReadScheduled)
        return;
    m_selectionReadScheduled = true;
    QMetaObject::invokeMethod(this, &Solvane::readPendingSelection, Qt::QueuedConnection);
}

void Solvane::readPendingSelection()
{
    m_selectionReadScheduled = false;
    // A change still running reads it at its end; a decision still open
    // reads it once made.
    if (!m_selectionPending || m_devicePanel->treeChanges()->isChanging() || m_decidingSelection)
        return;
    followTreeSelection({}, false);
}

void Solvane::readSelectionNow()
{
    if (m_devicePanel->treeChanges()->isChanging() || m_decidingSelection) {
        scheduleSelectionRead();
        return;
    }
    followTreeSelection({}, false);
}

void Solvane::followTreeSelection(const QItemSelection &newlySelected, bool byUser)
{
    m_selectionPending = false;
    TreeSelection read;
    {
        const QScopedValueRollback deciding(m_decidingSelection, true);
        read = settledTreeSelection(newlySelected);
    }

    // The winning network becomes current, and the rows of the others leave
    // the tree's selection (quietly: the read has them out already), so no
    // command reaches devices of two networks and no row shown selected is
    // left out.
    if (read.network.known && read.network.name != m_currentInterfaceName) {
        m_currentInterfaceName = read.network.name;
        NetworkManager::instance()->setCurrentNetworkInterface(read.network.address);
    }
    if (!read.otherNetworkRows.isEmpty()) {
        const QScopedValueRollback restoring(m_restoringSelection, true);
        m_devicePanel->getTreeView()->selectionModel()->select(read.otherNetworkRows,
                                                               QItemSelectionModel::Deselect
                                                                   | QItemSelectionModel::Rows);
    }

    const bool changed = read.lights != m_selectedLights || read.ports != m_selectedDataSupplyPorts
                         || read.interfaces != m_selectedNetworkInterfaces;
    // The light output hears of each fixture that left what it was last
    // told, by its supply's address.
    QHash<QString, QList<quint64>> deselectedFixtures;
    if (changed) {
        const QSet<quint64> kept(read.lights.cbegin(), read.lights.cend());
        for (quint64 uid : std::as_const(m_selectedLights)) {
            if (kept.contains(uid))
                continue;
            // A light the model deleted is told by the address its supply
            // had when its row left; a supply the model no longer holds has
            // no address to tell.
            const DataSupply *supply = supplyOfLight(uid);
            const QString address = supply ? supply->getIpAddress() : m_leftFixtureAddresses.value(uid);
            if (!address.isEmpty())
                deselectedFixtures[address].append(uid);
        }
        m_selectedLights = read.lights;
        m_selectedDataSupplyPorts = read.ports;
        m_selectedNetworkInterfaces = read.interfaces;
        // Every fixture noted as leaving was among those last told, and the
        // tree holds it no more: told now.
        m_leftFixtureAddresses.clear();
    }
    if (!changed && !byUser) {
        rereadIfChangedMeanwhile();
        return;
    }

    const bool busy = isSelectionInActiveTask();
    setPagesEnabled(!busy);
    Q_EMIT signalDiscoveryOnSelectedActive(busy);
    if (!m_selectedNetworkInterfaces.isEmpty()) {
        NetworkInfo network;
        if (m_selectedNetworkInterfaces.size() == 1) {
            const auto entry = m_selectedNetworkInterfaces.cbegin();
            network = {entry.value().first, entry.value().second, entry.key()};
        }
        ui->settingsPage->setNetworkInformation(network);
    }
    if (changed)
        emitSelection(deselectedFixtures);
    if (byUser && m_devicePanel->rightClickPending && ui->settingsPage->isActive())
        m_devicePanel->showContextMenu();
    ui->settingsPage->handleCancelButtonPressed();
    updateButtonBar(ui->settingsPage->hasModifiedProperties());
    rereadIfChangedMeanwhile();
}

// The tree changed while the window was deciding (the question was open):
// it is read again.
void Solvane::rereadIfChangedMeanwhile()
{
    if (m_selectionPending)
        scheduleSelectionRead();
}

Solvane::TreeSelection Solvane::settledTreeSelection(const QItemSelection &newlySelected)
{
    SettingsPage *page = ui->settingsPage;
    // Devices of the page that left the tree go from it with their edits (the
    // edits stay on those still there), without a question: nothing is left
    // to keep them on.
    page->forgetDevicesThatLeft();
    const TreeSelection read = readTreeSelection(newlySelected);
    const Settled settled = settleSettingsEdits(read);
    if (settled == Settled::Follow)
        return read;
    // The question was answered. What arrived while it was open (rows that
    // left, a reset, a scan) is in the tree and the model now: the page has
    // forgotten the devices that left, and the tree is read again, whole.
    // Kept edits put the tree back on the page's devices; with none left (they
    // went with their devices) the tree stays as the user left it.
    if (settled == Settled::Kept && page->hasModifiedProperties())
        putSelectionBack();
    m_selectionPending = false;
    return readTreeSelection({}, read.network.name);
}

Solvane::Settled Solvane::settleSettingsEdits(const TreeSelection &read)
{
    SettingsPage *page = ui->settingsPage;
    if (!page->hasModifiedProperties() || !page->isActive())
        return Settled::Follow;
    // The devices the edits were made for are still the selection: nothing
    // to ask.
    if (page->showsDevices(read.lights, read.ports))
        return Settled::Follow;
    return page->checkForUnsavedChanges() ? Settled::Answered : Settled::Kept;
}

void Solvane::putSelectionBack()
{
    QStringList networks;
    for (const auto &entry : std::as_const(m_selectedNetworkInterfaces))
        networks.append(entry.first);
    const SelectedRows rows{m_selectedLights, m_selectedDataSupplyPorts, networks};
    const QScopedValueRollback restoring(m_restoringSelection, true);
    // Rows a search or a filter hides come back into view first.
    if (selectRows(rows)) {
        m_devicePanel->clearSearchAndFilters();
        selectRows(rows);
    }
    // No menu for a row the selection did not move to.
    m_devicePanel->rightClickPending = false;
}

bool Solvane::selectRows(const SelectedRows &rows)
{
    const DeviceModel *model = m_devicePanel->getDeviceModel();
    const QSortFilterProxyModel *proxy = m_devicePanel->getProxyModel();
    QItemSelection selection;
    bool hidden = false;
    const auto add = [&](const QModelIndex &source) {
        if (!source.isValid())
            return;
        const QModelIndex shown = proxy->mapFromSource(source);
        if (!shown.isValid()) {
            hidden = true;
            return;
        }
        selection.select(shown, shown);
    };
    for (quint64 uid : rows.lights)
        add(model->findFixtureIndex(uid));
    for (const auto &[uid, port] : rows.ports) {
        const QModelIndex supply = model->findSupplyIndex(uid);
        if (port == kNoPort) {
            add(supply);
            continue;
        }
        for (int row = 0; supply.isValid() && row < model->rowCount(supply); ++row) {
            const QModelIndex child = model->index(row, 0, supply);
            if (rowId(child) == quint64(port))
                add(child);
        }
    }
    for (int row = 0; row < model->rowCount(); ++row) {
        const QModelIndex network = model->index(row, 0);
        if (rows.networks.contains(network.data(Qt::DisplayRole).toString()))
            add(network);
    }
    QItemSelectionModel *selectionModel = m_devicePanel->getTreeView()->selectionModel();
    selectionModel->select(selection, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    if (!selection.isEmpty() && !selectionModel->isSelected(selectionModel->currentIndex()))
        selectionModel->setCurrentIndex(selection.constFirst().topLeft(), QItemSelectionModel::NoUpdate);
    return hidden;
}

void Solvane::keepSelectionAfterViewReset()
{
    QStringList networks;
    for (const auto &entry : std::as_const(m_selectedNetworkInterfaces))
        networks.append(entry.first);
    {
        const QScopedValueRollback restoring(m_restoringSelection, true);
        selectRows({m_selectedLights, m_selectedDataSupplyPorts, networks});
    }
    readSelectionNow();
}

void Solvane::handleDeviceRowsLeaving(const QModelIndex &parent, int first, int last)
{
    noteLeavingSelectedFixtures(parent, first, last);
}

void Solvane::noteLeavingSelectedFixtures(const QModelIndex &parent, int first, int last)
{
    if (m_selectedLights.isEmpty())
        return;
    const DeviceModel *model = m_devicePanel->getDeviceModel();
    QModelIndexList leaving;
    for (int row = first; row <= last; ++row)
        leaving.append(model->index(row, 0, parent));
    while (!leaving.isEmpty()) {
        const QModelIndex row = leaving.takeLast();
        noteLeavingSelectedFixture(row);
        for (int child = 0; child < model->rowCount(row); ++child)
            leaving.append(model->index(child, 0, row));
    }
}

// A fixture the light output was last told selected, whose row leaves: its
// supply's address as it is now.
void Solvane::noteLeavingSelectedFixture(const QModelIndex &row)
{
    if (rowType(row) != DeviceItemType::Fixture || !m_selectedLights.contains(rowId(row)))
        return;
    // The light is still in the model here; its row's supply row stands in
    // when the model no longer links them.
    const DataSupply *supply = supplyOfLight(rowId(row));
    if (!supply)
        supply = m_mapModel->getDataSupply(rowId(row.parent().parent()));
    if (supply)
        m_leftFixtureAddresses.insert(rowId(row), supply->getIpAddress());
}

void Solvane::emitSelection(const QHash<QString, QList<quint64>> &deselectedFixtures)
{
    const std::pair<quint64, int> current = currentSupplyAndPort();
    Q_EMIT selectedDevicesChanged(m_selectedLights, m_selectedDataSupplyPorts, m_selectedNetworkInterfaces.keys());
    Q_EMIT currentDataSupplysChanged(current.first, current.second);
    Q_EMIT selectedLightsChanged(m_selectedLights);
    Q_EMIT m_activity->forwardOutputInterfaceForLightOutput(collectOutputInterfaces());
    Q_EMIT m_activity->forwardSelectedFixturesForLightOutput(m_selectedLights);
    Q_EMIT m_activity->forwardDeselectedFixturesForLightOutput(deselectedFixtures);
}

// ------------------------------------------------------------------ busy state, pages, marks

const DataSupply *Solvane::supplyOfLight(quint64 uid) const
{
    const Light *light = m_mapModel->getLight(uid);
    return light ? m_mapModel->getDataSupply(light->getDataSupplyUid()) : nullptr;
}

bool Solvane::isSelectionInActiveTask() const
{
    for (const QString &address : selectedSupplyAddresses()) {
        if (m_activity->isAddressInActiveTask(address))
            return true;
    }
    for (quint64 uid : m_selectedLights) {
        const DataSupply *supply = supplyOfLight(uid);
        if (supply && m_activity->isAddressInActiveTask(supply->getIpAddress()))
            return true;
    }
    return false;
}

QStringList Solvane::selectedSupplyAddresses() const
{
    QStringList addresses;
    for (const auto &entry : m_selectedDataSupplyPorts) {
        if (const DataSupply *supply = m_mapModel->getDataSupply(entry.first))
            addresses << supply->getIpAddress();
    }
    return addresses;
}

void Solvane::setPagesEnabled(bool enabled)
{
    for (QWidget *page : std::initializer_list<QWidget *>{ui->settingsPage, ui->addressPage, ui->testPage,
                                                          ui->effectsPage})
        page->setEnabled(enabled);
}

void Solvane::handleDmxMapSceneSelectionChanged(quint64 dataSupplyID, uchar portNumber, QSet<quint64> lids)
{
    if (ui->stackedWidgetPages->currentIndex() != kAddressPageIndex)
        return;
    // The tree follows the map; the map must not hear its own change back.
    const QSignalBlocker blocker(this);
    if (lids.isEmpty())
        m_devicePanel->selectPort(dataSupplyID, portNumber);
    else
        m_devicePanel->selectDevices(lids);
}

void Solvane::handleAddressablePortChanged(quint64 previousCID, quint64 cid, QList<quint8> port)
{
    if (ui->stackedWidgetPages->currentIndex() == kSettingsPageIndex)
        return;
    m_devicePanel->clearAddressableState(previousCID);
    m_devicePanel->setAddressableState(cid, port);
}

void Solvane::handleSetAddressableState(quint64 cid, QList<quint8> port)
{
    if (ui->stackedWidgetPages->currentIndex() == kSettingsPageIndex)
        return;
    m_devicePanel->setAddressableState(cid, port);
}

void Solvane::clearAddressableState()
{
    const QList<quint64> uids = m_mapModel->getDataSupplies().keys();
    for (quint64 uid : uids)
        m_devicePanel->clearAddressableState(uid);
}

void Solvane::handleDeviceItemDroppedOnAddressPage(QSet<quint64> lids, bool addressChanged)
{
    DeviceModel *model = m_devicePanel->getDeviceModel();
    if (ui->stackedWidgetPages->currentIndex() != kAddressPageIndex || !model)
        return;
    const QSignalBlocker blocker(this);
    for (quint64 uid : lids) {
        const QModelIndex index = model->findIndexById(uid);
        if (index.isValid())
            model->setData(index, addressChanged ? 1 : 0, AddressChangedRole);
    }
}

void Solvane::onPropertyModified()
{
    m_devicePanel->markSelectionModified();
    ui->cancelButton->hide();
    ui->addButton->hide();
    ui->scanSelectedButton->hide();
    ui->pushButtonApply->show();
    ui->pushButtonUndo->show();
}

void Solvane::onClearModifiedFlags(QSet<DataSupply *> controllers, QSet<Light *> lights)
{
    DeviceModel *model = m_devicePanel->getDeviceModel();
    if (!model)
        return;
    QList<quint64> uids;
    for (const DataSupply *supply : controllers)
        uids << supply->getUid();
    for (const Light *light : lights)
        uids << light->getUid();
    for (quint64 uid : uids) {
        const QModelIndex index = model->findIndexById(uid);
        if (index.isValid())
            model->setData(index, false, ModifiedRole);
    }
    updateButtonBar(false);
    refreshDeviceInformation();
}

void Solvane::refreshDeviceInformation()
{
    setDeviceInformation(m_selectedLights, m_selectedDataSupplyPorts, m_selectedNetworkInterfaces.keys());
}
