/*
 * Paints each row of the device tree itself. The drawing covers an icon chosen from kind, state,
 * selection and unsaved changes, an expand arrow at the right for rows with children, and one or
 * two text lines with visible/total counts. It also draws a DMX address box for fixtures and
 * colours search hits. paint gathers everything into a RowPaint through readRow, fillTexts and
 * chooseColors before drawing, and rowTexts reuses the first two steps without a painter. Icons
 * load lazily into per-path caches, and mouse presses and releases become click, arrow-click and
 * right-click signals.
 */
#include "devicetreeviewdelegate.h"

#include "devicemodel.h"
#include "solvaneresources.h"

#include <QAbstractProxyModel>
#include <QApplication>
#include <QMouseEvent>
#include <QPainter>
#include <QRegularExpression>
#include <QSortFilterProxyModel>
#include <QTreeView>

namespace {

// Icon paths come from the Qt resource system: folder, name, an optional "-invert" or "-gray" and
// the extension.
const QString kIconFolder = QStringLiteral(":/Resources/");
const QString kPng = QStringLiteral(".png");
const QString kSvg = QStringLiteral(".svg");
const QString kInvert = QStringLiteral("-invert");
const QString kGray = QStringLiteral("-gray");
const QString kNetworkIcon = QStringLiteral("device-network");
const QString kSupplyIcon = QStringLiteral("device-nvu");
const QString kPortIcon = QStringLiteral("device-port");
const QString kFixtureIcon = QStringLiteral("device-vantor");
const QString kUnsavedIcon = QStringLiteral("device-unsaved");
const QString kSpinnerIcon = QStringLiteral("spinner");
const QString kCollapseIcon = QStringLiteral("collapse");
const QString kExpandIcon = QStringLiteral("expand");

QString resource(const QString &name, bool invert, const QString &suffix)
{
    // For example, ("expand", true, ".svg") gives ":/Resources/expand-invert.svg".
    return kIconFolder + name + (invert ? kInvert : QString()) + suffix;
}

// Plain, inverted (selected) or grey (not read) PNG of a kind.
QString kindIcon(const QString &name, bool selected, bool read)
{
    // Selection wins over read state: a selected row shows the inverted icon even when it is not
    // read.
    if (selected)
        return resource(name, true, kPng);
    return kIconFolder + name + (read ? QString() : kGray) + kPng;
}

} // namespace

// What one paint of a row works with, gathered before anything is drawn.
struct DeviceTreeViewDelegate::RowPaint
{
    QRect rect;
    QFont font;
    // Colours start at the defaults, and chooseColors overrides them according to the row's state.
    QColor textColor = DeviceTreeViewDelegate::kTextColor;
    QColor background = DeviceTreeViewDelegate::kBackgroundColor;
    QColor highlight = DeviceTreeViewDelegate::kSelectedColor;
    QRegularExpression search;
    // view is the model the index belongs to (possibly a proxy) and source is the model under it;
    // both are the same when no proxy sits in between.
    const QAbstractItemModel *view = nullptr;
    const QAbstractItemModel *source = nullptr;
    QModelIndex index;
    QModelIndex sourceIndex;
    int kind = 0;
    int deviceState = 0;
    int addressableState = 0;
    bool selected = false;
    bool hasChildren = false;
    bool hover = false;
    bool expanded = false;
    int indent = 0;
    QString firstLine;
    QString secondLine;
    QString dmxText;
    QString arrowPath;
};

// The ratio is read once and truncated to int, so a ratio of 1.5 counts as 1 for the font choice
// in paint.
DeviceTreeViewDelegate::DeviceTreeViewDelegate(QObject *parent)
    : QStyledItemDelegate(parent)
    , m_devicePixelRatio(int(qApp->devicePixelRatio()))
{
    // Called once per delegate, before any paint can load an icon path.
    registerSolvaneResources();
}

// ------------------------------------------------------------------ choices

QString DeviceTreeViewDelegate::countText(int visible, int total)
{
    // For example, 5 of 5 shown gives " (5)", and 3 of 5 gives " (3/5)".
    if (visible == total)
        return QStringLiteral(" (%1)").arg(total);
    return QStringLiteral(" (%1/%2)").arg(visible).arg(total);
}

