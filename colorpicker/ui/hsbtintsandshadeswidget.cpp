/*
 * Paints the tints and shades of the current hue for a GradientColorSelectorWidget, with
 * brightness running left to right and saturation falling top to bottom. Mouse picks set
 * saturation and brightness together and keep the hue. The arrow keys step the brightness only.
 * paintEvent lays the pure hue fading downward, then black fading to clear white across, then the
 * marker, and finally either a grey overlay when disabled or the focus frame.
 */
#include "hsbtintsandshadeswidget.h"

#include <QLinearGradient>
#include <QPainter>

#include <algorithm>

namespace ZVColorPickerLib {

namespace {
constexpr int kDisabledShade = 100;
} // namespace

HsbTintsAndShadesWidget::HsbTintsAndShadesWidget(QWidget *parent)
    : GradientColorSelectorWidget(parent)
{
    setAttribute(Qt::WA_MouseTracking);
}

void HsbTintsAndShadesWidget::setColor(const ZVColor &color)
{
    // hueF is −1 for a grey; clamping it to 0 selects red for the gradient.
    setHueValue(std::clamp(color.hueF(), 0.0, 1.0)); // a grey shows the reds
    setSaturationValue(color.saturationF());
    setBrightnessValue(color.valueF());
    update();
}

void HsbTintsAndShadesWidget::stepLeft()
{
    setHsv(hue(), saturation(), brightness() - kKeyStep);
}

void HsbTintsAndShadesWidget::stepRight()
{
    setHsv(hue(), saturation(), brightness() + kKeyStep);
}

void HsbTintsAndShadesWidget::pickAt(const QPoint &position)
{
    const QRect area = gradientRect();
    if (area.isEmpty())
        return; // too small to show an area: nothing to pick (and no division by its size)
    const double w = area.width();
    const double h = area.height();
    const double pickedBrightness =
        std::clamp(std::min<double>(position.x() - area.x(), w) / w, 0.0, kMaximumPickedBrightness);
    const double pickedSaturation = std::clamp(1.0 - std::min<double>(position.y() - area.y(), h) / h, 0.0, 1.0);
    setHsv(hue(), pickedSaturation, pickedBrightness);
}

void HsbTintsAndShadesWidget::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setTransform(gradientTransform());
    painter.setClipRect(rect());
    painter.setPen(Qt::NoPen);

    // The hue at full saturation and value is the top colour; fading it to transparent downward
    // lowers the saturation.
    const QColor pure = QColor::fromHsvF(float(hue()), 1, 1, 1);
    QColor clear = pure;
    clear.setAlpha(0);
    QLinearGradient tints(0, 0, 0, 1);
    tints.setCoordinateMode(QGradient::StretchToDeviceMode);
    tints.setColorAt(0, pure);
    tints.setColorAt(1, clear);
    painter.fillRect(rect(), tints);

    QLinearGradient shades(0, 0, 1, 0);
    shades.setCoordinateMode(QGradient::StretchToDeviceMode);
    // Opaque black at the left, clear at the right: the left edge is brightness 0.
    shades.setColorAt(0, QColor(0, 0, 0, 255));
    shades.setColorAt(1, QColor(255, 255, 255, 0));
    painter.fillRect(rect(), shades);
    drawFrame(&painter);

    const QRect area = gradientRect();
    // Offsets are truncated by int, and any negative offset is lifted to 0 so the marker stays
    // inside the area.
    drawMarker(&painter, QPoint(area.x() + int(std::max(area.width() * brightness(), 0.0)),
                                area.y() + int(std::max(area.height() * (1.0 - saturation()), 0.0))));
    // The disabled overlay comes after the marker, so it dims the marker as well.
    if (!isEnabled()) {
        painter.setPen(Qt::NoPen);
        painter.setBrush(QColor(0, 0, 0, kDisabledShade));
        QRect shaded = painter.viewport();
        adjustFrameRect(shaded);
        painter.drawRect(shaded);
    } else {
        paintFocusFrameIfFocused(&painter);
    }
}

} // namespace ZVColorPickerLib
