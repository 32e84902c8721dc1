#pragma once

#include "colorwasheffectwidget.h"

// Editor of the keypad's custom wash: two to six colours in the colour list,
// the one being edited shown in the picker (a colour picked there or clicked
// in the colour library replaces it), with duration, width and direction.
class CustomWashEffectWidget : public ColorWashEffectWidget
{
    Q_OBJECT
    Q_DISABLE_COPY(CustomWashEffectWidget)

public:
    explicit CustomWashEffectWidget(int effectType = 4, QWidget *parent = nullptr);

Q_SIGNALS:
    void clearPreviousColorSelection();

protected:
    bool acceptsEffect(ColorWashEffect *effect) const override;
    void loadKindValues(ColorWashEffect *effect) override;
};
