/*
 * A one-column tree model of network, data supply, port and fixture rows, filled and kept current
 * from a MapModel's signals once setMapModel has connected them. Each row is a DeviceItem under an
 * invisible root, and each index carries its item as the internal pointer. Beside the tree,
 * m_itemsById maps an id to every supply and fixture row carrying it. Insertion, removal, clearing
 * and id or type writes through setData all keep that map in step, and lookups take the first
 * match in depth-first order. Fixture rows can be dragged out as binary records of serial, uid and
 * channel count, plus tab-separated text.
 */
#include "devicemodel.h"

#include "datasupply.h"
#include "uideviceslog.h"
#include "light.h"
#include "mapmodel.h"
#include "propertynames.h"
#include "vyrexidentifier.h"

#include <QDataStream>
#include <QMimeData>

#include <algorithm>

namespace {

// Light property names read for drag sizing and firmware display, next to the shared PropertyNames
// constants.
const QString kPhysicalPixelCount = QStringLiteral("Physical Pixel Count");
const QString kFirmwareVersion = QStringLiteral("Firmware Version");
// The cap on one dragged fixture's channel count: a single DMX universe.
constexpr qint64 kDmxUniverseChannels = 512;

// The rows from the root down to item, as row numbers: depth-first order of
// two rows is the order of these paths.
QList<int> rowPath(const DeviceItem *item)
{
    // Walks up to the root's child, since the root itself has no parent. A fixture at network 0,
    // supply 2, port 1, row 3 gives [0,2,1,3].
    QList<int> path;
    for (; item && item->parentItem(); item = item->parentItem())
        path.prepend(item->row());
    // QList compares lexicographically, so an ancestor's shorter path such as [0,2] sorts before
    // its descendant [0,2,1,3], matching depth-first order.
    return path;
}

bool isIndexedType(int type)
{
    // Only these kinds enter the id index: network rows carry id 0 and port rows their port
    // number, which would collide across the tree.
    return type == DeviceItemType::DataSupply || type == DeviceItemType::Fixture;
}

// Of the rows carrying one id (of one kind, or of any kind for 0), the first
// in depth-first order; null when none is of that kind.
DeviceItem *firstInTreeOrder(const QList<DeviceItem *> &items, int type = 0)
{
    DeviceItem *best = nullptr;
    QList<int> bestPath;
    for (DeviceItem *item : items) {
        if (type != 0 && item->getType() != type)
            continue;
        // A lone match needs no path comparison. It is returned only after it has passed the kind
        // test above.
        if (items.size() == 1)
            return item;
        const QList<int> path = rowPath(item);
        // Strictly less keeps the earlier candidate when two paths are equal.
        if (!best || path < bestPath) {
            best = item;
            bestPath = path;
        }
    }
    return best;
}

} // namespace

DeviceModel::DeviceModel(QObject *parent)
    : QAbstractItemModel(parent)
    , m_rootItem(new DeviceItem())
{
    // The root is never shown; its display text is the model's root name.
    m_rootItem->setData(kRootName, Qt::DisplayRole);
}

DeviceModel::~DeviceModel()
{
    delete m_rootItem;
}

// ------------------------------------------------------------------ structure

DeviceItem *DeviceModel::itemFromIndex(const QModelIndex &index) const
{
    // Invalid indexes, and indexes from another model (such as a proxy's), resolve to the root. An
    // invalid parent therefore means the top level.
    if (index.isValid() && index.model() == this) {
        if (auto *item = static_cast<DeviceItem *>(index.internalPointer()))
            return item;
    }
    return m_rootItem;
}

QModelIndex DeviceModel::indexOfItem(DeviceItem *item) const
{
    // The root maps to an invalid index, which is how parent() of a network row comes out invalid.
    if (!item || item == m_rootItem)
        return {};
    return createIndex(item->row(), 0, item);
}

QModelIndex DeviceModel::index(int row, int column, const QModelIndex &parent) const
{
    // hasIndex checks row and column against rowCount and columnCount of the parent.
    if (!m_rootItem || row < 0 || column < 0 || !hasIndex(row, column, parent))
        return {};
    DeviceItem *child = itemFromIndex(parent)->child(row);
    return child ? createIndex(row, column, child) : QModelIndex();
}