QString DeviceTreeViewDelegate::iconPath(int kind, int deviceState, bool selected, bool hasChildren, bool unsaved)
{
    // Unsaved changes override both kind and state.
    if (unsaved)
        return resource(kUnsavedIcon, selected, kPng);
    // Only supplies and fixtures show the spinner while Reading. Ports go grey unless Read, and
    // networks go grey when they have no children, whatever their state.
    const bool reading = deviceState == DeviceState::Reading;
    const bool read = deviceState == DeviceState::Read;
    switch (kind) {
    case DeviceItemType::Network:
        return kindIcon(kNetworkIcon, selected, hasChildren);
    case DeviceItemType::DataSupply:
        return reading ? resource(kSpinnerIcon, selected, kSvg) : kindIcon(kSupplyIcon, selected, read);
    case DeviceItemType::Port:
        return kindIcon(kPortIcon, selected, read);
    case DeviceItemType::Fixture:
        return reading ? resource(kSpinnerIcon, selected, kSvg) : kindIcon(kFixtureIcon, selected, read);
    default:
        return {};
    }
}

QString DeviceTreeViewDelegate::arrowPath(bool expanded, bool selected)
{
    return resource(expanded ? kCollapseIcon : kExpandIcon, selected, kSvg);
}

QRect DeviceTreeViewDelegate::arrowArea(const QRect &rowRect)
{
    // The hit area starts kArrowReserve left of the row's right edge, which is where
    // drawIconAndArrow draws the arrow, and is kArrowAreaWidth wide.
    return QRect(rowRect.right() - kArrowReserve, rowRect.top(), kArrowAreaWidth, rowRect.height());
}

QPixmap DeviceTreeViewDelegate::scaledIcon(const QString &path) const
{
    // Caches by path, including null pixmaps of missing files, so a path is not loaded or scaled
    // again while it is cached; the cache has to be writable from const methods.
    auto it = m_icons.constFind(path);
    if (it == m_icons.constEnd()) {
        QPixmap pixmap(path);
        // Scaled to kIconWidth with fast transformation; a null pixmap is stored as it is.
        if (!pixmap.isNull())
            pixmap = pixmap.scaledToWidth(kIconWidth, Qt::FastTransformation);
        it = m_icons.insert(path, pixmap);
    }
    return *it;
}

QPixmap DeviceTreeViewDelegate::arrowPixmap(const QString &path) const
{
    auto it = m_arrows.constFind(path);
    // Unlike icons, arrows are kept at their file size.
    if (it == m_arrows.constEnd())
        it = m_arrows.insert(path, QPixmap(path));
    return *it;
}

// ------------------------------------------------------------------ painting

bool DeviceTreeViewDelegate::readRow(RowPaint &row, const QStyleOptionViewItem &option,
                                     const QModelIndex &index) const
{
    row.index = index;
    row.view = index.model();
    row.sourceIndex = index;
    row.source = index.model();
    // Behind a proxy, roles are read from the source index; without one, both pairs hold the same
    // index and model.
    if (const auto *proxy = qobject_cast<const QAbstractProxyModel *>(index.model())) {
        row.sourceIndex = proxy->mapToSource(index);
        row.source = proxy->sourceModel();
    }
    // Only a sort-filter proxy supplies a search expression; otherwise row.search keeps an empty
    // pattern and nothing is highlighted.
    if (const auto *filter = qobject_cast<const QSortFilterProxyModel *>(index.model()))
        row.search = filter->filterRegularExpression();
    row.kind = row.sourceIndex.data(ItemTypeRole).toInt();
    // A kind outside the Network to Fixture range makes paint fall back to the base delegate and
    // makes rowTexts return empty texts.
    if (row.kind < DeviceItemType::Network || row.kind > DeviceItemType::Fixture)
        return false;
    row.rect = option.rect;
    row.selected = option.state.testFlag(QStyle::State_Selected);
    row.hover = option.state.testFlag(QStyle::State_MouseOver);
    // Children are counted in the view's model, so a row whose children are all filtered out shows
    // no arrow.
    row.hasChildren = row.view->rowCount(index) > 0;
    const auto *tree = qobject_cast<const QTreeView *>(option.widget);
    // Expansion is read from the tree view when the option's widget is one; rowTexts passes a
    // default option with no widget and no state flags, so its rows read as collapsed.
    row.expanded = tree ? tree->isExpanded(index) : option.state.testFlag(QStyle::State_Open);
    // A port takes its state from its parent supply, so the supply's read state decides the port
    // icon.
    const QModelIndex stateIndex = row.kind == DeviceItemType::Port ? row.sourceIndex.parent() : row.sourceIndex;
    row.deviceState = stateIndex.data(DeviceStateRole).toInt();
    row.addressableState = row.sourceIndex.data(AddressableStateRole).toInt();
    return true;
}

