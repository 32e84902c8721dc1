#pragma once

#include "colorselectorwidget.h"

#include <QRectF>

namespace ZVColorPickerLib {

// The hue/saturation spectrum at the current brightness: hue left to right,
// saturation falling top to bottom, darkened by the brightness; a light
// rectangle marks the part of the spectrum the zoom grid shows.
class HsbSpectrumWidget : public GradientColorSelectorWidget
{
    Q_OBJECT

public:
    // A mouse pick never reaches hue 1.0 (which is hue 0 again).
    static constexpr double kMaximumPickedHue = 0.9999;

    explicit HsbSpectrumWidget(QWidget *parent = nullptr);

    void setColor(const ZVColor &color) override;
    void stepLeft() override;
    void stepRight() override;
    void pickAt(const QPoint &position) override;

    void setZoomAreaVisible(bool visible);
    bool zoomAreaVisible() const { return m_zoomAreaVisible; }
    QRectF zoomArea() const { return m_zoomArea; }

public Q_SLOTS:
    void setZoomArea(QRectF zoomArea);

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    void drawBrightnessOverlay(QPainter *painter);
    void drawZoomRect(QPainter *painter);
    void drawSpectrumMarker(QPainter *painter);

    QRectF m_zoomArea;
    bool m_zoomAreaVisible = false;
};

} // namespace ZVColorPickerLib
