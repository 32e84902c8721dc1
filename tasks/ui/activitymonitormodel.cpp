/*
 * Exposes the activity monitor's item tree to views as a one-column Qt item model. The model owns
 * an invisible root whose only child is the header row; addItem places task rows under the header
 * and phases under tasks, wrapping each insertion in the model's insert notifications. State
 * changes go through setState or endChildren, so every row the item tree touches is reported to
 * views, and itemFromIndex maps an invalid index to the root.
 */
#include "activitymonitormodel.h"

ActivityMonitorModel::ActivityMonitorModel(QObject *parent)
    : QAbstractItemModel(parent)
    , m_rootItem(std::make_unique<ActivityMonitorItem>(QList<QVariant>{kRootText}, ActivityMonitorItem::RootItem,
                                                       nullptr))
    , m_tasksItem(new ActivityMonitorItem(QList<QVariant>{kTasksText}, ActivityMonitorItem::HeaderItem,
                                          m_rootItem.get()))
{
    // The header is appended once here and never removed, because removeItem accepts only rows
    // whose parent is the header.
    m_rootItem->appendChild(m_tasksItem);
}

ActivityMonitorModel::~ActivityMonitorModel() = default;

QModelIndex ActivityMonitorModel::index(int row, int column, const QModelIndex &parent) const
{
    // hasIndex checks the row against rowCount and the column against the single column before any
    // child is looked up.
    if (!hasIndex(row, column, parent))
        return {};
    ActivityMonitorItem *child = itemFromIndex(parent)->child(row);
    return child ? createIndex(row, column, child) : QModelIndex();
}

QModelIndex ActivityMonitorModel::parent(const QModelIndex &index) const
{
    if (!index.isValid())
        return {};
    ActivityMonitorItem *parentItem = itemFromIndex(index)->parentItem();
    // The header's parent is the root, which has no index, so top-level rows report an invalid
    // parent.
    if (!parentItem || parentItem == m_rootItem.get())
        return {};
    return createIndex(parentItem->row(), 0, parentItem);
}

int ActivityMonitorModel::rowCount(const QModelIndex &parent) const
{
    // Only column 0 has children, as the tree convention requires.
    if (parent.column() > 0)
        return 0;
    return itemFromIndex(parent)->childCount();
}

int ActivityMonitorModel::columnCount(const QModelIndex &) const
{
    return 1;
}

QVariant ActivityMonitorModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid())
        return {};
    return itemFromIndex(index)->data(role);
}

QVariant ActivityMonitorModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation == Qt::Horizontal && role == Qt::DisplayRole)
        return m_rootItem->data(section);
    return {};
}

Qt::ItemFlags ActivityMonitorModel::flags(const QModelIndex &index) const
{
    if (!index.isValid())
        return Qt::NoItemFlags;
    return QAbstractItemModel::flags(index);
}

ActivityMonitorItem *ActivityMonitorModel::addItem(const QString &text, int type, ActivityMonitorItem *parent)
{
    // A null parent places the row under the header, which is how task rows are added.
    ActivityMonitorItem *parentItem = parent ? parent : m_tasksItem;
    QList<QVariant> data;
    // Each line becomes one data entry: "Discover\nWaiting" gives the text "Discover" and the
    // status text "Waiting", and any further lines are ignored by the item.
    for (const QString &part : text.split(QLatin1Char('\n')))
        data.append(part);
    auto *item = new ActivityMonitorItem(data, type, parentItem);
    // The row index is taken before the append, so it is the new last row that beginInsertRows
    // announces.
    const int row = parentItem->childCount();
    beginInsertRows(indexFromItem(parentItem), row, row);
    parentItem->appendChild(item);
    endInsertRows();
    // Emitted after endInsertRows, so receivers already see the new row in the model.
    Q_EMIT itemAdded();
    return item;
}

ActivityMonitorItem *ActivityMonitorModel::findTaskItem(int taskId) const
{
    // -1 gives the first task row, whatever its id.
    return m_tasksItem->findChildByTaskId(taskId);
}