void DeviceTreeViewDelegate::fillTexts(RowPaint &row) const
{
    const QModelIndex &source = row.sourceIndex;
    row.firstLine = source.data(Qt::DisplayRole).toString();
    switch (row.kind) {
    case DeviceItemType::Network: {
        row.indent = kNetworkIndent;
        // visible counts the supplies the proxy shows and total those in the source; for example,
        // 2 of 3 appends " (2/3)" to the name.
        const int visible = row.hasChildren ? row.view->rowCount(row.index) : 0;
        const int total = row.hasChildren ? row.source->rowCount(source) : 0;
        row.firstLine += countText(visible, total);
        const QString ip = source.data(IpAddressRole).toString();
        // Without an interface address, the second line shows MapNameRole instead of address and
        // mask.
        row.secondLine = ip.isEmpty() ? source.data(MapNameRole).toString()
                                       : ip + QStringLiteral("  ") + source.data(SubnetMaskRole).toString();
        break;
    }
    case DeviceItemType::DataSupply:
        row.indent = kSupplyIndent;
        row.secondLine = source.data(IpAddressRole).toString();
        if (row.hasChildren)
            row.secondLine += countText(countGrandchildren(row.view, row.index),
                                        countGrandchildren(row.source, source));
        break;
    case DeviceItemType::Port:
        row.indent = kPortIndent;
        if (row.hasChildren)
            row.firstLine += countText(row.view->rowCount(row.index), row.source->rowCount(source));
        break;
    default:
        row.indent = kFixtureIndent;
        row.secondLine = source.data(SerialNumberRole).toString();
        // A missing role shows as "0".
        row.dmxText = QString::number(source.data(DmxAddressRole).toInt());
        break;
    }
}

void DeviceTreeViewDelegate::chooseColors(RowPaint &row) const
{
    const QModelIndex &source = row.sourceIndex;
    // A changed address counts only on rows with addressable state 1. State 0 gets the active
    // colour only when its network is Active, state 2 also dims the text, and any other value
    // keeps the default colours.
    const bool addressChanged = source.data(AddressChangedRole).toInt() != 0;
    if (addressChanged && row.addressableState == 1) {
        row.background = kAddressedColor;
    } else if (row.addressableState == 0) {
        if (source.data(NetworkStateRole).toInt() == NetworkState::Active)
            row.background = kActiveNetworkColor;
    } else if (row.addressableState == 1) {
        row.background = kAddressedColor;
    } else if (row.addressableState == 2) {
        row.textColor = kSecondaryTextColor;
        row.background = kOtherPortColor;
    }
    // Selection and hover are applied last and override any state background; selected text takes
    // the background colour except while the row is Reading.
    if (row.selected) {
        row.font.setFamily(kSelectedFontFamily);
        row.textColor = row.deviceState == DeviceState::Reading ? kTextColor : kBackgroundColor;
        row.background = row.hover ? kSelectedHoverColor : kSelectedColor;
    } else if (row.hover) {
        row.background = kHoverColor;
    }
}

void DeviceTreeViewDelegate::drawIconAndArrow(QPainter *painter, RowPaint &row) const
{
    const QModelIndex &source = row.sourceIndex;
    // A row counts as unsaved when ModifiedRole is set, or when its address changed on addressable
    // state 1; either case swaps in the unsaved icon.
    const bool unsaved = source.data(ModifiedRole).toBool()
                         || (source.data(AddressChangedRole).toInt() != 0 && row.addressableState == 1);
    const QPixmap icon = scaledIcon(iconPath(row.kind, row.deviceState, row.selected, row.hasChildren, unsaved));
    // The height is taken in device-independent pixels, so the icon centres vertically on high-DPI
    // screens too.
    const int iconHeight = qRound(icon.height() / icon.devicePixelRatio());
    painter->drawPixmap(row.rect.left() + row.indent, row.rect.top() + (row.rect.height() - iconHeight) / 2, icon);
    if (row.hasChildren) {
        // The row rect loses kArrowReserve on the right, so the texts and DMX box drawn later stop
        // before the arrow; the arrow is drawn at the new right edge.
        row.rect.setRight(row.rect.right() - kArrowReserve);
        painter->drawPixmap(row.rect.right(), row.rect.top() + kArrowTop,
                            arrowPixmap(arrowPath(row.expanded, row.selected)));
    }
}

void DeviceTreeViewDelegate::drawDmxBox(QPainter *painter, const RowPaint &row, QRect &lower) const
{
    // Shrinks lower so the elided second line ends before the box, which starts at the new right
    // edge.
    lower.setRight(lower.right() - kDmxBoxReserve);
    const QRect box(lower.right(), lower.bottom() - kDmxBoxBottomOffset, kDmxBoxWidth, kDmxBoxHeight);
    painter->setPen(row.selected ? row.textColor : kDmxBoxOutlineColor);
    painter->drawRect(box);
    painter->setPen(row.selected ? row.textColor : kSecondaryTextColor);
    painter->drawText(box, Qt::AlignCenter, row.dmxText);
}

