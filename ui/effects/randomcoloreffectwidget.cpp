/*
 * Random colour editor: a duration field and two level rows, each a slider and spin box kept in
 * step, all written into the loaded random colour effect. Only the sliders reach the effect; a
 * spin box change is written through its slider. Duration edits are clamped to
 * kMinimumDuration..kMaximumDuration, shown through a signal blocker and written together with
 * speedChanged. setEffect loads speed, saturation and intensity. An in-range speed is not written
 * back, but a slider moved to a different value writes that value to the effect, because slider
 * signals are not blocked.
 */
#include "randomcoloreffectwidget.h"

#include "kalverarandomcoloreffect.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QSlider>
#include <QSpacerItem>
#include <QSpinBox>
#include <QVBoxLayout>

#include <algorithm>

namespace {

constexpr int kSpacing = 10;
constexpr int kControlHeight = 36;
constexpr QSize kLabelSize {80, 36};
constexpr QSize kDurationFieldSize {80, 36};
constexpr int kSliderMinimumWidth = 200;
constexpr int kSpinBoxMinimumWidth = 100;
constexpr QSize kRowSpacer {40, 20};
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
    addDurationRow(layout);
    addLevelRow(layout, QStringLiteral("Saturation"), tr("Saturation:"), m_sliderSaturation, m_spinBoxSaturation);
    addLevelRow(layout, QStringLiteral("Intensity"), tr("Intensity:"), m_sliderIntensity, m_spinBoxIntensity);
    layout->addSpacerItem(
        new QSpacerItem(kBottomSpacer.width(), kBottomSpacer.height(), QSizePolicy::Minimum, QSizePolicy::Expanding));
}

void RandomColorEffectWidget::addDurationRow(QVBoxLayout *layout)
{
    auto *row = new QHBoxLayout;
    row->setObjectName(QStringLiteral("horizontalLayoutDuration"));
    auto *label = new QLabel(tr("Duration:"), this);
    label->setObjectName(QStringLiteral("m_labelDuration"));
    label->setFixedSize(kLabelSize);
    m_timeEditBox = new EffectTimeEditWidget(this, kMinimumDuration);
    m_timeEditBox->setObjectName(QStringLiteral("m_timeEditBox"));
    m_timeEditBox->setFixedSize(kDurationFieldSize);
    m_timeEditBox->setToolTip(tr("%1 - %2").arg(EffectTimeEditWidget::formatDuration(kMinimumDuration),
                                                EffectTimeEditWidget::formatDuration(kMaximumDuration)));
    row->addWidget(label);
    row->addWidget(m_timeEditBox);
    row->addSpacerItem(new QSpacerItem(kRowSpacer.width(), kRowSpacer.height(), QSizePolicy::Expanding));
    layout->addLayout(row);
}

void RandomColorEffectWidget::addLevelRow(QVBoxLayout *layout, const QString &name, const QString &text,
                                          QSlider *&slider, QSpinBox *&spinBox)
{
    auto *row = new QHBoxLayout;
    row->setObjectName(QStringLiteral("horizontalLayout") + name);
    auto *label = new QLabel(text, this);
    label->setObjectName(QStringLiteral("m_label") + name);
    label->setFixedHeight(kControlHeight);
    slider = new QSlider(Qt::Horizontal, this);
    slider->setObjectName(QStringLiteral("m_slider") + name);
    slider->setMinimumWidth(kSliderMinimumWidth);
    slider->setFixedHeight(kControlHeight);
    // Slider and spin box share 0..kMaximumLevel, so neither side clamps a value the other
    // accepted and the pair cannot drift apart.
    slider->setRange(0, kMaximumLevel);
    spinBox = new QSpinBox(this);
    spinBox->setObjectName(QStringLiteral("m_spinBox") + name);
    spinBox->setMinimumWidth(kSpinBoxMinimumWidth);
    spinBox->setFixedHeight(kControlHeight);
    spinBox->setRange(0, kMaximumLevel);
    spinBox->setAlignment(Qt::AlignRight);
    const QString tip = tr("%1 - %2").arg(0).arg(kMaximumLevel);
    slider->setToolTip(tip);
    spinBox->setToolTip(tip);
    row->addWidget(label);
    row->addWidget(slider);
    row->addWidget(spinBox);
    layout->addLayout(row);
}

