/*
 * Paints the activity monitor's header, task and phase rows on a light background and records in
 * each row where its command button and cancel link were drawn, so editorEvent can test presses
 * against them. paint hands a RowPaint to the painter for the row's kind, then draws the command
 * icon that kind left in it at the right edge. sizeHint and paintTask both call linkNeedsOwnLine,
 * measured in the same rowFont, so the height given to a third line and the decision to draw the
 * link there agree. Because that decision depends on the column's width, a column resize has every
 * row measured again. A task row's tooltip shows its status text whenever statusRoom made the
 * painted text shorter.
 */
#include "activitymonitorviewdelegate.h"

#include "activitymonitoritem.h"
#include "activitymonitormodel.h"
#include "taskicons.h"

#include <QApplication>
#include <QFontMetrics>
#include <QHeaderView>
#include <QHelpEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QToolTip>
#include <QTreeView>

#include <algorithm>

namespace {

constexpr int kTextFlags = Qt::AlignLeft | Qt::AlignVCenter;
constexpr int kTwoLines = 2;
constexpr int kThreeLines = 3;

QFont boldOf(const QFont &font)
{
    QFont bold = font;
    bold.setWeight(QFont::Bold);
    return bold;
}

// The status text's start: after the error icon of a failed row.
int statusLeft(const ActivityMonitorItem *item, int rowLeft)
{
    // With a 16-pixel error icon and rowLeft 0, a failed row's status text starts at 0+16+15 = 31;
    // any other row starts at 0+10 = 10.
    const QPixmap status = item->getStatusIcon();
    if (item->getState() == ActivityMonitorItem::Failed && !status.isNull())
        return rowLeft + status.width() + ActivityMonitorViewDelegate::kFailedTextGap;
    return rowLeft + ActivityMonitorViewDelegate::kTextIndent;
}

// The width a task row spanning rowLeft to rowRight gives its status line:
// up to the gap before the command button, which an ended row does not show.
int statusRoom(const ActivityMonitorItem *item, int rowLeft, int rowRight)
{
    const QPixmap icon =
        item->getState() == ActivityMonitorItem::Ended ? QPixmap() : item->getCommandIcon();
    // Example: rowRight 399 and a 24-pixel icon give end 399-20-12-5 = 362, and a status start of
    // 10 leaves 352. Without an icon, end is one past rowRight, so the text may run to the row's
    // last pixel.
    const int end = icon.isNull() ? rowRight + 1
                                  : rowRight - ActivityMonitorViewDelegate::kRightMargin - icon.width() / 2
                                        - ActivityMonitorViewDelegate::kIconGap;
    // Clamped so a very narrow column never gives a negative width to elidedText or the text
    // rectangle.
    return std::max(0, end - statusLeft(item, rowLeft));
}

} // namespace

// What one paint of a row needs and produces: the command icon goes at the
// right edge for every row kind, after the kind's own drawing.
struct ActivityMonitorViewDelegate::RowPaint
{
    QPainter *painter;
    const QStyleOptionViewItem &option;
    ActivityMonitorItem *item;
    QRect rect;
    // The x that the command icon is centred on, kRightMargin left of the row's right edge, which
    // is the same point statusRoom and linkNeedsOwnLine measure from.
    int right;
    QFont font;
    // Starts null. A row painter that leaves it null gets no button, and its command area is
    // cleared.
    QPixmap commandIcon;
};

// The ratio is read once and truncated, so 1.5 counts as 1 and only ratios of 2 or more get the
// large font.
ActivityMonitorViewDelegate::ActivityMonitorViewDelegate(QObject *view, QObject *parent)
    : QStyledItemDelegate(parent)
    , m_view(view)
    , m_devicePixelRatio(static_cast<int>(qApp->devicePixelRatio()))
{
    registerTaskIconResources();
    // A task row's height depends on the column's width (the link may need a
    // line of its own); the view keeps the heights it measured, so a wider
    // or narrower column has them measured again.
    if (auto *tree = qobject_cast<QTreeView *>(view))
        connect(tree->header(), &QHeaderView::sectionResized, this, &ActivityMonitorViewDelegate::remeasureRows);
}

void ActivityMonitorViewDelegate::remeasureRows()
{
    // The view answers this signal by laying out its rows again.
    Q_EMIT sizeHintChanged(QModelIndex());
}