QModelIndex DeviceModel::parent(const QModelIndex &index) const
{
    if (!index.isValid() || !index.internalPointer())
        return {};
    auto *item = static_cast<DeviceItem *>(index.internalPointer());
    return indexOfItem(item->parentItem());
}

int DeviceModel::rowCount(const QModelIndex &parent) const
{
    // Only column 0 has children, following the usual Qt tree convention.
    if (parent.column() > 0)
        return 0;
    return itemFromIndex(parent)->childCount();
}

int DeviceModel::columnCount(const QModelIndex &) const
{
    return 1;
}

bool DeviceModel::hasChildren(const QModelIndex &parent) const
{
    return rowCount(parent) != 0;
}

QVariant DeviceModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid())
        return {};
    return itemFromIndex(index)->data(role, 0);
}

bool DeviceModel::setData(const QModelIndex &index, const QVariant &value, int role)
{
    // The invisible root is never written: a change there could not be
    // announced with a valid index.
    if (!index.isValid() || index.model() != this)
        return false;
    DeviceItem *item = itemFromIndex(index);
    // Id and type decide where an item sits in the index. The item is taken out under its old
    // values and put back under its new ones; otherwise a stale entry would remain under the old
    // id. If the item refuses the value, it is put back under the unchanged values.
    const bool reindex = role == IdRole || role == ItemTypeRole;
    if (reindex)
        indexItem(item, false);
    const bool taken = item->setData(value, role);
    if (reindex)
        indexItem(item, true);
    if (!taken)
        return false;
    // An empty role list tells views that any role may have changed.
    Q_EMIT dataChanged(index, index, {});
    return true;
}

Qt::ItemFlags DeviceModel::flags(const QModelIndex &index) const
{
    if (!index.isValid())
        return Qt::NoItemFlags;
    Qt::ItemFlags result = QAbstractItemModel::flags(index) | Qt::ItemIsSelectable | Qt::ItemIsEnabled;
    // Rows in the NotConfigurable state cannot be dragged; mimeData skips them as well.
    if (itemFromIndex(index)->getDeviceState() != DeviceState::NotConfigurable)
        result |= Qt::ItemIsDragEnabled;
    return result;
}

bool DeviceModel::insertRows(int row, int count, const QModelIndex &parent)
{
    DeviceItem *parentItem = itemFromIndex(parent);
    // A row equal to childCount is allowed and appends. Rows created here are not indexed until a
    // later setData gives them an id or type.
    if (row < 0 || row > parentItem->childCount() || count < 1)
        return false;
    beginInsertRows(parent, row, row + count - 1);
    parentItem->insertChildren(row, count);
    endInsertRows();
    return true;
}

bool DeviceModel::removeRows(int row, int count, const QModelIndex &parent)
{
    DeviceItem *parentItem = itemFromIndex(parent);
    // The whole range must already exist under the parent.
    if (row < 0 || count < 1 || row + count > parentItem->childCount())
        return false;
    beginRemoveRows(parent, row, row + count - 1);
    // Each subtree is dropped from the id index before its rows leave the tree, so the index holds
    // no pointers to rows outside it.
    for (int i = row; i < row + count; ++i)
        indexSubtree(parentItem->child(i), false);
    parentItem->removeChildren(row, count);
    endRemoveRows();
    return true;
}

// ------------------------------------------------------------------ uid index

void DeviceModel::indexItem(DeviceItem *item, bool add)
{
    // Rows of other kinds are ignored, whether adding or removing.
    if (!item || !isIndexedType(item->getType()))
        return;
    auto it = m_itemsById.find(item->getId());
    if (add) {
        if (it == m_itemsById.end())
            it = m_itemsById.insert(item->getId(), {});
        // Adding the same row twice keeps a single entry.
        if (!it->contains(item))
            it->append(item);
        return;
    }
    if (it == m_itemsById.end())
        return;
    it->removeOne(item);
    // Empty lists are erased, so a lookup of an id with no rows left misses rather than finding an
    // empty list.
    if (it->isEmpty())
        m_itemsById.erase(it);
}

