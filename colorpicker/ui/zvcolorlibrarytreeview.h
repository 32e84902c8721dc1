#pragma once

#include "zvcolor.h"

#include <QModelIndex>
#include <QPersistentModelIndex>
#include <QStyledItemDelegate>
#include <QTreeView>

class QMenu;
class QMimeData;
class ZVColorLibrary;

namespace ZVColorPickerLib {

class ZVColorLibraryTreeView;

// Paints the lists of the colour library tree as buttons with a branch
// mark, the user icon of saved lists and the elided, centred name.
class ZVColorLibraryTreeViewDelegate : public QStyledItemDelegate
{
    Q_OBJECT

public:
    explicit ZVColorLibraryTreeViewDelegate(ZVColorLibraryTreeView *view);

    void paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override;
    QSize sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const override;
    QWidget *createEditor(QWidget *parent, const QStyleOptionViewItem &option,
                          const QModelIndex &index) const override;
    // A typed name that a colour file cannot hold is refused with its reason.
    void setModelData(QWidget *editor, QAbstractItemModel *model, const QModelIndex &index) const override;

private:
    ZVColorLibraryTreeView *m_view;
};

// The tree in which the user browses, picks, names, copies, pastes, drags,
// deletes and exports the colours of the process's colour library. A click
// (or Up/Down) on a colour announces it with colorItemClicked. Lists keep
// their expanded state in the settings; drops and pastes go into user lists
// only; a delete, paste or drop writes the user file once at its end.
class ZVColorLibraryTreeView : public QTreeView
{
    Q_OBJECT

public:
    static constexpr int kIndentation = 10;
    // The setting that remembers the folder of the last export or import.
    static inline const QString kExportDirKey = QStringLiteral("colorPickerExportDir");
    // The title of the box that refuses a name a colour file cannot hold.
    static inline const QString kNameRefusedTitle = QStringLiteral("Name Not Accepted");

    explicit ZVColorLibraryTreeView(QWidget *parent = nullptr);

    ZVColorLibrary *library() const { return m_library; }
    QModelIndex contextIndex() const { return m_contextIndex; }
    QString filterText() const { return m_filterText; }
    // The view's width at which the name of every list it holds now is drawn
    // whole (list names are elided in narrower views).
    int widthForWholeListNames() const;
    // The settings key of a list's expanded state: "My Reds" -> "My_Reds_expanded".
    static QString expandedKey(const QString &listName);
    // The context menu for a point of the viewport (owned by the caller);
    // null when no row is there.
    QMenu *createContextMenu(const QPoint &point);
    // Drops or pastes drag data on a row; false when a colour was refused.
    // A colour whose name a colour file cannot hold keeps the name the list
    // gives it, and the user is told why.
    bool dropColors(const QMimeData *data, const QModelIndex &target, bool allowSameList);

Q_SIGNALS:
    void colorItemClicked(ZVColor color, QString uid);
    void selectionChangedSignal(QItemSelection selected, QItemSelection deselected);
    void showed();

public Q_SLOTS:
    void handleFilterChanged(QString text);
    void handleExportRequest();
    void handleDragDestroyed(QObject *drag);
    void handleCustomContextMenuRequested(QPoint pt);
    void handleContextMenuRenameEvent();
    void handleContextMenuCopyEvent();
    void handleContextMenuPasteEvent();
    void handleContextMenuDeleteEvent();
    void handleUpDownEvent(QKeyEvent *event);
    void handleAddedColorToList(const QModelIndex &listIndex);

protected:
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void mouseDoubleClickEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void dragEnterEvent(QDragEnterEvent *event) override;
    void dragMoveEvent(QDragMoveEvent *event) override;
    void dropEvent(QDropEvent *event) override;
    void selectionChanged(const QItemSelection &selected, const QItemSelection &deselected) override;
    void dataChanged(const QModelIndex &topLeft, const QModelIndex &bottomRight,
                     const QList<int> &roles = QList<int>()) override;
    void showEvent(QShowEvent *event) override;

private:
    static QModelIndex firstColumn(const QModelIndex &index);
    QModelIndexList selectedRows() const;
    void announce(const QModelIndex &index);
    // The visibility rule of one row: hidden unless shown, named and not a
    // cached explicit colour; lists span the row.
    void applyVisibility(int row, const QModelIndex &parent);
    void applyFilter(const QModelIndex &parent);
    void restoreExpandedState();
    void toggleExpanded(const QModelIndex &index);
    bool clipboardHasColors() const;

    ZVColorLibrary *m_library;
    // Persistent: the row may be removed (by this view, another panel or the
    // library) while the view still holds it; it then becomes invalid.
    QPersistentModelIndex m_contextIndex;
    QString m_filterText;
};

} // namespace ZVColorPickerLib
