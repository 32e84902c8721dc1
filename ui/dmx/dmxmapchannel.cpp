/*
 * Implements the map cell: each cell clamps its channel into the universe, lets the DmxMapScene
 * position it, and works out its cell, label and conflict-marker geometry from the current scale.
 * Painting fills the cell and draws its edges according to where it sits in its fixture. From the
 * detail scale up it also draws the channel number, a conflict marker when two fixture cells share
 * the channel, and this cell's slice of a cached fixture label strip. Dragging a fixture cell
 * snaps it to the channel under its centre and moves the whole fixture, while selection and typed
 * values pass between the cell, its fixture and its DmxMapChannelTextItem. All cells share two
 * process-wide pieces of state: the replaceable menu runner and the layout generation counter.
 */
#include "dmxmapchannel.h"

#include "dmxmapchanneltextitem.h"
#include "dmxmapfixture.h"
#include "dmxmapscene.h"

#include <QCoreApplication>
#include <QFontMetricsF>
#include <QGraphicsSceneContextMenuEvent>
#include <QGraphicsSceneMouseEvent>
#include <QMenu>
#include <QPainter>
#include <QPointer>
#include <QStyleOptionGraphicsItem>

#include <algorithm>
#include <cmath>

namespace {

// A function-local static shared by every cell; it stays empty until setMenuRunner stores a
// function.
DmxMapChannel::MenuRunner &menuRunner()
{
    static DmxMapChannel::MenuRunner runner;
    return runner;
}

// Where the value text stands in a cell, and where it is first put.
constexpr double kTextScaledX = 25.0;
// At scale 1 the text stands at (25 + 10, 12.5 - 3) = (35, 9.5), and at scale 2 at (60, 22), while
// kTextStart first puts it at (35, 15).
constexpr double kTextOffsetX = 10.0;
constexpr double kTextScaledY = 12.5;
constexpr double kTextOffsetY = -3.0;
constexpr QPointF kTextStart{35.0, 15.0};

// The maps' layout generation; it starts at 1, so a kept result marked 0
// is never current.
quint64 &layoutCounter()
{
    static quint64 generation = 1;
    return generation;
}

int clampChannel(int channel)
{
    // A channel of -3 becomes 0, and one past kLastChannel becomes kLastChannel.
    return std::clamp(channel, 0, DmxMap::kLastChannel);
}

} // namespace

void DmxMapChannel::setMenuRunner(MenuRunner runner)
{
    menuRunner() = std::move(runner);
}

QAction *DmxMapChannel::runMenu(QMenu &menu, const QPoint &screenPos)
{
    // An empty std::function tests false, so the blocking exec is replaced only while a runner is
    // set.
    if (menuRunner())
        return menuRunner()(menu, screenPos);
    return menu.exec(screenPos);
}

DmxMapChannel::DmxMapChannel(DmxMapFixture *fixture, int channel, int indexInFixture, bool valueEditing)
    : QObject(fixture), m_channel(clampChannel(channel)), m_indexInFixture(indexInFixture), m_fixture(fixture)
{
    // The shown number is one-based: channel 0 reads "1".
    m_numberText = QString::number(m_channel + 1);
    // The text item must exist before setScale, so that the scale can size and position it.
    setValueEditing(valueEditing);
    // Does nothing until the cell stands in a DmxMapScene.
    place();
    setScale(1.0);
    // ItemSendsGeometryChanges is what makes itemChange receive the position changes used for drag
    // snapping and layout counting.
    setFlags(ItemIsSelectable | ItemIsMovable | ItemSendsGeometryChanges);
    setAcceptHoverEvents(true);
    updateLabel();
}

DmxMapChannel::~DmxMapChannel()
{
    // A cell the scene deletes leaves it without being removed first.
    if (scene())
        noteLayoutChanged();
}

DmxMapScene *DmxMapChannel::dmxScene() const
{
    // qobject_cast yields null when there is no scene or it is another type, so every caller
    // checks the result.
    return qobject_cast<DmxMapScene *>(scene());
}

