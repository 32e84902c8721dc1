#pragma once

#include <QWidget>

class QLabel;
class QSlider;
class QSpinBox;

namespace ZVColorPickerLib {

// A labelled slider coupled to a spin box and a percentage label, holding an
// integer 0..255 (255 at first). A user change of the slider or the spin box
// moves the other and emits valueChanged; setValue shows a value silently.
class PercentSliderWidget : public QWidget
{
    Q_OBJECT

public:
    int value() const { return m_value; }
    // Sets the value, the slider, the spin box and the percentage; emits nothing.
    void setValue(int value);

Q_SIGNALS:
    void valueChanged(int value);

protected:
    struct Form
    {
        const char *prefix; // object names: prefix + "Label", "Slider", "SpinBox", "PercentLabel"
        const char *label;
        int spacing;
        int labelMinimumWidth;
        int labelMaximumWidth;
        int sliderMinimumWidth;
        int percentLabelWidth;
    };
    PercentSliderWidget(const Form &form, QWidget *parent);
    void setSliderRange(int minimum, int maximum);
    void onSliderChanged(int value);
    void onSpinBoxChanged(int value);
    QLabel *label() const { return m_label; }

private:
    void display(int value);

    QLabel *m_label = nullptr;
    QSlider *m_slider = nullptr;
    QSpinBox *m_spinBox = nullptr;
    QLabel *m_percentLabel = nullptr;
    int m_value = 255;
    int m_maximum = 255;
};

// The picker's intensity: "Intensity:", a range set by setRange, the
// percentage of the range's maximum.
class IntensitySliderWidget : public PercentSliderWidget
{
    Q_OBJECT

public:
    explicit IntensitySliderWidget(QWidget *parent = nullptr);
    void setRange(int minimum, int maximum);
    int minimum() const { return m_minimum; }
    int maximum() const { return m_maximum; }

Q_SIGNALS:
    void intensityChanged(int intensity);

public Q_SLOTS:
    void onIntensitySliderChanged(int value) { onSliderChanged(value); }
    void onIntensitySpinBoxChanged(int value) { onSpinBoxChanged(value); }

private:
    int m_minimum = 0;
    int m_maximum = 255;
};

// The picker's opacity: "Opacity:", always 0..255.
class OpacitySliderWidget : public PercentSliderWidget
{
    Q_OBJECT

public:
    explicit OpacitySliderWidget(QWidget *parent = nullptr);

Q_SIGNALS:
    void opacityChanged(int opacity);

public Q_SLOTS:
    void onOpacitySliderChanged(int value) { onSliderChanged(value); }
    void onOpacitySpinBoxChanged(int value) { onSpinBoxChanged(value); }
};

} // namespace ZVColorPickerLib
