#pragma once

#include <QBrush>
#include <QColor>
#include <QFrame>
#include <QPalette>

// Colour swatches drawn as a frame's background: the colour is kept in the
// frame's palette, which a new border style sheet would not repaint, so the
// owner reads it first and fills the frame again afterwards.
inline void fillFrameWithColor(QFrame *frame, const QColor &color)
{
    frame->setAutoFillBackground(true);
    QPalette palette;
    palette.setBrush(QPalette::All, frame->backgroundRole(), QBrush(color, Qt::SolidPattern));
    frame->setPalette(palette);
}

inline QColor frameColor(const QFrame *frame)
{
    return frame->palette().color(QPalette::Current, QPalette::Window);
}
