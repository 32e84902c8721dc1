#pragma once

#include <QObject>
#include <QPointer>

class DeviceSortFilterProxyModel;
class QModelIndex;

// Keeps the number of search results of the device tree: the rows, over all
// levels, that pass the proxy's own-row test while a role filter or a search
// expression is set, else -1. The proxy's change signals only mark the count
// stale; it is counted once when control returns to the event loop, so a
// tree filled row by row is walked once per turn, not once per new row.
class DeviceResultCounter : public QObject
{
    Q_OBJECT
    Q_DISABLE_COPY(DeviceResultCounter)

public:
    static constexpr int kNoCount = -1;

    explicit DeviceResultCounter(DeviceSortFilterProxyModel *proxy, QObject *parent = nullptr);

    // The count last reported; kNoCount until the first one.
    int resultCount() const { return m_count; }
    // Counted now, without waiting for the event loop.
    int countNow() const;

public Q_SLOTS:
    // Marks the count stale (also after a change of the search text or of a
    // filter that moved no row).
    void scheduleRecount();

Q_SIGNALS:
    // The count changed; kNoCount when nothing is filtered.
    void resultCountChanged(int count);

private:
    void recount();
    int countBelow(const QModelIndex &parent) const;

    QPointer<DeviceSortFilterProxyModel> m_proxy;
    int m_count = kNoCount;
    bool m_pending = false;
};
