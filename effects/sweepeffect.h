#pragma once

#include "movingeffect.h"

// Fills the rows one after the other with the foreground colour, so that
// the foreground sweeps once per cycle across the background; the row the
// sweep is passing through turns from background to foreground as it goes.
// Pure rows are drawn opaque (or fully transparent when marked so).
class SweepEffect : public MovingEffect
{
    Q_OBJECT
    Q_DISABLE_COPY(SweepEffect)
    Q_PROPERTY(bool m_direction READ getDirection WRITE setDirection)

public:
    SweepEffect(MapModel *map, quint64 groupId);
    ~SweepEffect() override;

    int getType() const override { return EffectConstants::kTypeSweep; }
    void render() override;

    bool getDirection() const { return m_direction; }
    // Set: the sweep runs from the last row to the first.
    void setDirection(bool reverse) { m_direction = reverse; }

private:
    bool m_direction = false;
};
