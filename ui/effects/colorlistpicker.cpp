/*
 * Shows an editable list of colour texts as a row of square swatches, followed by a "+" add cell
 * while the list is below its maximum count. Mouse presses, moves and releases drive a small
 * gesture state in m_state: pressing a swatch makes it current and asks for an editor through
 * editColor, dragging reorders the list, and releasing off the cells appends a copy or deletes the
 * swatch. Geometry is derived on demand from the pointer and from heldSwatchHidden, so painting
 * and hit testing agree. An editor reports back through editColorChanged, and onCancelledColor
 * undoes an append or insert still marked in m_state.
 */
#include "colorlistpicker.h"

#include "colordrop.h"
#include "swatchhelpers.h"
#include "zvcolorlibrary.h"

#include <QContextMenuEvent>
#include <QDragEnterEvent>
#include <QHelpEvent>
#include <QMenu>
#include <QMimeData>
#include <QPainter>
#include <QPolygon>
#include <QToolTip>

namespace {

constexpr int kCell = ColorListPicker::kCellSize;
constexpr int kPenWidth = 2;
constexpr int kInset = 2;
// Every cell position is a multiple of kCell, so all hit tests and drawing derive from it.
constexpr int kHeightExtra = 7;   // below the cells: room for the current-colour marker
constexpr int kFixedHeightExtra = 2;
constexpr int kFixedWidthExtra = 3;
// The inner square that a dragged swatch must touch to take a place.
constexpr int kInnerOffset = kCell / 4 + 1;
// Example with a cell side of 24: offset 7 and side 10 give an inner square from 8 to 17 inside a
// cell spanning 1 to 24.
constexpr int kInnerSide = kCell / 2 - 2;
constexpr int kMarkerHalfWidth = 5;
constexpr int kMarkerHeight = 5;
constexpr int kDropHighlightGrowth = 2;
// Opacity of the held swatch while it is away from every cell.
constexpr qreal kHiddenOpacity = 0.5;
const QColor kCellOutline(152, 152, 152);
const QColor kMarkerFill(80, 80, 80);
const QColor kAddPressedFill(192, 192, 192);
// Entries keep empty parts on split, so "a|b|" gives three colours, the last one empty.
const QString kListSeparator = QStringLiteral("|");
// A drop payload may list several references; only the first one is used.
const QString kReferenceSeparator = QStringLiteral(",");

// The closed square of side kCell at `topLeft`: edges belong to it.
bool closedCellContains(const QPoint &topLeft, const QPoint &point)
{
    // Neighbouring cells share an edge, so a point on it matches both; the loops below return the
    // lower index.
    return point.x() >= topLeft.x() && point.x() <= topLeft.x() + kCell && point.y() >= topLeft.y()
        && point.y() <= topLeft.y() + kCell;
}

QPoint cellTopLeft(int drawnIndex)
{
    // Position index, not list index: while the held swatch is hidden, list entries after it are
    // drawn one position to the left.
    return QPoint(kCell * drawnIndex + 1, 1);
}

} // namespace

ColorListPicker::ColorListPicker(QWidget *parent)
    : QWidget(parent)
{
    setAcceptDrops(true);
    setMouseTracking(true);
}

QString ColorListPicker::text() const
{
    return m_colors.join(kListSeparator);
}

void ColorListPicker::setText(const QString &text)
{
    // Replacing the list resizes the strip and moves the current marker back to the first cell.
    m_colors = text.split(kListSeparator, Qt::KeepEmptyParts);
    fixSize();
    m_currentIndex = 0;
    update();
}

QString ColorListPicker::colorAt(int index) const
{
    // An index outside the list gives an empty string rather than failing.
    return isInside(index) ? m_colors.at(index) : QString();
}

void ColorListPicker::setCurrentIndex(int index)
{
    // No range check is done here; an out-of-range index simply draws no marker, because cellRect
    // returns a null rect for it.
    m_currentIndex = index;
    update();
}

QSize ColorListPicker::minimumSizeHint() const
{
    // Covers only the swatches and the marker rows below them; fixSize adds the add cell.
    return QSize(kCell * count(), kCell + kHeightExtra);
}

void ColorListPicker::fixSize()
{
    const QSize hint = minimumSizeHint();
    // With these constants the first width always wins (one extra cell plus 3 pixels, e.g. four
    // cells plus 3 for three colours) and the hint's height always wins (kCell + 7 against kCell +
    // 2).
    setFixedSize(std::max(kCell * (count() + 1) + kFixedWidthExtra, hint.width()),
                 std::max(kCell + kFixedHeightExtra, hint.height()));
}