QFont ActivityMonitorViewDelegate::rowFont(const QFont &base) const
{
    QFont font = base;
    font.setWeight(QFont::Normal);
    if (m_devicePixelRatio >= kLargeFontPixelRatio)
        font.setPointSize(kLargeFontPointSize);
    return font;
}

QString ActivityMonitorViewDelegate::taskCountText(int count)
{
    // paintHeader calls this only with counts of 1 or more.
    QString text = tr("%1 task").arg(count);
    if (count > 1)
        text += QLatin1Char('s');
    return text;
}

ActivityMonitorItem *ActivityMonitorViewDelegate::itemOf(const QModelIndex &index)
{
    // Null for an index of any other model, which makes the callers fall back to the base
    // delegate's behaviour.
    const auto *model = qobject_cast<const ActivityMonitorModel *>(index.model());
    return model ? model->itemFromIndex(index) : nullptr;
}

bool ActivityMonitorViewDelegate::linkNeedsOwnLine(const ActivityMonitorItem *item, const QFont &font, int left,
                                                   int right)
{
    const int state = item->getState();
    // Ended and failed rows draw no link, so they never need a third line.
    if (state == ActivityMonitorItem::Ended || state == ActivityMonitorItem::Failed)
        return false;
    // Example: status start 10, status text 200 wide, gap 5 and a bold link 70 wide give linkEnd
    // 285. With right 399 and a 24-pixel icon, buttonLeft is 367, and 285+5 is not past it, so the
    // link stays on the status line. The full status text is measured here, not the shortened text
    // that is painted.
    const int linkEnd = statusLeft(item, left) + QFontMetrics(font).horizontalAdvance(item->getStatusText())
                        + kIconGap + QFontMetrics(boldOf(font)).horizontalAdvance(kCancelText);
    const QPixmap icon = item->getCommandIcon();
    const int buttonLeft = right - kRightMargin - icon.width() / 2;
    // A row without a command icon may let the link run to its right edge.
    return linkEnd + kIconGap > (icon.isNull() ? right : buttonLeft);
}

QSize ActivityMonitorViewDelegate::sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const
{
    QSize size = QStyledItemDelegate::sizeHint(option, index);
    const ActivityMonitorItem *item = itemOf(index);
    const auto *view = qobject_cast<const QTreeView *>(m_view);
    // Only task rows can grow; every other row, or a view that is not a tree, keeps the base size.
    if (!item || !view || item->getItemType() != ActivityMonitorItem::TaskItem)
        return size;
    // The row's horizontal extent as the view will lay it out (its visual
    // rectangle would ask for this very height).
    int depth = view->rootIsDecorated() ? 1 : 0;
    // A task row's parent is the header, whose own parent is the invisible root and so invalid.
    // That counts one level, plus one more when the root is decorated.
    for (QModelIndex parent = index.parent(); parent.isValid(); parent = parent.parent())
        ++depth;
    const int left = view->columnViewportPosition(0) + view->indentation() * depth;
    const int right = view->columnViewportPosition(0) + view->columnWidth(0) - 1;
    // Measured in the font the row is painted in.
    if (linkNeedsOwnLine(item, rowFont(option.font), left, right))
        size.setHeight(size.height() * kThreeLines / kTwoLines);
    return size;
}

void ActivityMonitorViewDelegate::paint(QPainter *painter, const QStyleOptionViewItem &option,
                                        const QModelIndex &index) const
{
    ActivityMonitorItem *item = itemOf(index);
    // A row with no item, such as the root, is treated as the root and painted by the base
    // delegate.
    const int type = item ? item->getItemType() : ActivityMonitorItem::RootItem;
    if (type != ActivityMonitorItem::HeaderItem && type != ActivityMonitorItem::TaskItem
        && type != ActivityMonitorItem::PhaseItem) {
        QStyledItemDelegate::paint(painter, option, index);
        return;
    }

    // The row painters change the font and pen, and restore() keeps those changes from leaking
    // into the view's other painting.
    painter->save();
    const QFont font = rowFont(painter->font());
    painter->setFont(font);
    RowPaint row{painter, option, item, option.rect, option.rect.right() - kRightMargin, font, {}};
    painter->fillRect(row.rect, kBackgroundColor);

    if (type == ActivityMonitorItem::HeaderItem)
        paintHeader(row);
    else if (type == ActivityMonitorItem::TaskItem)
        paintTask(row);
    else
        paintPhase(row);

    // The area covers the icon and everything right of it, so the button is
    // easy to hit; a row without a button has none.
    if (!row.commandIcon.isNull()) {
        // The icon is centred vertically. Its area runs from the icon's left edge to the row's
        // last pixel, so its width is r.right()+1-x.
        const QRect &r = row.rect;
        const int x = row.right - row.commandIcon.width() / 2;
        painter->drawPixmap(x, r.top() + (r.height() - row.commandIcon.height()) / 2, row.commandIcon);
        item->setCommandArea(x, r.top(), r.right() + 1 - x, r.height());
    } else {
        // Cleared so an area from an earlier paint of this row cannot catch a press on a row that
        // no longer shows a button.
        item->setCommandArea(0, 0, 0, 0);
    }
    painter->restore();
}

