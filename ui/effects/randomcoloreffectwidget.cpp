#include "randomcoloreffectwidget.h"

#include "kalverarandomcoloreffect.h"

#include <QSlider>
#include <QSpacerItem>
#include <QSpinBox>
#include <QVBoxLayout>

namespace {

constexpr int kSpacing = 10;
constexpr QSize kBottomSpacer {1, 10};

} // namespace

RandomColorEffectWidget::RandomColorEffectWidget(int effectType, QWidget *parent)
    : KalveraEffectWidget(effectType, parent)
{
    buildForm();
    connectForm();
}

void RandomColorEffectWidget::buildForm()
{
    setObjectName(QStringLiteral("RandomColorEffectWidget"));
    setMinimumWidth(kFormMinimumWidth);
    auto *layout = new QVBoxLayout(this);
    layout->setObjectName(QStringLiteral("verticalLayout"));
    layout->setSpacing(kSpacing);
    layout->setContentsMargins(0, 0, 0, 0);
    m_timeEditBox = addDurationRow(layout);
    m_saturation = addLevelRow(layout, QStringLiteral("Saturation"), tr("Saturation:"), 0, kMaximumLevel);
    m_intensity = addLevelRow(layout, QStringLiteral("Intensity"), tr("Intensity:"), 0, kMaximumLevel);
    layout->addSpacerItem(
        new QSpacerItem(kBottomSpacer.width(), kBottomSpacer.height(), QSizePolicy::Minimum, QSizePolicy::Expanding));
}

void RandomColorEffectWidget::connectForm()
{
    connect(m_intensity.slider, &QSlider::valueChanged, this, &RandomColorEffectWidget::handleIntensitySliderChanged);
    connect(m_saturation.slider, &QSlider::valueChanged, this,
            &RandomColorEffectWidget::handleSaturationSliderChanged);
    connect(m_timeEditBox, &QLineEdit::textEdited, this, &RandomColorEffectWidget::handleTimeEditChanged);
    connect(m_timeEditBox, &QLineEdit::editingFinished, this,
            &RandomColorEffectWidget::handleTimeEditBoxEditingFinished);
}

void RandomColorEffectWidget::writeSpeed(int seconds)
{
    if (m_effect)
        m_effect->setSpeed(seconds);
    Q_EMIT speedChanged(seconds);
}

// Every edit is followed; a text beyond 1 … 86399 is shown clamped at once.
void RandomColorEffectWidget::handleTimeEditChanged()
{
    writeSpeed(followTypedDuration(m_timeEditBox));
}

void RandomColorEffectWidget::handleTimeEditBoxEditingFinished()
{
    writeSpeed(finishTypedDuration(m_timeEditBox));
}

void RandomColorEffectWidget::handleSaturationSliderChanged(int value)
{
    Q_EMIT saturationChanged(value);
    if (m_effect)
        m_effect->setSaturation(value);
}

void RandomColorEffectWidget::handleIntensitySliderChanged(int value)
{
    Q_EMIT intensityChanged(value);
    if (m_effect)
        m_effect->setIntensity(value);
}

// Only a speed that had to be brought into range is reported and written.
void RandomColorEffectWidget::setSpeed(int inSpeed)
{
    const int seconds = clampedDuration(inSpeed);
    if (seconds != inSpeed)
        writeSpeed(seconds);
    showDuration(m_timeEditBox, seconds);
}

void RandomColorEffectWidget::setSaturation(int inSaturation)
{
    m_saturation.slider->setValue(inSaturation);
}

void RandomColorEffectWidget::setIntensity(int inIntensity)
{
    m_intensity.slider->setValue(inIntensity);
}

bool RandomColorEffectWidget::setEffect(KalveraEffect *effect)
{
    auto *random = qobject_cast<KalveraRandomColorEffect *>(effect);
    if (!random)
        return false;
    m_effect = random;
    setSpeed(random->speed());
    setSaturation(random->saturation());
    setIntensity(random->intensity());
    return true;
}
