/*
 * Owns the installation's supplies, lights and groups in three uid-keyed tables of raw pointers
 * and keeps the serial and child-to-groups indices in step with them. The load functions take an
 * object in, set its model and index it, refusing a uid already held; the add functions also
 * announce it, and addLight also gives the light its own single-light group under the same uid.
 * Deletions cascade: a light leaves its serial entry, every group listing it, its own group and
 * its supply, and each deletion moves the structure generation on. Groups whose children changed
 * gather in m_touchedGroups until rebuildTouchedGroups rebuilds their grids.
 */
#include "mapmodel.h"

#include "datasupply.h"
#include "group.h"
#include "light.h"
#include "modelconstants.h"
#include "propertynames.h"

#include <QPointer>
#include <QTime>
#include <QVarLengthArray>

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <mutex>

using namespace ModelConstants;

namespace {

// The uid counter starts at a pseudo-random value below this (the range of
// the smallest standard generator, whatever this platform's rand() gives).
constexpr quint64 kUidStartRange = 32768;
const QString kDeletingSupplyText = QStringLiteral("Deleting DataSupply");

// One uid counter serves every model of the process; its start is drawn
// once from the generator the first model seeded.
std::once_flag uidCounterStart;
std::atomic<quint64> uidCounter {0};

// Takes every object out of the table, then destroys them. (Taking them one
// by one from the front would rescan the emptied buckets every time.)
template<typename T>
void deleteAll(QHash<quint64, T *> &table)
{
    // Swapping first leaves the table empty while destructors run, so any look-up in it during
    // deletion finds nothing.
    QHash<quint64, T *> taken;
    taken.swap(table);
    for (T *object : std::as_const(taken))
        delete object;
}

} // namespace

MapModel::MapModel(QObject *parent)
    : QObject(parent)
{
    m_lights.reserve(kTableReserve);
    m_dataSupplies.reserve(kTableReserve);
    m_groups.reserve(kTableReserve);
    // Seeds rand with the current millisecond, 0 to 999; only the first generateUid call of the
    // process draws from it.
    std::srand(unsigned(QTime::currentTime().msec()));
    // A light's change renames its own single-light group only, so the model
    // hands each update to that one group instead of to every group.
    connect(this, &MapModel::updatedLight, this, &MapModel::dispatchUpdatedLight);
}

MapModel::~MapModel()
{
    // The indices and the touched set are emptied before the objects go, so none of them still
    // holds their pointers.
    m_lightsBySerial.clear();
    m_groupsByChild.clear();
    m_touchedGroups.clear();
    deleteAll(m_lights);
    deleteAll(m_groups);
    deleteAll(m_dataSupplies);
}

// ------------------------------------------------------------------ taking in

bool MapModel::loadDataSupply(DataSupply *supply)
{
    if (!supply)
        return false;
    // A uid already held is refused, and the caller keeps the object.
    if (m_dataSupplies.value(supply->getUid())) {
        Q_EMIT msg(tr("loadDataSupply: uid already exists"));
        return false;
    }
    supply->setMapModel(this);
    m_dataSupplies.insert(supply->getUid(), supply);
    return true;
}

bool MapModel::loadLight(Light *light)
{
    if (!light)
        return false;
    const quint64 uid = light->getUid();
    bool taken = false;
    if (m_lights.value(uid)) {
        Q_EMIT msg(tr("loadLight: uid already exists"));
    } else {
        light->setMapModel(this);
        m_lights.insert(uid, light);
        // Several lights may share a serial number, a light and its nodes among them, so each
        // serial maps to a list.
        m_lightsBySerial[light->getSerialNumber()].append(light);
        taken = true;
    }
    // The DMX address is announced one-based, channel 0 as 1, whether or not the light was taken.
    Q_EMIT updatedLightProperty(uid, PropertyNames::kDmxAddress, QString::number(light->getChannel() + 1));
    return taken;
}

bool MapModel::loadGroup(Group *group)
{
    if (!group)
        return false;
    if (m_groups.value(group->getUid())) {
        Q_EMIT msg(tr("loadGroup: uid already exists"));
        return false;
    }
    group->setMapModel(this);
    m_groups.insert(group->getUid(), group);
    indexGroupChildren(group, true);
    return true;
}

bool MapModel::addDataSupply(DataSupply *supply)
{
    if (!loadDataSupply(supply))
        return false;
    Q_EMIT newDataSupply(supply->getUid());
    return true;
}

bool MapModel::addGroup(Group *group)
{
    if (!loadGroup(group))
        return false;
    Q_EMIT newGroup(group->getUid());
    return true;
}

bool MapModel::addLight(Light *light)
{
    if (!loadLight(light))
        return false;
    const quint64 uid = light->getUid();
    // The own group is announced before the light; if a group already holds the uid, the light is
    // still added and true returned.
    if (loadOwnGroup(light))
        Q_EMIT newGroup(uid);
    Q_EMIT newLight(uid);
    return true;
}

