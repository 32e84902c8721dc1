#pragma once

#include "zvcolor.h"

#include <QRect>
#include <QTransform>
#include <QWidget>

#include <functional>

namespace ZVColorPickerLib {

// Base of every area in which the user picks a colour or value with the
// mouse and the arrow keys. It decides when a press may pick: with the focus
// frame enabled, a right click or a Ctrl+click that gives the widget the
// focus only focuses, and the release of such a click inside the area arms
// the next press; without the frame every press picks. It also draws the
// keyboard-focus frame.
class ColorSelectorWidget : public QWidget
{
    Q_OBJECT

public:
    explicit ColorSelectorWidget(QWidget *parent = nullptr);

    virtual void drawFocusFrame(QPainter *painter, const QRect &rect);

    void setFocusFrameEnabled(bool enabled);
    bool focusFrameEnabled() const { return m_focusFrameEnabled; }
    void setPickArmed(bool armed) { m_pickArmed = armed; }
    bool pickArmed() const { return m_pickArmed; }
    // Whether a press may pick now.
    bool canPick() const { return m_focusFrameEnabled ? m_pickArmed : true; }

protected:
    // The four arrow-key steps of a selector, in the order Left, Up, Right, Down.
    struct ArrowSteps
    {
        std::function<void()> left, up, right, down;
    };
    // Runs the step of an arrow key and accepts the event; any other key is
    // ignored so that it reaches the parent (the page's shortcuts).
    static void dispatchArrowKey(QKeyEvent *event, const ArrowSteps &steps);
    // Four one-pixel rings around a rectangle, white, white, dark grey and
    // black, the first `firstOutset` pixels out (right and bottom one less).
    static void drawFrameRings(QPainter *painter, const QRect &rect, int firstOutset);

    void focusInEvent(QFocusEvent *event) override;
    void focusOutEvent(QFocusEvent *event) override;
    // Runs after the focus-frame flag changed (the margin depends on it).
    virtual void focusFrameChanged() {}

private:
    bool m_focusFrameEnabled = true;
    bool m_pickArmed = false;
};

// A two-dimensional hue/saturation/brightness selection drawn in a centred
// rectangle (the gradient area) with a round marker; arrow keys step by
// 0.01. Subclasses paint in widget coordinates through gradientTransform(),
// which maps the widget's rectangle onto the area.
class GradientColorSelectorWidget : public ColorSelectorWidget
{
    Q_OBJECT

public:
    static constexpr double kKeyStep = 0.01;
    static constexpr int kDefaultMargin = 6;
    static constexpr int kFramelessMargin = 2;

    explicit GradientColorSelectorWidget(QWidget *parent = nullptr);

    // Shows a colour; emits nothing.
    virtual void setColor(const ZVColor &color) = 0;
    virtual void stepUp();
    virtual void stepDown();
    virtual void stepLeft() = 0;
    virtual void stepRight() = 0;
    virtual void pickAt(const QPoint &position) = 0;
    virtual void drawFrame(QPainter *painter);
    virtual void adjustFrameRect(QRect &rect);

    double hue() const { return m_hue; }
    double saturation() const { return m_saturation; }
    double brightness() const { return m_brightness; }
    // Clamps to 0..1, stores, repaints and emits colorChanged.
    void setHsv(double hue, double saturation, double brightness);
    void setGradientStep(int step);
    int gradientStep() const { return m_gradientStep; }
    void setGradientMargin(int margin);
    int gradientMargin() const { return m_gradientMargin; }
    // The area for the widget's current size (also before the first resize event).
    QRect gradientRect() const { return computeGradientRect(); }
    QTransform gradientTransform() const;
    void drawMarker(QPainter *painter, const QPoint &centre);

Q_SIGNALS:
    void colorChanged(ZVColor color);

protected:
    void setHueValue(double hue) { m_hue = hue; }
    void setSaturationValue(double saturation) { m_saturation = saturation; }
    void setBrightnessValue(double brightness) { m_brightness = brightness; }
    // The area computed for the widget's current size.
    QRect computeGradientRect() const;
    // The area less its right and bottom pixel: where presses pick.
    QRect pickRect();
    // Draws the focus frame around the area, when focused and enabled.
    void paintFocusFrameIfFocused(QPainter *painter);

    void resizeEvent(QResizeEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void focusFrameChanged() override { updateGradientGeometry(); }

private:
    void updateGradientGeometry();

    double m_hue = 0.0;
    double m_saturation = 1.0;
    double m_brightness = 1.0;
    int m_gradientStep = 1;
    int m_gradientMargin = kDefaultMargin;
};

} // namespace ZVColorPickerLib
