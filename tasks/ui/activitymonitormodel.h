#pragma once

#include "activitymonitoritem.h"

#include <QAbstractItemModel>
#include <QPoint>

#include <memory>

// The one-column tree model of the activity monitor: an invisible root, the
// "Network activity" header below it, task rows below the header and phase
// rows below their task. The model owns every item. Rows added through
// addItem and removed through removeItem/removeIndex are announced with Qt's
// row notifications, so views never keep an index to a row that is gone;
// state and text changes made through the model's setters announce the rows
// they touch.
class ActivityMonitorModel : public QAbstractItemModel
{
    Q_OBJECT
    Q_DISABLE_COPY(ActivityMonitorModel)

public:
    static inline const QString kRootText = QStringLiteral("Root");
    static inline const QString kTasksText = QStringLiteral("Network activity");

    explicit ActivityMonitorModel(QObject *parent = nullptr);
    ~ActivityMonitorModel() override;

    QModelIndex index(int row, int column, const QModelIndex &parent = QModelIndex()) const override;
    QModelIndex parent(const QModelIndex &index) const override;
    int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    int columnCount(const QModelIndex &parent = QModelIndex()) const override;
    QVariant data(const QModelIndex &index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex &index) const override;

    // Splits text at line feeds (first part the text, second the status
    // text), creates the row under parent (the tasks item when null),
    // announces it, emits itemAdded and returns it.
    ActivityMonitorItem *addItem(const QString &text, int type, ActivityMonitorItem *parent = nullptr);
    ActivityMonitorItem *findTaskItem(int taskId) const;
    // The item of a valid index, else the root.
    ActivityMonitorItem *itemFromIndex(const QModelIndex &index) const;
    // The index of an item of this model (invalid for the root).
    QModelIndex indexFromItem(const ActivityMonitorItem *item) const;
    ActivityMonitorItem *getTasksItem() const { return m_tasksItem; }
    ActivityMonitorItem *getRootItem() const { return m_rootItem.get(); }
    bool isExpanded() const { return m_expanded; }
    void setExpanded(bool expanded) { m_expanded = expanded; }

    // Takes a task row out of the tasks item and deletes it with its phase
    // rows; anything else is left alone.
    void removeItem(ActivityMonitorItem *item);
    void removeIndex(const QModelIndex &index);
    // Deletes every child row of item, announcing their removal.
    void clearChildren(ActivityMonitorItem *item);

    // ActivityMonitorItem::setState and endChildren on a row of this model,
    // announcing every row whose state or icons may have changed.
    void setState(ActivityMonitorItem *item, int state);
    void endChildren(ActivityMonitorItem *item);
    // Announces a change of item's texts or flags made on the item itself.
    void itemChanged(ActivityMonitorItem *item);

    // For the delegate.
    bool itemTypeIs(const QModelIndex &index, int type) const;
    void setCommandArea(const QModelIndex &index, int x, int y, int w, int h);
    void setCancelArea(const QModelIndex &index, int x, int y, int w, int h);
    bool commandAreaContains(const QModelIndex &index, const QPoint &point) const;
    bool cancelAreaContains(const QModelIndex &index, const QPoint &point) const;
    void resetCommandAreaTop(const QModelIndex &index);

Q_SIGNALS:
    void itemAdded();

private:
    void announceSubtree(ActivityMonitorItem *item);

    std::unique_ptr<ActivityMonitorItem> m_rootItem;
    ActivityMonitorItem *m_tasksItem;
    bool m_expanded = true;
};