bool MapModel::loadOwnGroup(const Light *light)
{
    const quint64 uid = light->getUid();
    auto *own = new Group(kSingleLightGroupType, uid, light->getName());
    own->addChild(uid);
    if (loadGroup(own))
        return true;
    // The model refused the group, so this function still owns it.
    delete own;
    return false;
}

// ------------------------------------------------------------------ deleting

QList<Group *> MapModel::removeChildEverywhere(quint64 uid)
{
    // The index holds one entry per listing, so a group listing the uid twice appears twice;
    // sorting and removing duplicates makes each group drop one occurrence. The list is a copy, so
    // the index can change while groups remove the child.
    QList<Group *> listing = m_groupsByChild.value(uid);
    std::sort(listing.begin(), listing.end());
    listing.erase(std::unique(listing.begin(), listing.end()), listing.end());
    for (Group *group : std::as_const(listing))
        group->removeChild(uid);
    return listing;
}

void MapModel::deleteLight(quint64 uid)
{
    // Announced first, even for a uid the model does not hold.
    Q_EMIT deletedLight(uid);
    Light *light = m_lights.value(uid);
    if (!light)
        return;
    // Read before the light is freed, for the supply step at the end.
    const quint64 supplyUid = light->getDataSupplyUid();
    m_lights.remove(uid);
    removeFromSerialIndex(light, light->getSerialNumber());
    ++m_structureGeneration;
    delete light;
    for (Group *group : removeChildEverywhere(uid)) {
        // The group sharing the light's uid is its own group, deleted next, so it is not marked
        // for rebuilding.
        if (group->getUid() != uid)
            m_touchedGroups.insert(group);
    }
    deleteGroup(uid);
    if (DataSupply *supply = m_dataSupplies.value(supplyUid))
        supply->removeLight(uid);
}

void MapModel::deleteGroup(quint64 uid)
{
    Group *group = m_groups.value(uid);
    if (!group)
        return;
    m_groups.remove(uid);
    // Dropped from the touched set before deletion so rebuildTouchedGroups never reaches a freed
    // group.
    m_touchedGroups.remove(group);
    indexGroupChildren(group, false);
    ++m_structureGeneration;
    delete group;
    // Groups that listed this group as a child need rebuilding.
    for (Group *listing : removeChildEverywhere(uid))
        m_touchedGroups.insert(listing);
    Q_EMIT deletedGroup(uid);
}

void MapModel::deleteDataSupply(quint64 uid, bool deleteLights)
{
    DataSupply *supply = m_dataSupplies.value(uid);
    if (!supply)
        return;
    if (deleteLights) {
        // Taken before the loop, since each deleteLight calls the supply's removeLight.
        const QList<quint64> lightUids = supply->getLightUids();
        const int total = int(lightUids.size());
        Q_EMIT progressStarted(0, total, kDeletingSupplyText);
        // Progress is sent every step lights: fewer lights than kProgressSteps give step 1; with
        // no lights only progressUpdated(0) is emitted.
        const int step = qMax(1, total / kProgressSteps);
        int done = 0;
        for (const quint64 lightUid : lightUids) {
            deleteLight(lightUid);
            if (++done % step == 0)
                Q_EMIT progressUpdated(done);
        }
        Q_EMIT progressUpdated(total);
    }
    // Touched groups are rebuilt before the supply goes, whether or not its lights were deleted.
    rebuildTouchedGroups();
    m_dataSupplies.remove(uid);
    ++m_structureGeneration;
    delete supply;
}

void MapModel::rebuildTouchedGroups()
{
    // Iterates a copy, so a rebuild that changes the set does not disturb the loop.
    const QSet<Group *> touched = m_touchedGroups;
    for (Group *group : touched)
        group->buildLightGrid();
    m_touchedGroups.clear();
}

// ------------------------------------------------------------------ look-ups

QSet<DataSupply *> MapModel::getDataSuppliesOnInterface(const QString &address) const
{
    QSet<DataSupply *> supplies;
    for (DataSupply *supply : m_dataSupplies) {
        if (supply && supply->getInterfaceAddress() == address)
            supplies.insert(supply);
    }
    return supplies;
}

QList<DataSupply *> MapModel::getDataSuppliesOnNetwork(const QString &name) const
{
    QSet<DataSupply *> supplies;
    for (DataSupply *supply : m_dataSupplies) {
        if (supply && supply->getNetworkName() == name)
            supplies.insert(supply);
    }
    return supplies.values();
}

DataSupply *MapModel::findDataSupplyByIp(const QString &ip) const
{
    for (DataSupply *supply : m_dataSupplies) {
        // Only supplies in unicast mode match; with several, whichever the table yields first.
        if (supply && supply->getMode() == kModeVyrexUnicast && supply->getIpAddress() == ip)
            return supply;
    }
    return nullptr;
}

