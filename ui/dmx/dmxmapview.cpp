/*
 * Accepts drags of fixture records, paints a preview of the channels they would cover and, on
 * drop, emits one fixtureDropped per record with start channels laid end to end.
 * readFixtureRecords decodes the drag data, and dragEnterEvent and dropEvent sum the records'
 * channel counts into m_dragChannelCount. dropChannel uses that total to bound the start so the
 * run fits in the universe. highlightRegion turns the run into viewport rectangles, which are kept
 * in m_dropHighlight and painted over the scene by paintEvent. Positions come from DmxMapScene's
 * channelAt and cellRectOf, shifted by the vertical scroll offset between viewport and scene
 * coordinates.
 */
#include "dmxmapview.h"

#include "dmxmapconstants.h"
#include "dmxmapscene.h"

#include <QDataStream>
#include <QDragEnterEvent>
#include <QMimeData>
#include <QPainter>
#include <QScrollBar>

#include <algorithm>

namespace {

// Where the view starts before a scene is laid out.
constexpr QPointF kInitialCentre{-200, -200};
// How far the view scrolls past the item under a dragging mouse.
constexpr int kDragScrollMargin = 15;

} // namespace

DmxMapView::DmxMapView(QWidget *parent) : QGraphicsView(parent)
{
    setRenderHint(QPainter::Antialiasing, false);
    setDragMode(QGraphicsView::RubberBandDrag);
    setCacheMode(QGraphicsView::CacheBackground);
    setAlignment(Qt::AlignLeft | Qt::AlignTop);
    setViewportMargins(1, 1, 1, 1);
    setBackgroundBrush(DmxMap::kViewBackground);
    centerOn(kInitialCentre);
    setAcceptDrops(true);
}

DmxMapScene *DmxMapView::mapScene() const
{
    // Null when no scene is set or the scene is not a DmxMapScene; every caller treats null as no
    // map.
    return qobject_cast<DmxMapScene *>(scene());
}

QList<DmxMapView::FixtureRecord> DmxMapView::readFixtureRecords(const QMimeData *data)
{
    QList<FixtureRecord> records;
    if (!data)
        return records;
    // Without this format the bytes are empty, the loop never runs and the list stays empty.
    QByteArray bytes = data->data(kFixtureMimeType);
    QDataStream stream(&bytes, QIODevice::ReadOnly);
    while (!stream.atEnd()) {
        qint64 serial = 0;
        qint64 uid = 0;
        qint32 count = 0;
        stream >> serial >> uid >> count;
        // A cut record ends the list; nothing half-read is used.
        if (stream.status() != QDataStream::Ok)
            break;
        // A count of -3 becomes 0 and one above kUniverseSize becomes kUniverseSize, so a total
        // summed from records never shrinks.
        records.append({quint64(serial), quint64(uid), std::clamp(int(count), 0, DmxMap::kUniverseSize)});
    }
    return records;
}

int DmxMapView::dropChannel(const QPoint &viewportPoint) const
{
    const DmxMapScene *map = mapScene();
    if (!map)
        return 0;
    // channelAt takes scene coordinates, so the point is moved down by the distance scrolled.
    const int scroll = verticalScrollBar()->value();
    const int channel = map->channelAt(QPoint(viewportPoint.x(), viewportPoint.y() + scroll));
    // Preview and drop share the bound, so the fixtures land where shown.
    return std::max(0, std::min(channel, DmxMap::kUniverseSize - m_dragChannelCount));
}

QRegion DmxMapView::highlightRegion(const QPoint &viewportPoint) const
{
    QRegion region;
    const DmxMapScene *map = mapScene();
    if (!map)
        return region;
    const int scroll = verticalScrollBar()->value();
    const int first = dropChannel(viewportPoint);
    // A drag longer than the universe previews only up to the last channel. With no channels
    // dragged, last is below first and the region stays empty.
    const int last = std::min(first + m_dragChannelCount - 1, DmxMap::kLastChannel);
    for (int channel = first; channel <= last; ++channel) {
        QRect rect = map->cellRectOf(channel);
        // Only the lower two thirds of each cell are covered: a cell 30 high starts 10 lower.
        rect.setTop(rect.top() + rect.height() / 3);
        // Back to viewport coordinates, undoing the shift dropChannel applied.
        region += rect.translated(0, -scroll);
    }
    return region;
}

void DmxMapView::dragEnterEvent(QDragEnterEvent *event)
{
    QGraphicsView::dragEnterEvent(event);
    if (event->mimeData()->hasFormat(kFixtureMimeType)) {
        const QList<FixtureRecord> records = readFixtureRecords(event->mimeData());
        int total = 0;
        for (const FixtureRecord &record : records)
            total += record.channelCount;
        // Set on entry so that the previews in dragMoveEvent are bounded before any drop.
        m_dragChannelCount = total;
        event->acceptProposedAction();
    } else {
        event->ignore();
    }
}

