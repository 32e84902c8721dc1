#pragma once

#include "zvcolor.h"

#include <QString>
#include <QWidget>

class QLabel;
class QSlider;
class QSpinBox;

namespace ZVColorPickerLib {

// "100.0%" for 255 of 255: value / maximum x 100 with one decimal (0.0% for
// an empty range).
QString percentText(int value, int maximum = 255);

// Base of the RGB page's two slider groups: three rows of label, slider,
// spin box and a percent (or spacer) label. A slider and its spin box follow
// each other with all six controls' signals blocked; a user change then
// emits colorChanged once with the colour of the three components.
// setColor shows a colour and emits nothing.
class ColorSlidersWidget : public QWidget
{
    Q_OBJECT

public:
    static constexpr int kRows = 3;

    explicit ColorSlidersWidget(QWidget *parent = nullptr);

    virtual void setColor(const ZVColor &color) = 0;
    int component(int row) const { return m_components[row]; }

Q_SIGNALS:
    void colorChanged(ZVColor color);

protected:
    struct RowSpec
    {
        const char *prefix; // object names: prefix + "Label", "Slider", "SpinBox", ...
        const char *label;
        const char *toolTip;
        int maximum;
        const char *suffix;
        bool percent; // else an empty spacer label
    };

    void buildForm(const char *title, const RowSpec (&rows)[kRows]);
    QSlider *slider(int row) const;
    QSpinBox *spinBox(int row) const;
    // The synchronisation of one row after its slider or spin box moved.
    void applyValue(int row, int value);
    // Shows three components (the value shown in a row may differ from the
    // component, as a grey's hue -1 shows as 0), with the signals blocked.
    void showComponents(const int (&components)[kRows], const int (&shown)[kRows]);
    virtual ZVColor composedColor() const = 0;

    int m_components[kRows] = {0, 0, 0};

private:
    struct Row
    {
        QSlider *slider = nullptr;
        QSpinBox *spinBox = nullptr;
        QLabel *percentLabel = nullptr;
    };
    void blockControls(bool block);

    Row m_rows[kRows];
};

// Red, green and blue, 0..255 each.
class RgbSlidersWidget : public ColorSlidersWidget
{
    Q_OBJECT

public:
    explicit RgbSlidersWidget(QWidget *parent = nullptr);
    void setColor(const ZVColor &color) override;

public Q_SLOTS:
    void onRedSliderChanged(int value) { applyValue(0, value); }
    void onGreenSliderChanged(int value) { applyValue(1, value); }
    void onBlueSliderChanged(int value) { applyValue(2, value); }
    void onRedSpinBoxChanged(int value) { applyValue(0, value); }
    void onGreenSpinBoxChanged(int value) { applyValue(1, value); }
    void onBlueSpinBoxChanged(int value) { applyValue(2, value); }

protected:
    ZVColor composedColor() const override;
};

// Hue 0..359 (-1 kept for a grey), saturation and brightness 0..255.
class HsbSlidersWidget : public ColorSlidersWidget
{
    Q_OBJECT

public:
    explicit HsbSlidersWidget(QWidget *parent = nullptr);
    void setColor(const ZVColor &color) override;

public Q_SLOTS:
    void onHueSliderChanged(int value) { applyValue(0, value); }
    void onSaturationSliderChanged(int value) { applyValue(1, value); }
    void onBrightnessSliderChanged(int value) { applyValue(2, value); }
    void onHueSpinBoxChanged(int value) { applyValue(0, value); }
    void onSaturationSpinBoxChanged(int value) { applyValue(1, value); }
    void onBrightnessSpinBoxChanged(int value) { applyValue(2, value); }

protected:
    ZVColor composedColor() const override;
};

} // namespace ZVColorPickerLib
