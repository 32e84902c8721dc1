/*
 * Builds a labelled horizontal slider with a spin box and a percentage label, sized and named from
 * a Form, plus two subclasses for intensity and opacity. display() moves all three parts with
 * their signals blocked and remembers the value. A user change on either part is displayed and
 * then emitted once as valueChanged. setSliderRange changes the range and recomputes the
 * percentage of the remembered value. IntensitySliderWidget and OpacitySliderWidget forward
 * valueChanged to their own signals; intensity can also set its range.
 */
#include "percentsliderwidgets.h"

#include "colorsliderswidget.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QSlider>
#include <QSpinBox>
#include <QVBoxLayout>

namespace ZVColorPickerLib {

namespace {
constexpr int kFormWidth = 304;
constexpr int kFormHeight = 39;
constexpr int kSideMargin = 6;
constexpr int kSpinBoxWidth = 62;
constexpr int kFullValue = 255;
} // namespace

PercentSliderWidget::PercentSliderWidget(const Form &form, QWidget *parent)
    : QWidget(parent)
{
    // The prefix names every part: "intensity" gives intensityLabel, intensitySlider,
    // intensitySpinBox and intensityPercentLabel.
    const QString prefix = QString::fromLatin1(form.prefix);
    resize(kFormWidth, kFormHeight);
    auto *column = new QVBoxLayout(this);
    column->setSpacing(0);
    column->setContentsMargins(kSideMargin, 0, kSideMargin, 0);
    auto *line = new QHBoxLayout;
    line->setSpacing(form.spacing);
    m_label = new QLabel(tr(form.label), this);
    m_label->setObjectName(prefix + QStringLiteral("Label"));
    m_label->setMinimumWidth(form.labelMinimumWidth);
    m_label->setMaximumWidth(form.labelMaximumWidth);
    m_slider = new QSlider(Qt::Horizontal, this);
    m_slider->setObjectName(prefix + QStringLiteral("Slider"));
    m_slider->setRange(0, kFullValue);
    // Slider and spin box both start at the full value of 255.
    m_slider->setValue(kFullValue);
    m_slider->setFocusPolicy(Qt::ClickFocus);
    m_slider->setCursor(Qt::ArrowCursor);
    m_slider->setTickPosition(QSlider::NoTicks);
    m_slider->setMinimumWidth(form.sliderMinimumWidth);
    m_spinBox = new QSpinBox(this);
    m_spinBox->setObjectName(prefix + QStringLiteral("SpinBox"));
    m_spinBox->setFixedWidth(kSpinBoxWidth);
    m_spinBox->setRange(0, kFullValue);
    m_spinBox->setValue(kFullValue);
    m_percentLabel = new QLabel(percentText(kFullValue), this);
    m_percentLabel->setObjectName(prefix + QStringLiteral("PercentLabel"));
    m_percentLabel->setFixedWidth(form.percentLabelWidth);
    line->addWidget(m_label);
    line->addWidget(m_slider);
    line->addWidget(m_spinBox);
    line->addWidget(m_percentLabel);
    column->addLayout(line);
    connect(m_slider, &QSlider::valueChanged, this, &PercentSliderWidget::onSliderChanged);
    connect(m_spinBox, &QSpinBox::valueChanged, this, &PercentSliderWidget::onSpinBoxChanged);
}

void PercentSliderWidget::setSliderRange(int minimum, int maximum)
{
    // The new maximum is stored before the percentage text is rebuilt, so the text uses it.
    m_maximum = maximum;
    const QSignalBlocker sliderBlock(m_slider);
    const QSignalBlocker spinBlock(m_spinBox);
    m_slider->setRange(minimum, maximum);
    m_spinBox->setRange(minimum, maximum);
    m_percentLabel->setText(percentText(m_value, m_maximum));
}

void PercentSliderWidget::display(int value)
{
    // With both parts blocked, neither slot runs again, so one user change emits exactly once.
    const QSignalBlocker sliderBlock(m_slider);
    const QSignalBlocker spinBlock(m_spinBox);
    m_slider->setValue(value);
    m_spinBox->setValue(value);
    m_percentLabel->setText(percentText(value, m_maximum));
    // The value is remembered so that a range change can recompute its percentage.
    m_value = value;
}

void PercentSliderWidget::setValue(int value)
{
    // Programmatic values are shown without emitting valueChanged.
    display(value);
}

void PercentSliderWidget::onSliderChanged(int value)
{
    display(value);
    Q_EMIT valueChanged(value);
}

void PercentSliderWidget::onSpinBoxChanged(int value)
{
    display(value);
    Q_EMIT valueChanged(value);
}

// ---------------------------------------------------------------- the two widgets

IntensitySliderWidget::IntensitySliderWidget(QWidget *parent)
    : PercentSliderWidget({"intensity", QT_TR_NOOP("Intensity:"), 3, 54, 54, 0, 48}, parent)
{
    // valueChanged is forwarded as intensityChanged.
    connect(this, &PercentSliderWidget::valueChanged, this, &IntensitySliderWidget::intensityChanged);
}

void IntensitySliderWidget::setRange(int minimum, int maximum)
{
    // The bounds are stored here and also applied to the slider and spin box through
    // setSliderRange.
    m_minimum = minimum;
    m_maximum = maximum;
    setSliderRange(minimum, maximum);
}

OpacitySliderWidget::OpacitySliderWidget(QWidget *parent)
    : PercentSliderWidget({"opacity", QT_TR_NOOP("Opacity:"), 2, 56, 58, 55, 58}, parent)
{
    label()->setToolTip(tr("Opacity"));
    // valueChanged is forwarded as opacityChanged.
    connect(this, &PercentSliderWidget::valueChanged, this, &OpacitySliderWidget::opacityChanged);
}

} // namespace ZVColorPickerLib