void DeviceModel::indexSubtree(DeviceItem *item, bool add)
{
    if (!item)
        return;
    indexItem(item, add);
    for (DeviceItem *child : item->children())
        indexSubtree(child, add);
}

QModelIndex DeviceModel::findIndexById(quint64 id) const
{
    // Any indexed kind matches here. If a supply and a fixture both carry id 42, the one earlier
    // in the tree is returned.
    const auto it = m_itemsById.constFind(id);
    if (it == m_itemsById.constEnd() || it->isEmpty())
        return {};
    return indexOfItem(firstInTreeOrder(*it));
}

// Light changes never touch supply rows, nor supply changes fixture rows.
QModelIndex DeviceModel::findFixtureIndex(quint64 uid) const
{
    const auto it = m_itemsById.constFind(uid);
    if (it == m_itemsById.constEnd())
        return {};
    // With no fixture among the matches, firstInTreeOrder gives null, and indexOfItem turns that
    // into an invalid index.
    return indexOfItem(firstInTreeOrder(*it, DeviceItemType::Fixture));
}

QModelIndex DeviceModel::findSupplyIndex(quint64 uid) const
{
    return indexOfItem(findSupplyItem(uid));
}

bool DeviceModel::isDataSupplyRow(const QModelIndex &index) const
{
    return index.isValid() && itemFromIndex(index)->getType() == DeviceItemType::DataSupply;
}

bool DeviceModel::isPortRow(const QModelIndex &index) const
{
    return index.isValid() && itemFromIndex(index)->getType() == DeviceItemType::Port;
}

bool DeviceModel::isFixtureRow(const QModelIndex &index) const
{
    return index.isValid() && itemFromIndex(index)->getType() == DeviceItemType::Fixture;
}

// ------------------------------------------------------------------ building rows

void DeviceModel::insertItem(DeviceItem *parentItem, int position, DeviceItem *item)
{
    // For the root as parent this is the invalid index, so the row goes in at the top level.
    const QModelIndex parent = indexOfItem(parentItem);
    beginInsertRows(parent, position, position);
    parentItem->adoptChild(position, item);
    // The row is indexed before endInsertRows, so anything reacting to rowsInserted can already
    // find it by id.
    indexItem(item, true);
    endInsertRows();
}

// A new row of the given kind, filled but not yet in the tree.
static DeviceItem *newRow(int type, quint64 id, const QString &name)
{
    // Values are written to the item directly, so no signals fire and nothing is indexed until
    // insertItem adds the row.
    auto *item = new DeviceItem();
    item->setData(name, Qt::DisplayRole);
    item->setData(name, Qt::ToolTipRole);
    item->setData(type, ItemTypeRole);
    item->setData(id, IdRole);
    return item;
}

DeviceItem *DeviceModel::appendNewRow(DeviceItem *parentItem, int type, quint64 id, const QString &name)
{
    DeviceItem *item = newRow(type, id, name);
    insertItem(parentItem, parentItem->childCount(), item);
    return item;
}

void DeviceModel::setRole(DeviceItem *item, const QVariant &value, int role)
{
    // Going through setData reindexes id and type changes and emits dataChanged. The root item
    // maps to an invalid index, which setData refuses.
    setData(indexOfItem(item), value, role);
}

DeviceItem *DeviceModel::findNetworkItem(const QString &name) const
{
    // Only top-level rows are searched, by exact name.
    for (DeviceItem *network : m_rootItem->children()) {
        if (network->getName() == name)
            return network;
    }
    return nullptr;
}

DeviceItem *DeviceModel::findSupplyItem(quint64 uid) const
{
    // The first network in row order holding the supply wins, as a search
    // network by network would find it.
    const auto it = m_itemsById.constFind(uid);
    return it == m_itemsById.constEnd() ? nullptr : firstInTreeOrder(*it, DeviceItemType::DataSupply);
}