// ------------------------------------------------------------------ geometry

// The held swatch leaves the strip while it is pressed but away from every
// cell, so the strip shows where it would go if dropped off.
bool ColorListPicker::heldSwatchHidden() const
{
    // Only a pressed swatch that has not yet turned into a drag can be hidden.
    if (m_state != SwatchPressed || !isInside(m_dragSourceIndex))
        return false;
    // Tests the undrawn positions 0 to count directly, add cell included, because cellRect itself
    // calls this method.
    for (int i = 0; i <= count(); ++i) {
        if (closedCellContains(cellTopLeft(i), m_pointer))
            return false;
    }
    return true;
}

int ColorListPicker::drawnCount() const
{
    return heldSwatchHidden() ? count() - 1 : count();
}

QRect ColorListPicker::cellRect(int index) const
{
    if (!isInside(index))
        return {};
    const bool hidden = heldSwatchHidden();
    if (hidden && index == m_dragSourceIndex)
        return {};
    // Example: with swatch 1 hidden, list index 3 is drawn at position 2.
    const int drawn = hidden && index > m_dragSourceIndex ? index - 1 : index;
    return QRect(cellTopLeft(drawn), QSize(kCell, kCell));
}

QRect ColorListPicker::addCellRect() const
{
    // The add cell follows the last drawn cell, so it moves one place left while the held swatch
    // is hidden.
    return QRect(cellTopLeft(drawnCount()), QSize(kCell, kCell));
}

int ColorListPicker::swatchAt(const QPoint &point) const
{
    // Goes through cellRect, so a hidden held swatch is never hit.
    for (int i = 0; i < count(); ++i) {
        const QRect cell = cellRect(i);
        if (!cell.isNull() && closedCellContains(cell.topLeft(), point))
            return i;
    }
    return -1;
}

bool ColorListPicker::onAddCell(const QPoint &point) const
{
    return closedCellContains(addCellRect().topLeft(), point);
}

int ColorListPicker::swatchUnderDraggedSquare() const
{
    // The square as painted under the pointer; subtracting the grab offset keeps the pressed point
    // under the pointer.
    const QRect dragged(m_pointer - m_grabOffset, QSize(kCell, kCell));
    const bool hidden = heldSwatchHidden();
    for (int i = 0; i < count(); ++i) {
        if (hidden && i == m_dragSourceIndex)
            continue;
        // Uses the plain list positions, not the shifted drawn ones.
        const QRect inner(kCell * i + 1 + kInnerOffset, 1 + kInnerOffset, kInnerSide, kInnerSide);
        if (inner.intersects(dragged))
            return i;
    }
    return -1;
}

// ------------------------------------------------------------------ list changes

void ColorListPicker::appendColor(const QString &color)
{
    m_colors.append(color);
    fixSize();
    // Marking the append lets a cancel from the editor remove the new entry again.
    m_state = Appended;
    m_currentIndex = count() - 1;
    Q_EMIT editColor(color);
    Q_EMIT colorCountChanged();
    update();
}

void ColorListPicker::removeColor(int index)
{
    if (!isInside(index))
        return;
    m_colors.removeAt(index);
    fixSize();
    // The current index steps one left whatever entry was removed, never going below 0.
    m_currentIndex = std::max(0, m_currentIndex - 1);
    Q_EMIT editColor(colorAt(m_currentIndex));
    Q_EMIT colorCountChanged();
    update();
}

void ColorListPicker::moveDraggedSwatch(int target)
{
    if (target != m_dragSourceIndex) {
        // QList::move shifts the entries in between; the source index follows the swatch so later
        // moves continue from its new place.
        m_colors.move(m_dragSourceIndex, target);
        m_dragSourceIndex = target;
        m_currentIndex = target;
        Q_EMIT colorCountChanged();
    }
    // Even a move onto its own place turns the press into a drag.
    m_state = SwatchDragging;
}

void ColorListPicker::editColorChanged(const QString &inNewColor)
{
    // The list is written only when the colour differs, but colorChanged is emitted in every case,
    // with the current index as it stands.
    if (isInside(m_currentIndex) && m_colors.at(m_currentIndex) != inNewColor) {
        m_colors[m_currentIndex] = inNewColor;
        update();
    }
    Q_EMIT colorChanged(m_currentIndex, inNewColor);
}