void DmxMapChannel::place()
{
    if (DmxMapScene *map = dmxScene())
        map->positionChannel(this);
}

void DmxMapChannel::placeAt(const QPointF &position)
{
    // While m_placing is set, itemChange lets the position through without snapping it and without
    // emitting channelDragged.
    m_placing = true;
    setPos(position);
    m_placing = false;
}

QRectF DmxMapChannel::boundingRect() const
{
    QRectF rect = m_cellRect;
    // m_bodyTarget starts at the label row's bottom, so a fixture cell leaves the grid cell's
    // number row beneath it uncovered.
    if (!m_gridCell)
        rect.setTop(m_bodyTarget.top());
    return rect;
}

bool DmxMapChannel::collidesWithItem(const QGraphicsItem *other, Qt::ItemSelectionMode) const
{
    // Only equal scene positions count, whatever the shape or mode; the scene puts each cell at
    // its channel's origin, so equal positions mean the same channel.
    return other && other != this && other->type() == Type && other->scenePos() == scenePos();
}

QList<DmxMapChannel *> DmxMapChannel::collidingCells() const
{
    QList<DmxMapChannel *> cells;
    if (!scene())
        return cells;
    for (QGraphicsItem *item : scene()->collidingItems(this)) {
        auto *cell = static_cast<DmxMapChannel *>(item);
        // The cast pointer is used only after the type check passes, and grid cells are left out,
        // so the list holds fixture cells only.
        if (item->type() == Type && !cell->gridCell())
            cells.append(cell);
    }
    return cells;
}

void DmxMapChannel::setChannel(int channel)
{
    m_channel = clampChannel(channel);
    m_numberText = QString::number(m_channel + 1);
    // The scene moves the cell to the new channel's position.
    place();
}

void DmxMapChannel::setScale(double scale)
{
    // Must come before the rects change, because boundingRect is derived from them.
    prepareGeometryChange();
    m_scale = scale;
    // At scale 0.1 the size would truncate from 0.9 to 0 points, so it is floored at 1.
    m_font.setPointSize(std::max(1, int(kFontPoints * scale)));
    m_cellRect.setRight(DmxMap::kCellWidth * scale);
    m_cellRect.setBottom(DmxMap::kCellHeight * scale);
    // The label row is inset 2*scale on every side (width kCellWidth*scale - 4*scale) and is one
    // font line tall.
    m_labelRect = QRectF(2 * scale, 2 * scale, DmxMap::kCellWidth * scale - 4 * scale,
                         QFontMetricsF(m_font).lineSpacing());
    if (m_textItem && m_valueEditing) {
        m_textItem->setFont(m_font);
        // The value's own weight and colour stay: plain, or bold for a user value.
        m_textItem->setHasUserValue(m_textItem->hasUserValue());
        m_textItem->setPos(kTextScaledX * scale + kTextOffsetX, kTextScaledY * scale + kTextOffsetY);
    }
    const QRectF &l = m_labelRect;
    m_conflictMarker.clear();
    // A triangle in the label row's top-right corner; with a label 20 high at scale 1 its points
    // are (right-16, top+2), (right, top+2) and (right-8, top+16).
    m_conflictMarker << QPointF(l.right() - 0.8 * l.height(), l.top() + 2 * scale)
                     << QPointF(l.right(), l.top() + 2 * scale)
                     << QPointF(l.right() - 0.4 * l.height(), l.top() + 0.8 * l.height());
    // The body rects and the label key depend on the new scale.
    updateLabel();
    update();
}

bool DmxMapChannel::drawsLabel() const
{
    // A cell without a fixture has no name to show.
    if (!m_fixture)
        return false;
    // A one-channel grid group shows no label; a one-cell fixture does.
    if (m_firstInFixture && m_lastInFixture)
        return !m_gridCell;
    return true;
}

std::pair<int, int> DmxMapChannel::labelRun() const
{
    // Without a fixture, the cell forms a one-cell run starting at index 0.
    return m_fixture ? m_fixture->labelRun() : std::pair(0, 1);
}

quint64 DmxMapChannel::layoutGeneration()
{
    return layoutCounter();
}

