/*
 * Builds and synchronises the two three-row slider groups of the RGB page. The base class lays out
 * each row from a RowSpec and keeps the raw components in m_components. A user move reaches
 * applyValue, which mirrors the value into the row's other control, stores it and emits
 * colorChanged with the subclass's composedColor(). setColor goes through showComponents instead,
 * which updates the controls but emits nothing. The RGB subclass converts fractions to 0..255,
 * while the HSB subclass keeps a grey's hue of -1 as a component but shows 0.
 */
#include "colorsliderswidget.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QSlider>
#include <QSpinBox>
#include <QVBoxLayout>

#include <cmath>

namespace ZVColorPickerLib {

namespace {
constexpr int kFormWidth = 304;
constexpr int kFormHeight = 96;
constexpr int kSideMargin = 6;
constexpr int kRowSpacing = 3;
constexpr int kLabelMinimumWidth = 14;
constexpr int kSpinBoxWidth = 62;
constexpr int kFourthLabelWidth = 58;
const char *const kRowLayoutNames[] = {"horizontalLayout", "horizontalLayout_4", "horizontalLayout_5"};

// Scales a 0..1 fraction to 0..255 with rounding; for example, 0.5 gives 127.5, which rounds to
// 128.
int to8Bit(double fraction)
{
    return int(std::lround(fraction * 255.0)); // halves away from zero
}
} // namespace

// For example, 128 of 255 gives 50.196…, which prints as "50.2%"; a maximum of 0 or less prints
// "0.0%" rather than dividing by zero.
QString percentText(int value, int maximum)
{
    const double percent = maximum > 0 ? double(value) / maximum * 100.0 : 0.0;
    return QStringLiteral("%1%").arg(percent, 0, 'f', 1);
}

// ---------------------------------------------------------------- ColorSlidersWidget

ColorSlidersWidget::ColorSlidersWidget(QWidget *parent)
    : QWidget(parent)
{
}

// Only the constructors call this, once, before any connection is made, because slider() and
// spinBox() return null until it has filled m_rows.
void ColorSlidersWidget::buildForm(const char *title, const RowSpec (&rows)[kRows])
{
    setWindowTitle(QString::fromLatin1(title));
    resize(kFormWidth, kFormHeight);
    auto *column = new QVBoxLayout(this);
    column->setObjectName(QStringLiteral("verticalLayout"));
    column->setSpacing(0);
    column->setContentsMargins(kSideMargin, 0, kSideMargin, 0);
    for (int i = 0; i < kRows; ++i) {
        const RowSpec &spec = rows[i];
        const QString prefix = QString::fromLatin1(spec.prefix);
        auto *line = new QHBoxLayout;
        // The row index picks one of three fixed layout names, so kRows must not exceed the length
        // of kRowLayoutNames.
        line->setObjectName(QString::fromLatin1(kRowLayoutNames[i]));
        line->setSpacing(kRowSpacing);
        auto *label = new QLabel(tr(spec.label), this);
        label->setObjectName(prefix + QStringLiteral("Label"));
        label->setToolTip(tr(spec.toolTip));
        label->setMinimumWidth(kLabelMinimumWidth);
        Row &row = m_rows[i];
        row.slider = new QSlider(Qt::Horizontal, this);
        row.slider->setObjectName(prefix + QStringLiteral("Slider"));
        row.slider->setFocusPolicy(Qt::ClickFocus);
        row.slider->setTickPosition(QSlider::NoTicks);
        row.slider->setRange(0, spec.maximum);
        row.spinBox = new QSpinBox(this);
        row.spinBox->setObjectName(prefix + QStringLiteral("SpinBox"));
        row.spinBox->setFixedWidth(kSpinBoxWidth);
        row.spinBox->setRange(0, spec.maximum);
        row.spinBox->setSuffix(QString::fromUtf8(spec.suffix));
        // A typed number is taken once, on Return or leaving the box, not per digit.
        row.spinBox->setKeyboardTracking(false);
        auto *fourth = new QLabel(this);
        fourth->setObjectName(prefix + (spec.percent ? QStringLiteral("PercentLabel") : QStringLiteral("SpacerLabel")));
        fourth->setFixedWidth(kFourthLabelWidth);
        if (spec.percent) {
            row.percentLabel = fourth;
            // Starts at the maximum's percentage; for a row whose maximum is 255 this shows
            // "100.0%" until the first showComponents or applyValue.
            fourth->setText(percentText(spec.maximum));
        }
        line->addWidget(label);
        line->addWidget(row.slider);
        line->addWidget(row.spinBox);
        line->addWidget(fourth);
        column->addLayout(line);
    }
}

QSlider *ColorSlidersWidget::slider(int row) const
{
    return m_rows[row].slider;
}

QSpinBox *ColorSlidersWidget::spinBox(int row) const
{
    return m_rows[row].spinBox;
}

void ColorSlidersWidget::blockControls(bool block)
{
    for (Row &row : m_rows) {
        row.slider->blockSignals(block);
        row.spinBox->blockSignals(block);
    }
}

// Both the slider and the spin box of a row call this, so the one that did not move is brought to
// the new value here.
void ColorSlidersWidget::applyValue(int index, int value)
{
    Row &row = m_rows[index];
    // Without blocking, setting the counterpart control would call back into applyValue and emit
    // colorChanged a second time.
    blockControls(true);
    row.slider->setValue(value);
    row.spinBox->setValue(value);
    if (row.percentLabel)
        row.percentLabel->setText(percentText(value));
    // The component is stored before the emit so that composedColor() already sees the new value.
    m_components[index] = value;
    blockControls(false);
    Q_EMIT colorChanged(composedColor());
}

// Takes the component and displayed values separately, because for a grey's hue the stored value
// is -1 while the slider can only show 0.
void ColorSlidersWidget::showComponents(const int (&components)[kRows], const int (&shown)[kRows])
{
    blockControls(true);
    for (int i = 0; i < kRows; ++i) {
        m_components[i] = components[i];
        m_rows[i].slider->setValue(shown[i]);
        m_rows[i].spinBox->setValue(shown[i]);
        if (m_rows[i].percentLabel)
            m_rows[i].percentLabel->setText(percentText(shown[i]));
    }
    blockControls(false);
}

// ---------------------------------------------------------------- RgbSlidersWidget

RgbSlidersWidget::RgbSlidersWidget(QWidget *parent)
    : ColorSlidersWidget(parent)
{
    static const RowSpec rows[kRows] = {
        {"red", QT_TR_NOOP("R:"), QT_TR_NOOP("Red"), 255, "", true},
        {"green", QT_TR_NOOP("G:"), QT_TR_NOOP("Green"), 255, "", true},
        {"blue", QT_TR_NOOP("B:"), QT_TR_NOOP("Blue"), 255, "", true},
    };
    buildForm("RgbSlidersWidget", rows);
    connect(slider(0), &QSlider::valueChanged, this, &RgbSlidersWidget::onRedSliderChanged);
    connect(slider(1), &QSlider::valueChanged, this, &RgbSlidersWidget::onGreenSliderChanged);
    connect(slider(2), &QSlider::valueChanged, this, &RgbSlidersWidget::onBlueSliderChanged);
    // The spin boxes have keyboard tracking off, so a typed number reaches applyValue only once
    // the edit is committed.
    connect(spinBox(0), &QSpinBox::valueChanged, this, &RgbSlidersWidget::onRedSpinBoxChanged);
    connect(spinBox(1), &QSpinBox::valueChanged, this, &RgbSlidersWidget::onGreenSpinBoxChanged);
    connect(spinBox(2), &QSpinBox::valueChanged, this, &RgbSlidersWidget::onBlueSpinBoxChanged);
    // The controls are blocked during this call, so showing the initial white emits nothing even
    // though the slots are already connected.
    showComponents({255, 255, 255}, {255, 255, 255});
}

void RgbSlidersWidget::setColor(const ZVColor &color)
{
    // For example, a red fraction of 1.0 gives 255 and one of 0.2 gives 51, which both the
    // components and the controls receive.
    const int values[kRows] = {to8Bit(color.redF()), to8Bit(color.greenF()), to8Bit(color.blueF())};
    showComponents(values, values);
}

ZVColor RgbSlidersWidget::composedColor() const
{
    return ZVColor::fromRgb(uint(m_components[0]), uint(m_components[1]), uint(m_components[2]), 255, 0);
}

// ---------------------------------------------------------------- HsbSlidersWidget

HsbSlidersWidget::HsbSlidersWidget(QWidget *parent)
    : ColorSlidersWidget(parent)
{
    static const RowSpec rows[kRows] = {
        {"hue", QT_TR_NOOP("H:"), QT_TR_NOOP("Hue"), 359, "\u00B0", false},
        {"saturation", QT_TR_NOOP("S:"), QT_TR_NOOP("Saturation"), 255, "", true},
        {"brightness", QT_TR_NOOP("V:"), QT_TR_NOOP("Value/Brightness"), 255, "", true},
    };
    buildForm("HsbSlidersWidget", rows);
    connect(slider(0), &QSlider::valueChanged, this, &HsbSlidersWidget::onHueSliderChanged);
    connect(slider(1), &QSlider::valueChanged, this, &HsbSlidersWidget::onSaturationSliderChanged);
    connect(slider(2), &QSlider::valueChanged, this, &HsbSlidersWidget::onBrightnessSliderChanged);
    connect(spinBox(0), &QSpinBox::valueChanged, this, &HsbSlidersWidget::onHueSpinBoxChanged);
    connect(spinBox(1), &QSpinBox::valueChanged, this, &HsbSlidersWidget::onSaturationSpinBoxChanged);
    connect(spinBox(2), &QSpinBox::valueChanged, this, &HsbSlidersWidget::onBrightnessSpinBoxChanged);
    // Starts as hue 0 with full saturation and brightness, emitting nothing.
    showComponents({0, 255, 255}, {0, 255, 255});
}

void HsbSlidersWidget::setColor(const ZVColor &color)
{
    const ZVColor hsv = color.toHsv();
    const int hue = hsv.hue(); // -1 for a grey, shown as 0
    const int values[kRows] = {hue, to8Bit(hsv.saturationF()), to8Bit(hsv.valueF())};
    // Only the displayed hue is clamped to 0; the component keeps -1, so composedColor() still
    // passes -1 as the hue.
    showComponents(values, {std::max(hue, 0), values[1], values[2]});
}

ZVColor HsbSlidersWidget::composedColor() const
{
    // The hue stays -1 for a grey until the hue row itself is moved, even if the saturation or
    // brightness rows change.
    return ZVColor::fromHsv(m_components[0], uint(m_components[1]), uint(m_components[2]), 255, 0);
}

} // namespace ZVColorPickerLib
