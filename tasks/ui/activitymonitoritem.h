#pragma once

#include "deviceclock.h"

#include <QList>
#include <QPixmap>
#include <QPoint>
#include <QRect>
#include <QString>
#include <QVariant>

// One row of the activity monitor: the invisible root, the "Network activity"
// header, a task row or one phase of a task (supply discovery, fixture
// discovery, property reading). A plain tree node: it owns its children and
// deletes them with itself. Its state decides its status and command icons,
// and a change of state travels up the tree (see setState).
class ActivityMonitorItem
{
public:
    enum ItemType { RootItem = 0, HeaderItem = 1, TaskItem = 2, PhaseItem = 3 };
    enum State { Running = 0, Paused = 2, Created = 3, Ended = 4, Failed = 5 };
    enum Phase { PropertyReadingPhase = 0, SupplyDiscoveryPhase = 2, FixtureDiscoveryPhase = 3 };

    // The first second of a clock's time, as row times count it.
    static constexpr qint64 kFirstSecond = 1;
    static constexpr qint64 kMillisecondsPerSecond = 1000;

    // Model roles of the row's members.
    static constexpr int kTextRole = 0;           // Qt::DisplayRole
    static constexpr int kCommandIconRole = 1;    // Qt::DecorationRole
    static constexpr int kStatusIconRole = 2;     // Qt::EditRole
    static constexpr int kStatusTextRole = 4;     // Qt::StatusTipRole
    static constexpr int kStateRole = 10;         // Qt::CheckStateRole
    static constexpr int kItemTypeRole = 12;
    static constexpr int kControlTypeRole = 0x0100 + 1; // Qt::UserRole + 1

    // data[0] is the text, data[1] (when present) the status text. The item
    // does not add itself to parent.
    ActivityMonitorItem(const QList<QVariant> &data, int type, ActivityMonitorItem *parent);
    virtual ~ActivityMonitorItem();

    ActivityMonitorItem(const ActivityMonitorItem &) = delete;
    ActivityMonitorItem &operator=(const ActivityMonitorItem &) = delete;

    virtual QVariant data(int role) const;
    // Roles 0 and 4 store text, 10 the state and 12 the item type (true);
    // roles 1 and 2 load an icon from the resource path in value (false).
    virtual bool setData(const QVariant &value, int role);

    // Tree. appendChild takes ownership; removeChild hands it back to the
    // caller; clearChildren deletes the children.
    void appendChild(ActivityMonitorItem *item);
    ActivityMonitorItem *child(int row) const;
    int childCount() const { return m_children.size(); }
    int row() const;
    ActivityMonitorItem *parentItem() const { return m_parent; }
    void removeChild(ActivityMonitorItem *item);
    void clearChildren();
    // Null without children; the first child for -1; else the first child
    // with that task id.
    ActivityMonitorItem *findChildByTaskId(int taskId) const;
    ActivityMonitorItem *findChild(int phase, int controlType) const;

    void setText(const QString &text) { m_text = text; }
    QString getText() const { return m_text; }
    void setStatusText(const QString &text) { m_statusText = text; }
    QString getStatusText() const { return m_statusText; }
    void setTaskId(int id) { m_taskId = id; }
    int getTaskId() const { return m_taskId; }
    void setControlType(int type) { m_controlType = type; }
    int getControlType() const { return m_controlType; }
    void setPhase(int phase) { m_phase = phase; }
    int getPhase() const { return m_phase; }
    void setDiscovering(bool discovering) { m_discovering = discovering; }
    bool isDiscovering() const { return m_discovering; }
    int getItemType() const { return m_itemType; }
    int getState() const { return m_state; }
    QPixmap getCommandIcon() const { return m_commandIcon; }
    QPixmap getStatusIcon() const { return m_statusIcon; }
    // Row times are whole seconds of the clock the activity monitor runs
    // its timers on, counted from 1 so that 0 still means "not set" in the
    // clock's first second; compare them only with currentTime of the same
    // clock.
    static qint64 currentTime(const DeviceClock *clock = DeviceClock::system());
    // Store the current time and return it.
    qint64 setStartTime(const DeviceClock *clock = DeviceClock::system());
    qint64 getStartTime() const { return m_startTime; }
    qint64 setEndTime(const DeviceClock *clock = DeviceClock::system());
    qint64 getEndTime() const { return m_endTime; }

    // Sets the state and the icons that go with it, and carries the change
    // to the parent rows: running up to the header, paused down to the
    // phases, ended re-evaluated from the children, failed up to the root.
    // Values above 5 change nothing.
    void setState(int state);
    // setState(Ended) for every child not yet ended, in child order.
    void endChildren();

    // Where the delegate last painted the command button and the cancel
    // link, in view coordinates. Edge points count as inside.
    void setCommandArea(int x, int y, int w, int h) { m_commandArea = QRect(x, y, w, h); }
    void setCancelArea(int x, int y, int w, int h) { m_cancelArea = QRect(x, y, w, h); }
    QRect commandArea() const { return m_commandArea; }
    QRect cancelArea() const { return m_cancelArea; }
    bool commandAreaContains(const QPoint &point) const { return m_commandArea.contains(point); }
    bool cancelAreaContains(const QPoint &point) const { return m_cancelArea.contains(point); }
    // Moves the command area's top edge to 0, keeping its bottom.
    void resetCommandAreaTop() { m_commandArea.setTop(0); }

private:
    void setRunning();
    void setPaused();
    void reevaluate();
    void setFailed();
    bool anyChildInState(int state) const;
    bool anyChildBusy() const;

    QList<ActivityMonitorItem *> m_children;
    ActivityMonitorItem *m_parent;
    QString m_text;
    QString m_statusText;
    QPixmap m_commandIcon;
    QPixmap m_statusIcon;
    int m_itemType;
    int m_taskId = 0;
    int m_controlType = 0;
    int m_phase = 0;
    int m_state = Created;
    qint64 m_endTime = 0;
    qint64 m_startTime = 0;
    QRect m_commandArea;
    QRect m_cancelArea;
    bool m_discovering = false;
};
