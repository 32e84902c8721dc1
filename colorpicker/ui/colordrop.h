#pragma once

#include "zvcolor.h"

#include <QDropEvent>

namespace ZVColorPickerLib {

// Accepts a colour drag or drop: a move when it comes from the widget
// itself, the proposed action otherwise.
inline void acceptColorDrop(QDropEvent *event, const QObject *self)
{
    if (event->source() == self) {
        event->setDropAction(Qt::MoveAction);
        event->accept();
    } else {
        event->acceptProposedAction();
    }
}

// Accepts a colour drag or drop as above when `accepted`, else ignores it;
// returns `accepted`.
inline bool acceptColorDropIf(QDropEvent *event, const QObject *self, bool accepted)
{
    if (accepted)
        acceptColorDrop(event, self);
    else
        event->ignore();
    return accepted;
}

// Whether a colour belongs to the picker page shown in `displaySpec` (Rgb for
// the RGB page, Yxy for the White page): its own mode is that form, or it is
// a channel colour made on that page.
inline bool colorFitsDisplaySpec(const ZVColor &color, int displaySpec)
{
    if (color.spec() == displaySpec)
        return true;
    if (color.spec() != ZVColor::Nchannel)
        return false;
    return (color.origin() == 0 && displaySpec == ZVColor::Rgb)
        || (color.origin() == 1 && displaySpec == ZVColor::Yxy);
}

} // namespace ZVColorPickerLib
