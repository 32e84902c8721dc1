#pragma once

#include "strippickerwidget.h"

#include <QWidget>

class QLabel;
class QSpinBox;

namespace ZVColorPickerLib {

// The vertical tint strip: positions from the minimum (bottom) to the
// maximum (top); Left and Down lower the position by one, Up and Right raise
// it; a wheel notch moves five.
class TintPickerWidget : public StripPickerWidget
{
    Q_OBJECT

public:
    static constexpr int kWheelSteps = 5;

    explicit TintPickerWidget(QWidget *parent = nullptr);

Q_SIGNALS:
    void tintChanged(int tint);

protected:
    int keyDelta() const override { return -1; }
    int wheelDelta() const override { return kWheelSteps; }
    void emitValue(int value) override { Q_EMIT tintChanged(value); }
    void paintMarks(QPainter *painter) override;
};

// The tint strip of the White page with its (hidden) spin box. It works in
// positions (-50..50 on the page) and speaks tint values (-32767..32767):
// position p maps linearly onto the tint value, separately on each side of 0.
class ColorTintSliderWidget : public QWidget
{
    Q_OBJECT

public:
    static constexpr int kStripWidth = 35;

    explicit ColorTintSliderWidget(QWidget *parent = nullptr);

    int tint() const { return m_tint; }
    void setTintRange(int minimum, int maximum);
    // Shows the nearest position of a tint value; emits nothing.
    void setTint(int tintValue);
    void setColorTemp(int cct);
    void setIntensity(double intensity);
    // Rebuilds the gradient for `cct` at luminance `Y`; the stored intensity stays.
    void setCctAndIntensity(int cct, double Y);
    double intensity() const { return m_intensity; }
    TintPickerWidget *picker() const { return m_picker; }
    // The tint value of a position.
    int tintForPosition(int position) const;

Q_SIGNALS:
    void colorTintChanged(int tint);

public Q_SLOTS:
    void onTintPickerWidgetTintChanged(int tint);
    void on_colorTintSpinBox_valueChanged(int position);

private:
    void buildForm();
    void updateGradient(int cct, double intensity);
    void emitPosition(int position);

    QLabel *m_label = nullptr;
    TintPickerWidget *m_picker = nullptr;
    QSpinBox *m_spinBox = nullptr;
    int m_tint = 0;
    int m_cct = 0;
    int m_minimumPosition = -10;
    int m_maximumPosition = 10;
    double m_intensity = 1.0;
};

} // namespace ZVColorPickerLib
