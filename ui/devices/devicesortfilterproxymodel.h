#pragma once

#include <QList>
#include <QPair>
#include <QSortFilterProxyModel>
#include <QVariant>

class DeviceItem;
class DeviceModel;

// Stands between the device tree model and its view: decides which rows
// show and in which order. A row shows when it satisfies every role filter
// (device type, device state, firmware version; in the order they were
// added) and its name, serial number or IP address matches the search
// expression; with recursive filtering its ancestors show with it. Fixtures
// sort by a chosen fixture role, supplies by a chosen Ethernet role, network
// rows by interface address and ports by their text.
//
// Over a DeviceModel the rows' roles are read from the items directly, so
// filtering and sorting 15,000 rows costs no more than over a plain model.
class DeviceSortFilterProxyModel : public QSortFilterProxyModel
{
    Q_OBJECT
    Q_DISABLE_COPY(DeviceSortFilterProxyModel)

public:
    explicit DeviceSortFilterProxyModel(QObject *parent = nullptr);

    void setSourceModel(QAbstractItemModel *sourceModel) override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;

    virtual void invalidateAndSort();
    void setSortOrder(Qt::SortOrder order);
    void setKindSortRole(int kind, int role);
    void setRoleFilter(int role, const QVariant &value);
    void removeRoleFilter(int role);
    int roleFilterCount() const { return int(m_roleFilters.size()); }
    bool matchesSourceRow(const QModelIndex &sourceIndex) const;
    bool matchesRow(const QModelIndex &proxyIndex) const;

    Qt::SortOrder storedSortOrder() const { return m_sortOrder; }
    int ethernetSortRole() const { return m_ethernetSortRole; }
    int fixtureSortRole() const { return m_fixtureSortRole; }
    QList<QPair<int, QVariant>> roleFilters() const { return m_roleFilters; }

    // True when left sorts before right: dotted IPv4 texts compared part by
    // part as numbers, empty texts last, other texts equal to everything.
    static bool compareIpAddresses(const QString &left, const QString &right);

protected:
    bool filterAcceptsRow(int sourceRow, const QModelIndex &sourceParent) const override;
    bool lessThan(const QModelIndex &left, const QModelIndex &right) const override;

private:
    // The values of one source row that filtering and sorting read: taken
    // from the item itself over a DeviceModel, else through data().
    struct Row;
    void readRow(const QModelIndex &sourceIndex, Row &row) const;
    const DeviceItem *itemOf(const QModelIndex &sourceIndex) const;
    bool passesRoleFilters(const Row &row) const;
    bool matchesSearch(const Row &row) const;
    bool lessThanByRole(const Row &left, const Row &right, int role) const;

    Qt::SortOrder m_sortOrder = Qt::AscendingOrder;
    int m_ethernetSortRole = 0;
    int m_fixtureSortRole;
    QList<QPair<int, QVariant>> m_roleFilters;
    DeviceModel *m_deviceModel = nullptr;
};
