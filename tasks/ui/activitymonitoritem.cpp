/*
 * Implements the activity monitor's tree rows: each row owns its children, answers model roles
 * from its own fields, and turns a requested state into a stored state plus matching status and
 * command icons. State changes spread through the tree: running climbs from a phase to the header,
 * paused descends from a task to its phases, an end is re-evaluated at each ancestor from its
 * children, and a failure marks every row up to the root.
 */
#include "activitymonitoritem.h"

#include "deviceclock.h"
#include "taskicons.h"

namespace {

// Only Ended and Failed count as settled, so Created, Running and Paused children all keep a
// parent busy.
bool isSettled(int state)
{
    return state == ActivityMonitorItem::Ended || state == ActivityMonitorItem::Failed;
}

} // namespace

ActivityMonitorItem::ActivityMonitorItem(const QList<QVariant> &data, int type, ActivityMonitorItem *parent)
    : m_parent(parent)
    , m_itemType(type)
{
    // The constructor only stores the parent pointer; a data list of one entry leaves the status
    // text empty, and entries after the second are ignored.
    if (!data.isEmpty())
        m_text = data.at(0).toString();
    if (data.size() >= 2)
        m_statusText = data.at(1).toString();
}

ActivityMonitorItem::~ActivityMonitorItem()
{
    // Deletion recurses: each child's destructor deletes its own children, so deleting a task row
    // also deletes its phases.
    qDeleteAll(m_children);
}

QVariant ActivityMonitorItem::data(int role) const
{
    switch (role) {
    case kTextRole:
        return m_text;
    case kStatusTextRole:
        return m_statusText;
    case kCommandIconRole:
        return m_commandIcon;
    case kStatusIconRole:
        return m_statusIcon;
    case kItemTypeRole:
        return m_itemType;
    case kControlTypeRole:
        return m_controlType;
    case kStateRole:
        return m_state;
    default:
        return {};
    }
}

bool ActivityMonitorItem::setData(const QVariant &value, int role)
{
    switch (role) {
    case kTextRole:
        m_text = value.toString();
        return true;
    case kStatusTextRole:
        m_statusText = value.toString();
        return true;
    case kStateRole:
        m_state = value.toInt();
        return true;
    case kItemTypeRole:
        m_itemType = value.toInt();
        return true;
    case kCommandIconRole:
        m_commandIcon = loadTaskIcon(value.toString());
        return false;
    case kStatusIconRole:
        m_statusIcon = loadTaskIcon(value.toString());
        return false;
    default:
        return false;
    }
}

void ActivityMonitorItem::appendChild(ActivityMonitorItem *item)
{
    m_children.append(item);
}

ActivityMonitorItem *ActivityMonitorItem::child(int row) const
{
    // Out-of-range rows, negative ones included, give null rather than asserting.
    return row >= 0 && row < m_children.size() ? m_children.at(row) : nullptr;
}

int ActivityMonitorItem::row() const
{
    // A row with no parent is the root, which sits at row 0.
    if (!m_parent)
        return 0;
    // Gives -1 when the item is no longer in its parent's list, for example after removeChild.
    return m_parent->m_children.indexOf(const_cast<ActivityMonitorItem *>(this));
}

void ActivityMonitorItem::removeChild(ActivityMonitorItem *item)
{
    m_children.removeOne(item);
}

void ActivityMonitorItem::clearChildren()
{
    // Taken out of the list first, so that nothing can reach a child that is
    // being destroyed through this item.
    const QList<ActivityMonitorItem *> children = std::exchange(m_children, {});
    qDeleteAll(children);
}

ActivityMonitorItem *ActivityMonitorItem::findChildByTaskId(int taskId) const
{
    if (m_children.isEmpty())
        return nullptr;
    // -1 asks for any row and gets the first child, whatever its task id.
    if (taskId == -1)
        return m_children.first();
    for (ActivityMonitorItem *item : m_children) {
        if (item->m_taskId == taskId)
            return item;
    }
    return nullptr;
}

ActivityMonitorItem *ActivityMonitorItem::findChild(int phase, int controlType) const
{
    for (ActivityMonitorItem *item : m_children) {
        if (item->m_phase == phase && item->m_controlType == controlType)
            return item;
    }
    return nullptr;
}

qint64 ActivityMonitorItem::currentTime(const DeviceClock *clock)
{
    // Integer division drops the milliseconds: a clock at 999 ms gives 1 + 0 = 1 and one at 2500
    // ms gives 1 + 2 = 3.
    return kFirstSecond + clock->now() / kMillisecondsPerSecond;
}

qint64 ActivityMonitorItem::setStartTime(const DeviceClock *clock)
{
    m_startTime = currentTime(clock);
    return m_startTime;
}