DeviceItem *DeviceModel::findPortItem(DeviceItem *supply, const QString &portName) const
{
    // Port rows are matched by display name, not by id.
    for (DeviceItem *port : supply->children()) {
        if (port->getName() == portName)
            return port;
    }
    return nullptr;
}

void DeviceModel::addNetworkInterface(const QString &name, const QString &address, const QString &subnetMask)
{
    // An existing name is left as it is, without updating its address.
    if (findNetworkItem(name))
        return;
    DeviceItem *item = newRow(DeviceItemType::Network, 0, name);
    item->setData(address, IpAddressRole);
    item->setData(subnetMask, SubnetMaskRole);
    // New networks go in at row 0, so the newest sorts first. After adding eth0 and then eth1, a
    // supply present in both networks is found under eth1.
    insertItem(m_rootItem, 0, item);
}

bool DeviceModel::removeNetworkInterface(const QString &name)
{
    // Exact names: removing "eth1" must never take "eth10" with its devices.
    DeviceItem *network = findNetworkItem(name);
    if (!network)
        return false;
    // removeRows also drops every supply and fixture below the network from the id index.
    return removeRows(network->row(), 1, QModelIndex());
}

void DeviceModel::addDataSupply(const QString &networkName, quint64 uid, const QString &name,
                                const QString &serialNumber, const QString &ipAddress,
                                const QString &firmwareVersion)
{
    DeviceItem *network = findNetworkItem(networkName);
    // A supply for an unknown network is silently dropped.
    if (!network)
        return;
    DeviceItem *item = newRow(DeviceItemType::DataSupply, uid, name);
    item->setData(serialNumber, SerialNumberRole);
    item->setData(ipAddress, IpAddressRole);
    item->setData(firmwareVersion, FirmwareVersionRole);
    insertItem(network, network->childCount(), item);
}

void DeviceModel::addFixture(quint64 supplyUid, quint64 lightUid, quint8 port, const QString &name,
                             const QString &serialNumber, int dmxAddress, const QString &firmwareVersion,
                             unsigned int locationIndex)
{
    // Port names are one-based: port 0 is named with 1.
    const QString portName = kPortName.arg(int(port) + 1);
    DeviceItem *supply = findSupplyItem(supplyUid);
    // A fixture whose supply has no row is logged and dropped.
    if (!supply) {
        qCInfo(lcUiDevices) << "DeviceModel::addFixture() DataSupply not found";
        return;
    }
    DeviceItem *portItem = findPortItem(supply, portName);
    if (!portItem) {
        qCInfo(lcUiDevices).noquote() << "Creating new port" << portName;
        // A port row is created on its first fixture and carries the zero-based port number as its
        // id.
        portItem = appendNewRow(supply, DeviceItemType::Port, port, portName);
    }
    DeviceItem *item = newRow(DeviceItemType::Fixture, lightUid, name);
    item->setData(serialNumber, SerialNumberRole);
    item->setData(dmxAddress, DmxAddressRole);
    item->setData(locationIndex, LocationIndexRole);
    item->setData(firmwareVersion, FirmwareVersionRole);
    insertItem(portItem, portItem->childCount(), item);
}

// ------------------------------------------------------------------ map model

void DeviceModel::setMapModel(MapModel *mapModel)
{
    // A null model is ignored, and any previous model stays connected.
    if (!mapModel)
        return;
    // The previous model's connections are cut, so its signals no longer change this tree.
    if (m_mapModel)
        disconnect(m_mapModel, nullptr, this, nullptr);
    m_mapModel = mapModel;
    connect(mapModel, &MapModel::newDataSupply, this, &DeviceModel::handleNewDataSupply);
    connect(mapModel, &MapModel::newLight, this, &DeviceModel::handleNewLight);
    connect(mapModel, &MapModel::deletedLight, this, &DeviceModel::handleDeletedLight);
    connect(mapModel, &MapModel::updatedDataSupply, this, &DeviceModel::handleUpdatedDataSupply);
    connect(mapModel, &MapModel::updatedLight, this, &DeviceModel::handleUpdatedLight);
    connect(mapModel, &MapModel::updatedLightProperty, this, &DeviceModel::handleUpdatedLightProperty);
}