ActivityMonitorItem *ActivityMonitorModel::itemFromIndex(const QModelIndex &index) const
{
    if (index.isValid())
        return static_cast<ActivityMonitorItem *>(index.internalPointer());
    return m_rootItem.get();
}

QModelIndex ActivityMonitorModel::indexFromItem(const ActivityMonitorItem *item) const
{
    if (!item || item == m_rootItem.get())
        return {};
    const int row = item->row();
    // An item detached from its parent's list has row -1 and gets no index.
    if (row < 0)
        return {};
    return createIndex(row, 0, const_cast<ActivityMonitorItem *>(item));
}

void ActivityMonitorModel::removeItem(ActivityMonitorItem *item)
{
    // Only task rows can be removed; a phase, the header, the root or a null item are ignored.
    if (!item || item->parentItem() != m_tasksItem)
        return;
    const int row = item->row();
    if (row < 0)
        return;
    beginRemoveRows(indexFromItem(m_tasksItem), row, row);
    m_tasksItem->removeChild(item);
    endRemoveRows();
    // The item is deleted only after endRemoveRows, so views never hold an index to a freed item
    // during the removal; deleting it also deletes its phases.
    delete item;
}

void ActivityMonitorModel::removeIndex(const QModelIndex &index)
{
    // An invalid index resolves to the root, whose missing parent makes removeItem do nothing.
    removeItem(itemFromIndex(index));
}

void ActivityMonitorModel::clearChildren(ActivityMonitorItem *item)
{
    // Returning early on no children avoids a beginRemoveRows call whose last row would be below
    // its first.
    if (!item || item->childCount() == 0)
        return;
    beginRemoveRows(indexFromItem(item), 0, item->childCount() - 1);
    item->clearChildren();
    endRemoveRows();
}

void ActivityMonitorModel::setState(ActivityMonitorItem *item, int state)
{
    if (!item)
        return;
    item->setState(state);
    announceSubtree(item);
}

void ActivityMonitorModel::endChildren(ActivityMonitorItem *item)
{
    if (!item)
        return;
    item->endChildren();
    announceSubtree(item);
}

void ActivityMonitorModel::itemChanged(ActivityMonitorItem *item)
{
    const QModelIndex index = indexFromItem(item);
    // The root and detached rows have no valid index, so they are skipped without a signal.
    if (index.isValid())
        Q_EMIT dataChanged(index, index);
}

// A state change reaches the item's ancestors (running, ended, failed) and
// its children (paused): announce the item, every ancestor row and the
// item's children.
void ActivityMonitorModel::announceSubtree(ActivityMonitorItem *item)
{
    if (item->childCount() > 0) {
        const QModelIndex parent = indexFromItem(item);
        // One signal spans all direct children, covering the phases that a paused task alters;
        // grandchildren are not announced.
        Q_EMIT dataChanged(index(0, 0, parent), index(item->childCount() - 1, 0, parent));
    }
    // Walks up to, but not including, the root, reporting each row whose state the change may have
    // reached.
    for (ActivityMonitorItem *row = item; row && row != m_rootItem.get(); row = row->parentItem())
        itemChanged(row);
}

bool ActivityMonitorModel::itemTypeIs(const QModelIndex &index, int type) const
{
    return itemFromIndex(index)->getItemType() == type;
}

void ActivityMonitorModel::setCommandArea(const QModelIndex &index, int x, int y, int w, int h)
{
    // An invalid index resolves to the root, so the area is then stored on the root item.
    itemFromIndex(index)->setCommandArea(x, y, w, h);
}

void ActivityMonitorModel::setCancelArea(const QModelIndex &index, int x, int y, int w, int h)
{
    itemFromIndex(index)->setCancelArea(x, y, w, h);
}

bool ActivityMonitorModel::commandAreaContains(const QModelIndex &index, const QPoint &point) const
{
    return itemFromIndex(index)->commandAreaContains(point);
}

bool ActivityMonitorModel::cancelAreaContains(const QModelIndex &index, const QPoint &point) const
{
    return itemFromIndex(index)->cancelAreaContains(point);
}

void ActivityMonitorModel::resetCommandAreaTop(const QModelIndex &index)
{
    itemFromIndex(index)->resetCommandAreaTop();
}