void ActivityMonitorViewDelegate::paintHeader(RowPaint &row) const
{
    QPainter *painter = row.painter;
    const QRect &r = row.rect;
    const int h = r.height();
    // A one-pixel line along the bottom edge sets the header apart from the task rows below it.
    painter->setPen(QPen(kLineColor, 1, Qt::SolidLine, Qt::SquareCap, Qt::MiterJoin));
    painter->drawLine(r.left(), r.bottom(), r.right(), r.bottom());

    QFont bold = row.font;
    bold.setWeight(QFont::Bold);
    painter->setFont(bold);
    painter->setPen(kTextColor);
    const QString text = row.item->getText();
    painter->drawText(QRect(r.left() + kTextIndent, r.top(), r.width() - kTextIndent, h), kTextFlags, text);
    const int textWidth = QFontMetrics(bold).horizontalAdvance(text);

    const int count = row.item->childCount();
    if (count >= 1) {
        painter->setFont(row.font);
        const QString countText = taskCountText(count);
        const int countWidth = QFontMetrics(row.font).horizontalAdvance(countText);
        // The count sits right-aligned, kCountRightReserve before row.right, but never closer than
        // kCountGap to the title. Example: right edge 399 gives row.right 379; a count 50 wide
        // gives 304; a title 120 wide gives 135; the larger value, 304, wins.
        const int x = std::max(r.left() + textWidth + kCountGap, row.right - kCountRightReserve - countWidth);
        painter->drawText(QRect(x, r.top(), r.right() + 1 - x, h), kTextFlags, countText);
        const QPixmap status = row.item->getStatusIcon();
        // While the header has not ended, its status icon is drawn just left of the count.
        if (row.item->getState() != ActivityMonitorItem::Ended && !status.isNull())
            painter->drawPixmap(x - status.width() - kIconGap, r.top() + (h - status.height()) / 2, status);
    }
    // The button's icon follows whether the view reports this row as open.
    row.commandIcon = loadTaskIcon(row.option.state.testFlag(QStyle::State_Open) ? TaskIcons::kExpand
                                                                             : TaskIcons::kCollapse);
    // The header has no cancel link, so an old link area is never left to match a press.
    row.item->setCancelArea(0, 0, 0, 0);
}