void DeviceModel::handleNewDataSupply(quint64 cid)
{
    DataSupply *supply = m_mapModel ? m_mapModel->getDataSupply(cid) : nullptr;
    if (!supply)
        return;
    const QString network = supply->getNetworkName();
    // Creates the network row if it is missing, with an empty subnet mask, so that addDataSupply
    // finds it.
    addNetworkInterface(network, supply->getInterfaceAddress(), QString());
    addDataSupply(network, cid, supply->getName(), serialNumberToString(supply->getSerialNumber()),
                  supply->getIpAddress(), supply->getSoftwareVersion());
}

void DeviceModel::handleNewLight(quint64 lid)
{
    Light *light = m_mapModel ? m_mapModel->getLight(lid) : nullptr;
    // The light's supply must exist in the map model; a missing supply row is caught later, in
    // addFixture.
    if (!light || !m_mapModel->getDataSupply(light->getDataSupplyUid()))
        return;
    QString firmware = light->getProperty(kFirmwareVersion);
    // Falls back to the software version property when no firmware version is set.
    if (firmware.isEmpty())
        firmware = light->getProperty(PropertyNames::kSftVersion);
    // Channels are zero-based and DMX addresses one-based: channel 0 shows as address 1.
    addFixture(light->getDataSupplyUid(), lid, light->getPortNumber(), light->getName(),
               light->getSerialNumberText(), light->getChannel() + 1, firmware,
               unsigned(light->getLocationIndex()));
}

void DeviceModel::handleDeletedLight(quint64 lid)
{
    // Only a fixture row leaves with a light: a supply that happens to carry
    // the same number stays, and network and port rows are never hit.
    const QModelIndex index = findFixtureIndex(lid);
    if (!index.isValid())
        return;
    // removeRows also drops the fixture from the id index.
    removeRows(index.row(), 1, index.parent());
}

void DeviceModel::handleUpdatedDataSupply(quint64 cid)
{
    // Only a supply row follows a supply: a fixture row carrying the same
    // number, even one earlier in the tree, never hides it.
    DeviceItem *item = findSupplyItem(cid);
    DataSupply *supply = m_mapModel ? m_mapModel->getDataSupply(cid) : nullptr;
    if (!item || !supply)
        return;
    // Only display and detail roles are written here, none of which affects the id index. One
    // dataChanged then covers them all.
    const QModelIndex index = indexOfItem(item);
    item->setData(supply->getName(), Qt::DisplayRole);
    item->setData(supply->getName(), Qt::ToolTipRole);
    item->setData(supply->getIpAddress(), IpAddressRole);
    item->setData(serialNumberToString(supply->getSerialNumber()), SerialNumberRole);
    item->setData(supply->getSoftwareVersion(), FirmwareVersionRole);
    Q_EMIT dataChanged(index, index, {});
}

void DeviceModel::handleUpdatedLight(quint64 lid)
{
    const QModelIndex index = findFixtureIndex(lid);
    Light *light = m_mapModel ? m_mapModel->getLight(lid) : nullptr;
    if (!index.isValid() || !light)
        return;
    DeviceItem *item = itemFromIndex(index);
    item->setData(light->getName(), Qt::DisplayRole);
    item->setData(light->getName(), Qt::ToolTipRole);
    Q_EMIT dataChanged(index, index, {});
}

void DeviceModel::handleUpdatedLightProperty(quint64 uid, QString propertyName, QString propertyValue)
{
    const QModelIndex index = findFixtureIndex(uid);
    if (!index.isValid())
        return;
    if (propertyName == PropertyNames::kDmxAddress) {
        bool ok = false;
        const int address = propertyValue.toInt(&ok);
        // A value that does not parse as an integer, such as "abc", leaves the address unchanged.
        if (ok)
            setData(index, address, DmxAddressRole);
    } else if (propertyName == kFirmwareVersion || propertyName == PropertyNames::kSftVersion) {
        // Goes through setData, which emits dataChanged for the row.
        setData(index, propertyValue, FirmwareVersionRole);
    }
}