void ColorListPicker::onContextMenuInsert()
{
    if (!isInside(m_targetIndex) || !belowMaximum())
        return;
    const QString copy = m_colors.at(m_targetIndex);
    // The copy goes in at the target index, pushing the original one place right, and becomes
    // current; the Inserted state lets a cancel remove it.
    m_colors.insert(m_targetIndex, copy);
    fixSize();
    update();
    m_currentIndex = m_targetIndex;
    m_state = Inserted;
    Q_EMIT editColor(copy);
    Q_EMIT colorCountChanged();
}

void ColorListPicker::onContextMenuDelete()
{
    // Deleting is refused at the minimum count.
    if (count() > m_minimumCount)
        removeColor(m_targetIndex);
}

void ColorListPicker::onCancelledColor(const QString &c)
{
    Q_UNUSED(c)
    if ((m_state == Inserted || m_state == Appended) && isInside(m_currentIndex)) {
        m_colors.removeAt(m_currentIndex);
        fixSize();
    }
    update();
}

// ------------------------------------------------------------------ mouse

void ColorListPicker::mousePressEvent(QMouseEvent *event)
{
    // Every press starts a fresh gesture; other buttons, or presses outside the contents, go to
    // the base class.
    m_state = Idle;
    const QPoint position = event->position().toPoint();
    if (event->button() != Qt::LeftButton || !contentsRect().contains(position)) {
        QWidget::mousePressEvent(event);
        return;
    }
    // Clears any previous held swatch so that it is no longer painted.
    m_dragSourceIndex = -1;
    m_pointer = position;
    // At the maximum count the add cell is neither drawn nor pressable, and the press falls
    // through to the swatch search.
    if (onAddCell(position) && belowMaximum()) {
        m_state = AddPressed;
        update();
        return;
    }
    const int swatch = swatchAt(position);
    if (swatch < 0)
        return;
    // Remembers where inside the cell the press landed, so the dragged square keeps that grip.
    m_grabOffset = position - cellRect(swatch).topLeft();
    m_dragSourceIndex = swatch;
    m_targetIndex = swatch;
    m_currentIndex = swatch;
    m_state = SwatchPressed;
    Q_EMIT editColor(m_colors.at(swatch));
    update();
}

void ColorListPicker::mouseMoveEvent(QMouseEvent *event)
{
    const QPoint position = event->position().toPoint();
    if (m_state == AddPressed || m_state == AddLeft) {
        // Leaving the add cell while the button is held switches to AddLeft, and release then
        // appends nothing.
        m_state = onAddCell(position) ? AddPressed : AddLeft;
        update();
    } else if (m_state == SwatchPressed || m_state == SwatchDragging) {
        m_pointer = position;
        // Recomputed on each move: once the dragged square touches another swatch's inner square,
        // the held swatch takes that place in the list.
        m_targetIndex = swatchUnderDraggedSquare();
        if (m_targetIndex >= 0 && isInside(m_dragSourceIndex))
            moveDraggedSwatch(m_targetIndex);
        else if (m_targetIndex >= 0)
            m_state = SwatchDragging;
        update();
    }
}

void ColorListPicker::mouseReleaseEvent(QMouseEvent *event)
{
    const QPoint position = event->position().toPoint();
    if (m_state == AddPressed && belowMaximum()) {
        // An empty list gets a first colour like any other append.
        appendColor(m_colors.isEmpty() ? kEmptyListColor : m_colors.constLast());
    } else if (m_state == SwatchDragging && m_targetIndex < 0 && isInside(m_dragSourceIndex)) {
        // A drag released with no target either appends a copy when over the add cell or deletes
        // the swatch, but only above the minimum count.
        if (onAddCell(position) && belowMaximum())
            appendColor(m_colors.at(m_dragSourceIndex));
        else if (count() > m_minimumCount)
            removeColor(m_dragSourceIndex);
    }
    // After release nothing is held; m_state keeps the gesture's last value.
    m_dragSourceIndex = -1;
    m_hideHeldSwatch = false;
    update();
}

void ColorListPicker::contextMenuEvent(QContextMenuEvent *event)
{
    // The menu appears only over a swatch, and the index stored here is the one the menu slots act
    // on.
    m_targetIndex = swatchAt(event->pos());
    if (!isInside(m_targetIndex))
        return;
    QMenu menu(this);
    QAction *insert = menu.addAction(tr("Insert Color"), this, &ColorListPicker::onContextMenuInsert);
    QAction *remove = menu.addAction(tr("Delete Color"), this, &ColorListPicker::onContextMenuDelete);
    insert->setEnabled(count() < m_maximumCount);
    remove->setEnabled(count() > m_minimumCount);
    menu.exec(event->globalPos());
}