void DmxMapChannel::noteLayoutChanged()
{
    ++layoutCounter();
}

void DmxMapChannel::updateLabel()
{
    // The body is the space below the label row, less 2*scale and one pixel: a cell 40 high with a
    // label 15 high at scale 1 gives 40 - 15 - 2 - 1 = 22.
    const double h = m_cellRect.height() - m_labelRect.height() - 2 * m_scale - 1;
    m_bodyRect = QRectF(0, 0, DmxMap::kCellWidth * m_scale + 1, std::max(0.0, h));
    m_bodyTarget = m_bodyRect.translated(0, m_labelRect.bottom());
    if (!drawsLabel() || h < 1) {
        m_labelPixmap = QPixmap();
        // Clearing the key as well forces a fresh drawing once the label can be shown again.
        m_labelKey.clear();
        return;
    }
    const bool selected = m_fixture->isSelected();
    // The label stands on one row, over cells no other fixture hides: a
    // fixture that wraps to the next row or lies partly under another keeps
    // its name whole and readable.
    const auto [runStart, count] = labelRun();
    // A negative value, or one of count or more, means this cell lies outside the labelled run.
    const int runIndex = m_indexInFixture - runStart;
    // The picture depends only on these; it is drawn again when one changes.
    const QString key = QStringLiteral("%1|%2|%3|%4|%5|%6")
                            .arg(selected)
                            .arg(m_scale)
                            .arg(count)
                            .arg(runIndex)
                            .arg(m_fixture->name(), m_fixture->serialText());
    // The cached picture is reused only while the key matches and a pixmap exists.
    if (key == m_labelKey && !m_labelPixmap.isNull())
        return;
    m_labelKey = key;

    // The strip spans the whole run: three cells with a body 51 wide give 153, then 2*scale is
    // taken off each end.
    QRectF strip(0, 0, count * m_bodyRect.width(), h + 2);
    strip.adjust(2 * m_scale, 0, -2 * m_scale, 0);
    const QColor namePen = selected ? QColor(Qt::white) : QColor(Qt::black);
    const QColor serialPen = selected ? QColor(Qt::white) : DmxMap::kSerialText;

    QPixmap slice(m_bodyRect.size().toSize());
    slice.fill(Qt::transparent);
    // A cell outside the run keeps a transparent, non-null slice, so its key stays cached and
    // nothing visible is drawn.
    if (runIndex < 0 || runIndex >= count) {
        m_labelPixmap = slice;
        return;
    }
    QPainter painter(&slice);
    painter.setRenderHints(QPainter::TextAntialiasing | QPainter::SmoothPixmapTransform | QPainter::Antialiasing);
    painter.setFont(m_font);
    // The strip spans the label's run; this cell keeps its own part.
    painter.translate(-runIndex * m_cellRect.width(), 0);
    const QFontMetricsF metrics(m_font);
    QString name = m_fixture->name();
    // Characters are cut from the end until the name fits with 2 pixels to spare; an empty name
    // ends the loop.
    while (!name.isEmpty() && metrics.horizontalAdvance(name) > strip.width() - 2)
        name.chop(1);
    const QString serial = m_fixture->serialText();
    // A serial number of 0, or one too wide for the strip, is left out.
    const bool showSerial =
        m_fixture->serialNumber() != 0 && metrics.horizontalAdvance(serial) < strip.width() - 2;
    // The name gets a trailing newline and the serial a leading one, so both centred texts take
    // the same two lines: name above, serial below, each in its own pen.
    if (showSerial)
        name += QLatin1Char('\n');
    const int flags = Qt::AlignCenter | Qt::TextWrapAnywhere;
    painter.setPen(namePen);
    painter.drawText(strip, flags, name);
    painter.setPen(serialPen);
    painter.drawText(strip, flags, QLatin1Char('\n') + (showSerial ? serial : QString()));
    painter.end();
    m_labelPixmap = slice;
}

void DmxMapChannel::setBorderColor(const QColor &color)
{
    m_borderColor = color;
    update();
}

