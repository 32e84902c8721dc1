/*
 * Paints the hue/saturation field of a GradientColorSelectorWidget and turns mouse positions and
 * arrow keys back into HSV. setColor stores the three components through the base class setters.
 * Picks and arrow steps go through setHsv and keep the brightness as it is. paintEvent lays a hue
 * gradient across and a white fade downward, then a black overlay whose opacity follows the
 * brightness, then the zoom rectangle and the marker. m_zoomArea is held as fractions of the
 * gradient area, and setZoomArea repaints only when it really changes.
 */
#include "hsbspectrumwidget.h"

#include <QLinearGradient>
#include <QPainter>

#include <algorithm>
#include <cmath>

namespace ZVColorPickerLib {

namespace {
constexpr int kHueStops = 360;
constexpr int kDisabledShade = 100;
constexpr int kZoomRectFillAlpha = 40;

// Rounds halves upward for negative values too: −1.5 gives −1 here, where std::round would give
// −2.
int roundHalfUp(double value)
{
    return int(std::floor(value + 0.5));
}
} // namespace

HsbSpectrumWidget::HsbSpectrumWidget(QWidget *parent)
    : GradientColorSelectorWidget(parent)
{
    // Mouse tracking delivers move events without a pressed button.
    setAttribute(Qt::WA_MouseTracking);
}

void HsbSpectrumWidget::setColor(const ZVColor &color)
{
    setHueValue(color.hueF()); // -1 for a grey puts the marker at the left edge
    setSaturationValue(color.saturationF());
    setBrightnessValue(color.valueF());
    update();
}

void HsbSpectrumWidget::stepLeft()
{
    // The left and right arrows move only the hue, by kKeyStep.
    setHsv(hue() - kKeyStep, saturation(), brightness());
}

void HsbSpectrumWidget::stepRight()
{
    setHsv(hue() + kKeyStep, saturation(), brightness());
}

void HsbSpectrumWidget::pickAt(const QPoint &position)
{
    const QRect area = gradientRect();
    if (area.isEmpty())
        return; // too small to show an area: nothing to pick (and no division by its size)
    const double w = area.width();
    const double h = area.height();
    // The x offset across the area becomes the hue. With the area at x 10 and width 200, a mouse
    // at 110 gives 100/200 = 0.5. Any point right of the area is capped at 1.0 by min and then at
    // 0.9999 by clamp, and any point left of it clamps to 0.
    const double pickedHue = std::clamp(std::min<double>(position.x() - area.x(), w) / w, 0.0, kMaximumPickedHue);
    // Y is inverted, so the top means saturation 1 and the bottom 0. With a height of 100, an
    // offset of 25 gives 1 − 0.25 = 0.75.
    const double pickedSaturation = std::clamp(1.0 - std::min<double>(position.y() - area.y(), h) / h, 0.0, 1.0);
    setHsv(pickedHue, pickedSaturation, brightness());
}

void HsbSpectrumWidget::setZoomAreaVisible(bool visible)
{
    m_zoomAreaVisible = visible;
    update();
}

void HsbSpectrumWidget::setZoomArea(QRectF zoomArea)
{
    // qFuzzyCompare is relative, so it never matches 0 against even a tiny value. Shifting both
    // sides by 1 makes coordinates near zero compare sensibly. An area that has not changed skips
    // the repaint.
    if (qFuzzyCompare(zoomArea.x() + 1, m_zoomArea.x() + 1) && qFuzzyCompare(zoomArea.y() + 1, m_zoomArea.y() + 1)
        && qFuzzyCompare(zoomArea.width() + 1, m_zoomArea.width() + 1)
        && qFuzzyCompare(zoomArea.height() + 1, m_zoomArea.height() + 1))
        return;
    m_zoomArea = zoomArea;
    update();
}

void HsbSpectrumWidget::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setTransform(gradientTransform());
    painter.setClipRect(rect());
    painter.setPen(Qt::NoPen);

