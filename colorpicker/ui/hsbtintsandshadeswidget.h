#pragma once

#include "colorselectorwidget.h"

namespace ZVColorPickerLib {

// Saturation (top to bottom) against brightness (left to right) at the
// current hue: the tints and shades of one hue.
class HsbTintsAndShadesWidget : public GradientColorSelectorWidget
{
    Q_OBJECT

public:
    // A mouse pick never reaches brightness 1.0; the arrow keys do.
    static constexpr double kMaximumPickedBrightness = 0.9999;

    explicit HsbTintsAndShadesWidget(QWidget *parent = nullptr);

    void setColor(const ZVColor &color) override;
    void stepLeft() override;
    void stepRight() override;
    void pickAt(const QPoint &position) override;

protected:
    void paintEvent(QPaintEvent *event) override;
};

} // namespace ZVColorPickerLib
