#include "rainbowwasheffectwidget.h"

#include "colorwasheffect.h"

RainbowWashEffectWidget::RainbowWashEffectWidget(int effectType, QWidget *parent)
    : CustomWashEffectWidget(effectType, parent)
{
    setObjectName(QStringLiteral("RainbowWashEffectWidget"));
    // Rainbow wash editor: the custom wash editor showing only the width, saturation and intensity
    // rows, accepting rainbow wash effects alone and loading their width as its kind-specific
    // value.
    setRows(WidthRow | SaturationRow | IntensityRow);
}

bool RainbowWashEffectWidget::acceptsEffect(ColorWashEffect *effect) const
{
    return qobject_cast<RainbowWashEffect *>(effect) != nullptr;
}

void RainbowWashEffectWidget::loadKindValues(ColorWashEffect *effect)
{
    setWidth(effect->width());
}
