#pragma once

#include "colorselectorwidget.h"

#include <QLinearGradient>

namespace ZVColorPickerLib {

// A one-dimensional value strip of the White page: a gradient with a round
// marker at the value, picked along its length by the mouse and moved by the
// arrow keys and the wheel. The largest value lies at the start (left or
// top), 11 pixels in from the edge. setValue emits nothing; every user
// action emits valuePicked's signal in the subclass.
class StripPickerWidget : public ColorSelectorWidget
{
    Q_OBJECT

public:
    static constexpr int kEndInset = 11;
    static constexpr int kMarkerSize = 11;
    static constexpr int kWheelNotch = 120;
    static constexpr int kWheelStepsPerKey = 5;
    static constexpr int kDisabledAlpha = 100;

    explicit StripPickerWidget(Qt::Orientation orientation, QWidget *parent = nullptr);

    void drawFocusFrame(QPainter *painter, const QRect &rect) override;

    int value() const { return m_value; }
    int minimum() const { return m_minimum; }
    int maximum() const { return m_maximum; }
    // Clamped to the range; repaints, emits nothing.
    void setValue(int value);
    void setGradient(const QLinearGradient &gradient);
    // Stored as given: the current value is not clamped until it next changes.
    void setRange(int minimum, int maximum);
    QLinearGradient gradient() const { return m_gradient; }
    // Pixel (x or y, by orientation) of a value along the strip.
    int positionForValue(int value) const;

protected:
    // The amount Left and Down add to the value (Up and Right subtract it),
    // and the amount one wheel step up adds.
    virtual int keyDelta() const = 0;
    virtual int wheelDelta() const = 0;
    // Emits the subclass's signal for a value the user chose.
    virtual void emitValue(int value) = 0;
    // Paints what lies between the gradient and the frame.
    virtual void paintMarks(QPainter *painter) = 0;

    void paintEvent(QPaintEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void wheelEvent(QWheelEvent *event) override;

    // The marker: an 11 x 11 ellipse with its top-left corner at `corner`.
    static void drawMarker(QPainter *painter, const QPoint &corner, const QColor &fill);

private:
    int length() const;
    void pickAt(const QPoint &position);
    void stepBy(int delta);

    Qt::Orientation m_orientation;
    QLinearGradient m_gradient;
    int m_value = 0;
    int m_minimum = -10;
    int m_maximum = 10;
};

// Gradient colour `colour` darkened to `intensity` of its value.
QColor dimmedStopColor(const QColor &colour, double intensity);

} // namespace ZVColorPickerLib
