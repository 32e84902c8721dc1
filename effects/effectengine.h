#pragma once

#include <QDateTime>
#include <QList>
#include <QObject>

class ClockTimer;
class DeviceClock;
class Effect;
class MapModel;

// The frame loop of live effects. Once per frame every effect of the list
// (sorted by priority, lower first) renders into the lights of the map
// model; then the model turns the lights into output frames.
//
// Frames come from one single-shot precise timer on a device clock (the
// process-wide clock unless one is given), re-armed after every frame
// with the nominal interval n corrected by the lateness of the last frame
// and by the lateness accumulated so far (each fed back at a fifth). The
// accumulated lateness is bounded to 0 .. 100 n and dropped when it passes
// 200 n (a long stop or a clock jump); the interval stays within n / 4 ..
// 2 n. A resume after a stop measures the next frame from the resume, so
// the time stopped is not made up. Each interval runs from the start of a
// frame: the timer is armed with the interval less the time the frame's
// work took. The frame counter runs
// from construction and is never reset. On the process-wide clock a frame's
// time is the current date and time, as the effects' start times are; on a
// given clock it is the engine's construction time moved on by that clock.
//
// The engine neither owns the effects nor the model. It runs on the thread
// that creates it, through that thread's event loop; no lock is taken. An
// engine given no model refuses to run: it warns once, stays stopped and
// ticks nothing.
class EffectEngine : public QObject
{
    Q_OBJECT
    Q_DISABLE_COPY(EffectEngine)

public:
    // interval: the nominal frame interval n in ms (1000 / frames per second).
    // clock (not owned, outliving the engine): the clock of the frame timer
    // and of the frame times; null means the process-wide clock.
    EffectEngine(MapModel *map, QList<Effect *> *effects, int interval, DeviceClock *clock = nullptr);
    ~EffectEngine() override;

    void addEffect(Effect *effect);
    void setStopped(bool stopped);
    // Runs one frame with the frame time t.
    void tick(const QDateTime &t);

    bool isValid() const { return m_map != nullptr; }
    bool isRunning() const;
    bool isStopped() const { return m_stopped; }
    QList<Effect *> getEffects() const { return m_effects; }
    qint32 getFrameCounter() const { return m_frameCounter; }
    int getNominalInterval() const { return m_interval; }
    // Interval of the last start of the frame timer, in ms.
    int getCurrentInterval() const { return m_lastInterval; }
    int getDriftError() const { return int(m_driftError); }
    int getShortestInterval() const { return int(m_shortestInterval); }
    int getLongestInterval() const { return int(m_longestInterval); }
    QDateTime getPreviousFrameTime() const { return m_previousFrameTime; }

public Q_SLOTS:
    void handleTimer();

Q_SIGNALS:
    void EngineTick(QDateTime t);
    void propertiesCompiled();

private:
    void applyNominalInterval(int interval);
    QDateTime frameTime() const;
    DeviceClock *clock() const;
    void startTimer(int interval);
    int nextInterval(const QDateTime &t);
    void forget(Effect *effect);

    MapModel *m_map = nullptr;
    QList<Effect *> m_effects;
    qint32 m_frameCounter = 0;
    DeviceClock *m_clock = nullptr;
    ClockTimer *m_timer = nullptr;
    // On a given clock: the date and time at its reading m_originNow.
    QDateTime m_originTime;
    qint64 m_originNow = 0;
    int m_interval = 0;
    qint64 m_driftError = 0;
    qint64 m_shortestInterval = 0;
    qint64 m_longestInterval = 0;
    qint64 m_errorLimit = 0;
    int m_lastInterval = 0;
    bool m_stopped = false;
    QDateTime m_previousFrameTime;
};
