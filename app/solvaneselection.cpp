// The main window's copy of the device tree's selection: the selected
// fixtures, supplies and ports and interfaces, the network they belong to,
// whether a running task works on them, and the marks the window writes
// into the tree.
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

#include <QPushButton>
#include <QScopedValueRollback>
#include <QStackedWidget>
#include <QTreeView>

namespace {

constexpr int kNoPort = -1;
constexpr int kSettingsPageIndex = 0;
constexpr int kAddressPageIndex = 1;

// Source indexes of a proxy selection, one per row.
QModelIndexList sourceRows(const QSortFilterProxyModel *proxy, const QItemSelection &selection)
{
    QModelIndexList rows;
    for (const QModelIndex &index : proxy->mapSelectionToSource(selection).indexes()) {
        if (index.column() == 0)
            rows << index;
    }
    return rows;
}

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

// Every row of a tree model below `parent`, in tree order.
QModelIndexList treeRows(const QAbstractItemModel *model, const QModelIndex &parent = {})
{
    QModelIndexList rows;
    for (int row = 0; row < model->rowCount(parent); ++row) {
        const QModelIndex index = model->index(row, 0, parent);
        rows << index << treeRows(model, index);
    }
    return rows;
}

} // namespace

std::pair<quint64, int> Solvane::currentSupplyAndPort() const
{
    const QModelIndex current = m_devicePanel->getProxyModel()->mapToSource(
        m_devicePanel->getTreeView()->currentIndex());
    return supplyAndPortOf(current);
}

bool Solvane::switchNetwork(const QString &name, const QString &address)
{
    if (name == m_currentInterfaceName)
        return false;
    m_currentInterfaceName = name;
    NetworkManager::instance()->setCurrentNetworkInterface(address);
    return true;
}

void Solvane::applyDeselected(const QModelIndexList &indexes, QHash<QString, QList<quint64>> &deselectedFixtures,
                              bool &lightsChanged, bool &portsChanged, bool &interfacesChanged)
{
    for (const QModelIndex &index : indexes) {
        const quint64 id = rowId(index);
        switch (rowType(index)) {
        case DeviceItemType::Network: {
            const QString address = index.data(IpAddressRole).toString();
            for (const QString &key : m_selectedNetworkInterfaces.keys()) {
                if (key.compare(address, Qt::CaseInsensitive) == 0) {
                    m_selectedNetworkInterfaces.remove(key);
                    interfacesChanged = true;
                }
            }
            break;
        }
        case DeviceItemType::DataSupply:
        case DeviceItemType::Port:
            if (m_selectedDataSupplyPorts.removeOne(supplyAndPortOf(index)))
                portsChanged = true;
            break;
        case DeviceItemType::Fixture: {
            if (!m_selectedLights.removeOne(id))
                break;
            lightsChanged = true;
            // A supply the model no longer holds has no address to tell.
            if (const DataSupply *supply = m_mapModel->getDataSupply(rowId(index.parent().parent())))
                deselectedFixtures[supply->getIpAddress()].append(id);
            break;
        }
        default:
            break;
        }
    }
}

void Solvane::applySelected(const QModelIndexList &indexes, bool &lightsChanged, bool &portsChanged,
                            bool &interfacesChanged)
{
    // A row of another network empties the collection of its own kind first.
    // Rows whose supply or light the model lacks are skipped.
    const auto add = [this](auto &collection, const auto &entry, const DataSupply *supply, bool &changed) {
        if (!supply)
            return;
        if (switchNetwork(supply->getNetworkName(), supply->getInterfaceAddress()))
            collection.clear();
        if (!collection.contains(entry)) {
            collection.append(entry);
            changed = true;
        }
    };
    for (const QModelIndex &index : indexes) {
        switch (rowType(index)) {
        case DeviceItemType::Network: {
            const QString name = index.data(Qt::DisplayRole).toString();
            const QString address = index.data(IpAddressRole).toString();
            if (switchNetwork(name, address))
                m_selectedNetworkInterfaces.clear();
            m_selectedNetworkInterfaces.insert(address, {name, index.data(SubnetMaskRole).toString()});
            interfacesChanged = true;
            break;
        }
        case DeviceItemType::DataSupply:
        case DeviceItemType::Port: {
            const std::pair<quint64, int> entry = supplyAndPortOf(index);
            add(m_selectedDataSupplyPorts, entry, m_mapModel->getDataSupply(entry.first), portsChanged);
            break;
        }
        case DeviceItemType::Fixture:
            add(m_selectedLights, rowId(index), supplyOfLight(rowId(index)), lightsChanged);
            break;
        default:
            break;
        }
    }
}

