/*
 * Provides the common behaviour of the picker's selector widgets and an HSV gradient selector
 * built on it. The base class keeps the focus-frame switch and whether picking is armed: focus
 * changes set that flag, and a release inside the pick area sets it again. It also draws the focus
 * rings and routes arrow keys to four callables. The gradient selector clamps hue, saturation and
 * brightness to 0–1 and emits colorChanged on every setHsv. Its gradient rectangle is recomputed
 * from the widget size, the margin and the step each time it is needed.
 */
#include "colorselectorwidget.h"

#include <QGuiApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>

#include <algorithm>

namespace ZVColorPickerLib {

namespace {
const QColor kMarkerPen(48, 48, 48);
constexpr int kMarkerSide = 7;
// A 7-pixel marker spans 3 pixels on each side of its centre pixel.
constexpr int kMarkerHalf = 3;
} // namespace

// ---------------------------------------------------------------- ColorSelectorWidget

ColorSelectorWidget::ColorSelectorWidget(QWidget *parent)
    : QWidget(parent)
{
}

void ColorSelectorWidget::setFocusFrameEnabled(bool enabled)
{
    m_focusFrameEnabled = enabled;
    focusFrameChanged();
    update();
}

void ColorSelectorWidget::focusInEvent(QFocusEvent *event)
{
    // Keyboard or other non-mouse focus arms picking. A right-click that gives focus does not. Any
    // other click arms it unless exactly Ctrl is held.
    if (event->reason() != Qt::MouseFocusReason)
        m_pickArmed = true;
    else if (QGuiApplication::mouseButtons() == Qt::RightButton)
        m_pickArmed = false;
    else
        m_pickArmed = QGuiApplication::keyboardModifiers() != Qt::ControlModifier;
    QWidget::focusInEvent(event);
}

void ColorSelectorWidget::focusOutEvent(QFocusEvent *event)
{
    // Losing focus always disarms.
    m_pickArmed = false;
    QWidget::focusOutEvent(event);
}

void ColorSelectorWidget::dispatchArrowKey(QKeyEvent *event, const ArrowSteps &steps)
{
    switch (event->key()) {
    case Qt::Key_Left:
        steps.left();
        break;
    case Qt::Key_Up:
        steps.up();
        break;
    case Qt::Key_Right:
        steps.right();
        break;
    case Qt::Key_Down:
        steps.down();
        break;
    default:
        // Other keys are ignored so they reach the parent; arrow keys are accepted.
        event->ignore();
        return;
    }
    event->accept();
}

void ColorSelectorWidget::drawFocusFrame(QPainter *painter, const QRect &rect)
{
    if (m_focusFrameEnabled)
        drawFrameRings(painter, rect, 0);
}

void ColorSelectorWidget::drawFrameRings(QPainter *painter, const QRect &rect, int firstOutset)
{
    // Innermost first, from firstOutset outward: white, white, dark grey, black; the −1 keeps each
    // 1-pixel outline symmetric.
    static const QColor colours[] = {Qt::white, Qt::white, Qt::darkGray, Qt::black};
    painter->save();
    painter->setRenderHint(QPainter::Antialiasing, false);
    painter->setBrush(Qt::NoBrush);
    int outset = firstOutset;
    for (const QColor &colour : colours) {
        painter->setPen(QPen(colour, 1));
        painter->drawRect(rect.adjusted(-outset, -outset, outset - 1, outset - 1));
        ++outset;
    }
    painter->restore();
}

// ---------------------------------------------------------------- GradientColorSelectorWidget

GradientColorSelectorWidget::GradientColorSelectorWidget(QWidget *parent)
    : ColorSelectorWidget(parent)
{
    updateGradientGeometry();
}

void GradientColorSelectorWidget::stepUp()
{
    // Up and Down change only saturation. At a limit, setHsv clamps the value but still emits.
    setHsv(m_hue, m_saturation + kKeyStep, m_brightness);
}

void GradientColorSelectorWidget::stepDown()
{
    setHsv(m_hue, m_saturation - kKeyStep, m_brightness);
}

void GradientColorSelectorWidget::setHsv(double hue, double saturation, double brightness)
{
    m_hue = std::clamp(hue, 0.0, 1.0);
    m_saturation = std::clamp(saturation, 0.0, 1.0);
    m_brightness = std::clamp(brightness, 0.0, 1.0);
    update();
    // Emits on every call, even when the clamped values are unchanged, always with alpha 1.
    Q_EMIT colorChanged(ZVColor::fromHsvF(m_hue, m_saturation, m_brightness, 1.0));
}

void GradientColorSelectorWidget::setGradientStep(int step)
{
    // A step below 1 is refused, which keeps the division in computeGradientRect from dividing by
    // zero.
    if (step == m_gradientStep || step < 1)
        return;
    m_gradientStep = step;
    updateGradientGeometry();
}

void GradientColorSelectorWidget::setGradientMargin(int margin)
{
    if (margin == m_gradientMargin)
        return;
    m_gradientMargin = margin;
    updateGradientGeometry();
}

QRect GradientColorSelectorWidget::computeGradientRect() const
{
    const int m = focusFrameEnabled() ? m_gradientMargin : kFramelessMargin;
    // The height holds an odd number of whole steps plus one pixel. Example: height 100, margin
    // 10, step 4 gives 20 steps, reduced to 19, so the height is 77 and the top is 50 − 38 = 12.
    int n = (height() - 2 * m) / m_gradientStep;
    if (n % 2 == 0)
        n -= 1;
    const int h = n * m_gradientStep + 1;
    const int w = width() - 2 * m;
    return QRect(width() / 2 - w / 2, height() / 2 - h / 2, w, h);
}

void GradientColorSelectorWidget::updateGradientGeometry()
{
    // Geometry is derived on each use, so a change only needs a repaint.
    update();
}

QTransform GradientColorSelectorWidget::gradientTransform() const
{
    const QRect area = computeGradientRect();
    QTransform transform;
    transform.translate(area.x(), area.y());
    // Maps a widget-sized drawing into the gradient rectangle. Example: a 200×100 widget with area
    // (10, 12, 180, 77) scales by 0.9 and 0.77. A zero-size widget keeps scale 1 rather than
    // divide by zero.
    if (width() > 0 && height() > 0)
        transform.scale(double(area.width()) / width(), double(area.height()) / height());
    return transform;
}

QRect GradientColorSelectorWidget::pickRect()
{
    QRect rect = computeGradientRect();
    adjustFrameRect(rect);
    return rect;
}

void GradientColorSelectorWidget::adjustFrameRect(QRect &rect)
{
    // The same one-pixel trim as the frame outline, so clicks and the drawn frame cover the same
    // pixels.
    rect.adjust(0, 0, -1, -1);
}

void GradientColorSelectorWidget::drawFrame(QPainter *painter)
{
    painter->save();
    painter->setRenderHint(QPainter::Antialiasing, false);
    painter->setPen(QPen(Qt::darkGray, 1));
    painter->setBrush(Qt::NoBrush);
    QRect rect = painter->viewport();
    adjustFrameRect(rect);
    painter->drawRect(rect);
    painter->restore();
}

void GradientColorSelectorWidget::drawMarker(QPainter *painter, const QPoint &centre)
{
    painter->save();
    // The transform is reset so the marker stays 7 widget pixels across whatever transform the
    // gradient was painted with.
    painter->resetTransform();
    painter->setPen(kMarkerPen);
    painter->setBrush(Qt::white);
    painter->setRenderHint(QPainter::Antialiasing, true);
    painter->drawEllipse(QRect(centre.x() - kMarkerHalf, centre.y() - kMarkerHalf, kMarkerSide, kMarkerSide));
    painter->restore();
}

void GradientColorSelectorWidget::paintFocusFrameIfFocused(QPainter *painter)
{
    if (!isEnabled() || !hasFocus())
        return;
    painter->save();
    painter->resetTransform();
    // The rings grow outward from the gradient rectangle, so they are clipped to the widget.
    painter->setClipRect(rect());
    drawFocusFrame(painter, computeGradientRect());
    painter->restore();
}

void GradientColorSelectorWidget::resizeEvent(QResizeEvent *event)
{
    ColorSelectorWidget::resizeEvent(event);
    updateGradientGeometry();
}

void GradientColorSelectorWidget::keyPressEvent(QKeyEvent *event)
{
    dispatchArrowKey(event, {[this] { stepLeft(); }, [this] { stepUp(); }, [this] { stepRight(); },
                             [this] { stepDown(); }});
}

void GradientColorSelectorWidget::mousePressEvent(QMouseEvent *event)
{
    const QPoint position = event->position().toPoint();
    // A press picks only inside the pick rectangle. A drag with only the left button held picks
    // wherever the pointer goes.
    if (pickRect().contains(position) && canPick())
        pickAt(position);
    event->ignore();
}

void GradientColorSelectorWidget::mouseMoveEvent(QMouseEvent *event)
{
    if (canPick() && event->buttons() == Qt::LeftButton)
        pickAt(event->position().toPoint());
    event->ignore();
}

void GradientColorSelectorWidget::mouseReleaseEvent(QMouseEvent *event)
{
    if (pickRect().contains(event->position().toPoint()))
        setPickArmed(true);
    event->ignore();
}

} // namespace ZVColorPickerLib
