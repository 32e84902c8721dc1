/*
 * Counts the rows of the filtered device tree that pass the proxy's own-row test, on every level.
 * The proxy's structural and data signals only set a pending flag and queue one zero-delay timer.
 * When the timer fires, recount walks the proxy from its root and emits a signal only when the
 * number differs from the last one reported.
 */
#include "deviceresultcounter.h"

#include "devicesortfilterproxymodel.h"

#include <QTimer>

DeviceResultCounter::DeviceResultCounter(DeviceSortFilterProxyModel *proxy, QObject *parent)
    : QObject(parent)
    , m_proxy(proxy)
{
    if (!proxy)
        return;
    connect(proxy, &QAbstractItemModel::rowsRemoved, this, &DeviceResultCounter::scheduleRecount);
    connect(proxy, &QAbstractItemModel::rowsInserted, this, &DeviceResultCounter::scheduleRecount);
    connect(proxy, &QAbstractItemModel::modelReset, this, &DeviceResultCounter::scheduleRecount);
    connect(proxy, &QAbstractItemModel::layoutChanged, this, &DeviceResultCounter::scheduleRecount);
    connect(proxy, &QAbstractItemModel::dataChanged, this, &DeviceResultCounter::scheduleRecount);
}

void DeviceResultCounter::scheduleRecount()
{
    // While a recount is already queued, further signals in the same event-loop turn queue no
    // second timer; recount clears the flag before it counts.
    if (m_pending)
        return;
    m_pending = true;
    QTimer::singleShot(0, this, &DeviceResultCounter::recount);
}

int DeviceResultCounter::countBelow(const QModelIndex &parent) const
{
    int count = 0;
    const int rows = m_proxy->rowCount(parent);
    for (int row = 0; row < rows; ++row) {
        const QModelIndex index = m_proxy->index(row, 0, parent);
        if (m_proxy->matchesRow(index))
            ++count;
        // Recurses into every visible row, whether or not that row matches, because a shown row
        // may be an ancestor kept only for its matching descendants.
        count += countBelow(index);
    }
    return count;
}

int DeviceResultCounter::countNow() const
{
    if (!m_proxy)
        return kNoCount;
    // With no role filter and an empty search pattern every row shows, so no count is reported.
    if (m_proxy->roleFilterCount() == 0 && m_proxy->filterRegularExpression().pattern().isEmpty())
        return kNoCount;
    return countBelow(QModelIndex());
}

void DeviceResultCounter::recount()
{
    m_pending = false;
    const int count = countNow();
    if (count == m_count)
        return;
    m_count = count;
    Q_EMIT resultCountChanged(count);
}
