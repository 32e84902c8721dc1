#pragma once

// Shared set-up of the DMX map tests: a shown DmxMapView whose viewport has
// an exact width (no frame, no scroll bars), and the scene-to-viewport
// mapping of a cell, so clicks land where the user would click.
#include "dmxmapchannel.h"
#include "dmxmapscene.h"
#include "dmxmapview.h"

#include <QApplication>
#include <QContextMenuEvent>
#include <QFrame>
#include <QTest>

namespace DmxMapTest {

// The view's margins around its viewport (one pixel on each side).
inline constexpr int kViewMargins = 2;

inline bool showView(DmxMapView &view, DmxMapScene &scene, int viewportWidth, int viewportHeight)
{
    view.setFrameShape(QFrame::NoFrame);
    view.setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    view.setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    view.setScene(&scene);
    view.resize(viewportWidth + kViewMargins, viewportHeight + kViewMargins);
    view.show();
    return QTest::qWaitForWindowExposed(&view) && view.viewport()->width() == viewportWidth;
}

// The viewport point over a point inside a cell (in cell coordinates).
inline QPoint pointOnCell(const DmxMapView &view, const DmxMapChannel *cell, QPointF inCell = {50, 30})
{
    return view.mapFromScene(cell->mapToScene(inCell));
}

// A double-click as the window system delivers it: press, release, then the
// double-click press and its release (QTest's mouseDClick alone sends no
// press, and the view takes a double-click's position from the last press).
inline void doubleClick(QWidget *viewport, const QPoint &point)
{
    QTest::mouseClick(viewport, Qt::LeftButton, {}, point);
    QTest::mouseDClick(viewport, Qt::LeftButton, {}, point);
    QTest::mouseRelease(viewport, Qt::LeftButton, {}, point);
}

// The context menu of a cell, as a right-click over it asks for it.
inline void openContextMenu(DmxMapView &view, const DmxMapChannel *cell)
{
    const QPoint at = pointOnCell(view, cell);
    QContextMenuEvent event(QContextMenuEvent::Mouse, at, view.viewport()->mapToGlobal(at));
    QApplication::sendEvent(view.viewport(), &event);
}

// Types into a test-mode cell as the user does: double-click, clear, keys, Return.
inline void typeValue(DmxMapView &view, DmxMapChannel *cell, const QString &text)
{
    doubleClick(view.viewport(), pointOnCell(view, cell));
    QTest::keyClick(view.viewport(), Qt::Key_Delete);
    QTest::keyClicks(view.viewport(), text);
    QTest::keyClick(view.viewport(), Qt::Key_Return);
}

} // namespace DmxMapTest