// ------------------------------------------------------------------ tool tips

bool ColorListPicker::event(QEvent *event)
{
    if (event->type() != QEvent::ToolTip)
        return QWidget::event(event);
    showToolTip(static_cast<QHelpEvent *>(event));
    return true;
}

void ColorListPicker::showToolTip(QHelpEvent *event)
{
    QString tip;
    const int swatch = swatchAt(event->pos());
    if (belowMaximum() && swatch < 0 && onAddCell(event->pos())) {
        tip = tr("Click to add a color");
    } else if (swatch >= 0) {
        ZVColorLibrary *library = ZVColorLibrary::instance();
        const QString color = m_colors.at(swatch);
        // The name lookup uses variant 0 first, then a fixed text for Yxy colours, then variant 2.
        tip = library->displayNameForReference(color, 0);
        if (tip.isEmpty() && library->colorForReference(color).spec() == ZVColor::Yxy)
            tip = tr("White-Range White");
        else if (tip.isEmpty())
            tip = library->displayNameForReference(color, 2);
    }
    if (tip.isEmpty())
        QToolTip::hideText();
    else
        QToolTip::showText(event->globalPos(), tip, this);
}

// ------------------------------------------------------------------ drops

void ColorListPicker::dragEnterEvent(QDragEnterEvent *event)
{
    // Only data that canDecodeColor accepts turns on the drop outline.
    if (canDecodeColor(event->mimeData())) {
        m_dropHighlight = true;
        event->accept();
        update();
    } else {
        event->ignore();
    }
    QWidget::dragEnterEvent(event);
}

void ColorListPicker::dragMoveEvent(QDragMoveEvent *event)
{
    // Tracks the pointer so that the outline follows it over the cells.
    m_pointer = event->position().toPoint();
    update();
    QWidget::dragMoveEvent(event);
}

void ColorListPicker::dragLeaveEvent(QDragLeaveEvent *event)
{
    m_dropHighlight = false;
    update();
    event->accept();
}

// The colour text of the first reference a drop carries; a plain colour
// value (no reference at all) gives its "#rrggbb" name.
QString ColorListPicker::dropColorText(const QMimeData *data) const
{
    QByteArray payload;
    // Checks the foreign reference format first, then the own one, and falls back to plain colour
    // data.
    if (data->hasFormat(QString::fromLatin1(ColorMime::kForeignColor)))
        payload = data->data(QString::fromLatin1(ColorMime::kForeignColor));
    else if (data->hasFormat(QString::fromLatin1(ColorMime::kColor)))
        payload = data->data(QString::fromLatin1(ColorMime::kColor));
    else
        return qvariant_cast<QColor>(data->colorData()).name();
    const QString first = QString::fromUtf8(payload).split(kReferenceSeparator, Qt::KeepEmptyParts).constFirst();
    return ZVColorLibrary::colorTextFromReference(first);
}

// A drop on a swatch replaces it; a drop beside the swatches appends, but
// never past the maximum count.
void ColorListPicker::dropEvent(QDropEvent *event)
{
    m_dropHighlight = false;
    update();
    const QMimeData *data = event->mimeData();
    if (!canDecodeColor(data)) {
        event->ignore();
        return;
    }
    m_pointer = event->position().toPoint();
    const QString color = dropColorText(data);
    const int swatch = swatchAt(m_pointer);
    // A drop beside the swatches is refused once the list is at its maximum count.
    if (swatch < 0 && !belowMaximum()) {
        event->ignore();
        return;
    }
    if (swatch < 0) {
        m_colors.append(color);
        fixSize();
        // Marked as appended, like a click on the add cell, so that cancelling in the editor
        // removes it again.
        m_state = Appended;
        m_currentIndex = count() - 1;
    } else {
        m_colors[swatch] = color;
        m_currentIndex = swatch;
    }
    Q_EMIT editColor(colorAt(m_currentIndex));
    ZVColorPickerLib::acceptColorDrop(event, this);
}

void ColorListPicker::closeEvent(QCloseEvent *event)
{
    // Cuts every connection from this widget, so no further signals reach receivers after it
    // closes.
    disconnect(this, nullptr, nullptr, nullptr);
    QWidget::closeEvent(event);
}

// ------------------------------------------------------------------ painting

