#pragma once

#include "effecttimeeditwidget.h"
#include "kalveraeffectwidget.h"

#include <QPointer>

#include "kalverarandomcoloreffect.h"
class QSlider;
class QSpinBox;

// Editor of the keypad's random colour effect: the duration between colours,
// saturation and intensity. The effect's fade flag has no control and is
// never changed here.
class RandomColorEffectWidget : public KalveraEffectWidget
{
    Q_OBJECT
    Q_DISABLE_COPY(RandomColorEffectWidget)

public:
    static constexpr int kFormMinimumWidth = 400;

    explicit RandomColorEffectWidget(int effectType = 5, QWidget *parent = nullptr);

    KalveraRandomColorEffect *effect() const { return m_effect; }
    EffectTimeEditWidget *durationField() const { return m_timeEditBox; }
    QSlider *saturationSlider() const { return m_saturation.slider; }
    QSpinBox *saturationSpinBox() const { return m_saturation.spinBox; }
    QSlider *intensitySlider() const { return m_intensity.slider; }
    QSpinBox *intensitySpinBox() const { return m_intensity.spinBox; }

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
    void connectForm();
    void writeSpeed(int seconds);

    QPointer<KalveraRandomColorEffect> m_effect;
    EffectTimeEditWidget *m_timeEditBox = nullptr;
    LevelRow m_saturation;
    LevelRow m_intensity;
};