void DmxMapView::dragMoveEvent(QDragMoveEvent *event)
{
    const QPoint point = event->position().toPoint();
    // Taken before m_dropHighlight changes, so one update both erases the old preview and draws
    // the new one.
    const QRegion repaint = m_dropHighlight.united(highlightRegion(point));
    if (event->mimeData()->hasFormat(kFixtureMimeType)) {
        m_dropHighlight = highlightRegion(point);
        event->setDropAction(Qt::MoveAction);
        event->accept();
    } else {
        m_dropHighlight = QRegion();
        event->ignore();
    }
    viewport()->update(repaint);
}

void DmxMapView::dragLeaveEvent(QDragLeaveEvent *event)
{
    const QRegion old = m_dropHighlight;
    m_dropHighlight = QRegion();
    // Repainting the old region alone erases the preview.
    viewport()->update(old);
    event->accept();
}

void DmxMapView::dropEvent(QDropEvent *event)
{
    const QRegion old = m_dropHighlight;
    m_dropHighlight = QRegion();
    viewport()->update(old);
    DmxMapScene *map = mapScene();
    if (!event->mimeData()->hasFormat(kFixtureMimeType) || !map) {
        event->ignore();
        return;
    }
    map->clearSelectedItems();
    const QList<FixtureRecord> records = readFixtureRecords(event->mimeData());
    int total = 0;
    for (const FixtureRecord &record : records)
        total += record.channelCount;
    // Recomputed from the dropped data, so dropChannel bounds the start with the same total the
    // preview used.
    m_dragChannelCount = total;
    int channel = dropChannel(event->position().toPoint());
    for (const FixtureRecord &record : records) {
        // More channels than a universe holds: a start past the last channel
        // is no address, so the run begins again at the first.
        if (channel > DmxMap::kLastChannel)
            channel = 0;
        Q_EMIT fixtureDropped(record.serialNumber, record.uid, channel);
        // Records of 6 and 4 channels dropped on channel 100 start at 100 and 106.
        channel += record.channelCount;
    }
    event->setDropAction(Qt::MoveAction);
    event->accept();
}

void DmxMapView::paintEvent(QPaintEvent *event)
{
    QGraphicsView::paintEvent(event);
    if (m_dropHighlight.isEmpty())
        return;
    // Drawn after the base paint, so the highlight lies over the scene's items; its rectangles are
    // already in viewport coordinates.
    QPainter painter(viewport());
    painter.setPen(Qt::NoPen);
    painter.setBrush(DmxMap::kDropHighlight);
    for (const QRect &rect : m_dropHighlight)
        painter.drawRect(rect);
}

void DmxMapView::resizeEvent(QResizeEvent *event)
{
    // The scene lays itself out for the new width first.
    Q_EMIT mapViewResized();
    if (scene()) {
        const QRectF rect = scene()->sceneRect();
        // A scene 1200 high in a viewport 400 high scrolls over 0..800; a scene shorter than the
        // viewport gives a range of 0..0.
        verticalScrollBar()->setPageStep(int(rect.height()));
        verticalScrollBar()->setRange(0, std::max(0, int(rect.height()) - viewport()->height()));
        horizontalScrollBar()->setPageStep(int(rect.width()));
        horizontalScrollBar()->setRange(0, std::max(0, int(rect.width()) - viewport()->width()));
    }
    QGraphicsView::resizeEvent(event);
}

void DmxMapView::mousePressEvent(QMouseEvent *event)
{
    // A right-click keeps the selection; the context menu still comes.
    if (event->button() == Qt::RightButton) {
        event->accept();
        return;
    }
    // Sent on each press other than a right-click, before the base handler starts the selection or
    // rubber band.
    Q_EMIT clearFixtureTableSelection();
    QGraphicsView::mousePressEvent(event);
}

void DmxMapView::mouseMoveEvent(QMouseEvent *event)
{
    if (event->buttons() & Qt::LeftButton) {
        // While the left button drags, the item under the pointer is scrolled into view with a
        // 15-pixel margin.
        if (QGraphicsItem *item = itemAt(event->position().toPoint()))
            ensureVisible(item, kDragScrollMargin, kDragScrollMargin);
    }
    QGraphicsView::mouseMoveEvent(event);
}

void DmxMapView::keyPressEvent(QKeyEvent *event)
{
    QGraphicsView::keyPressEvent(event);
}

void DmxMapView::mouseReleaseEvent(QMouseEvent *event)
{
    QGraphicsView::mouseReleaseEvent(event);
}
