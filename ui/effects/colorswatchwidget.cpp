/*
 * A fixed 31×31 widget whose only child is a borderless frame covering all of it. The frame's fill
 * shows the colour and its style-sheet border marks selection. setSelected captures the colour,
 * swaps the style sheet and refills the frame. A press selects this swatch and emits
 * signalSelected.
 */
#include "colorswatchwidget.h"

#include "swatchframe.h"

#include <QFrame>
#include <QMouseEvent>

ColorSwatchWidget::ColorSwatchWidget(QWidget *parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("ColorSwatchWidget"));
    setWindowTitle(QStringLiteral("Form"));
    const QSize side(kSide, kSide);
    resize(side);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    setMinimumSize(side);
    setMaximumSize(side);

    m_color = new QFrame(this);
    m_color->setObjectName(QStringLiteral("m_color"));
    m_color->setGeometry(0, 0, kSide, kSide);
    m_color->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    m_color->setMinimumSize(side);
    m_color->setMaximumSize(side);
    m_color->setFrameShape(QFrame::NoFrame);
    m_color->setFrameShadow(QFrame::Plain);
    m_color->setLineWidth(0);
    m_color->setStyleSheet(kUnselectedStyle);
}

void ColorSwatchWidget::setColor(const QColor &color)
{
    fillFrameWithColor(m_color, color);
}

QColor ColorSwatchWidget::color() const
{
    return frameColor(m_color);
}

void ColorSwatchWidget::setSelected(bool selected)
{
    m_selected = selected;
    // Read before setStyleSheet so the fill can be restored once the border changes.
    const QColor shown = color();
    m_color->setStyleSheet(selected ? kSelectedStyle : kUnselectedStyle);
    fillFrameWithColor(m_color, shown);
}

void ColorSwatchWidget::mousePressEvent(QMouseEvent *event)
{
    setSelected(true);
    event->accept();
    Q_EMIT signalSelected();
}