// Only one network is selected at a time. A row of another network takes
// every entry of the previous one out of all three collections and its rows
// out of the tree's selection (quietly: the copy already has them out), so
// no command reaches devices of two networks and no row shown selected is
// left out of one. Rows whose supply the model lacks belong to no network
// and stay as they are.
void Solvane::leaveOtherNetworks(QHash<QString, QList<quint64>> &deselectedFixtures, bool &lightsChanged,
                                 bool &portsChanged, bool &interfacesChanged)
{
    const auto otherNetwork = [this](const DataSupply *supply) {
        return supply && supply->getNetworkName() != m_currentInterfaceName;
    };
    // The light output is told of each fixture that leaves, once.
    const auto leave = [&deselectedFixtures](const DataSupply *supply, quint64 uid) {
        QList<quint64> &fixtures = deselectedFixtures[supply->getIpAddress()];
        if (!fixtures.contains(uid))
            fixtures.append(uid);
    };
    using Interface = QHash<QString, QPair<QString, QString>>::iterator;
    if (m_selectedNetworkInterfaces.removeIf(
            [this](Interface entry) { return entry->first != m_currentInterfaceName; }))
        interfacesChanged = true;
    if (m_selectedDataSupplyPorts.removeIf([&](const std::pair<quint64, int> &entry) {
            return otherNetwork(m_mapModel->getDataSupply(entry.first));
        }))
        portsChanged = true;
    if (m_selectedLights.removeIf([&](quint64 uid) {
            const DataSupply *supply = supplyOfLight(uid);
            if (!otherNetwork(supply))
                return false;
            leave(supply, uid);
            return true;
        }))
        lightsChanged = true;

    QItemSelectionModel *selection = m_devicePanel->getTreeView()->selectionModel();
    const QSortFilterProxyModel *proxy = m_devicePanel->getProxyModel();
    QItemSelection leaving;
    for (const QModelIndex &row : selection->selectedIndexes()) {
        if (row.column() != 0)
            continue;
        const QModelIndex source = proxy->mapToSource(row);
        if (rowType(source) == DeviceItemType::Network) {
            if (source.data(Qt::DisplayRole).toString() != m_currentInterfaceName)
                leaving.select(row, row);
            continue;
        }
        const DataSupply *supply = m_mapModel->getDataSupply(supplyAndPortOf(source).first);
        if (!otherNetwork(supply))
            continue;
        // The collection of its kind was emptied already when the network
        // changed.
        if (rowType(source) == DeviceItemType::Fixture && m_mapModel->getLight(rowId(source)))
            leave(supply, rowId(source));
        leaving.select(row, row);
    }
    if (leaving.isEmpty())
        return;
    const QScopedValueRollback restoring(m_restoringSelection, true);
    selection->select(leaving, QItemSelectionModel::Deselect | QItemSelectionModel::Rows);
}

const DataSupply *Solvane::supplyOfLight(quint64 uid) const
{
    const Light *light = m_mapModel->getLight(uid);
    return light ? m_mapModel->getDataSupply(light->getDataSupplyUid()) : nullptr;
}