    // In StretchToDeviceMode the 0..1 coordinates span the painted device, so the 360 stops, one
    // per degree, run across the full width.
    QLinearGradient hues(0, 0, 1, 0);
    hues.setCoordinateMode(QGradient::StretchToDeviceMode);
    for (int i = 0; i < kHueStops; ++i)
        hues.setColorAt(double(i) / kHueStops, QColor::fromHsv(i, 255, 255, 255));
    painter.fillRect(rect(), hues);

    // White rising from transparent at the top to opaque at the bottom makes saturation fall
    // downward.
    QLinearGradient whites(0, 0, 0, 1);
    whites.setCoordinateMode(QGradient::StretchToDeviceMode);
    whites.setColorAt(0, QColor(255, 255, 255, 0));
    whites.setColorAt(1, QColor(255, 255, 255, 255));
    painter.fillRect(rect(), whites);
    drawFrame(&painter);

    // When enabled, the darkening goes under the zoom rectangle and the marker so they stay
    // bright. When disabled, the fixed grey overlay is painted last and dims them too, and no
    // focus frame is drawn.
    if (isEnabled()) {
        drawBrightnessOverlay(&painter);
        drawZoomRect(&painter);
        drawSpectrumMarker(&painter);
        paintFocusFrameIfFocused(&painter);
    } else {
        drawZoomRect(&painter);
        drawSpectrumMarker(&painter);
        drawBrightnessOverlay(&painter);
    }
}

void HsbSpectrumWidget::drawBrightnessOverlay(QPainter *painter)
{
    // When enabled, alpha = 255 − brightness × 255: brightness 1 gives 0, fully transparent; 0.5
    // gives 127, since int truncates 127.5; 0 gives 255, solid black.
    const int alpha = isEnabled() ? int(255 - brightness() * 255) : kDisabledShade;
    painter->save();
    painter->setPen(QPen());
    painter->setBrush(QColor(0, 0, 0, alpha));
    QRect area = painter->viewport();
    adjustFrameRect(area);
    painter->drawRect(area);
    painter->restore();
}

void HsbSpectrumWidget::drawZoomRect(QPainter *painter)
{
    if (!m_zoomAreaVisible)
        return;
    const QRect area = gradientRect();
    const double w = area.width();
    const double h = area.height();
    // Fractions are scaled to the gradient area and rounded. With the area at x 5 and width 200, a
    // zoom left of 0.25 gives 5 + 50 − 1 = 54.
    const QPoint topLeft(area.x() + roundHalfUp(w * m_zoomArea.left()) - 1,
                         area.y() + roundHalfUp(h * m_zoomArea.top()) - 1);
    const QPoint bottomRight(area.x() + roundHalfUp(w * m_zoomArea.right()) - 1,
                             area.y() + roundHalfUp(h * m_zoomArea.bottom()));
    painter->save();
    // The corners were computed in widget pixels from gradientRect, so the gradient transform is
    // dropped while the rectangle is drawn.
    painter->resetTransform();
    painter->setPen(QPen(Qt::lightGray, 1, Qt::SolidLine, Qt::SquareCap, Qt::BevelJoin));
    painter->setBrush(QColor(255, 255, 255, kZoomRectFillAlpha));
    painter->setRenderHint(QPainter::Antialiasing, true);
    painter->drawRect(QRect(topLeft, bottomRight));
    painter->restore();
}

void HsbSpectrumWidget::drawSpectrumMarker(QPainter *painter)
{
    const QRect area = gradientRect();
    // Hue × width gives the marker's x: hue 0.5 over 200 pixels gives 100. A grey's hue of −1
    // gives −200, which the check below lifts to the left edge.
    int dx = roundHalfUp(area.width() * hue());
    int dy = roundHalfUp(area.height() * (1.0 - saturation()));
    // Any offset under 1, negative ones included, is pinned to the area's edge.
    if (dx < 1)
        dx = 0;
    if (dy < 1)
        dy = 0;
    drawMarker(painter, QPoint(area.x() + dx, area.y() + dy));
}

} // namespace ZVColorPickerLib