void RandomColorEffectWidget::connectForm()
{
    // Each pair is linked both ways; the loop stops because setValue emits valueChanged only on a
    // real change: slider to 40 sets the spin box to 40, whose signal sets the slider to 40 again
    // and ends.
    for (auto [slider, spinBox] : {std::pair {m_sliderSaturation, m_spinBoxSaturation},
                                   std::pair {m_sliderIntensity, m_spinBoxIntensity}}) {
        connect(slider, &QSlider::valueChanged, spinBox, &QSpinBox::setValue);
        connect(spinBox, &QSpinBox::valueChanged, slider, &QSlider::setValue);
    }
    // Only the slider reaches the handlers, so a spin box edit is written to the effect once, via
    // the slider.
    connect(m_sliderIntensity, &QSlider::valueChanged, this, &RandomColorEffectWidget::handleIntensitySliderChanged);
    connect(m_sliderSaturation, &QSlider::valueChanged, this,
            &RandomColorEffectWidget::handleSaturationSliderChanged);
    // textEdited fires only on user typing, so field values set in code do not come back here;
    // editingFinished follows Enter or loss of focus.
    connect(m_timeEditBox, &QLineEdit::textEdited, this, &RandomColorEffectWidget::handleTimeEditChanged);
    connect(m_timeEditBox, &QLineEdit::editingFinished, this,
            &RandomColorEffectWidget::handleTimeEditBoxEditingFinished);
}

void RandomColorEffectWidget::showSpeed(int seconds)
{
    // Blocks every signal of the field while it shows the corrected value, so the correction does
    // not re-enter this editor's slots.
    const QSignalBlocker blocker(m_timeEditBox);
    m_timeEditBox->setValue(seconds);
}

void RandomColorEffectWidget::writeSpeed(int seconds)
{
    // Without a loaded effect only speedChanged reports the value.
    if (m_effect)
        m_effect->setSpeed(seconds);
    Q_EMIT speedChanged(seconds);
}

// Every edit is followed; a text beyond 1 … 86399 is shown clamped at once.
void RandomColorEffectWidget::handleTimeEditChanged()
{
    const int seconds = m_timeEditBox->value();
    const int clamped = std::clamp(seconds, kMinimumDuration, kMaximumDuration);
    // The field is rewritten when value() lies outside the range or the field itself reports
    // isAboveMaximum; an in-range value typed normally is left as typed.
    if (clamped != seconds || m_timeEditBox->isAboveMaximum())
        showSpeed(clamped);
    writeSpeed(clamped);
}

void RandomColorEffectWidget::handleTimeEditBoxEditingFinished()
{
    // On finishing, the field is always rewritten, normalising its text, and the speed is written
    // again even if textEdited already wrote the same value.
    const int seconds = std::clamp(m_timeEditBox->value(), kMinimumDuration, kMaximumDuration);
    showSpeed(seconds);
    writeSpeed(seconds);
}

void RandomColorEffectWidget::handleSaturationSliderChanged(int value)
{
    Q_EMIT saturationChanged(value);
    // speedChanged-style order: the signal goes out before the effect changes, and only the effect
    // write depends on m_effect.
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
    // The clamped value is always shown; an effect loaded with a speed below kMinimumDuration is
    // thereby corrected to kMinimumDuration in the effect itself.
    const int seconds = std::clamp(inSpeed, kMinimumDuration, kMaximumDuration);
    if (seconds != inSpeed)
        writeSpeed(seconds);
    showSpeed(seconds);
}

void RandomColorEffectWidget::setSaturation(int inSaturation)
{
    // QSlider clamps to 0..kMaximumLevel, so a value above kMaximumLevel is shown, passed to the
    // spin box and written to the effect as kMaximumLevel.
    m_sliderSaturation->setValue(inSaturation);
}

void RandomColorEffectWidget::setIntensity(int inIntensity)
{
    m_sliderIntensity->setValue(inIntensity);
}

bool RandomColorEffectWidget::setEffect(KalveraEffect *effect)
{
    auto *random = qobject_cast<KalveraRandomColorEffect *>(effect);
    if (!random)
        return false;
    // Set before the values are loaded, so the writes triggered by setSpeed or a moving slider go
    // to this new effect; a value equal to the slider's current one causes no write.
    m_effect = random;
    setSpeed(random->speed());
    setSaturation(random->saturation());
    setIntensity(random->intensity());
    return true;
}
