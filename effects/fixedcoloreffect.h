#pragma once

#include "effect.h"
#include "zvcolor.h"

// Paints every light of its group with one colour (opaque green until set).
class FixedColorEffect : public Effect
{
    Q_OBJECT
    Q_DISABLE_COPY(FixedColorEffect)
    Q_PROPERTY(ZVColor m_color READ getColor WRITE setColor)

public:
    FixedColorEffect(MapModel *map, quint64 groupId);
    ~FixedColorEffect() override;

    int getType() const override { return EffectConstants::kTypeFixedColor; }
    quint32 getCycleTime() const override { return EffectConstants::kFixedColorCycleMs; }
    bool compile() override;
    void render() override;

    ZVColor getColor() const { return m_color; }
    // Stores the colour only; the owner compiles afterwards.
    void setColor(const ZVColor &color) { m_color = color; }

private:
    ZVColor m_color;
};
