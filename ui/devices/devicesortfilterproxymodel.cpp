#include "devicesortfilterproxymodel.h"

#include "deviceitem.h"
#include "devicemodel.h"

#include <QRegularExpression>

namespace {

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

DeviceSortFilterProxyModel::DeviceSortFilterProxyModel(QObject *parent)
    : QSortFilterProxyModel(parent)
    , m_fixtureSortRole(DmxAddressRole)
{
}

void DeviceSortFilterProxyModel::setSourceModel(QAbstractItemModel *sourceModel)
{
    m_deviceModel = qobject_cast<DeviceModel *>(sourceModel);
    QSortFilterProxyModel::setSourceModel(sourceModel);
}

QVariant DeviceSortFilterProxyModel::headerData(int, Qt::Orientation, int) const
{
    return {};
}

// ------------------------------------------------------------------ settings

void DeviceSortFilterProxyModel::invalidateAndSort()
{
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
    if (kind == DeviceItemType::DataSupply && isEthernetSortRole(role))
        m_ethernetSortRole = role;
    else if (kind == DeviceItemType::Fixture && isFixtureSortRole(role))
        m_fixtureSortRole = role;
    invalidateAndSort();
}

void DeviceSortFilterProxyModel::setRoleFilter(int role, const QVariant &value)
{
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
    m_roleFilters.removeIf([role](const QPair<int, QVariant> &filter) { return filter.first == role; });
    invalidateAndSort();
}

// ------------------------------------------------------------------ reading rows

QVariant DeviceSortFilterProxyModel::sourceData(const QModelIndex &sourceIndex, int role) const
{
    if (m_deviceModel && sourceIndex.model() == m_deviceModel)
        return m_deviceModel->itemFromIndex(sourceIndex)->data(role, 0);
    return sourceIndex.data(role);
}

// ------------------------------------------------------------------ filtering

bool DeviceSortFilterProxyModel::passesRoleFilters(const QModelIndex &sourceIndex) const
{
    for (const auto &[role, value] : m_roleFilters) {
        switch (role) {
        case ItemTypeRole:
            if (sourceData(sourceIndex, ItemTypeRole).toInt() != value.toInt())
                return false;
            break;
        case DeviceStateRole: {
            const int state = sourceData(sourceIndex, DeviceStateRole).toInt();
            const int wanted = value.toInt();
            // "Configurable" is every state but the further nodes'.
            if (wanted == DeviceState::NotRead ? state == DeviceState::NotConfigurable : state != wanted)
                return false;
            break;
        }
        case FirmwareVersionRole:
            if (sourceData(sourceIndex, FirmwareVersionRole).toString() != value.toString())
                return false;
            break;
        default:
            break;
        }
    }
    return true;
}

bool DeviceSortFilterProxyModel::matchesSearch(const QModelIndex &sourceIndex) const
{
    const QRegularExpression expression = filterRegularExpression();
    if (expression.pattern().isEmpty())
        return true;
    // An expression that does not compile matches nothing.
    if (!expression.isValid())
        return false;
    for (const int role : {kNameRole, int(SerialNumberRole), int(IpAddressRole)}) {
        if (expression.match(sourceData(sourceIndex, role).toString()).hasMatch())
            return true;
    }
    return false;
}

bool DeviceSortFilterProxyModel::matchesSourceRow(const QModelIndex &sourceIndex) const
{
    return sourceIndex.isValid() && passesRoleFilters(sourceIndex) && matchesSearch(sourceIndex);
}

bool DeviceSortFilterProxyModel::matchesRow(const QModelIndex &proxyIndex) const
{
    return matchesSourceRow(mapToSource(proxyIndex));
}

bool DeviceSortFilterProxyModel::filterAcceptsRow(int sourceRow, const QModelIndex &sourceParent) const
{
    const QAbstractItemModel *source = sourceModel();
    return source && matchesSourceRow(source->index(sourceRow, 0, sourceParent));
}

// ------------------------------------------------------------------ ordering

bool DeviceSortFilterProxyModel::compareIpAddresses(const QString &left, const QString &right)
{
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

bool DeviceSortFilterProxyModel::lessThanByRole(const QModelIndex &left, const QModelIndex &right, int role) const
{
    switch (role) {
    case kNameRole:
    case SerialNumberRole:
        return sourceData(left, role).toString() < sourceData(right, role).toString();
    case IpAddressRole:
        return compareIpAddresses(sourceData(left, role).toString(), sourceData(right, role).toString());
    case DmxAddressRole:
        return sourceData(left, role).toInt() < sourceData(right, role).toInt();
    case LocationIndexRole:
        return sourceData(left, role).toUInt() < sourceData(right, role).toUInt();
    default:
        return false;
    }
}

bool DeviceSortFilterProxyModel::lessThan(const QModelIndex &left, const QModelIndex &right) const
{
    switch (sourceData(left, ItemTypeRole).toInt()) {
    case DeviceItemType::Fixture:
        return lessThanByRole(left, right, m_fixtureSortRole);
    case DeviceItemType::DataSupply:
        return lessThanByRole(left, right, m_ethernetSortRole);
    case DeviceItemType::Network: {
        const QString leftIp = sourceData(left, IpAddressRole).toString();
        const QString rightIp = sourceData(right, IpAddressRole).toString();
        if (leftIp.isEmpty() && rightIp.isEmpty())
            return sourceData(left, kNameRole).toString() < sourceData(right, kNameRole).toString();
        return compareIpAddresses(leftIp, rightIp);
    }
    default:
        return sourceData(left, kNameRole).toString() < sourceData(right, kNameRole).toString();
    }
}
