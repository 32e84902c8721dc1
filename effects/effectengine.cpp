#include "effectengine.h"

#include "effect.h"
#include "effectconstants.h"
#include "effectorder.h"
#include "effectslog.h"
#include "mapmodel.h"

#include "clocktimer.h"
#include "deviceclock.h"

#include <QLoggingCategory>
#include <QPointer>

#include <limits>

using namespace EffectConstants;

EffectEngine::EffectEngine(MapModel *map, QList<Effect *> *effects, int interval, DeviceClock *clock)
    : m_map(map)
    , m_clock(clock)
{
    applyNominalInterval(interval);
    if (effects) {
        for (Effect *effect : std::as_const(*effects)) {
            if (!effect)
                continue;
            m_effects.append(effect);
            connect(effect, &QObject::destroyed, this, [this, effect] { forget(effect); });
        }
        sortEffectsByPriority(m_effects);
    }
    m_timer = new ClockTimer([this] { return m_clock; }, this);
    m_timer->setSingleShot(true);
    connect(m_timer, &ClockTimer::timeout, this, &EffectEngine::handleTimer);
    m_originTime = QDateTime::currentDateTimeUtc();
    m_originNow = m_clock ? m_clock->now() : 0;
    m_previousFrameTime = m_originTime;
    m_lastInterval = m_interval;
    if (!m_map) {
        qCWarning(lcEffects) << "an effect engine needs a map model; it stays stopped";
        m_stopped = true;
        return;
    }
    startTimer(m_interval);
}

EffectEngine::~EffectEngine() = default;

void EffectEngine::applyNominalInterval(int interval)
{
    m_interval = qBound(kMinNominalInterval, interval, kMaxNominalInterval);
    if (interval != m_interval)
        qCWarning(lcEffects) << "frame interval" << interval << "ms brought to" << m_interval << "ms";
    m_shortestInterval = m_interval / kShortestIntervalDivisor;
    m_longestInterval = qint64(kLongestIntervalFactor) * m_interval;
    m_errorLimit = kErrorLimitFrames * m_interval;
}

QDateTime EffectEngine::frameTime() const
{
    if (!m_clock)
        return QDateTime::currentDateTimeUtc();
    return m_originTime.addMSecs(m_clock->now() - m_originNow);
}

DeviceClock *EffectEngine::clock() const
{
    return m_clock ? m_clock : DeviceClock::system();
}

bool EffectEngine::isRunning() const
{
    return m_timer->isActive();
}

void EffectEngine::addEffect(Effect *effect)
{
    if (!effect)
        return;
    m_effects.append(effect);
    connect(effect, &QObject::destroyed, this, [this, effect] { forget(effect); });
    if (m_effects.size() > 1)
        sortEffectsByPriority(m_effects);
}

void EffectEngine::forget(Effect *effect)
{
    // Only the pointer's value is compared: the effect is being destroyed.
    m_effects.removeAll(effect);
}

void EffectEngine::setStopped(bool stopped)
{
    if (!m_map)
        return;
    m_stopped = stopped;
    if (stopped) {
        m_timer->stop();
        return;
    }
    m_driftError = 0;
    // The time stopped is no lateness: the first frame after a resume is
    // measured from the resume, so no burst of short frames makes it up.
    m_previousFrameTime = frameTime().addMSecs(m_lastInterval - m_interval);
    startTimer(m_lastInterval);
}

void EffectEngine::handleTimer()
{
    // The interval runs from the frame's start: the time the frame's own
    // work took is taken off the timer, so that work is not lateness the
    // correction has to make up over the following frames.
    DeviceClock *frameClock = clock();
    const qint64 workStart = frameClock->now();
    const QPointer<EffectEngine> alive(this);
    tick(frameTime());
    if (alive && !m_stopped && m_map)
        m_timer->start(int(qMax<qint64>(0, m_lastInterval - (frameClock->now() - workStart))));
}

void EffectEngine::tick(const QDateTime &t)
{
    if (!m_map)
        return;
    // A receiver of the frame's signals may delete the engine.
    const QPointer<EffectEngine> alive(this);
    // Changes to the list during the frame take effect from the next frame;
    // an effect destroyed during the frame is skipped.
    QList<QPointer<Effect>> snapshot;
    snapshot.reserve(m_effects.size());
    for (Effect *effect : std::as_const(m_effects))
        snapshot.append(effect);
    for (const QPointer<Effect> &effect : std::as_const(snapshot)) {
        if (effect)
            effect->tick(t, m_frameCounter);
        if (!alive)
            return;
    }
    Q_EMIT propertiesCompiled();
    if (!alive)
        return;
    m_map->updateLights();
    // The counter wraps instead of overflowing after 2^31 frames.
    m_frameCounter = qint32(quint32(m_frameCounter) + 1u);
    Q_EMIT EngineTick(t);
    if (!alive)
        return;
    const int next = nextInterval(t);
    if (m_stopped)
        m_lastInterval = next; // a frame run by hand while stopped re-arms nothing
    else
        startTimer(next);
}

int EffectEngine::nextInterval(const QDateTime &t)
{
    constexpr qint64 kMin32 = std::numeric_limits<qint32>::min();
    constexpr qint64 kMax32 = std::numeric_limits<qint32>::max();
    const qint64 elapsed = qBound(kMin32, m_previousFrameTime.msecsTo(t), kMax32);
    m_previousFrameTime = t;
    const qint64 d = elapsed - m_interval;
    m_driftError += d;
    if (m_driftError > kErrorResetFrames * m_interval)
        m_driftError = 0;
    m_driftError = qBound(qint64(0), m_driftError, m_errorLimit);
    qint64 next = m_interval - d / kFeedbackDivisor - m_driftError / kFeedbackDivisor;
    next = qMin(next, m_longestInterval);
    next = qMax(next, m_shortestInterval);
    return int(next);
}

void EffectEngine::startTimer(int interval)
{
    m_lastInterval = interval;
    m_timer->start(interval);
}
