/*
 * Shows the shared colour library as a tree of lists and their colours, with list rows drawn as
 * push buttons by the delegate, and handles selection, keys, context menu, clipboard, drag and
 * drop and export against that model. m_contextIndex holds the column-0 row under the last press,
 * menu point or Up/Down move; menu actions, paste and drags start from it. Row visibility and the
 * filter are reapplied in dataChanged, which the view also calls on selection changes and at
 * construction. Deletes and drops hold the library's saving until they end, and top-level list
 * expansion is stored in QSettings.
 */
#include "zvcolorlibrarytreeview.h"

#include "colorpickeruilog.h"
#include "pickerimages.h"
#include "prompter.h"
#include "swatchhelpers.h"
#include "zvcolorlibrary.h"

#include <QApplication>
#include <QClipboard>
#include <QDir>
#include <QDrag>
#include <QDragEnterEvent>
#include <QFileInfo>
#include <QHeaderView>
#include <QLineEdit>
#include <QMenu>
#include <QMimeData>
#include <QPainter>
#include <QPersistentModelIndex>
#include <QScrollBar>
#include <QSettings>

#include <algorithm>

namespace ZVColorPickerLib {

using namespace ZVColorLibraryRoles;

namespace {
const QString kExplicitColors = QStringLiteral("Explicit Colors");
const QString kProjectSwatches = QStringLiteral("Project Swatches");
const QString kDefaultColorName = QStringLiteral("Color");
const QString kExpandedSuffix = QStringLiteral("_expanded");
constexpr int kBranchLeft = 4;
constexpr int kBranchSide = 9;
constexpr int kTextLeft = 18;
constexpr int kTextNarrower = 22;
constexpr int kSizeHintExtra = 2;

// Drags may carry either plain colour data or the library's own colour format; a null mime object
// is refused.
bool carriesColor(const QMimeData *data)
{
    return data && (data->hasColor() || data->hasFormat(QString::fromLatin1(ColorMime::kColor)));
}
} // namespace

// ---------------------------------------------------------------- delegate

ZVColorLibraryTreeViewDelegate::ZVColorLibraryTreeViewDelegate(ZVColorLibraryTreeView *view)
    : QStyledItemDelegate(view)
    , m_view(view)
{
}

void ZVColorLibraryTreeViewDelegate::paint(QPainter *painter, const QStyleOptionViewItem &option,
                                           const QModelIndex &index) const
{
    ZVColorLibrary *library = m_view->library();
    // Only column-0 list rows get custom painting; colour rows and other columns use the default
    // delegate.
    if (index.column() != 0 || !library->isList(index)) {
        QStyledItemDelegate::paint(painter, option, index);
        return;
    }
    QStyle *style = m_view->style();
    const QRect cell = option.rect;
    painter->save();
    QStyleOptionButton button;
    button.rect = cell;
    button.palette = option.palette;
    button.features = QStyleOptionButton::None;
    // The focus flag is dropped so the button draws no focus frame, and a selected list is drawn
    // pressed through State_On.
    button.state = option.state & ~QStyle::State_HasFocus;
    if (m_view->selectionModel()->isSelected(index))
        button.state |= QStyle::State_On;
    style->drawControl(QStyle::CE_PushButton, &button, painter, m_view);

    // The branch arrow is drawn only for a list that has rows, open when the view has it expanded;
    // its 9-pixel square sits 4 pixels in and centred vertically, so a 21-pixel cell puts it 6
    // pixels below the top.
    if (library->rowCount(index) > 0) {
        QStyleOption branch;
        branch.rect = QRect(cell.left() + kBranchLeft, cell.top() + (cell.height() - kBranchSide) / 2, kBranchSide,
                            kBranchSide);
        branch.palette = option.palette;
        branch.state = QStyle::State_Children;
        if (m_view->isExpanded(index))
            branch.state |= QStyle::State_Open;
        style->drawPrimitive(QStyle::PE_IndicatorBranch, &branch, painter, m_view);
    }

    // The text area starts 18 pixels in and is 22 narrower, so a 200-pixel cell gives text 178
    // pixels wide from x + 18.
    const QRect textRect(cell.left() + kTextLeft, cell.top(), cell.width() - kTextNarrower, cell.height());
    if (library->isSavedList(index))
        style->drawItemPixmap(painter, textRect, Qt::AlignLeft, QPixmap(PickerImages::kUserIcon));
    const QString text =
        option.fontMetrics.elidedText(index.data(Qt::DisplayRole).toString(), Qt::ElideRight, textRect.width());
    style->drawItemText(painter, textRect, Qt::AlignCenter, option.palette, m_view->isEnabled(), text);
    painter->restore();
}

QSize ZVColorLibraryTreeViewDelegate::sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const
{
    // Adds 2 pixels to both the default width and height of every row.
    return QStyledItemDelegate::sizeHint(option, index) + QSize(kSizeHintExtra, kSizeHintExtra);
}

QWidget *ZVColorLibraryTreeViewDelegate::createEditor(QWidget *parent, const QStyleOptionViewItem &option,
                                                      const QModelIndex &index) const
{
    QWidget *editor = QStyledItemDelegate::createEditor(parent, option, index);
    if (!editor)
        return nullptr;
    // The editor is widened to its parent's width, falling back to the given parent, so a name
    // field spans the whole row.
    editor->setFixedWidth(editor->parentWidget() ? editor->parentWidget()->width() : parent->width());
    // Items with children, the lists, get their name edited centred, as the button text is drawn.
    if (auto *line = qobject_cast<QLineEdit *>(editor); line && index.model()->hasChildren(index))
        line->setAlignment(Qt::AlignCenter);
    return editor;
}

void ZVColorLibraryTreeViewDelegate::setModelData(QWidget *editor, QAbstractItemModel *model,
                                                  const QModelIndex &index) const
{
    if (const auto *line = qobject_cast<QLineEdit *>(editor)) {
        // A non-empty text from nameProblem refuses the edit: the warning is shown and the model
        // keeps the old name.
        const QString problem = ZVColorLibrary::nameProblem(line->text());
        if (!problem.isEmpty()) {
            Prompt::warning(m_view, ZVColorLibraryTreeView::kNameRefusedTitle, problem);
            return;
        }
    }
    QStyledItemDelegate::setModelData(editor, model, index);
}

// ---------------------------------------------------------------- view

int ZVColorLibraryTreeView::widthForWholeListNames() const
{
    // Widest top-level list name plus the 22-pixel text margin, a frame on each side and the
    // scroll bar; names 120 wide, a 1-pixel frame and a 15-pixel scroll bar give 159.
    const QModelIndex root = m_library->rootIndex();
    int widest = 0;
    for (int row = 0; row < m_library->rowCount(root); ++row)
        widest = std::max(widest, fontMetrics().horizontalAdvance(m_library->index(row, 0, root).data().toString()));
    return widest + kTextNarrower + 2 * frameWidth() + verticalScrollBar()->sizeHint().width();
}

ZVColorLibraryTreeView::ZVColorLibraryTreeView(QWidget *parent)
    : QTreeView(parent)
    , m_library(ZVColorLibrary::instance())
{
    // The tree's own decoration is off because the delegate draws the branch arrow inside each
    // list's button.
    setRootIsDecorated(false);
    setAutoScroll(true);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setModel(m_library);
    setRootIndex(m_library->rootIndex());
    setContextMenuPolicy(Qt::CustomContextMenu);
    setIndentation(kIndentation);
    setDragEnabled(true);
    setDropIndicatorShown(true);
    setAcceptDrops(true);
    setHeaderHidden(true);
    // Expansion comes from a single plain click in mousePressEvent; a double click starts editing
    // instead.
    setExpandsOnDoubleClick(false);
    setWordWrap(true);
    header()->setSectionResizeMode(0, QHeaderView::Stretch);
    // Only column 0 is shown, stretched to the view's width.
    setColumnHidden(1, true);

    connect(this, &QWidget::customContextMenuRequested, this,
            &ZVColorLibraryTreeView::handleCustomContextMenuRequested);
    connect(selectionModel(), &QItemSelectionModel::selectionChanged, this,
            &ZVColorLibraryTreeView::selectionChangedSignal);
    connect(m_library, &ZVColorLibrary::addedColorToList, this, &ZVColorLibraryTreeView::handleAddedColorToList);
    setItemDelegate(new ZVColorLibraryTreeViewDelegate(this));
    // Runs the visibility pass over the root's rows before the stored expansion is restored; it
    // returns early if the root index is invalid.
    dataChanged(m_library->rootIndex(), m_library->rootIndex());
    restoreExpandedState();
}

QString ZVColorLibraryTreeView::expandedKey(const QString &listName)
{
    // Spaces become underscores, so "My Colors" is stored under "My_Colors_expanded".
    QString key = listName + kExpandedSuffix;
    key.replace(QLatin1Char(' '), QLatin1Char('_'));
    return key;
}

QModelIndex ZVColorLibraryTreeView::firstColumn(const QModelIndex &index)
{
    // Invalid and column-0 indexes come back unchanged; any other column maps to column 0 of the
    // same row.
    return index.isValid() && index.column() != 0 ? index.siblingAtColumn(0) : index;
}

QModelIndexList ZVColorLibraryTreeView::selectedRows() const
{
    return selectionModel()->selectedRows(0);
}

void ZVColorLibraryTreeView::announce(const QModelIndex &index)
{
    // Lists and invalid indexes announce nothing; a colour is announced with the library's colour
    // for its uid reference.
    if (!index.isValid() || m_library->isList(index))
        return;
    const QString uid = index.data(UidRole).toString();
    Q_EMIT colorItemClicked(m_library->colorForReference(uid), uid);
}

void ZVColorLibraryTreeView::restoreExpandedState()
{
    const QSettings settings;
    const QModelIndex root = m_library->rootIndex();
    for (int row = 0; row < m_library->rowCount(root); ++row) {
        const QModelIndex list = m_library->index(row, 0, root);
        // A list with no stored key starts collapsed; keys follow the list's name, so a renamed
        // list loses its stored state.
        setExpanded(list, settings.value(expandedKey(list.data(Qt::EditRole).toString()), false).toBool());
    }
}

void ZVColorLibraryTreeView::toggleExpanded(const QModelIndex &index)
{
    setExpanded(index, !isExpanded(index));
    // The state is written after the toggle, so the stored value matches what is shown.
    QSettings().setValue(expandedKey(index.data(Qt::EditRole).toString()), isExpanded(index));
}

// ---------------------------------------------------------------- visibility and filter

void ZVColorLibraryTreeView::dataChanged(const QModelIndex &topLeft, const QModelIndex &bottomRight,
                                         const QList<int> &roles)
{
    QTreeView::dataChanged(topLeft, bottomRight, roles);
    // The changed item's own children are swept below; the root index is not skipped here.
    const QModelIndex parent = firstColumn(topLeft);
    if (!parent.isValid())
        return;
    // The changed rows themselves: a list is inserted without a name and
    // named afterwards, so its own row must be looked at again.
    if (parent != m_library->rootIndex() && topLeft.parent() == bottomRight.parent()) {
        for (int row = topLeft.row(); row <= bottomRight.row(); ++row)
            applyVisibility(row, topLeft.parent());
    }
    // Every child of the changed item is re-evaluated, not only the changed rows.
    for (int row = 0; row < m_library->rowCount(parent); ++row)
        applyVisibility(row, parent);
    // The filter is reapplied only while filter text is set, and only beneath the changed item.
    if (!m_filterText.isEmpty())
        applyFilter(parent);
    update(topLeft);
}

void ZVColorLibraryTreeView::applyVisibility(int row, const QModelIndex &parent)
{
    const QModelIndex index = m_library->index(row, 0, parent);
    if (!index.isValid())
        return;
    // A row is hidden when its shown flag is off, its name is empty, or it is an explicit colour.
    const bool hidden = !index.data(ShownRole).toBool() || index.data(Qt::EditRole).toString().isEmpty()
        || index.data(ItemTypeRole).toInt() == ZVColorLibraryItem::EXPLICIT_COLOR;
    // Only a change is passed on: every colour added to a list sweeps the
    // list's rows, and an unchanged row would still relayout the view.
    if (isRowHidden(row, parent) != hidden)
        setRowHidden(row, parent, hidden);
    // List rows span all columns so the delegate's button fills the row; the span is set once per
    // row.
    if (m_library->isList(index) && !isFirstColumnSpanned(row, parent))
        setFirstColumnSpanned(row, parent, true);
}

void ZVColorLibraryTreeView::selectionChanged(const QItemSelection &selected, const QItemSelection &deselected)
{
    // Instead of the base handling, the span from the first range's top-left to the last range's
    // bottom-right is refreshed through dataChanged, which repaints it and reapplies visibility.
    if (!selected.isEmpty())
        dataChanged(selected.first().topLeft(), selected.last().bottomRight());
    if (!deselected.isEmpty())
        dataChanged(deselected.first().topLeft(), deselected.last().bottomRight());
}

void ZVColorLibraryTreeView::handleFilterChanged(QString text)
{
    m_filterText = text;
    // The filter always restarts from the root, then the whole viewport is repainted.
    applyFilter(m_library->rootIndex());
    viewport()->update();
}

void ZVColorLibraryTreeView::applyFilter(const QModelIndex &parent)
{
    // Recursive: a row with children is descended and counts as visible, so a list holding rows is
    // never hidden by its own test; a leaf stays shown only if its name or vendor id contains the
    // filter text, ignoring case. An empty filter matches every leaf, and "Explicit Colors" is
    // never touched. With filter "red", a leaf named "Blue" with no vendor id containing "red" is
    // hidden.
    bool allHidden = true;
    const int rows = m_library->rowCount(parent);
    for (int row = 0; row < rows; ++row) {
        const QModelIndex index = m_library->index(row, 0, parent);
        const QString name = index.data(Qt::DisplayRole).toString();
        if (name == kExplicitColors)
            continue;
        if (m_library->rowCount(index) > 0) {
            applyFilter(index);
            allHidden = false;
        } else if (!name.contains(m_filterText, Qt::CaseInsensitive)
                   && !index.data(VendorIdRole).toString().contains(m_filterText, Qt::CaseInsensitive)) {
            setRowHidden(row, parent, true);
        } else {
            setRowHidden(row, parent, false);
            allHidden = false;
            // A match opens its parent so the hit is visible; with empty text nothing is expanded.
            if (!m_filterText.isEmpty())
                expand(parent);
        }
    }
    // The view's root is not a row it shows.
    if (rows > 0 && parent != m_library->rootIndex())
        setRowHidden(parent.row(), parent.parent(), allHidden);
}

// ---------------------------------------------------------------- mouse

void ZVColorLibraryTreeView::mousePressEvent(QMouseEvent *event)
{
    // The pressed row is recorded before the base handling so the drag and release code can use
    // it.
    m_contextIndex = firstColumn(indexAt(event->position().toPoint()));
    // A leftover drag-selecting state is cleared so the press starts from no state.
    if (state() == DragSelectingState)
        setState(NoState);
    QTreeView::mousePressEvent(event);
    const bool plain = !(event->modifiers() & (Qt::ShiftModifier | Qt::ControlModifier));
    // Only a plain left press on a row with children toggles it, and the new state is saved; Shift
    // or Ctrl presses leave expansion alone.
    if (event->button() == Qt::LeftButton && plain && m_contextIndex.isValid()
        && m_library->rowCount(m_contextIndex) > 0)
        toggleExpanded(m_contextIndex);
}

void ZVColorLibraryTreeView::mouseReleaseEvent(QMouseEvent *event)
{
    // The base handling finishes what the press postponed: a Ctrl+click on
    // the selected row of a view that drags deselects it on release.
    QTreeView::mouseReleaseEvent(event);
    if (event->button() != Qt::LeftButton || !m_contextIndex.isValid())
        return;
    // With any modifier held, the colour is announced only when exactly one index is selected.
    if (event->modifiers() != Qt::NoModifier && selectedIndexes().size() != 1)
        return;
    const QString uid = m_contextIndex.data(UidRole).toString();
    // Only rows with a uid, the colours, are announced, with the colour from ColorRole.
    if (!uid.isEmpty())
        Q_EMIT colorItemClicked(m_contextIndex.data(ColorRole).value<ZVColor>(), uid);
}

void ZVColorLibraryTreeView::mouseDoubleClickEvent(QMouseEvent *event)
{
    // The base handling is skipped, so a double click never expands; only editable items open an
    // editor.
    const QModelIndex index = indexAt(event->position().toPoint());
    if (index.isValid() && index.flags().testFlag(Qt::ItemIsEditable))
        edit(index);
}

void ZVColorLibraryTreeView::mouseMoveEvent(QMouseEvent *event)
{
    // A drag starts at once, without a minimum distance, while a button is held.
    if (event->buttons() != Qt::NoButton) {
        // The selection is dragged, unless the left button alone was pressed on an unselected row,
        // which is then dragged alone.
        QModelIndexList rows = selectedRows();
        if (m_contextIndex.isValid() && !rows.contains(m_contextIndex) && event->buttons() == Qt::LeftButton)
            rows = {m_contextIndex};
        if (!rows.isEmpty()) {
            // A null mime object from the library means nothing is dragged.
            if (QMimeData *data = m_library->mimeData(rows)) {
                auto *drag = new QDrag(this);
                drag->setMimeData(data);
                drag->setPixmap(rows.first().data(Qt::DecorationRole).value<QPixmap>());
                connect(drag, &QObject::destroyed, this, &ZVColorLibraryTreeView::handleDragDestroyed);
                // exec blocks until the drop ends and offers only a copy; deleting the drag then
                // fires destroyed, which clears the dragging state in handleDragDestroyed.
                drag->exec(Qt::CopyAction);
                delete drag;
            }
        }
    }
    QTreeView::mouseMoveEvent(event);
}

void ZVColorLibraryTreeView::handleDragDestroyed(QObject *)
{
    if (state() == DraggingState)
        setState(NoState);
}

// ---------------------------------------------------------------- keys

void ZVColorLibraryTreeView::keyPressEvent(QKeyEvent *event)
{
    const bool control = event->modifiers().testFlag(Qt::ControlModifier);
    switch (event->key()) {
    // C and V without Ctrl are swallowed here and never reach the base handling.
    case Qt::Key_C:
        if (control)
            handleContextMenuCopyEvent();
        return;
    case Qt::Key_V:
        if (control)
            handleContextMenuPasteEvent();
        return;
    case Qt::Key_Delete:
    case Qt::Key_Backspace:
    case Qt::Key_Clear:
        // After deleting, the key is ignored so the parent widget still receives it.
        handleContextMenuDeleteEvent();
        event->ignore();
        return;
    case Qt::Key_Return:
    case Qt::Key_Enter:
        // Enter and Return are ignored so they pass to the parent instead of the base view.
        event->ignore();
        return;
    case Qt::Key_Up:
    case Qt::Key_Down:
        handleUpDownEvent(event);
        return;
    default:
        QTreeView::keyPressEvent(event);
    }
}

void ZVColorLibraryTreeView::handleUpDownEvent(QKeyEvent *event)
{
    // The base handling moves the current row first; the context row then follows it and a colour
    // row is announced.
    QTreeView::keyPressEvent(event);
    m_contextIndex = firstColumn(currentIndex());
    announce(m_contextIndex);
}

// ---------------------------------------------------------------- context menu

bool ZVColorLibraryTreeView::clipboardHasColors() const
{
    // Only the library's two colour formats count for pasting; plain colour data, accepted for
    // drags, does not.
    const QMimeData *data = QApplication::clipboard()->mimeData();
    return data
        && (data->hasFormat(QString::fromLatin1(ColorMime::kColor))
            || data->hasFormat(QString::fromLatin1(ColorMime::kForeignColor)));
}

QMenu *ZVColorLibraryTreeView::createContextMenu(const QPoint &point)
{
    // A click off any row gives no menu.
    m_contextIndex = firstColumn(indexAt(point));
    if (!m_contextIndex.isValid())
        return nullptr;
    const QModelIndexList rows = selectedRows();
    // Both flags start from the selection, not the clicked row; with no selected rows allEditable
    // stays true.
    bool allEditable = true;
    bool anyProjectSwatches = false;
    for (const QModelIndex &row : rows) {
        allEditable = allEditable && row.data(UserListRole).toBool() && row.flags().testFlag(Qt::ItemIsEditable);
        anyProjectSwatches = anyProjectSwatches || row.data(Qt::EditRole).toString() == kProjectSwatches;
    }
    auto *menu = new QMenu(this);
    if (allEditable && rows.size() == 1)
        connect(menu->addAction(tr("Rename")), &QAction::triggered, this,
                &ZVColorLibraryTreeView::handleContextMenuRenameEvent);
    // Paste is offered for editable user lists, or when "Project Swatches" is selected, and only
    // with library colours on the clipboard.
    if ((allEditable || anyProjectSwatches) && clipboardHasColors())
        connect(menu->addAction(tr("Paste")), &QAction::triggered, this,
                &ZVColorLibraryTreeView::handleContextMenuPasteEvent);
    if (allEditable)
        connect(menu->addAction(tr("Delete")), &QAction::triggered, this,
                &ZVColorLibraryTreeView::handleContextMenuDeleteEvent);
    // Copy is offered only when the clicked row is a colour, though it copies the whole selection.
    if (!m_library->isList(m_contextIndex))
        connect(menu->addAction(tr("Copy")), &QAction::triggered, this,
                &ZVColorLibraryTreeView::handleContextMenuCopyEvent);
    connect(menu->addAction(tr("Export...")), &QAction::triggered, this, &ZVColorLibraryTreeView::handleExportRequest);
    return menu;
}

void ZVColorLibraryTreeView::handleCustomContextMenuRequested(QPoint pt)
{
    QMenu *menu = createContextMenu(pt);
    if (!menu)
        return;
    // The menu opens at the cursor, not at the given point, and is deleted once exec returns.
    menu->exec(QCursor::pos());
    delete menu;
}

void ZVColorLibraryTreeView::handleContextMenuRenameEvent()
{
    if (m_contextIndex.isValid() && m_contextIndex.flags().testFlag(Qt::ItemIsEditable))
        edit(m_contextIndex);
}

void ZVColorLibraryTreeView::handleContextMenuCopyEvent()
{
    if (QMimeData *data = m_library->mimeData(selectedRows()))
        QApplication::clipboard()->setMimeData(data);
}

void ZVColorLibraryTreeView::handleContextMenuPasteEvent()
{
    // Pasting allows the list the colours came from, unlike a drag, which refuses it.
    dropColors(QApplication::clipboard()->mimeData(), m_contextIndex, true);
}

void ZVColorLibraryTreeView::handleContextMenuDeleteEvent()
{
    // Persistent indexes stay valid while earlier removals shift the rows after them.
    QList<QPersistentModelIndex> doomed;
    for (const QModelIndex &row : selectedRows())
        doomed.append(QPersistentModelIndex(row));
    m_library->setHoldSaving(true);
    for (const QPersistentModelIndex &row : std::as_const(doomed)) {
        // Only editable rows flagged as user-list items are removed; others are skipped.
        if (!row.isValid() || !row.data(UserListRole).toBool() || !row.flags().testFlag(Qt::ItemIsEditable))
            continue;
        const QModelIndex parent = row.parent();
        // The row below is selected next, or the row above when the removed row was last.
        QModelIndex next = m_library->index(row.row() + 1, 0, parent);
        if (!next.isValid())
            next = m_library->index(row.row() - 1, 0, parent);
        m_contextIndex = next;
        selectionModel()->select(next, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
        announce(next);
        // The neighbour is selected and announced before the row is removed.
        m_library->removeRow(row.row(), parent);
    }
    if (!m_contextIndex.isValid())
        selectionModel()->clearSelection(); // nothing left to select: the view keeps no stray row
    m_library->setHoldSaving(false); // one write of the user file for the whole delete
}

// ---------------------------------------------------------------- drag and drop

bool ZVColorLibraryTreeView::dropColors(const QMimeData *data, const QModelIndex &target, bool allowSameList)
{
    if (!data)
        return false;
    // The decoders give parallel lists: uids and vendor ids are used only when their counts match
    // the colours, names by position with "Color" as the default.
    const QList<ZVColor> colors = decodeColors(data);
    const QStringList uids = decodeColorUids(data);
    const QStringList names = decodeColorNames(data);
    const QStringList vendorIds = decodeColorVendorIds(data);
    qCDebug(lcColorPickerUi) << "Dropped colour uids" << uids;

    const QModelIndex targetRow = firstColumn(target);
    // A drop on a colour targets the list that holds it.
    const QModelIndex targetList = m_library->isList(targetRow) ? targetRow : firstColumn(targetRow.parent());
    const QString targetName = targetList.data(Qt::EditRole).toString();
    bool accepted = true;
    QString refusedName;
    m_library->setHoldSaving(true);
    for (qsizetype i = 0; i < colors.size(); ++i) {
        const QString reference = uids.size() == colors.size() ? uids.at(i) : QString();
        const QString uid = ZVColorLibrary::uidFromReference(reference);
        const QString vendorId = vendorIds.size() == colors.size() ? vendorIds.at(i) : QString();
        const QString name = i < names.size() ? names.at(i) : kDefaultColorName;
        const QModelIndex source = m_library->findColorByUid(uid);
        const QString sourceName = source.isValid() ? source.parent().data(Qt::EditRole).toString() : QString();
        // The target must be a user list, and the colour's own list only when allowSameList is
        // set; a refusal stops the loop, and colours already added stay.
        if ((targetName == sourceName && !allowSameList) || !targetList.data(UserListRole).toBool()) {
            accepted = false;
            break;
        }
        if (!colors.at(i).isValid())
            continue; // a colour text that does not parse is no colour to keep
        // Signals are blocked from the first kept colour until the loop ends.
        blockSignals(true);
        // A known uid copies the existing entry into the target list; anything else is added as a
        // new named colour.
        if (!uid.isEmpty() && m_library->containsUid(uid))
            m_library->copyColorToList(uid, targetName);
        else
            m_library->addNamedColor(colors.at(i), name, QString(), targetName, vendorId, QString());
        // Only the first problem name is kept, so one warning covers the whole drop.
        if (refusedName.isEmpty() && !ZVColorLibrary::nameProblem(name).isEmpty())
            refusedName = name;
        if (!isExpanded(targetList))
            expand(targetList);
    }
    m_library->setHoldSaving(false); // one write of the user file for the whole drop
    blockSignals(false);
    viewport()->update();
    if (!refusedName.isEmpty())
        Prompt::warning(this, kNameRefusedTitle,
                        tr("A dropped color keeps the name its list gives it: %1")
                            .arg(ZVColorLibrary::nameProblem(refusedName)));
    return accepted;
}

void ZVColorLibraryTreeView::dragEnterEvent(QDragEnterEvent *event)
{
    if (carriesColor(event->mimeData()))
        event->acceptProposedAction();
    else
        event->ignore();
}

void ZVColorLibraryTreeView::dragMoveEvent(QDragMoveEvent *event)
{
    const QModelIndex index = indexAt(event->position().toPoint());
    // Hovering over an editable row or a user-list row is a target; dropping on a colour still
    // lands in its list.
    const bool target = index.isValid()
        && (index.flags().testFlag(Qt::ItemIsEditable) || index.data(UserListRole).toBool());
    if (carriesColor(event->mimeData()) && target)
        event->acceptProposedAction();
    else
        event->ignore();
}

void ZVColorLibraryTreeView::dropEvent(QDropEvent *event)
{
    // A drag never drops into the list it came from, since allowSameList is false here.
    if (dropColors(event->mimeData(), indexAt(event->position().toPoint()), false))
        event->acceptProposedAction();
    else
        event->ignore();
}

// ---------------------------------------------------------------- export

void ZVColorLibraryTreeView::handleExportRequest()
{
    const QModelIndexList rows = selectedRows();
    // The default file name is the list's name only when exactly one list is selected.
    const QString defaultName =
        rows.size() == 1 && m_library->isList(rows.first()) ? rows.first().data(Qt::EditRole).toString() : QString();
    QModelIndexList colors;
    QModelIndexList lists;
    for (const QModelIndex &row : rows)
        (m_library->isList(row) ? lists : colors).append(row);
    // Colours of each selected list join the selected colours, skipping any already chosen.
    for (const QModelIndex &list : std::as_const(lists)) {
        for (int row = 0; row < m_library->rowCount(list); ++row) {
            const QModelIndex color = m_library->index(row, 0, list);
            if (!colors.contains(color))
                colors.append(color);
        }
    }
    QSettings settings;
    // The last export folder is remembered, starting from the home folder.
    const QString folder = settings.value(kExportDirKey, QDir::homePath()).toString();
    const QString file = Prompter::current()->saveFileName(this, QStringLiteral("Export Colors to a File"),
                                                           folder + QLatin1Char('/') + defaultName,
                                                           tr("ZV Color Files (*.zvcolors);;All Files (*.* *)"));
    // An empty name means the dialog was cancelled, and nothing is written.
    if (file.isEmpty())
        return;
    const QFileInfo info(file);
    settings.setValue(kExportDirKey, info.absolutePath());
    // The file's base name names the export, so "/tmp/My.colors.zvcolors" gives "My".
    if (!m_library->exportToFile(colors, info.baseName(), file))
        Prompt::warning(this, tr("Export Failed"), tr("Unable to write %1.").arg(QDir::toNativeSeparators(file)));
}

void ZVColorLibraryTreeView::handleAddedColorToList(const QModelIndex &listIndex)
{
    // A list that has just received a colour is opened so the new entry is visible.
    if (!isExpanded(listIndex))
        expand(listIndex);
}

void ZVColorLibraryTreeView::showEvent(QShowEvent *event)
{
    // showed is emitted before the base show handling runs.
    Q_EMIT showed();
    QTreeView::showEvent(event);
}

} // namespace ZVColorPickerLib