void DmxMapChannel::setFillColor(const QColor &color)
{
    m_fillColor = color;
    update();
}

void DmxMapChannel::paint(QPainter *painter, const QStyleOptionGraphicsItem *option, QWidget *)
{
    // The highlight follows the style option's selected state.
    const bool selected = option->state & QStyle::State_Selected;
    const QColor brush = selected ? DmxMap::kSelectedFill : m_fillColor;
    const QColor inner = selected ? DmxMap::kSelectedFill : DmxMap::kInnerEdge;
    // Runs on every paint; the key keeps this cheap when nothing changed, and a change of the
    // fixture's selection or name shows at the next paint.
    updateLabel();
    painter->setPen(Qt::NoPen);
    painter->setBrush(brush);
    painter->drawRect(boundingRect());
    paintEdges(painter, inner);
    // Below kDetailScale only the fill and the edges are drawn.
    if (m_scale >= DmxMap::kDetailScale)
        paintDetails(painter);
}

void DmxMapChannel::paintEdges(QPainter *painter, const QColor &innerColor) const
{
    const QRect r = boundingRect().toRect();
    const int left = r.left();
    const int top = r.top();
    // Left and top come from the rounded rect, but right and bottom are truncated, so an exact
    // right edge of 50.7 draws at 50.
    const int right = int(boundingRect().right());
    const int bottom = int(boundingRect().bottom());
    const QPen outer(m_borderColor);
    const QPen inner(innerColor);
    // Only a fixture's first and last cells get the border colour on their side edges; edges
    // between its cells use the inner colour, so the fixture reads as one block.
    painter->setPen(m_firstInFixture ? outer : inner);
    painter->drawLine(left, top, left, bottom);
    painter->setPen(m_lastInFixture ? outer : inner);
    painter->drawLine(right, top, right, bottom);
    painter->setPen(outer);
    painter->drawLine(left, top, right, top);
    painter->drawLine(left, bottom, right, bottom);
}

void DmxMapChannel::paintDetails(QPainter *painter)
{
    if (m_gridCell) {
        m_font.setPointSize(std::max(1, int(kFontPoints * m_scale)));
        // Grid cells draw their one-based channel number in bold in the label row.
        m_font.setWeight(QFont::Weight(kNumberWeight));
        painter->setFont(m_font);
        painter->setPen(DmxMap::kNumberText);
        painter->drawText(m_labelRect, Qt::AlignLeft | Qt::AlignTop, m_numberText);
        DmxMapScene *map = dmxScene();
        // Once the marker has been drawn, m_markerShown lets a press on it open the conflict menu.
        if (map && map->hasFixtureCells() && collidingCells().size() > 1) {
            painter->save();
            painter->setPen(DmxMap::kConflictPen);
            painter->setRenderHint(QPainter::Antialiasing);
            painter->drawPolygon(m_conflictMarker);
            painter->restore();
            m_markerShown = true;
        }
    }
    if (drawsLabel() && !m_labelPixmap.isNull())
        painter->drawPixmap(m_bodyTarget, m_labelPixmap, m_bodyRect);
}

QVariant DmxMapChannel::itemChange(GraphicsItemChange change, const QVariant &value)
{
    // Selection is passed on to the fixture and the value display, then accepted unchanged.
    if (change == ItemSelectedChange) {
        applySelection(value.toBool());
        return value;
    }
    // Only a user's drag of a fixture cell in a DmxMapScene is snapped; grid cells and placeAt
    // moves pass through.
    if (change == ItemPositionChange && !m_gridCell && !m_placing && dmxScene())
        return dragTo(value.toPointF());
    // A finished move or a change of scene makes results that depend on cell positions be worked
    // out again.
    if (change == ItemPositionHasChanged || change == ItemSceneHasChanged)
        noteLayoutChanged();
    return QGraphicsItem::itemChange(change, value);
}

