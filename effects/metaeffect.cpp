/*
 * Plays child effects on a timeline of their parent: addEffect registers a child,
 * updateEffectTimes resolves every child's start and end rules into begin and end, and compile
 * sets the timeline to 0 .. latest child end and gathers the model's lights. Each render reads the
 * timeline position, restarting it on request or at the end when looping, and passes it to
 * playChild for each child in priority order, which enables, fades and ticks the child inside its
 * window. A child's cycleTimeChanged re-resolves the whole timeline; a destroyed child leaves
 * every list and cache through watch.
 */
#include "metaeffect.h"

#include "effectorder.h"
#include "effectslog.h"
#include "light.h"
#include "mapmodel.h"

#include <QLoggingCategory>
#include <QPointer>

#include <algorithm>
#include <functional>

using namespace EffectConstants;

namespace {


} // namespace

MetaEffect::MetaEffect(MapModel *map, quint64 groupId)
    : Effect(map, groupId)
{
    setTypeText(QStringLiteral("Meta Effect"));
    // Enabled from construction, so a tick renders it until a parent meta effect disables it
    // outside its window.
    setEnabled(true);
}

MetaEffect::~MetaEffect() = default;

quint32 MetaEffect::getCycleTime() const
{
    // Returns 0 while the end does not lie after the begin, as before any child has an end.
    return getEnd() > getBegin() ? getEnd() - getBegin() : 0;
}

QList<quint64> MetaEffect::getChildGroupIds() const
{
    QList<quint64> ids;
    for (const Effect *child : m_children) {
        if (child)
            ids.append(child->getGroupId());
    }
    return ids;
}

// ------------------------------------------------------------------ children

void MetaEffect::addEffect(Effect *effect)
{
    if (!effect || effect == this) {
        qCWarning(lcEffects) << "refused to add" << (effect ? "the meta effect to itself" : "a null effect");
        return;
    }
    // Hands out one more than the largest id among the children: with children 1 and 4 the new
    // child gets 5, and the first child of an empty list gets 1.
    if (effect->getEffectId() == kNoEffectId) {
        quint32 largest = 0;
        for (const Effect *child : std::as_const(m_children))
            largest = qMax(largest, child->getEffectId());
        effect->setEffectId(largest + 1);
    }
    m_children.append(effect);
    sortEffectsByPriority(m_children);
    // A child whose cycle length changes makes the whole timeline resolve again, since links and
    // cycle counts may depend on it; UniqueConnection keeps a second add from connecting twice.
    connect(effect, &Effect::cycleTimeChanged, this, &MetaEffect::updateEffectTimes, Qt::UniqueConnection);
    watch(effect);
    // The end follows the children's current ends; the new child's rules are resolved only by the
    // next updateEffectTimes.
    updateEndTime();
}

void MetaEffect::watch(Effect *child)
{
    // One destroyed connection per child, however often it is added.
    if (m_watched.contains(child))
        return;
    // Only the pointer's value is used once the child is being destroyed.
    m_watched.insert(child, connect(child, &QObject::destroyed, this, [this, child] {
        // A destroyed child leaves the list, the in-progress set and every cache entry mapping to
        // it, so no later resolution or render reaches it.
        m_children.removeAll(child);
        m_inProgress.remove(child);
        for (auto it = m_resolvedIds.begin(); it != m_resolvedIds.end();) {
            it = it.value() == child ? m_resolvedIds.erase(it) : std::next(it);
        }
        m_watched.remove(child);
    }));
}

void MetaEffect::removeEffect(Effect *effect)
{
    if (!effect)
        return;
    m_children.removeAll(effect);
    // Dropping the cache entry lets the id be resolved afresh.
    m_resolvedIds.remove(effect->getEffectId());
}

Effect *MetaEffect::childWithId(quint32 id) const
{
    for (Effect *child : m_children) {
        // The first child carrying the id is returned.
        if (child && child->getEffectId() == id)
            return child;
    }
    return nullptr;
}

quint32 MetaEffect::latestChildEnd() const
{
    // Stays 0 with no children, which makes the timeline empty.
    quint32 latest = 0;
    for (const Effect *child : m_children) {
        if (child)
            latest = qMax(latest, child->getEnd());
    }
    return latest;
}

// ------------------------------------------------------------------ timeline

