/*
 * Draws the horizontal colour-temperature strip and ties it to a spin box. CCTPickerWidget paints
 * end labels, an axis line, ticks and a marker over the strip that StripPickerWidget provides.
 * ColorTempSliderWidget sets both controls to the renderer's range and step and keeps them equal
 * through showCct, which blocks both. A value picked on the strip is snapped to the step before it
 * is emitted, and a value from the spin box is emitted as it is. The gradient is the renderer's
 * gradient with every stop dimmed by the current intensity.
 */
#include "colortempsliderwidget.h"

#include "chromaticityrenderer.h"
#include "solvaneresources.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QSignalBlocker>
#include <QSpinBox>
#include <QVBoxLayout>

#include <array>

namespace ZVColorPickerLib {

namespace {
constexpr int kLabelPointSize = 8;
constexpr double kLabelX = 9.0;
constexpr double kLabelRightGap = 9.9;
constexpr double kLabelBaseline = 0.45;
constexpr double kLineHeight = 0.75;
constexpr int kTickHalf = 2;
constexpr int kMarkerHalf = 5;
constexpr int kMarkerAlpha = 170;
// These temperatures get tick marks, placed through positionForValue, so a value outside the
// strip's range would land wherever that mapping puts it.
constexpr std::array<int, 10> kTicks = {10000, 6500, 5700, 5000, 4500, 4000, 3500, 3000, 2700, 2000};
} // namespace

CCTPickerWidget::CCTPickerWidget(QWidget *parent)
    : StripPickerWidget(Qt::Horizontal, parent)
{
}

void CCTPickerWidget::setIntensity(double intensity)
{
    // For example, an intensity of 0.3 gives white labels and 0.5 gives black ones.
    m_labelColour = intensity >= kDarkLabelIntensity ? QColor(Qt::black) : QColor(Qt::white);
    update();
}

void CCTPickerWidget::paintMarks(QPainter *painter)
{
    const int w = width();
    const int h = height();
    // With the strip's fixed height of 45, the axis is at y = 33 and the label baseline at y = 20.
    const int y0 = int(kLineHeight * h);
    const int baseline = int(kLabelBaseline * h);

    painter->setRenderHint(QPainter::Antialiasing, true);
    painter->setPen(m_labelColour);
    QFont font(AppResources::kArialFamily, kLabelPointSize);
    font.setWeight(QFont::Bold);
    painter->setFont(font);
    const QFontMetricsF metrics(font);
    // The maximum is labelled at the left and the minimum at the right, matching the strip's
    // descending direction.
    const QString left = QStringLiteral("%1 K").arg(maximum());
    const QString right = QStringLiteral("%1 K").arg(minimum());
    painter->drawText(QPointF(kLabelX, baseline), left);
    // The right label is right-aligned by subtracting its measured width, so it keeps the same gap
    // to the edge whatever the digits are.
    painter->drawText(QPointF(w - kLabelRightGap - metrics.horizontalAdvance(right), baseline), right);

    // Antialiasing is on for the text only; with it off, the one-pixel axis and tick lines fall on
    // whole pixels.
    painter->setRenderHint(QPainter::Antialiasing, false);
    painter->setPen(QPen(Qt::darkGray, 1, Qt::SolidLine, Qt::SquareCap, Qt::BevelJoin));
    painter->drawLine(kEndInset, y0, w - kEndInset, y0);
    for (int tick : kTicks) {
        const int x = positionForValue(tick);
        painter->drawLine(x, y0 - kTickHalf, x, y0 + kTickHalf);
    }
    // The point is offset by kMarkerHalf on both axes from the value's position on the axis; alpha
    // 170 lets the gradient show through.
    drawMarker(painter, QPoint(positionForValue(value()) - kMarkerHalf, y0 - kMarkerHalf),
               QColor(255, 255, 255, kMarkerAlpha));
}

// ---------------------------------------------------------------- ColorTempSliderWidget

ColorTempSliderWidget::ColorTempSliderWidget(QWidget *parent)
    : QWidget(parent)
{
    buildForm();
    // The spin box is built but hidden, so the strip is the only visible control; it still takes
    // part in synchronisation.
    m_spinBoxFrame->hide();
    m_minimumCct = ChromaticityRenderer::minimumCct;
    m_maximumCct = ChromaticityRenderer::maximumCct;
    m_spinBox->setRange(m_minimumCct, m_maximumCct);
    m_picker->setRange(m_minimumCct, m_maximumCct);
    m_spinBox->setSingleStep(ChromaticityRenderer::cctStep);
    m_picker->setStep(ChromaticityRenderer::cctStep);
    // Intensity 1.0 makes the labels black and matches the default m_intensity used by
    // updateGradient.
    m_picker->setIntensity(1.0);
    updateGradient();
    // The connections are made last, so the initial range and gradient set-up emits nothing.
    connect(m_picker, &CCTPickerWidget::cctChanged, this, &ColorTempSliderWidget::onCCTPickerWidgetTintChanged);
    connect(m_spinBox, &QSpinBox::valueChanged, this, &ColorTempSliderWidget::on_colorTempSpinBox_valueChanged);
}

void ColorTempSliderWidget::buildForm()
{
    setObjectName(QStringLiteral("ColorTempSliderWidget"));
    setWindowTitle(QStringLiteral("ColorTempSliderWidget"));
    resize(805, 418);
    auto *layout = new QVBoxLayout(this);
    layout->setObjectName(QStringLiteral("verticalLayout"));
    layout->setSpacing(0);
    layout->setContentsMargins(0, 0, 0, 0);
    m_picker = new CCTPickerWidget(this);
    m_picker->setObjectName(QStringLiteral("cctPickerWidget"));
    m_picker->setFixedHeight(kStripHeight);
    m_picker->setFocusPolicy(Qt::StrongFocus);
    layout->addWidget(m_picker);

    m_spinBoxFrame = new QFrame(this);
    m_spinBoxFrame->setObjectName(QStringLiteral("cctSpinBoxFrame"));
    m_spinBoxFrame->setFrameShape(QFrame::NoFrame);
    m_spinBoxFrame->setFrameShadow(QFrame::Plain);
    auto *row = new QHBoxLayout(m_spinBoxFrame);
    row->setObjectName(QStringLiteral("horizontalLayout"));
    row->setSpacing(0);
    row->setContentsMargins(0, 6, 0, 0);
    row->addStretch();
    auto *label = new QLabel(QStringLiteral("CCT"), m_spinBoxFrame);
    label->setObjectName(QStringLiteral("cctLabel"));
    QFont font(AppResources::kArialFamily);
    font.setWeight(QFont::Bold);
    label->setFont(font);
    row->addWidget(label);
    m_spinBox = new QSpinBox(m_spinBoxFrame);
    m_spinBox->setObjectName(QStringLiteral("colorTempSpinBox"));
    m_spinBox->setSuffix(QStringLiteral(" K"));
    m_spinBox->setFocusPolicy(Qt::ClickFocus);
    m_spinBox->setMinimumWidth(72);
    row->addWidget(m_spinBox);
    row->addStretch();
    layout->addWidget(m_spinBoxFrame);
}

void ColorTempSliderWidget::showCct(int cct)
{
    // Blocking both controls keeps setValue from re-entering the two slots below.
    const QSignalBlocker spinBlocker(m_spinBox);
    const QSignalBlocker pickerBlocker(m_picker);
    m_cct = cct;
    m_spinBox->setValue(cct);
    m_picker->setValue(cct);
}

void ColorTempSliderWidget::setColorTemp(int cct)
{
    showCct(cct);
}

void ColorTempSliderWidget::setIntensity(double intensity)
{
    m_intensity = intensity;
    m_picker->setIntensity(intensity);
    updateGradient();
}

void ColorTempSliderWidget::onCCTPickerWidgetTintChanged(int cct)
{
    const int step = ChromaticityRenderer::cctStep;
    // Integer division truncates toward zero; with a step of 10, a strip value of 4567 becomes
    // 4560, and the strip is moved back to it.
    showCct(cct / step * step);
    Q_EMIT colorTempChanged(m_cct);
}

void ColorTempSliderWidget::on_colorTempSpinBox_valueChanged(int value)
{
    // A spin-box value is not snapped here; it is shown and emitted unchanged.
    showCct(value);
    Q_EMIT colorTempChanged(m_cct);
}

void ColorTempSliderWidget::updateGradient()
{
    // With StretchToDeviceMode, 0..1 spans the whole strip width, so the renderer's stop positions
    // map onto the strip as given.
    QLinearGradient gradient(0, 0, 1, 0);
    gradient.setCoordinateMode(QGradient::StretchToDeviceMode);
    QGradientStops stops = ChromaticityRenderer::instance().gradient().stops();
    for (QGradientStop &stop : stops)
        stop.second = dimmedStopColor(stop.second, m_intensity);
    gradient.setStops(stops);
    m_picker->setGradient(gradient);
}

} // namespace ZVColorPickerLib