void DmxMapChannel::applySelection(bool selected)
{
    // m_suppressSync stops the call back to the fixture, and the comparison skips the call when
    // the fixture already agrees.
    if (!m_suppressSync && m_fixture && m_fixture->isSelected() != selected)
        m_fixture->setSelected(selected);
    if (!m_valueEditing || !m_textItem)
        return;
    if (selected) {
        // Selecting shows the user value, or else the full value; deselecting clears the output
        // only when no user value holds it.
        m_outputValue = hasUserValue() ? int(userValue()) : m_fullValue;
        m_textItem->setDisplayValue(uint(m_outputValue));
    } else if (!hasUserValue()) {
        m_outputValue = 0;
        m_textItem->setDisplayValue(0);
    }
}

QVariant DmxMapChannel::dragTo(const QPointF &proposed)
{
    DmxMapScene *map = dmxScene();
    const QPoint p = proposed.toPoint();
    const double halfWidth = 0.5 * m_cellRect.width();
    // The probe is the cell's centre: at x = 100 with width 50 it is trunc(100 + 25 - 1) = 124;
    // for negative x the half width is subtracted instead.
    const int probeX = p.x() >= 0 ? int(std::trunc(p.x() + halfWidth - 1)) : int(std::trunc(p.x() - halfWidth));
    const int probeY = int(std::trunc(p.y() + 0.5 * m_cellRect.height()));
    const int under = map->channelAt(QPoint(probeX, probeY));
    const int count = m_fixture ? m_fixture->channelCount() : 1;
    // The whole fixture stays inside the universe.
    const int target =
        std::max(m_indexInFixture, std::min(under, m_indexInFixture - count + DmxMap::kUniverseSize));
    const int before = m_channel;
    // Normally the whole fixture moves by the difference; with sync suppressed, or without a
    // fixture, only this cell changes its channel and number.
    if (!m_suppressSync && m_fixture)
        m_fixture->moveBy(target - m_channel);
    else {
        m_channel = target;
        m_numberText = QString::number(target + 1);
    }
    const bool startDiffers = !m_suppressSync && m_fixture && m_fixture->startChannel() != target;
    if (target != before || startDiffers)
        Q_EMIT channelDragged(this, target);
    map->updateGridSelectability();
    // Returning the channel's origin makes the cell land exactly on the grid, not where the mouse
    // left it.
    return QPointF(map->cellOrigin(target));
}

void DmxMapChannel::mousePressEvent(QGraphicsSceneMouseEvent *event)
{
    // A press on a drawn marker opens the conflict menu instead of selecting the cell.
    if (m_gridCell && m_markerShown && m_conflictMarker.containsPoint(event->pos(), Qt::OddEvenFill)) {
        // The release of this press belongs to the menu, not to a selection.
        m_menuPress = true;
        showConflictMenu(event->screenPos());
        event->accept();
        return;
    }
    QGraphicsItem::mousePressEvent(event);
}

void DmxMapChannel::mouseReleaseEvent(QGraphicsSceneMouseEvent *event)
{
    // Swallows the release of the press that opened the menu.
    if (m_menuPress) {
        m_menuPress = false;
        event->accept();
        return;
    }
    QGraphicsItem::mouseReleaseEvent(event);
}

void DmxMapChannel::mouseDoubleClickEvent(QGraphicsSceneMouseEvent *event)
{
    // Only value-editing cells with a text item start editing on a double click.
    if (m_valueEditing && m_textItem)
        m_textItem->startEditing();
    event->accept();
    QGraphicsItem::mouseDoubleClickEvent(event);
}

void DmxMapChannel::showConflictMenu(const QPoint &screenPos)
{
    const QList<DmxMapChannel *> cells = collidingCells();
    DmxMapScene *map = dmxScene();
    // With fewer than two fixture cells on this channel there is nothing to choose between.
    if (cells.size() <= 1 || !map)
        return;
    QMenu menu;
    // A fixture may go while the menu is open (its light leaves the map).
    QHash<QAction *, QPointer<DmxMapFixture>> fixtures;
    // Entries are keyed on the shown "name, serial" text, so cells that give the same text get one
    // entry.
    QSet<QString> listed;
    for (DmxMapChannel *cell : cells) {
        DmxMapFixture *f = cell->fixture();
        if (!f)
            continue;
        const QString text = QCoreApplication::translate(kContext, "%1, %2").arg(f->name(), f->serialText());
        if (listed.contains(text))
            continue;
        listed.insert(text);
        fixtures.insert(menu.addAction(text), f);
    }
    QAction *chosen = runMenu(menu, screenPos);
    // The QPointer becomes null if the fixture was deleted while the menu ran, and value() gives
    // null for no choice, so nothing is selected in either case.
    if (DmxMapFixture *f = fixtures.value(chosen))
        map->selectFixture(f);
}

