#pragma once

#include "effectconstants.h"

#include <QColor>
#include <QDateTime>
#include <QList>
#include <QObject>
#include <QString>

class Group;
class Light;
class MapModel;
class ZVColor;
struct LightGrid;

// The base of every live effect. It holds what all effects share: the
// installation and the group it renders into, its place on a parent's
// timeline (begin, end, fades, and the start and end rules a parent meta
// effect turns into begin and end), its transparency and priority, and its
// own clock (start time, frame time, last tick time).
//
// The engine or a parent meta effect calls tick once per frame; an enabled
// effect then renders: row by row of its group's light grid it computes an
// output colour and a display colour and hands both to every light of the
// row, which mixes the effects of the frame by priority. Transparency
// reaches the lights only through the colours' alpha.
//
// The group and its grid are looked up again for every render (the map
// model's structure generation tells when a deletion may have removed the
// group; the group rebuilds a grid older than the generation), so a render
// never touches a light that was deleted. GUI thread only.
class Effect : public QObject
{
    Q_OBJECT
    Q_DISABLE_COPY(Effect)
    Q_PROPERTY(QString m_type READ getTypeText WRITE setTypeText)
    Q_PROPERTY(int m_begin READ beginProperty WRITE setBeginProperty NOTIFY beginChanged)
    Q_PROPERTY(int m_end READ endProperty WRITE setEndProperty NOTIFY endChanged)
    Q_PROPERTY(uint m_fadein READ getFadeIn WRITE setFadeIn)
    Q_PROPERTY(uint m_fadeout READ getFadeOut WRITE setFadeOut)

public:
    Effect(MapModel *map, quint64 groupId);
    ~Effect() override;

    // Start and end rules, set directly by the owner; a parent meta effect
    // resolves them into begin and end.
    qint32 startType = EffectConstants::kStartFixed;
    quint32 startLinkId = EffectConstants::kNoEffectId;
    quint32 startFixedTime = 0;
    bool startLinkToStart = true;
    double startLinkOffset = 0.0;
    qint32 endType = EffectConstants::kEndFixed;
    quint32 endLinkId = EffectConstants::kNoEffectId;
    quint32 endFixedTime = 0; // a length from begin
    bool endLinkToStart = true;
    double endLinkOffset = 0.0;
    quint32 endCycleCount = 1;

    virtual int getType() const = 0;
    // Length of one cycle in milliseconds.
    virtual quint32 getCycleTime() const = 0;
    virtual QList<quint64> getGroupIds() const;
    virtual void restart();
    virtual void setLevel(double level);
    // Resolves the group; true when the effect is ready to render.
    virtual bool compile() = 0;
    virtual void render() = 0;

    void tick(const QDateTime &frameTime, int frameNumber);
    // Milliseconds from the start time to the frame time; 0 while the start
    // lies ahead.
    quint64 elapsedTime() const;
    void setStartTime(const QDateTime &time) { m_startTime = time; }
    // Restarts the clock at the previous frame, so the elapsed time of the
    // current frame is one frame interval, not 0.
    void restartAtLastTick();

    QString getTypeText() const { return m_typeText; }
    void setTypeText(const QString &text) { m_typeText = text; }
    quint32 getBegin() const { return m_begin; }
    void setBegin(quint32 begin);
    quint32 getEnd() const { return m_end; }
    void setEnd(quint32 end);
    quint32 getFadeIn() const { return m_fadeIn; }
    void setFadeIn(quint32 ms) { m_fadeIn = ms; }
    quint32 getFadeOut() const { return m_fadeOut; }
    void setFadeOut(quint32 ms) { m_fadeOut = ms; }
    bool isEnabled() const { return m_enabled; }
    void setEnabled(bool enabled) { m_enabled = enabled; }
    MapModel *getMapModel() const { return m_map; }
    quint64 getGroupId() const { return m_groupId; }
    void setGroupId(quint64 uid) { m_groupId = uid; }
    double getTransparency() const { return m_transparency; }
    void setTransparency(double transparency) { m_transparency = transparency; }
    quint32 getPriority() const { return m_priority; }
    void setPriority(quint32 priority) { m_priority = priority; }
    quint32 getEffectId() const { return m_effectId; }
    void setEffectId(quint32 id) { m_effectId = id; }

    QDateTime getStartTime() const { return m_startTime; }
    QDateTime getFrameTime() const { return m_frameTime; }
    QDateTime getLastTickTime() const { return m_lastTickTime; }
    int getFrameNumber() const { return m_frameNumber; }

    // A time in milliseconds as an unsigned 32-bit number: truncated, with
    // negative values and NaN giving 0 and large ones the largest value.
    static quint32 toMilliseconds(double value);
    // a + b, held at the largest value instead of wrapping.
    static quint32 addMilliseconds(quint32 a, quint32 b);

public Q_SLOTS:
    virtual void updateEndTime();

Q_SIGNALS:
    void cycleTimeChanged(uint newTime);
    void beginChanged();
    void endChanged();

protected:
    // Looks the group up in the model; compile calls it.
    void resolveGroup();
    bool hasGroup() const { return m_group != nullptr; }
    Group *currentGroup();
    // The grid of the group for this render, or null without group or grid.
    const LightGrid *currentLightGrid();
    // Transparency: alpha times (1 - transparency) on both colours.
    void applyTransparency(ZVColor &output, QColor &display) const;
    // Hands the colours to every light of the row, in row order.
    void mixRow(const QList<Light *> &row, const ZVColor &output, const QColor &display) const;
    // After a change of the cycle length: the end of an effect that runs a
    // number of cycles follows, and a parent hears of the new length.
    void announceCycleTime();

    int beginProperty() const { return int(m_begin); }
    void setBeginProperty(int begin) { setBegin(quint32(begin)); }
    int endProperty() const { return int(m_end); }
    void setEndProperty(int end) { setEnd(quint32(end)); }

private:
    quint32 m_begin = 0;
    quint32 m_end = 0;
    quint32 m_fadeIn = 0;
    quint32 m_fadeOut = 0;
    bool m_enabled = false;
    MapModel *m_map = nullptr;
    QString m_typeText = QStringLiteral("Generic Effect");
    quint64 m_groupId = 0;
    double m_transparency = 0.0;
    quint32 m_priority = 0;
    quint32 m_effectId = EffectConstants::kNoEffectId;
    QDateTime m_lastTickTime;
    QDateTime m_frameTime;
    int m_frameNumber = 0;
    QDateTime m_startTime;
    Group *m_group = nullptr;
    quint64 m_groupGeneration = 0;
};