void MetaEffect::updateEffectTimes()
{
    // Clearing both caches makes every child resolve afresh in this pass; a child already reached
    // through a link is then skipped by resolve.
    m_resolvedIds.clear();
    m_inProgress.clear();
    // Iterates a copy, so a change to the list while resolving does not disturb the loop.
    const QList<Effect *> children = m_children;
    for (Effect *child : children)
        resolve(child);
    updateEndTime();
    Q_EMIT updateEffectTimesComplete();
}

void MetaEffect::updateEffectTime(Effect *effect)
{
    // Earlier results are not cleared, so a child resolved since the last full pass keeps its
    // times.
    resolve(effect);
}

void MetaEffect::updateEndTime()
{
    const quint32 latest = latestChildEnd();
    // Only a real change emits cycleTimeChanged, which a parent meta effect answers with a full
    // re-resolution.
    if (latest == getEnd())
        return;
    setEnd(latest);
    Q_EMIT cycleTimeChanged(getCycleTime());
}

void MetaEffect::resolve(Effect *child)
{
    // Resolved children are cached by effect id; a child still on the current resolution path is
    // left alone, which cuts recursion through linked cycles.
    if (!child || m_resolvedIds.contains(child->getEffectId()) || m_inProgress.contains(child))
        return;
    m_inProgress.insert(child);
    // Start comes before end because a fixed or cycle-count end counts from the begin; the
    // in-progress mark stays for both, so a link back to this child from either rule closes a
    // cycle.
    resolveStart(child);
    resolveEnd(child);
    m_inProgress.remove(child);
    m_resolvedIds.insert(child->getEffectId(), child);
}

void MetaEffect::resolveStart(Effect *child)
{
    switch (child->startType) {
    case kStartFixed:
        child->setBegin(child->startFixedTime);
        break;
    case kStartLinked: {
        double value = 0.0;
        if (linkedTime(child, Rule::Start, &value)) {
            child->setBegin(toMilliseconds(value));
        } else {
            child->setBegin(0);
        }
        break;
    }
    // Other start types leave the begin as it was.
    default:
        break;
    }
}

void MetaEffect::resolveEnd(Effect *child)
{
    switch (child->endType) {
    case kEndFixed:
        // A fixed end is a length from the begin, held at the largest value instead of wrapping.
        child->setEnd(addMilliseconds(child->getBegin(), child->endFixedTime));
        break;
    case kEndLinked: {
        double value = 0.0;
        if (linkedTime(child, Rule::End, &value))
            child->setEnd(toMilliseconds(value));
        else
            child->setEnd(child->getBegin()); // a fixed length of 0
        break;
    }
    case kEndCycles: {
        // Example: 3 cycles of 1000 ms give an end 3000 ms after begin; the product is taken in
        // double so it cannot wrap before toMilliseconds clamps it.
        const double cycles = double(child->endCycleCount) * double(child->getCycleTime());
        child->setEnd(addMilliseconds(child->getBegin(), toMilliseconds(cycles)));
        break;
    }
    default:
        break;
    }
}

bool MetaEffect::linkedTime(Effect *child, Rule rule, double *value)
{
    const bool start = rule == Rule::Start;
    Effect *target = childWithId(start ? child->startLinkId : child->endLinkId);
    if (!target) {
        // A link to no child becomes a fixed time of 0, for good.
        if (start) {
            child->startType = kStartFixed;
            child->startFixedTime = 0;
        } else {
            child->endType = kEndFixed;
            child->endFixedTime = 0;
        }
        return false;
    }
    // The target's times are not final while it is still on the path, and resolving it again would
    // recurse.
    if (m_inProgress.contains(target)) {
        qCDebug(lcEffects) << "effect" << child->getEffectId() << "is linked in a cycle through effect"
                        << target->getEffectId() << "; the link counts as 0";
        return false;
    }
    // The target is resolved first, so the child reads its final begin or end.
    resolve(target);
    const bool toStart = start ? child->startLinkToStart : child->endLinkToStart;
    // Offsets may be negative: a target end of 2000 with offset -500 gives 1500, and an offset of
    // -3000 gives -1000, which toMilliseconds turns into 0.
    const double offset = start ? child->startLinkOffset : child->endLinkOffset;
    *value = double(toStart ? target->getBegin() : target->getEnd()) + offset;
    return true;
}

// ------------------------------------------------------------------ frames

bool MetaEffect::compile()
{
    // Resets the timeline to 0 .. latest child end, restarts the clock one frame back so the first
    // render reads one frame interval, and gathers the lights; always returns true.
    setBegin(0);
    setEnd(latestChildEnd());
    sortEffectsByPriority(m_children);
    restartAtLastTick();
    collectLights();
    return true;
}

