#pragma once

#include "strippickerwidget.h"

#include <QColor>
#include <QWidget>

class QFrame;
class QSpinBox;

namespace ZVColorPickerLib {

// The horizontal colour-temperature strip: the maximum (10000 K) at the
// left, the minimum (2000 K) at the right, labelled at both ends, with ticks
// at the usual temperatures. Left and Down raise the value by one step, Up
// and Right lower it; a wheel notch moves five steps.
class CCTPickerWidget : public StripPickerWidget
{
    Q_OBJECT

public:
    static constexpr int kWheelSteps = 5;
    static constexpr double kDarkLabelIntensity = 0.5;

    explicit CCTPickerWidget(QWidget *parent = nullptr);

    void setStep(int step) { m_step = step; }
    int step() const { return m_step; }
    // Labels are black at intensity 0.5 and above, white below.
    void setIntensity(double intensity);
    QColor labelColour() const { return m_labelColour; }

Q_SIGNALS:
    void cctChanged(int cct);

protected:
    int keyDelta() const override { return m_step; }
    int wheelDelta() const override { return kWheelSteps * m_step; }
    void emitValue(int value) override { Q_EMIT cctChanged(value); }
    void paintMarks(QPainter *painter) override;

private:
    int m_step = 10;
    QColor m_labelColour = Qt::black;
};

// The colour-temperature strip of the White page with its (hidden) spin
// box. A value picked on the strip is truncated to a multiple of 10 K and
// emitted as colorTempChanged; the gradient follows the page's intensity.
class ColorTempSliderWidget : public QWidget
{
    Q_OBJECT

public:
    static constexpr int kStripHeight = 45;
    static constexpr int kDefaultCct = 4000;

    explicit ColorTempSliderWidget(QWidget *parent = nullptr);

    int cct() const { return m_cct; }
    // Shows a temperature; emits nothing.
    void setColorTemp(int cct);
    void setIntensity(double intensity);
    double intensity() const { return m_intensity; }
    CCTPickerWidget *picker() const { return m_picker; }

Q_SIGNALS:
    void colorTempChanged(int colorTemp);

public Q_SLOTS:
    void onCCTPickerWidgetTintChanged(int cct);
    void on_colorTempSpinBox_valueChanged(int value);

private:
    void buildForm();
    void updateGradient();
    void showCct(int cct);

    CCTPickerWidget *m_picker = nullptr;
    QFrame *m_spinBoxFrame = nullptr;
    QSpinBox *m_spinBox = nullptr;
    int m_cct = kDefaultCct;
    int m_minimumCct = 0;
    int m_maximumCct = 0;
    double m_intensity = 1.0;
};

} // namespace ZVColorPickerLib
