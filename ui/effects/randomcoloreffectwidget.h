/*
 * Declares the editor for the keypad's random colour effect: a duration field plus two slider and
 * spin box pairs, for saturation and intensity, with accessors for each control. The edited effect
 * is held through a guarded pointer and replaced through setEffect. The public slots take values
 * in from the controls or from outside, and the signals report speed, fade, saturation and
 * intensity. buildForm and its row helpers create the form, and connectForm then wires it.
 */
#pragma once

#include "effecttimeeditwidget.h"
#include "kalveraeffectwidget.h"

#include <QPointer>

#include "kalverarandomcoloreffect.h"
class QSlider;
class QSpinBox;
class QVBoxLayout;

// Editor of the keypad's random colour effect: the duration between colours,
// saturation and intensity. The effect's fade flag has no control and is
// never changed here.
class RandomColorEffectWidget : public KalveraEffectWidget
{
    Q_OBJECT
    Q_DISABLE_COPY(RandomColorEffectWidget)

public:
    static constexpr int kMinimumDuration = 1;
    // Tied to the duration field's own ceiling, so this range and the field cannot disagree.
    static constexpr int kMaximumDuration = EffectTimeEditWidget::kMaximumSeconds;
    static constexpr int kMaximumLevel = 255;
    static constexpr int kFormMinimumWidth = 400;

    explicit RandomColorEffectWidget(int effectType = 5, QWidget *parent = nullptr);

    KalveraRandomColorEffect *effect() const { return m_effect; }
    EffectTimeEditWidget *durationField() const { return m_timeEditBox; }
    QSlider *saturationSlider() const { return m_sliderSaturation; }
    QSpinBox *saturationSpinBox() const { return m_spinBoxSaturation; }
    QSlider *intensitySlider() const { return m_sliderIntensity; }
    QSpinBox *intensitySpinBox() const { return m_spinBoxIntensity; }

    bool setEffect(KalveraEffect *effect) override;

public Q_SLOTS:
    void setSpeed(int inSpeed);
    void setSaturation(int inSaturation);
    void setIntensity(int inIntensity);
    void handleTimeEditChanged();
    void handleTimeEditBoxEditingFinished();
    void handleSaturationSliderChanged(int value);
    void handleIntensitySliderChanged(int value);

Q_SIGNALS:
    void speedChanged(int speed);
    void fadeChanged(bool fade);
    void saturationChanged(int saturation);
    void intensityChanged(int intensity);

private:
    void buildForm();
    void addDurationRow(QVBoxLayout *layout);
    // The slider and spin box pointers are passed by reference, so the helper writes the controls
    // it creates straight into the caller's members.
    void addLevelRow(QVBoxLayout *layout, const QString &name, const QString &text, QSlider *&slider,
                     QSpinBox *&spinBox);
    void connectForm();
    void showSpeed(int seconds);
    void writeSpeed(int seconds);

    // A QPointer turns null by itself once the effect object is destroyed, so every use has to
    // allow for null.
    QPointer<KalveraRandomColorEffect> m_effect;
    EffectTimeEditWidget *m_timeEditBox = nullptr;
    QSlider *m_sliderSaturation = nullptr;
    QSpinBox *m_spinBoxSaturation = nullptr;
    QSlider *m_sliderIntensity = nullptr;
    QSpinBox *m_spinBoxIntensity = nullptr;
};
