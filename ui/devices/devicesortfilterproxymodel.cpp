/*
 * Filters and orders the rows of the device tree for its view. Both filterAcceptsRow and lessThan
 * go through readRow. readRow fills a Row straight from the DeviceItem when the source is a
 * DeviceModel, and through data() otherwise. The role filters and the search expression then
 * decide whether a row shows, and the per-kind sort roles decide its place. Every settings change
 * invalidates and re-sorts at once.
 */
#include "devicesortfilterproxymodel.h"

#include "deviceitem.h"
#include "devicemodel.h"

#include <QRegularExpression>

namespace {

// Role 0 (Qt::DisplayRole) stands for the name among the allowed sort roles.
constexpr int kNameRole = 0;
constexpr int kIpv4Parts = 4;
const QLatin1Char kIpSeparator('.');

// The roles each kind may be sorted by.
bool isEthernetSortRole(int role)
{
    return role == kNameRole || role == IpAddressRole || role == SerialNumberRole;
}

bool isFixtureSortRole(int role)
{
    return role == kNameRole || role == SerialNumberRole || role == DmxAddressRole || role == LocationIndexRole;
}

} // namespace

// Fixtures start sorted by DMX address; supplies start by name, because m_ethernetSortRole
// defaults to role 0.
DeviceSortFilterProxyModel::DeviceSortFilterProxyModel(QObject *parent)
    : QSortFilterProxyModel(parent)
    , m_fixtureSortRole(DmxAddressRole)
{
}

void DeviceSortFilterProxyModel::setSourceModel(QAbstractItemModel *sourceModel)
{
    // Any model that is not a DeviceModel leaves this null, so its rows are then read through
    // data() instead of from items.
    m_deviceModel = qobject_cast<DeviceModel *>(sourceModel);
    QSortFilterProxyModel::setSourceModel(sourceModel);
}

QVariant DeviceSortFilterProxyModel::headerData(int, Qt::Orientation, int) const
{
    // No header text for any section, orientation or role.
    return {};
}

// ------------------------------------------------------------------ settings

void DeviceSortFilterProxyModel::invalidateAndSort()
{
    // invalidate re-runs filterAcceptsRow over all rows; the explicit sort then reapplies lessThan
    // on column 0 in the stored order.
    invalidate();
    sort(0, m_sortOrder);
}

void DeviceSortFilterProxyModel::setSortOrder(Qt::SortOrder order)
{
    m_sortOrder = order;
    invalidateAndSort();
}

void DeviceSortFilterProxyModel::setKindSortRole(int kind, int role)
{
    // A role that is not allowed for the kind, or a kind other than supply or fixture, leaves the
    // settings unchanged but still re-filters and re-sorts.
    if (kind == DeviceItemType::DataSupply && isEthernetSortRole(role))
        m_ethernetSortRole = role;
    else if (kind == DeviceItemType::Fixture && isFixtureSortRole(role))
        m_fixtureSortRole = role;
    invalidateAndSort();
}

void DeviceSortFilterProxyModel::setRoleFilter(int role, const QVariant &value)
{
    // Keeps one entry per role: setting a role again replaces its value in place, so it keeps its
    // original position in the checking order.
    auto it = std::find_if(m_roleFilters.begin(), m_roleFilters.end(),
                           [role](const QPair<int, QVariant> &filter) { return filter.first == role; });
    if (it != m_roleFilters.end())
        it->second = value;
    else
        m_roleFilters.append({role, value});
    invalidateAndSort();
}

void DeviceSortFilterProxyModel::removeRoleFilter(int role)
{
    // Removing a role that has no filter changes nothing but still re-filters.
    m_roleFilters.removeIf([role](const QPair<int, QVariant> &filter) { return filter.first == role; });
    invalidateAndSort();
}

// ------------------------------------------------------------------ reading rows

// The texts point into the item over a DeviceModel (no copies on the sort
// and filter paths); otherwise into the row's own copies from data().
struct DeviceSortFilterProxyModel::Row
{
    // Copying is disabled because the text pointers default into the row's own copies array; a
    // copied Row would point into the object it was copied from.
    Q_DISABLE_COPY(Row)
    Row() = default;

    int type = 0;
    int deviceState = 0;
    int dmxAddress = 0;
    unsigned int locationIndex = 0;
    // Until readRow runs, each text pointer refers to its empty entry in copies, so a default Row
    // reads as empty texts.
    const QString *name = &copies[0];
    const QString *serialNumber = &copies[1];
    const QString *ipAddress = &copies[2];
    const QString *firmwareVersion = &copies[3];
    QString copies[4];
};

const DeviceItem *DeviceSortFilterProxyModel::itemOf(const QModelIndex &sourceIndex) const
{
    // Only an index that belongs to the cached DeviceModel resolves to an item; an index from any
    // other model gets null and falls back to data().
    if (!m_deviceModel || sourceIndex.model() != m_deviceModel)
        return nullptr;
    return m_deviceModel->itemFromIndex(sourceIndex);
}

void DeviceSortFilterProxyModel::readRow(const QModelIndex &sourceIndex, Row &row) const
{
    if (const DeviceItem *item = itemOf(sourceIndex)) {
        row.type = item->getType();
        row.deviceState = item->getDeviceState();
        row.dmxAddress = item->getDmxAddress();
        row.locationIndex = item->getLocationIndex();
        // These pointers alias the item's own strings, so a Row must not outlive the filter or
        // compare call that read it.
        row.name = &item->getName();
        row.serialNumber = &item->getSerialNumber();
        row.ipAddress = &item->getIpAddress();
        row.firmwareVersion = &item->getFirmwareVersion();
        return;
    }
    // Generic path: each value is fetched by role, and a role the model does not provide converts
    // to 0 or to empty text.
    row.type = sourceIndex.data(ItemTypeRole).toInt();
    row.deviceState = sourceIndex.data(DeviceStateRole).toInt();
    row.dmxAddress = sourceIndex.data(DmxAddressRole).toInt();
    row.locationIndex = sourceIndex.data(LocationIndexRole).toUInt();
    row.copies[0] = sourceIndex.data(Qt::DisplayRole).toString();
    row.copies[1] = sourceIndex.data(SerialNumberRole).toString();
    row.copies[2] = sourceIndex.data(IpAddressRole).toString();
    row.copies[3] = sourceIndex.data(FirmwareVersionRole).toString();
}

