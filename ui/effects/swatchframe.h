#pragma once

#include <QBrush>
#include <QColor>
#include <QFrame>
#include <QPalette>

// Colour swatches drawn as a frame's background: the colour is kept in the
// frame's palette, which a new border style sheet would not repaint, so the
// owner reads it first and fills the frame again afterwards. Polishing under
// a style sheet replaces the palette, so the frame is polished before it is
// filled: a swatch coloured before it is first shown keeps its colour.
inline void fillFrameWithColor(QFrame *frame, const QColor &color)
{
    frame->ensurePolished();
    frame->setAutoFillBackground(true);
    QPalette palette;
    palette.setBrush(QPalette::All, frame->backgroundRole(), QBrush(color, Qt::SolidPattern));
    frame->setPalette(palette);
}

inline QColor frameColor(const QFrame *frame)
{
    return frame->palette().color(QPalette::Current, QPalette::Window);
}