void DeviceModel::handleClearModel(QString networkName)
{
    DeviceItem *network = findNetworkItem(networkName);
    if (!network)
        return;
    // A full reset makes views drop every index, including those in other networks. The network
    // row itself stays.
    beginResetModel();
    if (network->getType() == DeviceItemType::Network) {
        // Children are dropped from the id index before clearChildren removes them.
        for (DeviceItem *child : network->children())
            indexSubtree(child, false);
        network->clearChildren();
    }
    endResetModel();
}

// ------------------------------------------------------------------ drag data

int DeviceModel::dragChannelCount(const Light *light)
{
    const int channels = light->getChannelCount();
    // The pixel scaling applies only to lights that have a pixel cell count and no node id. All
    // others use their plain channel count.
    if (!light->hasProperty(PropertyNames::kPixelCellCount) || !light->hasNoNodeId())
        return channels;
    const int cells = light->getProperty(PropertyNames::kPixelCellCount).toInt();
    // A missing physical pixel count counts as 1.
    const int physical =
        light->hasProperty(kPhysicalPixelCount) ? light->getProperty(kPhysicalPixelCount).toInt() : 1;
    // Zero or negative cell counts avoid the division below.
    if (cells < 1)
        return channels;
    // A factor below 1 (more cells than pixels, or no pixel count) would
    // make the drop occupy no channel at all; a device-given pixel count can
    // never make it occupy more than one universe.
    const int factor = physical / cells;
    // Integer division truncates: 40 pixels over 10 cells gives factor 4, while 5 over 10 gives 0
    // and falls back to the plain count.
    if (factor < 1)
        return channels;
    // The product is formed in 64 bits, then capped. With 3 channels and factor 4 the result is
    // 12; with factor 40000 it becomes 512.
    return int(qMin<qint64>(qint64(factor) * channels, kDmxUniverseChannels));
}

QStringList DeviceModel::mimeTypes() const
{
    return {kFixtureMimeType};
}

QMimeData *DeviceModel::mimeData(const QModelIndexList &indexes) const
{
    QByteArray records;
    QString text;
    // Each accepted row adds a qint64 serial, a qint64 uid and a qint32 channel count, in that
    // order, to the fixture mime data.
    QDataStream stream(&records, QIODevice::WriteOnly);
    for (const QModelIndex &index : indexes) {
        // Non-fixture rows, rows from another model and drags made before a map model is set are
        // skipped.
        if (!isFixtureRow(index) || index.model() != this || !m_mapModel)
            continue;
        // A further node of a multi-node fixture is not placed on its own.
        const DeviceItem *item = itemFromIndex(index);
        if (item->getDeviceState() == DeviceState::NotConfigurable)
            continue;
        const Light *light = m_mapModel->getLight(item->getId());
        // Rows whose light is no longer in the map model are skipped.
        if (!light)
            continue;
        stream << qint64(light->getSerialNumber()) << qint64(light->getUid()) << qint32(dragChannelCount(light));
        // The text form is one line per fixture: name, serial text and zero-based channel,
        // separated by tabs.
        text += light->getName() + QLatin1Char('\t') + light->getSerialNumberText() + QLatin1Char('\t')
                + QString::number(light->getChannel()) + QLatin1Char('\n');
    }
    // A mime object is returned even when no row qualified, holding empty data. Under the Qt drag
    // protocol, the caller takes ownership of it.
    auto *mime = new QMimeData();
    mime->setData(kFixtureMimeType, records);
    mime->setData(kTextMimeType, text.toUtf8());
    return mime;
}

// Sums the child counts of the parent's children in any model. For the root of this model, that is
// the number of supply rows across all networks. A null model gives 0.
int countGrandchildren(const QAbstractItemModel *model, const QModelIndex &parent)
{
    if (!model)
        return 0;
    int total = 0;
    const int rows = model->rowCount(parent);
    for (int row = 0; row < rows; ++row)
        total += model->rowCount(model->index(row, 0, parent));
    return total;
}

MapModel *DeviceModel::mapModel() const
{
    // Null until setMapModel has been given a non-null model.
    return m_mapModel;
}