void ColorListPicker::paintEvent(QPaintEvent *event)
{
    Q_UNUSED(event)
    m_hideHeldSwatch = heldSwatchHidden();
    QPainter painter(this);
    // Drawing order: cells, marker, add cell, then the held swatch and the drop outline on top.
    for (int i = 0; i < count(); ++i) {
        const QRect cell = cellRect(i);
        if (cell.isNull())
            continue;
        painter.setPen(QPen(kCellOutline, kPenWidth));
        painter.setBrush(Qt::NoBrush);
        painter.drawRect(cell);
        paintSwatch(painter, cell, m_colors.at(i), 1.0);
    }
    paintCurrentMarker(painter);
    if (belowMaximum())
        paintAddCell(painter);
    paintHeldSwatch(painter);
    paintDropHighlight(painter);
}

// The cell shrunk by the inset, outlined white and filled with the colour's
// screen colour.
void ColorListPicker::paintSwatch(QPainter &painter, const QRect &cell, const QString &color, qreal opacity) const
{
    painter.save();
    painter.setOpacity(opacity);
    painter.setPen(QPen(Qt::white, kPenWidth));
    painter.setBrush(swatchColor(ZVColor(color)));
    painter.drawRect(cell.adjusted(kInset, kInset, -kInset, -kInset));
    painter.restore();
}

void ColorListPicker::paintCurrentMarker(QPainter &painter) const
{
    const QRect cell = cellRect(m_currentIndex);
    if (cell.isNull())
        return;
    const int x = cell.left() + kCell / 2;
    const int bottom = cell.top() + kCell - 1;
    // The triangle points up at the cell's bottom edge: the cell ends at kCell, the tip sits at
    // kCell + 1 and the base at kCell + 6, the last row of the kCell + 7 high widget.
    const QPolygon triangle({QPoint(x, bottom + 1), QPoint(x + kMarkerHalfWidth, bottom + 1 + kMarkerHeight),
                             QPoint(x - kMarkerHalfWidth, bottom + 1 + kMarkerHeight)});
    painter.setPen(QPen(Qt::black, kPenWidth));
    painter.setBrush(kMarkerFill);
    painter.drawPolygon(triangle);
}

void ColorListPicker::paintAddCell(QPainter &painter) const
{
    const QRect cell = addCellRect();
    painter.setPen(QPen(kCellOutline, kPenWidth));
    painter.setBrush(Qt::NoBrush);
    painter.drawRect(cell);
    painter.setPen(QPen(Qt::white, kPenWidth));
    // The grey fill shows the pressed add cell and returns to white once the pointer leaves it.
    painter.setBrush(m_state == AddPressed ? kAddPressedFill : QColor(Qt::white));
    painter.drawRect(cell.adjusted(kInset, kInset, -kInset, -kInset));
    painter.setPen(Qt::black);
    painter.drawText(cell, Qt::AlignCenter, QStringLiteral("+"));
}

void ColorListPicker::paintHeldSwatch(QPainter &painter) const
{
    if (!isInside(m_dragSourceIndex))
        return;
    const QRect square(m_pointer - m_grabOffset, QSize(kCell, kCell));
    // Drawn at the pointer, at half opacity while the swatch is out of the row.
    const qreal opacity = m_hideHeldSwatch ? kHiddenOpacity : 1.0;
    painter.save();
    painter.setOpacity(opacity);
    painter.setPen(QPen(Qt::black, kPenWidth));
    painter.setBrush(Qt::NoBrush);
    painter.drawRect(square);
    painter.restore();
    paintSwatch(painter, square, m_colors.at(m_dragSourceIndex), opacity);
}

void ColorListPicker::paintDropHighlight(QPainter &painter) const
{
    if (!m_dropHighlight)
        return;
    QRect outline;
    if (belowMaximum() && onAddCell(m_pointer)) {
        const int g = kDropHighlightGrowth;
        // The add cell outline grows by 2 pixels on each side; a swatch outline takes its list
        // position with the cell's own size.
        outline = addCellRect().adjusted(-g, -g, g, g);
    } else if (const int swatch = swatchAt(m_pointer); swatch >= 0) {
        outline = QRect(QPoint(kCell * swatch + 1, 1), QPoint(kCell * (swatch + 1), kCell));
    }
    if (outline.isNull())
        return;
    painter.setPen(QPen(Qt::black, kPenWidth));
    painter.setBrush(Qt::NoBrush);
    painter.drawRect(outline);
}