void Solvane::onSelectionChanged(const QItemSelection &selected, const QItemSelection &deselected)
{
    if (m_restoringSelection || keepSelectionForSettingsEdits(selected, deselected))
        return;
    const QSortFilterProxyModel *proxy = m_devicePanel->getProxyModel();
    bool lightsChanged = false;
    bool portsChanged = false;
    bool interfacesChanged = false;
    QHash<QString, QList<quint64>> deselectedFixtures;
    applyDeselected(sourceRows(proxy, deselected), deselectedFixtures, lightsChanged, portsChanged,
                    interfacesChanged);
    const QString network = m_currentInterfaceName;
    applySelected(sourceRows(proxy, selected), lightsChanged, portsChanged, interfacesChanged);
    if (m_currentInterfaceName != network)
        leaveOtherNetworks(deselectedFixtures, lightsChanged, portsChanged, interfacesChanged);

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
    if (lightsChanged || portsChanged || interfacesChanged)
        emitSelection(deselectedFixtures);
    if (m_devicePanel->rightClickPending && ui->settingsPage->isActive())
        m_devicePanel->showContextMenu();
    ui->settingsPage->handleCancelButtonPressed();
    updateButtonBar(false);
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

// A reset of the tree's model (a map loaded into "Offline mapping" clears
// that entry's rows first) drops the tree's selection without a
// selectionChanged. The rows of the window's copy that the new model still
// shows are selected again in the tree, quietly: nothing changed for the
// pages, so the entry's panel stays with Load Map, Save Map and Add. The
// tree and the copy then agree again, and the next row chosen deselects the
// entry as any click does, so a supply chosen after the load is the whole
// selection and shows its own commands. Entries that no row shows any more
// leave the copy, and the pages are told.
void Solvane::handleDeviceModelReset()
{
    QItemSelection rows;
    QHash<QString, QList<quint64>> deselectedFixtures;
    const bool dropped = keepShownSelection(rows, deselectedFixtures);
    if (!rows.isEmpty()) {
        QItemSelectionModel *selection = m_devicePanel->getTreeView()->selectionModel();
        const QScopedValueRollback restoring(m_restoringSelection, true);
        selection->select(rows, QItemSelectionModel::Select | QItemSelectionModel::Rows);
        selection->setCurrentIndex(rows.constFirst().topLeft(), QItemSelectionModel::NoUpdate);
    }
    if (!dropped)
        return;
    // Selected devices the tree no longer shows: their edits go with them.
    if (ui->settingsPage->isActive())
        ui->settingsPage->dropEditsOfLeftDevices();
    const bool busy = isSelectionInActiveTask();
    setPagesEnabled(!busy);
    Q_EMIT signalDiscoveryOnSelectedActive(busy);
    emitSelection(deselectedFixtures);
    updateButtonBar(false);
}

bool Solvane::keepShownSelection(QItemSelection &rows, QHash<QString, QList<quint64>> &deselectedFixtures)
{
    const QSortFilterProxyModel *proxy = m_devicePanel->getProxyModel();
    QStringList shownInterfaces;
    QList<std::pair<quint64, int>> shownPorts;
    QList<quint64> shownLights;
    // Each entry of the copy takes the first row that shows it.
    const auto claim = [](auto &shown, const auto &entry, bool selected) {
        if (!selected || shown.contains(entry))
            return false;
        shown.append(entry);
        return true;
    };
    for (const QModelIndex &source : treeRows(proxy->sourceModel())) {
        const QModelIndex row = proxy->mapFromSource(source);
        bool claimed = false;
        switch (row.isValid() ? rowType(source) : 0) {
        case DeviceItemType::Network: {
            const QString address = source.data(IpAddressRole).toString();
            const auto entry = m_selectedNetworkInterfaces.constFind(address);
            claimed = claim(shownInterfaces, address,
                            entry != m_selectedNetworkInterfaces.cend()
                                && entry->first == source.data(Qt::DisplayRole).toString());
            break;
        }
        case DeviceItemType::DataSupply:
        case DeviceItemType::Port: {
            const std::pair<quint64, int> entry = supplyAndPortOf(source);
            claimed = claim(shownPorts, entry, m_selectedDataSupplyPorts.contains(entry));
            break;
        }
        case DeviceItemType::Fixture:
            claimed = claim(shownLights, rowId(source), m_selectedLights.contains(rowId(source)));
            break;
        default:
            break;
        }
        if (claimed)
            rows.select(row, row);
    }

    for (quint64 uid : std::as_const(m_selectedLights)) {
        const DataSupply *supply = supplyOfLight(uid);
        if (!shownLights.contains(uid) && supply)
            deselectedFixtures[supply->getIpAddress()].append(uid);
    }
    using Interface = QHash<QString, QPair<QString, QString>>::iterator;
    const qsizetype droppedLights = m_selectedLights.removeIf([&](quint64 uid) { return !shownLights.contains(uid); });
    const qsizetype droppedPorts = m_selectedDataSupplyPorts.removeIf(
        [&](const std::pair<quint64, int> &entry) { return !shownPorts.contains(entry); });
    const qsizetype droppedInterfaces = m_selectedNetworkInterfaces.removeIf(
        [&](Interface entry) { return !shownInterfaces.contains(entry.key()); });
    return droppedLights + droppedPorts + droppedInterfaces > 0;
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
