/*
 * Draws the vertical tint strip and translates between strip positions and tint values.
 * TintPickerWidget paints a centre axis, small zero ticks and a marker over StripPickerWidget.
 * ColorTintSliderWidget keeps the strip and its hidden spin box in step, converts a picked
 * position to a tint value with tintForPosition before emitting colorTintChanged, and maps an
 * incoming tint value back to a position in setTint. Its gradient runs from the colour at the
 * current temperature's tint limit at the top, through white in the middle, to the colour at the
 * minimum tint at the bottom, each dimmed by an intensity.
 */
#include "colortintsliderwidget.h"

#include "chromaticityrenderer.h"
#include "solvaneresources.h"

#include <QLabel>
#include <QPainter>
#include <QSignalBlocker>
#include <QSpinBox>
#include <QVBoxLayout>

#include <cmath>

namespace ZVColorPickerLib {

namespace {
constexpr int kZeroTickStart = 4;
constexpr int kZeroTickLength = 3;
constexpr int kMarkerHalf = 5;
constexpr int kInitialRange = 10;
} // namespace

TintPickerWidget::TintPickerWidget(QWidget *parent)
    : StripPickerWidget(Qt::Vertical, parent)
{
}

void TintPickerWidget::paintMarks(QPainter *painter)
{
    const int w = width();
    const int h = height();
    painter->setRenderHint(QPainter::Antialiasing, false);
    painter->setPen(QPen(Qt::darkGray, 1));
    painter->drawLine(w / 2, kEndInset, w / 2, h - kEndInset);
    painter->drawLine(kZeroTickStart, h / 2, kZeroTickStart + kZeroTickLength, h / 2);
    // The right zero tick mirrors the left one; with a strip width of 35 it spans x = 27..30.
    painter->drawLine(w - kZeroTickStart - 4, h / 2, w - kZeroTickStart - 1, h / 2);
    // The marker sits on the centre axis at the height of the current position, offset by
    // kMarkerHalf in both directions.
    drawMarker(painter, QPoint(w / 2 - kMarkerHalf, positionForValue(value()) - kMarkerHalf), Qt::white);
}

// ---------------------------------------------------------------- ColorTintSliderWidget

ColorTintSliderWidget::ColorTintSliderWidget(QWidget *parent)
    : QWidget(parent)
{
    buildForm();
    // Only the strip is shown; the spin box still mirrors every position.
    m_spinBox->hide();
    const QColor grey(Qt::darkGray);
    m_picker->setStyleSheet(
        QStringLiteral("color: rgb(%1, %2, %3)").arg(grey.red()).arg(grey.green()).arg(grey.blue()));
    // The starting range is ±10 positions until the page calls setTintRange.
    setTintRange(-kInitialRange, kInitialRange);
    // The gradient is all white until setColorTemp, setIntensity or setCctAndIntensity calls
    // updateGradient.
    QLinearGradient gradient(0, 0, 0, 1);
    gradient.setCoordinateMode(QGradient::StretchToDeviceMode);
    gradient.setColorAt(0.0, Qt::white);
    gradient.setColorAt(0.5, Qt::white);
    gradient.setColorAt(1.0, Qt::white);
    m_picker->setGradient(gradient);
    m_spinBox->setSingleStep(1);
    connect(m_picker, &TintPickerWidget::tintChanged, this, &ColorTintSliderWidget::onTintPickerWidgetTintChanged);
    connect(m_spinBox, &QSpinBox::valueChanged, this, &ColorTintSliderWidget::on_colorTintSpinBox_valueChanged);
}

void ColorTintSliderWidget::buildForm()
{
    setObjectName(QStringLiteral("ColorTintSliderWidget"));
    setWindowTitle(QStringLiteral("ColorTintSliderWidget"));
    resize(697, 419);
    auto *layout = new QVBoxLayout(this);
    layout->setObjectName(QStringLiteral("verticalLayout"));
    layout->setSpacing(3);
    layout->setContentsMargins(0, 0, 0, 0);
    m_label = new QLabel(QStringLiteral("Tint"), this);
    m_label->setObjectName(QStringLiteral("tintLabel"));
    QFont font(AppResources::kArialFamily);
    font.setWeight(QFont::Bold);
    m_label->setFont(font);
    m_label->setAlignment(Qt::AlignCenter);
    m_label->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    layout->addWidget(m_label);
    m_picker = new TintPickerWidget(this);
    m_picker->setObjectName(QStringLiteral("tintPickerWidget"));
    m_picker->setFixedWidth(kStripWidth);
    m_picker->setFocusPolicy(Qt::StrongFocus);
    layout->addWidget(m_picker);
    m_spinBox = new QSpinBox(this);
    m_spinBox->setObjectName(QStringLiteral("colorTintSpinBox"));
    m_spinBox->setMinimumWidth(36);
    m_spinBox->setMaximumWidth(40);
    m_spinBox->setFocusPolicy(Qt::ClickFocus);
    layout->addWidget(m_spinBox);
}

void ColorTintSliderWidget::setTintRange(int minimum, int maximum)
{
    m_minimumPosition = minimum;
    m_maximumPosition = maximum;
    // Only the spin box is blocked, because a new range can clamp its value and that would
    // otherwise reach on_colorTintSpinBox_valueChanged.
    const QSignalBlocker blocker(m_spinBox);
    m_spinBox->setRange(minimum, maximum);
    m_picker->setRange(minimum, maximum);
}

int ColorTintSliderWidget::tintForPosition(int position) const
{
    // Zero and negative positions are scaled against the minimum side, and positive ones against
    // the maximum side.
    if (position <= 0) {
        // This guards the division when the range has no negative side.
        if (m_minimumPosition == 0)
            return 0;
        return int(std::floor(double(ChromaticityRenderer::minimumTint) * position / m_minimumPosition + 0.5));
    }
    // With a range of ±50 and tints of ±32767, position 25 gives 16383.5 + 0.5, which floors to
    // 16384, and position -25 gives floor(-16383.0) = -16383, because floor(x + 0.5) rounds halves
    // upward.
    return int(std::floor(double(ChromaticityRenderer::maximumTint) * position / m_maximumPosition + 0.5));
}

void ColorTintSliderWidget::setTint(int tintValue)
{
    m_tint = tintValue;
    // Both signs are scaled by the maximum side; for example, tint 16384 at a maximum of 50 gives
    // 25.0012 + 0.5, which floors to 25.
    const int position =
        int(std::floor(double(m_maximumPosition) * tintValue / ChromaticityRenderer::maximumTint + 0.5));
    // m_tint keeps the exact value passed in, not the value of the rounded position, and the
    // blockers keep either control from emitting.
    const QSignalBlocker spinBlocker(m_spinBox);
    const QSignalBlocker pickerBlocker(m_picker);
    m_spinBox->setValue(position);
    m_picker->setValue(position);
}

void ColorTintSliderWidget::emitPosition(int position)
{
    m_tint = tintForPosition(position);
    Q_EMIT colorTintChanged(m_tint);
}

// The value received is a strip position, not a tint value; it is converted only in emitPosition.
void ColorTintSliderWidget::onTintPickerWidgetTintChanged(int tint)
{
    {
        const QSignalBlocker spinBlocker(m_spinBox);
        const QSignalBlocker pickerBlocker(m_picker);
        m_picker->setValue(tint);
        m_spinBox->setValue(tint);
    }
    emitPosition(tint);
}

void ColorTintSliderWidget::on_colorTintSpinBox_valueChanged(int position)
{
    {
        // The spin box already holds this position, so only the strip needs to follow it.
        const QSignalBlocker pickerBlocker(m_picker);
        m_picker->setValue(position);
    }
    emitPosition(position);
}

void ColorTintSliderWidget::setColorTemp(int cct)
{
    m_cct = cct;
    updateGradient(cct, m_intensity);
}

void ColorTintSliderWidget::setIntensity(double intensity)
{
    m_intensity = intensity;
    updateGradient(m_cct, intensity);
}

void ColorTintSliderWidget::setCctAndIntensity(int cct, double Y)
{
    m_cct = cct;
    // Because m_intensity is left unchanged, a later setColorTemp redraws with the stored
    // intensity rather than with Y.
    updateGradient(cct, Y);
}

void ColorTintSliderWidget::updateGradient(int cct, double intensity)
{
    const ChromaticityRenderer &renderer = ChromaticityRenderer::instance();
    QLinearGradient gradient(0, 0, 0, 1);
    gradient.setCoordinateMode(QGradient::StretchToDeviceMode);
    // The top stop uses the renderer's tint limit for this temperature and the bottom stop uses
    // the fixed minimum tint, so the two ends need not be symmetric.
    gradient.setColorAt(0.0, dimmedStopColor(renderer.colorAtCctTint(cct, renderer.tintLimitForCct(cct)), intensity));
    gradient.setColorAt(0.5, dimmedStopColor(Qt::white, intensity));
    gradient.setColorAt(1.0, dimmedStopColor(renderer.colorAtCctTint(cct, ChromaticityRenderer::minimumTint),
                                             intensity));
    m_picker->setGradient(gradient);
}

} // namespace ZVColorPickerLib