Light *MapModel::findLightBySerialNumber(quint64 serial) const
{
    const auto it = m_lightsBySerial.constFind(serial);
    if (it == m_lightsBySerial.constEnd())
        return nullptr;
    // Returns the light with no node id, the one that is not a node; nodes of that serial are
    // skipped.
    for (Light *light : it.value()) {
        if (light->getNodeId().isNull())
            return light;
    }
    return nullptr;
}

QList<Light *> MapModel::getLightNodes(Light *light) const
{
    QList<Light *> nodes;
    if (!light)
        return nodes;
    DataSupply *supply = m_dataSupplies.value(light->getDataSupplyUid());
    if (!supply)
        return nodes;
    for (const quint64 uid : supply->getLightUids()) {
        Light *node = m_lights.value(uid);
        // Nodes are the supply's lights with the same serial and a node id, ordered by channel.
        if (node && node->getSerialNumber() == light->getSerialNumber() && !node->getNodeId().isNull())
            nodes.append(node);
    }
    std::sort(nodes.begin(), nodes.end(),
              [](const Light *a, const Light *b) { return a->getChannel() < b->getChannel(); });
    return nodes;
}

quint64 MapModel::generateUid()
{
    // The counter starts once per process at rand() modulo 32768, e.g. 100, so the first uid
    // handed out is 101.
    std::call_once(uidCounterStart, [] { uidCounter = quint64(std::rand()) % kUidStartRange; });
    for (;;) {
        quint64 candidate = ++uidCounter;
        // Supply uids and the selection group's reserved uid are skipped; a candidate a light or
        // group holds restarts the search from the next value, since lights and their own groups
        // share uids.
        while (m_dataSupplies.value(candidate) || candidate == kSelectionGroupUid)
            candidate = ++uidCounter;
        if (!m_lights.contains(candidate) && !m_groups.contains(candidate))
            return candidate;
    }
}

// ------------------------------------------------------------------ frame

void MapModel::updateLights()
{
    // Every supply writes its lights first and the frame's output requests
    // then leave together, in the same order as one supply after another
    // would send them: the light-control task's thread takes them in fewer,
    // longer runs than between the supplies' writes. The supplies written
    // were written from the installation as it stood: once a receiver of the
    // frame deletes a light, a group or a supply, the requests not yet sent
    // are dropped (they may hold a deleted light's bytes) and the next frame
    // is written from the installation as it then is.
    const quint64 generation = m_structureGeneration;
    // QPointer reads null once a receiver deletes its supply.
    QVarLengthArray<QPointer<DataSupply>, kFrameSuppliesInline> written;
    for (DataSupply *supply : std::as_const(m_dataSupplies)) {
        // Only supplies whose writeFrame reports true are emitted.
        if (supply && supply->writeFrame())
            written.append(supply);
    }
    for (const QPointer<DataSupply> &supply : std::as_const(written)) {
        if (m_structureGeneration != generation)
            break;
        if (supply)
            supply->emitWrittenFrame();
    }
}

// ------------------------------------------------------------------ indices

void MapModel::lightSerialChanged(Light *light, quint64 oldSerial)
{
    // Ignored for a light the model does not hold under its uid.
    if (m_lights.value(light->getUid()) != light)
        return;
    removeFromSerialIndex(light, oldSerial);
    m_lightsBySerial[light->getSerialNumber()].append(light);
}

void MapModel::removeFromSerialIndex(Light *light, quint64 serial)
{
    auto it = m_lightsBySerial.find(serial);
    if (it == m_lightsBySerial.end())
        return;
    it->removeOne(light);
    if (it->isEmpty())
        m_lightsBySerial.erase(it);
}

void MapModel::groupChildAdded(Group *group, quint64 child)
{
    // Only a group the model holds under its uid is indexed.
    if (m_groups.value(group->getUid()) == group)
        m_groupsByChild[child].append(group);
}

void MapModel::groupChildRemoved(Group *group, quint64 child)
{
    if (m_groups.value(group->getUid()) != group)
        return;
    auto it = m_groupsByChild.find(child);
    if (it == m_groupsByChild.end())
        return;
    it->removeOne(group);
    if (it->isEmpty())
        m_groupsByChild.erase(it);
}

void MapModel::indexGroupChildren(Group *group, bool add)
{
    for (const quint64 child : group->getChildren()) {
        if (add) {
            // One entry per listing, so a child listed twice is entered twice.
            m_groupsByChild[child].append(group);
            continue;
        }
        auto it = m_groupsByChild.find(child);
        if (it == m_groupsByChild.end())
            continue;
        it->removeOne(group);
        if (it->isEmpty())
            m_groupsByChild.erase(it);
    }
}

void MapModel::dispatchUpdatedLight(quint64 uid)
{
    // A light's own group has the light's uid, so the look-up finds that group; with no such group
    // nothing happens.
    if (Group *group = m_groups.value(uid))
        group->handleUpdatedLight(uid);
}