void MetaEffect::collectLights()
{
    MapModel *map = getMapModel();
    // All lights of the model, not only those of one group.
    m_lights = map ? map->getLights().values() : QList<Light *>();
    // In the order they lie in memory: the brightness pass then walks the
    // lights' store from one end to the other, and lights made one after the
    // other (a port's) mostly carry the same colour.
    std::sort(m_lights.begin(), m_lights.end(), std::less<Light *>());
    // The generation records when the list was taken; currentLights compares it to collect again.
    m_lightsGeneration = map ? map->structureGeneration() : 0;
    m_lightsCollected = true;
}

const QList<Light *> &MetaEffect::currentLights()
{
    // A deletion may have destroyed lights of the list.
    MapModel *map = getMapModel();
    // Before the first collect the list stays empty and is not gathered here, so setLevel before
    // compile changes nothing.
    if (m_lightsCollected && map && map->structureGeneration() != m_lightsGeneration)
        collectLights();
    return m_lights;
}

void MetaEffect::setLevel(double level)
{
    for (Light *light : currentLights())
        light->setIntensity(level);
}

void MetaEffect::render()
{
    // The reading a only decides a restart; b, read after it, is the timeline position given to
    // the children, one frame interval after a restart.
    const quint64 a = elapsedTime();
    bool restarted = false;
    // Example: with loop set, end 5000 and a 5010, the clock restarts and b becomes one frame
    // interval.
    if (m_restartRequest || (m_loop && a >= getEnd())) {
        restartAtLastTick();
        restarted = true;
        m_restartRequest = false;
    }
    const quint64 b = elapsedTime();
    // Children are ticked through guarded pointers, so one destroyed while another ticks is
    // skipped.
    QList<QPointer<Effect>> children;
    children.reserve(m_children.size());
    for (Effect *child : std::as_const(m_children))
        children.append(child);
    for (const QPointer<Effect> &child : std::as_const(children)) {
        if (child)
            playChild(child, b, restarted);
    }
    // Brightness scales the lights after every child has rendered, so it dims the whole mix of the
    // frame; at 1.0 or above nothing is touched.
    if (m_brightness < 1.0) {
        const QList<Light *> &lights = currentLights();
        for (qsizetype i = 0; i < lights.size(); ++i) {
            Light::prefetchAhead(lights, i);
            lights[i]->scaleBrightness(m_brightness);
        }
    }
    Q_EMIT internalUpdateLightsComplete();
}

void MetaEffect::playChild(Effect *child, quint64 b, bool restarted)
{
    const QDateTime frameTime = getFrameTime();
    // After a restart every child's clock restarts with the timeline.
    if (restarted)
        child->setStartTime(frameTime);
    // Each frame starts from the parent's transparency; a fade below replaces it rather than
    // combining with it.
    child->setTransparency(getTransparency());
    const quint64 begin = child->getBegin();
    const quint64 end = child->getEnd();
    // The window is half-open: with begin 1000 and end 3000, b 3000 already disables the child.
    if (b < begin || b >= end) {
        if (child->isEnabled())
            child->setTransparency(0.0);
        child->setEnabled(false);
        return;
    }
    // Entering the window, the child's clock is set back: begin 1000 and b 1040 put its start 40
    // ms before the frame time.
    if (!child->isEnabled()) {
        // The child's clock reads b - begin.
        child->setStartTime(frameTime.addMSecs(qint64(begin) - qint64(b)));
        child->setEnabled(true);
    }
    const quint64 sinceBegin = b - begin;
    const quint64 untilEnd = end - b;
    // Example: a 500 ms fade-in with 100 ms since begin gives transparency 0.8; a fade-out that
    // also applies overrides it, and the strict test keeps a zero fade from dividing.
    if (sinceBegin < child->getFadeIn())
        child->setTransparency(1.0 - double(sinceBegin) / child->getFadeIn());
    if (untilEnd < child->getFadeOut())
        child->setTransparency(1.0 - double(untilEnd) / child->getFadeOut());
    // The priority is raised only for this tick, so the lights mix the child at its parent's level
    // while the stored priority, which orders the children, stays the child's own.
    const quint32 ownPriority = child->getPriority();
    child->setPriority(ownPriority + getPriority());
    child->tick(frameTime, getFrameNumber());
    child->setPriority(ownPriority);
}
