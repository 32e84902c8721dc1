/*
 * Keeps a group's child uids, resolves them through the map model into row groups, and flattens
 * those into a cached LightGrid. Every change to the child list goes through childrenChanged,
 * which marks the row groups stale and emits updatedGroup; the model is told of each uid added or
 * removed. getLightGrid rebuilds the grid when the model's structure generation has moved on, and
 * buildGrid refreshes the row groups before asking each row group for its own grid through
 * entriesOf. A Path set holds the groups on the current recursion chain, and a group met on it
 * again contributes nothing.
 */
#include "group.h"

#include "light.h"
#include "mapmodel.h"
#include "modelconstants.h"
#include "xmlnode.h"

namespace {

constexpr int kRowsType = 1;
constexpr int kFlatType = 2;
constexpr int kOrderBlock = 5;
constexpr int kClickOrder = 40;

} // namespace

Group::Group(int type, quint64 uid, const QString &name)
    : m_type(type)
    , m_uid(uid)
    , m_name(name)
{
    Q_EMIT updatedGroup(m_uid);
}

Group::Group(QDomNode node)
{
    // A null node keeps the member defaults: type 0, uid 0, "New Group".
    if (!node.isNull())
        readXml(XmlNode::fromDom(node));
    Q_EMIT updatedGroup(m_uid);
}

Group::Group(const XmlNode &node)
{
    readXml(node);
    Q_EMIT updatedGroup(m_uid);
}

Group::~Group() = default;

bool Group::setMapModel(MapModel *model)
{
    if (m_mapModel)
        disconnect(this, nullptr, m_mapModel, nullptr);
    if (model) {
        connect(this, &Group::msg, model, &MapModel::msg);
        connect(this, &Group::updatedGroup, model, &MapModel::updatedGroup);
    }
    m_mapModel = model;
    // Row groups and the grid resolve uids in the model, so both are dropped when the model
    // changes.
    m_rowGroupsValid = false;
    m_lightGrid.reset();
    return true;
}

QString Group::orderName(int code)
{
    static const QStringList names = {"Top", "Top Right", "Right", "Bottom Right",
                                      "Bottom", "Bottom Left", "Left", "Top Left"};
    if (code == kClickOrder)
        return QStringLiteral("Click order");
    // 40 is handled above, so here code / 5 is at most 7. For example, 23 gives index 4, "Bottom".
    if (code < 0 || code > kClickOrder)
        return QString();
    return names.at(code / kOrderBlock);
}

// ------------------------------------------------------------------ children

void Group::childrenChanged()
{
    m_rowGroupsValid = false;
    Q_EMIT updatedGroup(m_uid);
}

bool Group::addChild(quint64 uid)
{
    // No duplicate check: a uid added twice is listed twice.
    m_children.append(uid);
    if (m_mapModel)
        m_mapModel->groupChildAdded(this, uid);
    childrenChanged();
    return true;
}

bool Group::removeChild(quint64 uid)
{
    // removeOne drops only the first occurrence; an absent uid changes nothing and emits nothing.
    if (!m_children.removeOne(uid))
        return false;
    if (m_mapModel)
        m_mapModel->groupChildRemoved(this, uid);
    childrenChanged();
    return true;
}

bool Group::setLights(const QList<Light *> &lights)
{
    if (m_mapModel) {
        // The model hears of every old child's removal before the list is replaced.
        for (const quint64 uid : std::as_const(m_children))
            m_mapModel->groupChildRemoved(this, uid);
    }
    m_children.clear();
    for (const Light *light : lights) {
        if (!light)
            continue;
        m_children.append(light->getUid());
        if (m_mapModel)
            m_mapModel->groupChildAdded(this, light->getUid());
    }
    childrenChanged();
    return true;
}

QList<Group *> Group::childGroups() const
{
    QList<Group *> groups;
    if (!m_mapModel)
        return groups;
    for (const quint64 uid : m_children) {
        // Uids that name no group in the model, such as light uids, are skipped.
        if (Group *group = m_mapModel->getGroup(uid))
            groups.append(group);
    }
    return groups;
}

void Group::handleUpdatedLight(quint64 uid)
{
    // Reacts only to the light whose uid equals the group's own (the single-light pairing) and
    // takes over its name.
    if (uid != m_uid || !m_mapModel)
        return;
    if (Light *light = m_mapModel->getLight(uid)) {
        m_name = light->getName();
        Q_EMIT updatedGroup(m_uid);
    }
}

// ------------------------------------------------------------------ rows

