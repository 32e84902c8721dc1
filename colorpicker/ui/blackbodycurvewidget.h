#pragma once

#include "colorselectorwidget.h"

#include <QImage>
#include <QPointF>

#include <memory>

namespace ZVColorPickerLib {

// The White page's crop of the CIE 1931 xy diagram: the renderer's picture
// with the display's red-green cut-off, the black-body locus and the labelled
// iso-temperature lines drawn in, scaled to the widget. A click or drag picks
// a white; a pick outside the white gamut lands on the nearest gamut point.
// Arrow keys and the page's nudges move the point by small xy distances. The
// picture darkens with the white's intensity, and a white the page marks as
// out of range shows the "Outside White Range" warning until the next pick.
class BlackBodyCurveWidget : public ColorSelectorWidget
{
    Q_OBJECT

public:
    static constexpr double kKeyStep = 0.002;
    static constexpr double kRetryStep = 0.005;
    static constexpr int kWarningIconSize = 20;

    explicit BlackBodyCurveWidget(QWidget *parent = nullptr);
    ~BlackBodyCurveWidget() override;

    void drawFocusFrame(QPainter *painter, const QRect &rect) override;

    // Shows a white; emits nothing. A point outside the gamut is moved in.
    void setColor(const ZVColor &color, bool inRange);
    // Shows the white of a temperature and tint (positive tints capped).
    void setCctTint(int cct, int tint);
    void setIntensity(double intensity);
    double intensity() const { return m_intensity; }
    bool inRange() const { return m_inRange; }
    QPointF xy() const { return QPointF(m_x, m_y); }

    void nudgeTowardRed(double distance);
    void nudgeTowardGreen(double distance);
    void nudgeTowardBlue(double distance);

    // Geometry of the scaled picture in the widget.
    QPoint widgetPointForXy(double x, double y) const;
    QPointF xyForWidgetPoint(const QPoint &point) const;
    bool containsWidgetPoint(const QPoint &point) const;
    QRect imageRect() const;
    const QImage &scaledImage() const { return m_scaledImage; }
    const QImage &diagram() const { return *m_diagram; }
    // Diameter of the marker: the locus distance from 2700 K to 2800 K.
    int markerDiameter() const;

Q_SIGNALS:
    void colorChanged(ZVColor color);

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;

private:
    void prepareDiagram();
    void paintGamutEdge(QPainter *painter);
    void paintLocus(QPainter *painter);
    void paintIsoTemperatureLines(QPainter *painter);
    void rescale();
    QPoint offset() const;
    QPoint diagramPixelForWidgetPoint(const QPoint &point) const;
    void moveIntoGamut(const QPoint &widgetPoint);
    void pickAt(const QPoint &point);
    // Picks `distance` from the current point toward where the line to
    // `target` crosses the edge from `edgeStart` to `edgeEnd`; false when it
    // does not cross.
    bool stepToward(const QPointF &target, const QPointF &edgeStart, const QPointF &edgeEnd, double distance);
    void arrowStep(const QPointF &target, const QPointF &edgeStart, const QPointF &edgeEnd);
    void paintOverlay(QPainter *painter, double intensity);
    void paintWarning(QPainter *painter);
    void paintMarker(QPainter *painter);

    QImage m_scaledImage;
    double m_x = 0.0;
    double m_y = 0.0;
    bool m_dragging = false;
    std::unique_ptr<QImage> m_diagram;
    double m_intensity = 1.0;
    bool m_inRange = true;
    std::unique_ptr<QImage> m_warningIcon;
};

} // namespace ZVColorPickerLib