// ------------------------------------------------------------------ filtering

bool DeviceSortFilterProxyModel::passesRoleFilters(const Row &row) const
{
    // Filters apply in the order they were added, and the first failing one rejects the row; roles
    // other than these three pass without any check.
    for (const auto &[role, value] : m_roleFilters) {
        switch (role) {
        case ItemTypeRole:
            if (row.type != value.toInt())
                return false;
            break;
        case DeviceStateRole: {
            // Wanting NotRead accepts any state except NotConfigurable, so a Read or Reading row
            // passes and a NotConfigurable one fails; any other wanted state needs an exact match.
            const int wanted = value.toInt();
            // "Configurable" is every state but the further nodes'.
            if (wanted == DeviceState::NotRead ? row.deviceState == DeviceState::NotConfigurable
                                               : row.deviceState != wanted)
                return false;
            break;
        }
        case FirmwareVersionRole:
            if (*row.firmwareVersion != value.toString())
                return false;
            break;
        default:
            break;
        }
    }
    return true;
}

bool DeviceSortFilterProxyModel::matchesSearch(const Row &row) const
{
    // Fetched from the base class on each call.
    const QRegularExpression expression = filterRegularExpression();
    if (expression.pattern().isEmpty())
        return true;
    // An expression that does not compile matches nothing.
    if (!expression.isValid())
        return false;
    // Name, serial number and IP address are tried in that order, stopping at the first hit; the
    // firmware version is never searched.
    return expression.match(*row.name).hasMatch() || expression.match(*row.serialNumber).hasMatch()
           || expression.match(*row.ipAddress).hasMatch();
}

bool DeviceSortFilterProxyModel::matchesSourceRow(const QModelIndex &sourceIndex) const
{
    // An invalid index, such as mapToSource gives for an invalid proxy index, never matches.
    if (!sourceIndex.isValid())
        return false;
    Row row;
    readRow(sourceIndex, row);
    return passesRoleFilters(row) && matchesSearch(row);
}

bool DeviceSortFilterProxyModel::matchesRow(const QModelIndex &proxyIndex) const
{
    // Tests one visible row on its own, ignoring whether its descendants keep it shown; the result
    // counter relies on this.
    return matchesSourceRow(mapToSource(proxyIndex));
}

bool DeviceSortFilterProxyModel::filterAcceptsRow(int sourceRow, const QModelIndex &sourceParent) const
{
    const QAbstractItemModel *source = sourceModel();
    // Without a source model no row is accepted.
    return source && matchesSourceRow(source->index(sourceRow, 0, sourceParent));
}

// ------------------------------------------------------------------ ordering

bool DeviceSortFilterProxyModel::compareIpAddresses(const QString &left, const QString &right)
{
    // Empty addresses go last: an empty right makes any non-empty left smaller, and an empty left
    // is never smaller.
    if (right.isEmpty())
        return !left.isEmpty();
    if (left.isEmpty())
        return false;
    const QStringList leftParts = left.split(kIpSeparator);
    const QStringList rightParts = right.split(kIpSeparator);
    if (leftParts.size() != kIpv4Parts || rightParts.size() != kIpv4Parts)
        return false;
    for (int i = 0; i < kIpv4Parts; ++i) {
        const int l = leftParts.at(i).toInt();
        const int r = rightParts.at(i).toInt();
        if (l != r)
            return l < r;
    }
    return false;
}

bool DeviceSortFilterProxyModel::lessThanByRole(const Row &left, const Row &right, int role) const
{
    switch (role) {
    case kNameRole:
        // QString's operator< compares UTF-16 code units, so upper-case names sort before
        // lower-case ones.
        return *left.name < *right.name;
    case SerialNumberRole:
        return *left.serialNumber < *right.serialNumber;
    case IpAddressRole:
        return compareIpAddresses(*left.ipAddress, *right.ipAddress);
    case DmxAddressRole:
        return left.dmxAddress < right.dmxAddress;
    case LocationIndexRole:
        return left.locationIndex < right.locationIndex;
    default:
        // An unknown role makes every pair compare as not less.
        return false;
    }
}

bool DeviceSortFilterProxyModel::lessThan(const QModelIndex &left, const QModelIndex &right) const
{
    Row l;
    Row r;
    readRow(left, l);
    readRow(right, r);
    // The kind of the left row picks the comparison; sorting compares siblings, and siblings in
    // the device tree share a kind.
    switch (l.type) {
    case DeviceItemType::Fixture:
        return lessThanByRole(l, r, m_fixtureSortRole);
    case DeviceItemType::DataSupply:
        return lessThanByRole(l, r, m_ethernetSortRole);
    case DeviceItemType::Network:
        // Interfaces without an address order by name among themselves; once either one has an
        // address, compareIpAddresses puts the empty one last.
        if (l.ipAddress->isEmpty() && r.ipAddress->isEmpty())
            return *l.name < *r.name;
        return compareIpAddresses(*l.ipAddress, *r.ipAddress);
    default:
        // Ports and unknown kinds order by their text, so "Port 10" sorts before "Port 2".
        return *l.name < *r.name;
    }
}