int Group::getRowCount() const
{
    Path path;
    return rowCount(path);
}

int Group::rowCount(Path &path) const
{
    if (m_type != kRowsType)
        return 1;
    // Without a model the count is -1. A non-rows type is one row whatever its children.
    if (!m_mapModel)
        return -1;
    if (path.contains(this))
        return 0; // reached again through its own children
    // Only the current chain is on the path, and it is removed on return. A group reached through
    // two separate branches therefore counts in both. Example: children A (flat) and B (rows of
    // two flat groups) give 1 + 2 = 3.
    path.insert(this);
    int rows = 0;
    for (const Group *child : childGroups())
        rows += child->rowCount(path);
    path.remove(this);
    return rows;
}

quint64 Group::modelGeneration() const
{
    return m_mapModel ? m_mapModel->structureGeneration() : 0;
}

bool Group::rowGroupsAreCurrent() const
{
    return m_rowGroupsValid && m_rowGroupsGeneration == modelGeneration();
}

bool Group::gridIsCurrent() const
{
    return m_lightGrid && m_gridGeneration == modelGeneration();
}

void Group::rebuildRowGroups(Path &path)
{
    m_rowGroups.clear();
    m_singleLight = nullptr;
    // buildGrid puts this group on the path before calling here. Only a call that inserted it
    // removes it, so the caller's cycle guard stays intact.
    const bool entered = !path.contains(this);
    path.insert(this);
    if (m_type == ModelConstants::kSingleLightGroupType && m_mapModel) {
        m_singleLight = m_mapModel->getLight(m_uid);
    } else if (m_type == kFlatType) {
        m_rowGroups = childGroups();
    } else if (m_type == kRowsType) {
        for (Group *child : childGroups()) {
            if (path.contains(child))
                continue;
            // A child of one row is used directly. A child of zero or several rows is refreshed
            // and its own row groups are spliced in, so an empty rows child adds nothing.
            if (child->rowCount(path) == 1) {
                m_rowGroups.append(child);
                continue;
            }
            if (!child->rowGroupsAreCurrent())
                child->rebuildRowGroups(path);
            m_rowGroups += child->m_rowGroups;
        }
    }
    if (entered)
        path.remove(this);
    m_rowGroupsValid = true;
    m_rowGroupsGeneration = modelGeneration();
}

// ------------------------------------------------------------------ grid

QList<Light *> Group::entriesOf(Group *group, Path &path)
{
    QList<Light *> entries;
    // A group already on the path yields no lights, which breaks A <-> B loops.
    if (path.contains(group))
        return entries;
    if (!group->gridIsCurrent())
        group->buildGrid(path);
    for (const QList<Light *> &row : std::as_const(group->m_lightGrid->rows))
        entries += row;
    return entries;
}

void Group::buildLightGrid()
{
    Path path;
    buildGrid(path);
}

void Group::buildGrid(Path &path)
{
    // The old grid stays in m_lightGrid until the new one is complete.
    auto grid = std::make_unique<LightGrid>();
    path.insert(this);
    if (m_mapModel) {
        if (!rowGroupsAreCurrent())
            rebuildRowGroups(path);
        // Rows type: one grid row per row group. Flat type: a single row that concatenates all the
        // row groups' lights. Single-light type: one row, empty when no light has the uid. Other
        // types, or no model: no rows.
        if (m_type == kRowsType) {
            for (Group *rowGroup : std::as_const(m_rowGroups))
                grid->rows.append(entriesOf(rowGroup, path));
        } else if (m_type == kFlatType) {
            QList<Light *> row;
            for (Group *rowGroup : std::as_const(m_rowGroups))
                row += entriesOf(rowGroup, path);
            grid->rows.append(row);
        } else if (m_type == ModelConstants::kSingleLightGroupType) {
            grid->rows.append(m_singleLight ? QList<Light *>{m_singleLight} : QList<Light *>());
        }
    }
    path.remove(this);
    // Example: rows of 3 and 2 lights give rowCount 2, rowLengths {3, 2} and totalCount 5.
    grid->rowCount = int(grid->rows.size());
    for (const QList<Light *> &row : std::as_const(grid->rows)) {
        grid->rowLengths.append(int(row.size()));
        grid->totalCount += int(row.size());
    }
    m_lightGrid = std::move(grid);
    m_gridGeneration = modelGeneration();
}

LightGrid *Group::getLightGrid()
{
    if (!gridIsCurrent())
        buildLightGrid();
    // The grid stays owned by the group. The pointer lasts until the next rebuild or setMapModel.
    return m_lightGrid.get();
}
