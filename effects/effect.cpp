/*
 * Holds the state every effect shares: the map and group it works on, the clock that turns frame
 * times into elapsed milliseconds, and colour and timing helpers for subclasses. tick() drives a
 * frame by storing its time, calling render() when enabled and only then recording the tick, so
 * during render m_lastTickTime is still the previous frame's time and restartAtLastTick moves the
 * start there.
 */
#include "effect.h"

#include "group.h"
#include "light.h"
#include "lightgrid.h"
#include "mapmodel.h"
#include "zvcolor.h"

#include <cmath>
#include <limits>

Effect::Effect(MapModel *map, quint64 groupId)
    : m_map(map)
    , m_groupId(groupId)
    , m_startTime(QDateTime::currentDateTimeUtc())
{
}

Effect::~Effect() = default;

QList<quint64> Effect::getGroupIds() const
{
    return {m_groupId};
}

void Effect::restart()
{
    // Before the first tick m_frameTime is invalid, and elapsedTime then reports 0.
    m_startTime = m_frameTime;
}

void Effect::setLevel(double level)
{
    Q_UNUSED(level)
}

void Effect::updateEndTime()
{
}

void Effect::tick(const QDateTime &frameTime, int frameNumber)
{
    m_frameTime = frameTime;
    m_frameNumber = frameNumber;
    if (m_enabled)
        render();
    m_lastTickTime = frameTime;
}

quint64 Effect::elapsedTime() const
{
    // A start later than the frame time counts as 0 elapsed rather than a negative span.
    if (!m_startTime.isValid() || !m_frameTime.isValid() || m_startTime > m_frameTime)
        return 0;
    return quint64(m_startTime.msecsTo(m_frameTime));
}

void Effect::restartAtLastTick()
{
    // With no tick yet, the current UTC time becomes the new start.
    if (!m_lastTickTime.isValid())
        m_lastTickTime = QDateTime::currentDateTimeUtc();
    m_startTime = m_lastTickTime;
}

void Effect::setBegin(quint32 begin)
{
    m_begin = begin;
    Q_EMIT beginChanged();
}

void Effect::setEnd(quint32 end)
{
    m_end = end;
    Q_EMIT endChanged();
}

void Effect::resolveGroup()
{
    // The generation is stored with the lookup so currentGroup can tell when the map's structure
    // has changed since.
    m_group = m_map ? m_map->getGroup(m_groupId) : nullptr;
    m_groupGeneration = m_map ? m_map->structureGeneration() : 0;
}

Group *Effect::currentGroup()
{
    // Returns null until resolveGroup has found the group.
    if (!m_group || !m_map)
        return nullptr;
    // A deletion moved the generation on: the group itself may be gone.
    if (m_map->structureGeneration() != m_groupGeneration) {
        m_group = m_map->getGroup(m_groupId);
        m_groupGeneration = m_map->structureGeneration();
    }
    return m_group;
}

const LightGrid *Effect::currentLightGrid()
{
    Group *group = currentGroup();
    return group ? group->getLightGrid() : nullptr;
}

void Effect::applyTransparency(ZVColor &output, QColor &display) const
{
    // Zero, negative and NaN transparency leave both colours untouched. Example: alpha 1.0 and
    // transparency 0.25 give 0.75.
    if (!(m_transparency > 0.0))
        return;
    // A transparency above 1 from a caller counts as fully transparent.
    const double alpha = qBound(0.0, output.alphaF() * (1.0 - m_transparency), 1.0);
    output.setAlphaF(alpha);
    display.setAlphaF(alpha);
}

void Effect::mixRow(const QList<Light *> &row, const ZVColor &output, const QColor &display) const
{
    Light::mixRow(row, output, display, int(m_priority));
}

void Effect::announceCycleTime()
{
    // Only effects that end after a count of cycles need their end time recomputed when the cycle
    // changes.
    if (endType == EffectConstants::kEndCycles)
        updateEndTime();
    Q_EMIT cycleTimeChanged(getCycleTime());
}

quint32 Effect::toMilliseconds(double value)
{
    constexpr double kLargest = double(std::numeric_limits<quint32>::max());
    // Zero, negative and NaN give 0, values at or past the quint32 limit saturate, and the rest
    // truncate: 1234.9 gives 1234.
    if (!(value > 0.0))
        return 0;
    if (value >= kLargest)
        return std::numeric_limits<quint32>::max();
    return quint32(std::trunc(value));
}

quint32 Effect::addMilliseconds(quint32 a, quint32 b)
{
    const quint64 sum = quint64(a) + b;
    // Saturates instead of wrapping: 4000000000 + 500000000 gives 4294967295.
    return sum > std::numeric_limits<quint32>::max() ? std::numeric_limits<quint32>::max() : quint32(sum);
}
