/*
 * Specialises the colour wash editor for the custom wash. It starts both width controls at
 * kMinimumWidth, shows the picker's add button, relays the buttons' clearPreviousSelection as its
 * own signal and shows only the colour and width rows. It accepts only CustomWashEffect objects,
 * and the static_cast in loadKindValues assumes that test has passed.
 */
#include "customwasheffectwidget.h"

#include "customwasheffect.h"
#include "zvcolorpicker.h"
#include "zvcolorpickerbuttonswidget.h"

#include <QSlider>
#include <QSpinBox>

CustomWashEffectWidget::CustomWashEffectWidget(int effectType, QWidget *parent)
    : ColorWashEffectWidget(effectType, parent)
{
    using namespace ZVColorPickerLib;
    setObjectName(QStringLiteral("CustomWashEffectWidget"));
    widthSlider()->setValue(kMinimumWidth);
    widthSpinBox()->setValue(kMinimumWidth);
    colorPickerButtons()->setButtonVisible(ZVColorPickerButtonsWidget::AddButton, true);
    connect(colorPickerButtons(), &ZVColorPickerButtonsWidget::clearPreviousSelection, this,
            &CustomWashEffectWidget::clearPreviousColorSelection);
    setRows(ColorRow | WidthRow);
}

bool CustomWashEffectWidget::acceptsEffect(ColorWashEffect *effect) const
{
    return qobject_cast<CustomWashEffect *>(effect) != nullptr;
}

void CustomWashEffectWidget::loadKindValues(ColorWashEffect *effect)
{
    setColorList(static_cast<CustomWashEffect *>(effect)->colorList());
    setWidth(effect->width());
}