void DmxMapChannel::contextMenuEvent(QGraphicsSceneContextMenuEvent *event)
{
    // With no user value there is nothing to reset, so the event is ignored and can reach items
    // below.
    if (!m_valueEditing || !m_textItem || !hasUserValue()) {
        event->ignore();
        return;
    }
    QMenu menu;
    QAction *reset = menu.addAction(QCoreApplication::translate(kContext, "Reset Channel"));
    // A regrouping while the menu is open deletes this cell in the menu's loop.
    const QPointer<DmxMapChannel> self(this);
    QAction *chosen = runMenu(menu, event->screenPos());
    event->accept();
    // m_channel is read only after self confirms the cell still exists.
    if (self && chosen == reset)
        Q_EMIT signalResetUserValue(quint32(m_channel));
}

void DmxMapChannel::setValueEditing(bool valueEditing)
{
    m_valueEditing = valueEditing;
    // The text item is created only once; turning editing off later keeps it but stops the value
    // handling.
    if (!valueEditing || m_textItem)
        return;
    // The text item is a child item of the cell and moves with it.
    m_textItem = new DmxMapChannelTextItem(QString::number(kInitialValue), this);
    m_textItem->setPos(kTextStart);
    m_textItem->setFont(m_font);
    connect(m_textItem, &DmxMapChannelTextItem::signalUserInputChanged, this,
            &DmxMapChannel::handleUserInputChanged);
    connect(m_textItem, &DmxMapChannelTextItem::signalTextItemSelected, this,
            &DmxMapChannel::handleTextItemClicked);
}

void DmxMapChannel::handleUserInputChanged(QString valueText)
{
    // An emptied field means reset; other text is read as unsigned, and text that is not a number
    // gives 0.
    if (valueText.isEmpty()) {
        Q_EMIT signalResetUserValue(quint32(m_channel));
    } else {
        m_outputValue = int(valueText.toUInt());
        Q_EMIT signalHasUserValue(quint32(m_channel));
    }
    // Sent after either outcome, so the light data follows every edit.
    Q_EMIT signalUpdateLightData();
}

void DmxMapChannel::handleTextItemClicked()
{
    applySelection(true);
}

void DmxMapChannel::setHasUserValue(bool hasUserValue)
{
    if (m_textItem)
        m_textItem->setHasUserValue(hasUserValue);
}

bool DmxMapChannel::hasUserValue() const
{
    return m_textItem && m_textItem->hasUserValue();
}

uint DmxMapChannel::userValue() const
{
    return m_textItem ? m_textItem->userValue() : 0;
}

void DmxMapChannel::setFullValue(int value)
{
    // The full value is stored only for value-editing cells; it is what a selected cell without a
    // user value outputs.
    if (m_valueEditing && m_textItem)
        m_fullValue = value;
}

void DmxMapChannel::setUserValue(int value)
{
    if (!m_valueEditing || !m_textItem)
        return;
    m_outputValue = value;
    // A negative value is shown as 0, but m_outputValue keeps the number as given.
    m_textItem->setUserValueText(uint(std::max(0, value)));
}

void DmxMapChannel::refreshValue()
{
    // Applies the output rule; the value is worked out before the guard but used only by
    // value-editing cells.
    const int value = hasUserValue() ? int(userValue()) : (isSelected() ? m_fullValue : 0);
    if (!m_valueEditing || !m_textItem)
        return;
    m_outputValue = value;
    m_textItem->setDisplayValue(uint(std::max(0, value)));
}
