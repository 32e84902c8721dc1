#pragma once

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

} // namespace ZVColorPickerLib
