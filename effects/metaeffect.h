#pragma once

#include "effect.h"

#include <QHash>
#include <QList>
#include <QSet>

class Light;

// An effect that plays child effects on a timeline of its own. It turns the
// children's start and end rules into begin and end times on that timeline
// (a rule is a fixed time, a link to another child's begin or end with an
// offset, or, for the end, a number of the child's cycles), enables each
// child while the timeline is inside the child's window, fades children in
// and out through their transparency, and ticks them from its own render
// with their priority raised by its own. With loop set, the timeline starts
// again at its end, which is the latest end of the children.
//
// Links that form a cycle (a child linked to itself, or A to B and B to A)
// are cut where they close: the closing rule counts as the time 0, as a link
// to a missing child does, so resolution always ends.
//
// Children are not owned; a child that is destroyed leaves the list. The
// lights whose brightness and level the effect scales are collected at
// compile and collected again after the model deleted anything.
class MetaEffect : public Effect
{
    Q_OBJECT
    Q_DISABLE_COPY(MetaEffect)

public:
    MetaEffect(MapModel *map, quint64 groupId);
    ~MetaEffect() override;

    int getType() const override { return EffectConstants::kTypeMeta; }
    quint32 getCycleTime() const override;
    void restart() override { m_restartRequest = true; }
    void setLevel(double level) override;
    bool compile() override;
    void render() override;
    virtual QList<quint64> getChildGroupIds() const;

    void addEffect(Effect *effect);
    void removeEffect(Effect *effect);
    QList<Effect *> getEffects() const { return m_children; }

    bool getLoop() const { return m_loop; }
    void setLoop(bool loop) { m_loop = loop; }
    double getBrightness() const { return m_brightness; }
    void setBrightness(double brightness) { m_brightness = brightness; }

public Q_SLOTS:
    void updateEffectTimes();
    void updateEffectTime(Effect *effect);
    void updateEndTime() override;

Q_SIGNALS:
    void updateEffectTimesComplete();
    void internalUpdateLightsComplete();

private:
    enum class Rule { Start, End };

    void resolve(Effect *child);
    void resolveStart(Effect *child);
    void resolveEnd(Effect *child);
    // The linked time of a rule, or false when the rule must count as the
    // time 0 (no child with the id, or the link closes a cycle).
    bool linkedTime(Effect *child, Rule rule, double *value);
    Effect *childWithId(quint32 id) const;
    quint32 latestChildEnd() const;
    void playChild(Effect *child, quint64 b, bool restarted);
    const QList<Light *> &currentLights();
    void collectLights();
    void watch(Effect *child);

    bool m_loop = true;
    bool m_restartRequest = false;
    double m_brightness = 1.0;
    QList<Effect *> m_children;
    QHash<quint32, Effect *> m_resolvedIds;
    QSet<const Effect *> m_inProgress;
    QHash<Effect *, QMetaObject::Connection> m_watched;
    QList<Light *> m_lights;
    bool m_lightsCollected = false;
    quint64 m_lightsGeneration = 0;
};
