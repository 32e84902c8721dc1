/*
 * Implements the shared value strip. It holds a value in [m_minimum, m_maximum], maps it to a
 * pixel with the maximum at the start and the minimum at the far end, and turns mouse, key and
 * wheel input into a new value. Each user change goes through pickAt or stepBy, which clamp,
 * repaint and call the subclass's emitValue. paintEvent draws the gradient, then the subclass's
 * marks, then a focus or plain frame, and a dark veil when disabled.
 */
#include "strippickerwidget.h"

#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QWheelEvent>

#include <algorithm>

namespace ZVColorPickerLib {

namespace {
constexpr int kMarkerPenGrey = 48;
}

QColor dimmedStopColor(const QColor &colour, double intensity)
{
    // Keeps hue and saturation and scales the HSV value, truncating: value 200 at intensity 0.5
    // gives 100. Alpha is always 255.
    return QColor::fromHsv(colour.hsvHue(), colour.hsvSaturation(), int(colour.value() * intensity), 255);
}

StripPickerWidget::StripPickerWidget(Qt::Orientation orientation, QWidget *parent)
    : ColorSelectorWidget(parent)
    , m_orientation(orientation)
{
    setMouseTracking(true);
}

void StripPickerWidget::drawFocusFrame(QPainter *painter, const QRect &rect)
{
    // When enabled, draws three nested one-pixel rectangles: black outermost, then white, then
    // dark grey, each one pixel further in.
    if (!focusFrameEnabled())
        return;
    painter->save();
    painter->setRenderHint(QPainter::Antialiasing, false);
    painter->setBrush(Qt::NoBrush);
    const QColor colours[] = {Qt::black, Qt::white, Qt::darkGray};
    int inset = 0;
    for (const QColor &colour : colours) {
        painter->setPen(QPen(colour, 1));
        painter->drawRect(rect.adjusted(inset, inset, -inset, -inset));
        ++inset;
    }
    painter->restore();
}

void StripPickerWidget::setValue(int value)
{
    m_value = std::clamp(value, m_minimum, m_maximum);
    update();
}

void StripPickerWidget::setGradient(const QLinearGradient &gradient)
{
    m_gradient = gradient;
    update();
}

void StripPickerWidget::setRange(int minimum, int maximum)
{
    m_minimum = minimum;
    m_maximum = maximum;
}

int StripPickerWidget::length() const
{
    return m_orientation == Qt::Horizontal ? width() : height();
}

int StripPickerWidget::positionForValue(int value) const
{
    const int span = m_maximum - m_minimum;
    // With the range -10..10 and a strip 222 pixels long, value 10 gives t = 0 and pixel 11, value
    // 0 gives 0.5 * 200 + 11 = 111, and value -10 gives 211. A zero-width range puts every value
    // at the start inset.
    const double t = span == 0 ? 0.0 : std::clamp(double(m_maximum - value) / span, 0.0, 1.0);
    return int(t * (length() - 2 * kEndInset) + kEndInset);
}

void StripPickerWidget::pickAt(const QPoint &position)
{
    const int along = m_orientation == Qt::Horizontal ? position.x() : position.y();
    // At least 1, so a strip shorter than both insets never divides by zero.
    const int usable = std::max(1, length() - 2 * kEndInset);
    const double t = std::clamp(double(along - kEndInset) / usable, 0.0, 1.0);
    // The inverse of positionForValue. With -10..10 and usable 200, a press at 111 gives t = 0.5
    // and value 10 - 10 = 0; the int cast truncates toward zero.
    m_value = std::clamp(m_maximum - int(t * (m_maximum - m_minimum)), m_minimum, m_maximum);
    update();
    emitValue(m_value);
}

void StripPickerWidget::stepBy(int delta)
{
    m_value = std::clamp(m_value + delta, m_minimum, m_maximum);
    update();
    emitValue(m_value);
}

void StripPickerWidget::mousePressEvent(QMouseEvent *event)
{
    // Ignored, so the press also reaches the parent widget; the release handler re-arms picking.
    if (canPick())
        pickAt(event->position().toPoint());
    event->ignore();
}

void StripPickerWidget::mouseMoveEvent(QMouseEvent *event)
{
    // Only a drag with the left button alone picks; plain hover, tracked since construction,
    // changes nothing.
    if (event->buttons() == Qt::LeftButton)
        pickAt(event->position().toPoint());
    event->ignore();
}

void StripPickerWidget::mouseReleaseEvent(QMouseEvent *event)
{
    setPickArmed(true);
    event->ignore();
}

void StripPickerWidget::keyPressEvent(QKeyEvent *event)
{
    switch (event->key()) {
    case Qt::Key_Left:
    case Qt::Key_Down:
        stepBy(keyDelta());
        break;
    case Qt::Key_Up:
    case Qt::Key_Right:
        stepBy(-keyDelta());
        break;
    // Keys other than the four arrows are ignored so they pass to the parent; the handled ones are
    // accepted.
    default:
        event->ignore();
        return;
    }
    event->accept();
}

void StripPickerWidget::wheelEvent(QWheelEvent *event)
{
    const int dy = event->angleDelta().y();
    // dy = 240 gives two steps of +wheelDelta, dy = -120 one step of -wheelDelta, and dy = 60
    // none.
    const int steps = std::abs(dy / kWheelNotch);
    for (int i = 0; i < steps; ++i)
        stepBy(dy / 8 >= 1 ? wheelDelta() : -wheelDelta());
}

void StripPickerWidget::drawMarker(QPainter *painter, const QPoint &corner, const QColor &fill)
{
    painter->setRenderHint(QPainter::Antialiasing, true);
    painter->setPen(QColor(kMarkerPenGrey, kMarkerPenGrey, kMarkerPenGrey));
    painter->setBrush(fill);
    painter->drawEllipse(QRect(corner, QSize(kMarkerSize, kMarkerSize)));
}

void StripPickerWidget::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing, false);
    painter.fillRect(rect(), m_gradient);
    paintMarks(&painter);
    // Turned off again because paintMarks may turn antialiasing on, as drawMarker does, and the
    // frame lines should stay one pixel sharp.
    painter.setRenderHint(QPainter::Antialiasing, false);
    // Shrunk by one on the right and bottom so a one-pixel pen rectangle lies inside the widget.
    const QRect frame = rect().adjusted(0, 0, -1, -1);
    if (hasFocus()) {
        drawFocusFrame(&painter, frame);
    } else {
        painter.setPen(QPen(Qt::darkGray, 1));
        painter.setBrush(Qt::NoBrush);
        painter.drawRect(frame);
    }
    // A disabled strip gets translucent black (alpha 100 of 255) over the frame area.
    if (!isEnabled())
        painter.fillRect(frame, QColor(0, 0, 0, kDisabledAlpha));
}

} // namespace ZVColorPickerLib
