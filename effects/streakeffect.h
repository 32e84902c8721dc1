#pragma once

#include "movingeffect.h"

// Runs a head of the foreground colour along the rows, with tails fading
// into the background ahead of it (forward tail) and behind it (reverse
// tail). Without wrap the head runs from the first row until it reaches
// the last; with wrap it leaves at one end and re-enters at the other, a
// row at the far end counting as lying just before the start (and the
// other way round).
class StreakEffect : public MovingEffect
{
    Q_OBJECT
    Q_DISABLE_COPY(StreakEffect)
    Q_PROPERTY(uint m_width READ getWidth WRITE setWidth)
    Q_PROPERTY(uint m_fTail READ getForwardTail WRITE setForwardTail)
    Q_PROPERTY(uint m_rTail READ getReverseTail WRITE setReverseTail)
    Q_PROPERTY(bool m_reverse READ getReverse WRITE setReverse)
    Q_PROPERTY(bool m_wrap READ getWrap WRITE setWrap)

public:
    StreakEffect(MapModel *map, quint64 groupId);
    ~StreakEffect() override;

    int getType() const override { return EffectConstants::kTypeStreak; }
    void render() override;

    quint32 getWidth() const { return m_width; }
    void setWidth(quint32 rows) { m_width = rows; }
    quint32 getForwardTail() const { return m_forwardTail; }
    void setForwardTail(quint32 rows) { m_forwardTail = rows; }
    quint32 getReverseTail() const { return m_reverseTail; }
    void setReverseTail(quint32 rows) { m_reverseTail = rows; }
    bool getReverse() const { return m_reverse; }
    void setReverse(bool reverse) { m_reverse = reverse; }
    bool getWrap() const { return m_wrap; }
    void setWrap(bool wrap) { m_wrap = wrap; }

private:
    double placeOf(int row) const;
    RowColor colorAt(double f, double p) const;

    quint32 m_width = EffectConstants::kDefaultStreakWidth;
    quint32 m_forwardTail = 0;
    quint32 m_reverseTail = 0;
    bool m_reverse = false;
    bool m_wrap = false;
};
