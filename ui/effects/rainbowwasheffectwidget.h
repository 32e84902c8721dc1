#pragma once

#include "customwasheffectwidget.h"

// Editor of the keypad's rainbow wash: duration, width, saturation,
// intensity and direction, no colours.
class RainbowWashEffectWidget : public CustomWashEffectWidget
{
    Q_OBJECT
    Q_DISABLE_COPY(RainbowWashEffectWidget)

public:
    explicit RainbowWashEffectWidget(int effectType = 3, QWidget *parent = nullptr);

protected:
    bool acceptsEffect(ColorWashEffect *effect) const override;
    void loadKindValues(ColorWashEffect *effect) override;
};