void DeviceTreeViewDelegate::drawTexts(QPainter *painter, RowPaint &row) const
{
    painter->setFont(row.font);
    QRect text = row.rect;
    text.setLeft(row.rect.left() + row.indent + kTextOffset);
    // Search hits are blue; on a selected row, whose fill is that blue, the
    // text keeps the selected text colour so it stays readable.
    const bool searching = !row.search.pattern().isEmpty() && !row.selected;
    // Without a second line, the first line takes the full text height. With one, upper is the top
    // half, and lower begins kLowerLineGap plus half of upper's height below the text top.
    QRect upper = text;
    if (!row.secondLine.isEmpty()) {
        upper.setBottom(text.top() + text.height() / 2);
        QRect lower = text;
        lower.setTop(text.top() + kLowerLineGap + upper.height() / 2);
        if (!row.dmxText.isEmpty())
            drawDmxBox(painter, row, lower);
        QColor color = row.selected ? row.textColor : kSecondaryTextColor;
        // The second line takes the highlight colour when the search matches it, for example a hit
        // on an IP address or a serial number.
        if (searching && row.search.match(row.secondLine).hasMatch())
            color = row.highlight;
        painter->setPen(color);
        // Only the second line is elided, to the width left over after the DMX box.
        const QString elided = painter->fontMetrics().elidedText(row.secondLine, Qt::ElideRight, lower.width());
        painter->drawText(lower, Qt::AlignLeft | Qt::AlignVCenter, elided);
    }
    const bool hit = searching && row.search.match(row.firstLine).hasMatch();
    painter->setPen(hit ? row.highlight : row.textColor);
    painter->drawText(upper, Qt::AlignLeft | Qt::AlignVCenter, row.firstLine);
}

void DeviceTreeViewDelegate::paint(QPainter *painter, const QStyleOptionViewItem &option,
                                   const QModelIndex &index) const
{
    RowPaint row;
    if (!readRow(row, option, index)) {
        QStyledItemDelegate::paint(painter, option, index);
        return;
    }
    row.font = painter->font();
    // From kHighDpiRatio up, kFontSize is taken as points; below it, as pixels.
    if (m_devicePixelRatio >= kHighDpiRatio)
        row.font.setPointSize(kFontSize);
    else
        row.font.setPixelSize(kFontSize);
    // save and restore keep this row's font and pen changes from reaching the next paint.
    painter->save();
    // The order matters: fillTexts sets the indent that icon and text use, chooseColors sets the
    // colours, and drawIconAndArrow narrows the rect before drawTexts uses it.
    fillTexts(row);
    chooseColors(row);
    painter->fillRect(row.rect, row.background);
    drawIconAndArrow(painter, row);
    drawTexts(painter, row);
    painter->restore();
}

QPair<QString, QString> DeviceTreeViewDelegate::rowTexts(const QModelIndex &index) const
{
    RowPaint row;
    // Gives the same texts as painted, counts included, without needing a painter; an unknown kind
    // gives two empty strings.
    if (!readRow(row, QStyleOptionViewItem(), index))
        return {};
    fillTexts(row);
    return {row.firstLine, row.secondLine};
}

QSize DeviceTreeViewDelegate::sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const
{
    QModelIndex source = index;
    if (const auto *proxy = qobject_cast<const QAbstractProxyModel *>(index.model()))
        source = proxy->mapToSource(index);
    // The width comes from the base delegate for the source index; the height is fixed at
    // kRowHeight for every row.
    QSize size = QStyledItemDelegate::sizeHint(option, source);
    size.setHeight(kRowHeight);
    return size;
}

// ------------------------------------------------------------------ mouse

bool DeviceTreeViewDelegate::editorEvent(QEvent *event, QAbstractItemModel *, const QStyleOptionViewItem &option,
                                         const QModelIndex &index)
{
    const bool press = event->type() == QEvent::MouseButtonPress;
    // Events other than press and release are reported as handled.
    if (!press && event->type() != QEvent::MouseButtonRelease)
        return true;
    const auto *mouse = static_cast<QMouseEvent *>(event);
    // A right button emits itemRightClicked on both press and release, and the event is left to
    // the view.
    if (mouse->button() == Qt::RightButton) {
        Q_EMIT itemRightClicked(index, mouse->globalPosition().toPoint());
        return false;
    }
    // A left press inside the arrow area emits itemArrowClicked, with Alt passed as a flag, and is
    // consumed.
    if (press && mouse->button() == Qt::LeftButton && arrowArea(option.rect).contains(mouse->position().toPoint())) {
        Q_EMIT itemArrowClicked(index, mouse->modifiers().testFlag(Qt::AltModifier));
        return true;
    }
    // Every other press or release, including a left release over the arrow, emits itemClicked and
    // is left to the view.
    Q_EMIT itemClicked(index);
    return false;
}