void ActivityMonitorViewDelegate::paintTask(RowPaint &row) const
{
    QPainter *painter = row.painter;
    ActivityMonitorItem *item = row.item;
    const QRect &r = row.rect;
    const int state = item->getState();
    // Two lines (title; status and link), or three when the link would reach
    // the command button: then it starts the third line.
    const bool linkLine = linkNeedsOwnLine(item, row.font, r.left(), r.right());
    // Each line gets an equal share of the row's height, which sizeHint made half again as tall
    // when the link needs its own line.
    const int line = r.height() / (linkLine ? kThreeLines : kTwoLines);
    const int statusTop = r.top() + line;

    painter->setPen(kTextColor);
    painter->drawText(QRect(r.left() + kTextIndent, r.top(), r.width() - kTextIndent, line), kTextFlags,
                      item->getText());

    const int g = statusLeft(item, r.left());
    const QPixmap status = item->getStatusIcon();
    // The error icon is drawn at the normal indent, centred on the status line, with the text
    // placed after it by statusLeft.
    if (state == ActivityMonitorItem::Failed && !status.isNull())
        painter->drawPixmap(r.left() + kTextIndent, statusTop + line / 2 - status.height() / 2, status);
    painter->setPen(kSecondaryTextColor);
    // A status line too long for the row ends in "…" before the command
    // button; the row's tooltip shows it whole.
    const int room = statusRoom(item, r.left(), r.right());
    const QString statusText = QFontMetrics(row.font).elidedText(item->getStatusText(), Qt::ElideRight, room);
    painter->drawText(QRect(g, statusTop, room, line), kTextFlags, statusText);

    // Cleared first, so ended and failed rows, which draw no link, keep no clickable link area.
    item->setCancelArea(0, 0, 0, 0);
    if (state == ActivityMonitorItem::Ended)
        return;
    if (state != ActivityMonitorItem::Failed) {
        const QFont bold = boldOf(row.font);
        // On a shared line, the link follows the elided text as painted. On its own line, it
        // starts where the status text starts.
        const int x = linkLine ? g : g + QFontMetrics(row.font).horizontalAdvance(statusText) + kIconGap;
        const int linkTop = linkLine ? statusTop + line : statusTop;
        const int linkWidth = QFontMetrics(bold).horizontalAdvance(kCancelText);
        painter->setFont(bold);
        // The hover state belongs to the whole row, so the link turns link-coloured whenever the
        // pointer is anywhere on the row.
        painter->setPen(row.option.state.testFlag(QStyle::State_MouseOver) ? kLinkColor : kTextColor);
        painter->drawText(QRect(x, linkTop, linkWidth, line), kTextFlags, kCancelText);
        // This is the rectangle cancelAreaContains tests presses against.
        item->setCancelArea(x, linkTop, linkWidth, line);
    }
    // Ended rows return above, so they never get a command button.
    row.commandIcon = item->getCommandIcon();
}

void ActivityMonitorViewDelegate::paintPhase(RowPaint &row) const
{
    QPainter *painter = row.painter;
    const QRect &r = row.rect;
    const QPixmap status = row.item->getStatusIcon();
    // Without a status icon the text starts 40 pixels in. With one, it starts the icon's width
    // plus 20 in, so a 16-pixel icon gives 36.
    int textX = r.left() + kPhaseTextIndent;
    if (!status.isNull()) {
        painter->drawPixmap(r.left() + kTextIndent, r.top() + (r.height() - status.height()) / 2, status);
        textX = r.left() + status.width() + kPhaseIconGap;
    }
    painter->setPen(kSecondaryTextColor);
    painter->drawText(QRect(textX, r.top(), r.right() + 1 - textX, r.height()), kTextFlags, row.item->getText());
    row.item->setCancelArea(0, 0, 0, 0);
}

bool ActivityMonitorViewDelegate::helpEvent(QHelpEvent *event, QAbstractItemView *view,
                                            const QStyleOptionViewItem &option, const QModelIndex &index)
{
    const ActivityMonitorItem *item = itemOf(index);
    if (event && view && event->type() == QEvent::ToolTip && item
        && item->getItemType() == ActivityMonitorItem::TaskItem) {
        const QString status = item->getStatusText();
        const int width = QFontMetrics(rowFont(option.font)).horizontalAdvance(status);
        // This is the same test that made paintTask shorten the text: the full status text is
        // wider than its room. Returning true keeps the base tooltip from showing.
        if (width > statusRoom(item, option.rect.left(), option.rect.right())) {
            QToolTip::showText(event->globalPos(), status, view->viewport(), option.rect);
            return true;
        }
    }
    return QStyledItemDelegate::helpEvent(event, view, option, index);
}

bool ActivityMonitorViewDelegate::editorEvent(QEvent *event, QAbstractItemModel *model,
                                              const QStyleOptionViewItem &, const QModelIndex &index)
{
    auto *activityModel = qobject_cast<ActivityMonitorModel *>(model);
    // Every event is consumed, including non-presses, so the base delegate never gets to handle
    // any of them.
    if (event->type() != QEvent::MouseButtonPress || !activityModel)
        return true;
    activityModel->resetCommandAreaTop(index);
    const auto *mouse = static_cast<QMouseEvent *>(event);
    // Presses with other buttons are swallowed without a signal.
    if (mouse->button() != Qt::LeftButton)
        return true;
    const QPoint pos = mouse->position().toPoint();
    // The command area is tested first, so where it overlaps the cancel link, the button wins.
    if (activityModel->commandAreaContains(index, pos))
        Q_EMIT itemCommandButtonClicked(index);
    else if (activityModel->cancelAreaContains(index, pos))
        Q_EMIT itemCancelButtonClicked(index);
    else
        Q_EMIT itemClicked(index);
    return true;
}
