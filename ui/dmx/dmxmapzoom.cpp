/*
 * Maps a zoom combo box's "NN%" entries to scales and steps the box's current index. zoomIn and
 * zoomOut find the current entry through entryOf by exact scale match, then move one entry, held
 * at the ends of the list. zoom100 selects the entry reading 100. handleKey routes the Ctrl
 * shortcuts to these steps.
 */
#include "dmxmapzoom.h"

#include <QComboBox>
#include <QKeyEvent>

#include <algorithm>

namespace DmxMapZoom {

double scaleOf(const QComboBox *box, int index)
{
    QString text = box->itemText(index);
    text.remove(QLatin1Char('%'));
    // "150%" gives 1.5; text that is not a number gives 0.
    return double(text.toFloat()) / kHundred;
}

int entryOf(const QComboBox *box, double scale)
{
    for (int i = 0; i < box->count(); ++i) {
        // A scale set some other way, such as 1.1, matches no entry, so a step from it does
        // nothing.
        if (scaleOf(box, i) == scale)
            return i;
    }
    return -1;
}

void zoomIn(QComboBox *box, double scale)
{
    const int entry = entryOf(box, scale);
    if (entry >= 0)
        box->setCurrentIndex(std::min(entry + 1, int(box->count()) - 1));
}

void zoomOut(QComboBox *box, double scale)
{
    const int entry = entryOf(box, scale);
    if (entry >= 0)
        box->setCurrentIndex(std::max(entry - 1, 0));
}

void zoom100(QComboBox *box)
{
    for (int i = 0; i < box->count(); ++i) {
        QString text = box->itemText(i);
        // With no entry reading 100, the box is left unchanged.
        if (text.remove(QLatin1Char('%')).toInt() == kHundred) {
            box->setCurrentIndex(i);
            return;
        }
    }
}

bool handleKey(const QKeyEvent *event, QComboBox *box, double scale)
{
    if (!(event->modifiers() & Qt::ControlModifier))
        return false;
    switch (event->key()) {
    case Qt::Key_Plus:
    case Qt::Key_Equal:
        zoomIn(box, scale);
        return true;
    case Qt::Key_Minus:
    case Qt::Key_Underscore:
        zoomOut(box, scale);
        return true;
    case Qt::Key_0:
        zoom100(box);
        return true;
    default:
        return false;
    }
}

} // namespace DmxMapZoom