qint64 ActivityMonitorItem::setEndTime(const DeviceClock *clock)
{
    m_endTime = currentTime(clock);
    return m_endTime;
}

void ActivityMonitorItem::setState(int state)
{
    switch (state) {
    case Running:
        setRunning();
        break;
    case Paused:
        setPaused();
        break;
    case Ended:
        // A phase ends on its own and hands the re-evaluation to its task, which hands it to the
        // header, whose call on the root does nothing.
        if (m_itemType == PhaseItem) {
            m_state = Ended;
            m_statusIcon = loadTaskIcon(TaskIcons::kTaskComplete);
            if (m_parent)
                m_parent->setState(Ended);
        } else if (m_itemType == TaskItem || m_itemType == HeaderItem) {
            // Task and header rows do not take Ended directly; their state is derived from their
            // children.
            reevaluate();
        }
        // The root (and any other row) stops the walk.
        break;
    case Failed:
        setFailed();
        break;
    default:
        // 1, 3 and values above 5 are no transitions.
        break;
    }
}

void ActivityMonitorItem::endChildren()
{
    // A child's end re-evaluates this row, which may change the list's
    // states but never the list itself.
    for (ActivityMonitorItem *item : std::as_const(m_children)) {
        if (item->m_state != Ended)
            item->setState(Ended);
    }
}

void ActivityMonitorItem::setRunning()
{
    m_state = Running;
    // The header stops the upward walk; it shows a spinner only while some task under it is not
    // yet settled.
    if (m_itemType == HeaderItem) {
        m_statusIcon = anyChildBusy() ? loadTaskIcon(TaskIcons::kSpinner) : QPixmap();
        return;
    }
    if (m_itemType == TaskItem) {
        // A discovering task gets no pause button, so it cannot be paused from the view.
        if (!m_discovering)
            m_commandIcon = loadTaskIcon(TaskIcons::kPause);
    } else {
        // Phase rows show progress in the status icon, task rows through the command icon.
        m_statusIcon = loadTaskIcon(TaskIcons::kSpinner);
    }
    // Climbs until it reaches the header, which returns without going further.
    if (m_parent)
        m_parent->setRunning();
}

void ActivityMonitorItem::setPaused()
{
    if (m_itemType == TaskItem) {
        m_state = Paused;
        m_commandIcon = loadTaskIcon(TaskIcons::kResume);
        // Phases keep their own state here and only swap their status icon, so a later resume can
        // restore them as they were.
        for (ActivityMonitorItem *item : std::as_const(m_children))
            item->setPaused();
        return;
    }
    // Rows below a paused task keep their state and show it as paused.
    if (m_state == Running)
        m_statusIcon = loadTaskIcon(TaskIcons::kSpinnerPause);
    else if (m_state == Ended)
        m_statusIcon = loadTaskIcon(TaskIcons::kTaskComplete);
}

void ActivityMonitorItem::reevaluate()
{
    // Failure takes precedence: one failed child makes the row failed even while others are still
    // running.
    if (anyChildInState(Failed)) {
        m_state = Failed;
        m_statusIcon = loadTaskIcon(TaskIcons::kTaskError);
        m_commandIcon = loadTaskIcon(TaskIcons::kCancel);
    } else if (anyChildBusy()) {
        m_state = Running;
        m_statusIcon = loadTaskIcon(TaskIcons::kSpinner);
        if (m_itemType == TaskItem && !m_discovering)
            m_commandIcon = loadTaskIcon(TaskIcons::kPause);
    } else {
        m_state = Ended;
        // The header keeps the icon it already has, while task rows clear their spinner once every
        // child has settled.
        if (m_itemType != HeaderItem)
            m_statusIcon = QPixmap();
    }
    // Passing Ended upward makes the parent re-evaluate in turn, until the root stops the walk.
    if (m_parent)
        m_parent->setState(Ended);
}

void ActivityMonitorItem::setFailed()
{
    // The loop includes this row and the root, so a single failed phase marks its task, the header
    // and the root as failed.
    for (ActivityMonitorItem *item = this; item; item = item->m_parent) {
        item->m_state = Failed;
        item->m_statusIcon = loadTaskIcon(TaskIcons::kTaskError);
        item->m_commandIcon = loadTaskIcon(TaskIcons::kCancel);
    }
}

bool ActivityMonitorItem::anyChildInState(int state) const
{
    for (const ActivityMonitorItem *item : m_children) {
        if (item->m_state == state)
            return true;
    }
    return false;
}

bool ActivityMonitorItem::anyChildBusy() const
{
    for (const ActivityMonitorItem *item : m_children) {
        // Returns at the first unsettled child; an empty list counts as not busy.
        if (!isSettled(item->m_state))
            return true;
    }
    return false;
}
