#include "activitymonitorviewdelegate.h"

#include "activitymonitoritem.h"
#include "activitymonitormodel.h"
#include "taskicons.h"

#include <QApplication>
#include <QFontMetrics>
#include <QMouseEvent>
#include <QPainter>

#include <algorithm>

namespace {

constexpr int kTextFlags = Qt::AlignLeft | Qt::AlignVCenter;

} // namespace

// What one paint of a row needs and produces: the command icon goes at the
// right edge for every row kind, after the kind's own drawing.
struct ActivityMonitorViewDelegate::RowPaint
{
    QPainter *painter;
    const QStyleOptionViewItem &option;
    ActivityMonitorItem *item;
    QRect rect;
    int right;
    QFont font;
    QPixmap commandIcon;
};

ActivityMonitorViewDelegate::ActivityMonitorViewDelegate(QObject *view, QObject *parent)
    : QStyledItemDelegate(parent)
    , m_view(view)
    , m_devicePixelRatio(static_cast<int>(qApp->devicePixelRatio()))
{
    registerTaskIconResources();
}

QString ActivityMonitorViewDelegate::taskCountText(int count)
{
    QString text = tr("%1 task").arg(count);
    if (count > 1)
        text += QLatin1Char('s');
    return text;
}

void ActivityMonitorViewDelegate::paint(QPainter *painter, const QStyleOptionViewItem &option,
                                        const QModelIndex &index) const
{
    const auto *model = qobject_cast<const ActivityMonitorModel *>(index.model());
    ActivityMonitorItem *item = model ? model->itemFromIndex(index) : nullptr;
    const int type = item ? item->getItemType() : ActivityMonitorItem::RootItem;
    if (type != ActivityMonitorItem::HeaderItem && type != ActivityMonitorItem::TaskItem
        && type != ActivityMonitorItem::PhaseItem) {
        QStyledItemDelegate::paint(painter, option, index);
        return;
    }

    painter->save();
    QFont font = painter->font();
    font.setWeight(QFont::Normal);
    if (m_devicePixelRatio >= 2)
        font.setPointSize(kLargeFontPointSize);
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
        const QRect &r = row.rect;
        const int x = row.right - row.commandIcon.width() / 2;
        painter->drawPixmap(x, r.top() + (r.height() - row.commandIcon.height()) / 2, row.commandIcon);
        item->setCommandArea(x, r.top(), r.right() + 1 - x, r.height());
    } else {
        item->setCommandArea(0, 0, 0, 0);
    }
    painter->restore();
}

void ActivityMonitorViewDelegate::paintHeader(RowPaint &row) const
{
    QPainter *painter = row.painter;
    const QRect &r = row.rect;
    const int h = r.height();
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
        const int x = std::max(r.left() + textWidth + kCountGap, row.right - kCountRightReserve - countWidth);
        painter->drawText(QRect(x, r.top(), r.right() + 1 - x, h), kTextFlags, countText);
        const QPixmap status = row.item->getStatusIcon();
        if (row.item->getState() != ActivityMonitorItem::Ended && !status.isNull())
            painter->drawPixmap(x - status.width() - kIconGap, r.top() + (h - status.height()) / 2, status);
    }
    row.commandIcon = loadTaskIcon(row.option.state.testFlag(QStyle::State_Open) ? TaskIcons::kExpand
                                                                             : TaskIcons::kCollapse);
    row.item->setCancelArea(0, 0, 0, 0);
}

void ActivityMonitorViewDelegate::paintTask(RowPaint &row) const
{
    QPainter *painter = row.painter;
    ActivityMonitorItem *item = row.item;
    const QRect &r = row.rect;
    const int h = r.height();
    const int state = item->getState();

    painter->setPen(kTextColor);
    painter->drawText(QRect(r.left() + kTextIndent, r.top(), r.width() - kTextIndent, h / 2), kTextFlags,
                      item->getText());

    int g = r.left() + kTextIndent;
    const QPixmap status = item->getStatusIcon();
    if (state == ActivityMonitorItem::Failed && !status.isNull()) {
        painter->drawPixmap(r.left() + kTextIndent, r.top() + 3 * h / 4 - status.height() / 2, status);
        g = r.left() + status.width() + kFailedTextGap;
    }
    painter->setPen(kSecondaryTextColor);
    const QString statusText = item->getStatusText();
    painter->drawText(QRect(g, r.top() + h / 2, r.right() + 1 - g, h - h / 2), kTextFlags, statusText);

    item->setCancelArea(0, 0, 0, 0);
    if (state == ActivityMonitorItem::Ended)
        return;
    if (state != ActivityMonitorItem::Failed) {
        QFont bold = row.font;
        bold.setWeight(QFont::Bold);
        const int x = g + QFontMetrics(row.font).horizontalAdvance(statusText) + kIconGap;
        const int linkWidth = QFontMetrics(bold).horizontalAdvance(kCancelText);
        painter->setFont(bold);
        painter->setPen(row.option.state.testFlag(QStyle::State_MouseOver) ? kLinkColor : kTextColor);
        painter->drawText(QRect(x, r.top() + h / 2, linkWidth, h / 2), kTextFlags, kCancelText);
        item->setCancelArea(x, r.top() + h / 2, linkWidth, h / 2);
    }
    row.commandIcon = item->getCommandIcon();
}

void ActivityMonitorViewDelegate::paintPhase(RowPaint &row) const
{
    QPainter *painter = row.painter;
    const QRect &r = row.rect;
    const QPixmap status = row.item->getStatusIcon();
    int textX = r.left() + kPhaseTextIndent;
    if (!status.isNull()) {
        painter->drawPixmap(r.left() + kTextIndent, r.top() + (r.height() - status.height()) / 2, status);
        textX = r.left() + status.width() + kPhaseIconGap;
    }
    painter->setPen(kSecondaryTextColor);
    painter->drawText(QRect(textX, r.top(), r.right() + 1 - textX, r.height()), kTextFlags, row.item->getText());
    row.item->setCancelArea(0, 0, 0, 0);
}

bool ActivityMonitorViewDelegate::editorEvent(QEvent *event, QAbstractItemModel *model,
                                              const QStyleOptionViewItem &, const QModelIndex &index)
{
    auto *activityModel = qobject_cast<ActivityMonitorModel *>(model);
    if (event->type() != QEvent::MouseButtonPress || !activityModel)
        return true;
    activityModel->resetCommandAreaTop(index);
    const auto *mouse = static_cast<QMouseEvent *>(event);
    if (mouse->button() != Qt::LeftButton)
        return true;
    const QPoint pos = mouse->position().toPoint();
    if (activityModel->commandAreaContains(index, pos))
        Q_EMIT itemCommandButtonClicked(index);
    else if (activityModel->cancelAreaContains(index, pos))
        Q_EMIT itemCancelButtonClicked(index);
    else
        Q_EMIT itemClicked(index);
    return true;
}
