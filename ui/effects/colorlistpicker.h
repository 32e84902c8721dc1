#pragma once

#include <QPoint>
#include <QRect>
#include <QString>
#include <QStringList>
#include <QWidget>

class QHelpEvent;
class QMimeData;

// An editable strip of colour swatches followed by a "+" cell. A click picks
// the colour to edit (editColor); the "+" cell, the context menu and drops
// add colours; dragging a swatch along the strip reorders the list live,
// dragging it off the strip removes it (or, released on "+", appends a
// copy). The widget holds colour texts only: the owner shows the colour
// being edited in a picker, writes edits back with editColorChanged() and
// reads the whole list through `text` ("|" between colours) whenever the
// widget reports a change. The counts never leave minimum … maximum through
// the user's actions, drops included.
class ColorListPicker : public QWidget
{
    Q_OBJECT
    Q_DISABLE_COPY(ColorListPicker)
    Q_PROPERTY(QString text READ text WRITE setText)

public:
    enum InteractionState { Idle, AddPressed, AddLeft, SwatchPressed, SwatchDragging, Inserted, Appended };
    Q_ENUM(InteractionState)

    static constexpr int kCellSize = 27;
    static constexpr int kDefaultMaximumCount = 800;
    static constexpr int kDefaultMinimumCount = 1;
    // What the "+" cell adds to an empty list.
    static inline const QString kEmptyListColor = QStringLiteral("#000000");

    explicit ColorListPicker(QWidget *parent = nullptr);

    QString text() const;
    void setText(const QString &text);
    QString colorAt(int index) const;
    int count() const { return int(m_colors.size()); }
    int currentIndex() const { return m_currentIndex; }
    void setCurrentIndex(int index);
    int maximumCount() const { return m_maximumCount; }
    void setMaximumCount(int count) { m_maximumCount = count; }
    int minimumCount() const { return m_minimumCount; }
    // At least 1.
    void setMinimumCount(int count) { m_minimumCount = std::max(1, count); }
    InteractionState interactionState() const { return m_state; }
    // The square of swatch cell `index` and of the "+" cell, as drawn now.
    QRect cellRect(int index) const;
    QRect addCellRect() const;
    QSize minimumSizeHint() const override;

Q_SIGNALS:
    void editColor(QString color);
    void colorChanged(int index, QString color);
    void colorCountChanged();

public Q_SLOTS:
    void editColorChanged(const QString &inNewColor);

protected Q_SLOTS:
    void onContextMenuInsert();
    void onContextMenuDelete();
    void onCancelledColor(const QString &c);

protected:
    bool event(QEvent *event) override;
    void paintEvent(QPaintEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void contextMenuEvent(QContextMenuEvent *event) override;
    void dragEnterEvent(QDragEnterEvent *event) override;
    void dragMoveEvent(QDragMoveEvent *event) override;
    void dragLeaveEvent(QDragLeaveEvent *event) override;
    void dropEvent(QDropEvent *event) override;
    void closeEvent(QCloseEvent *event) override;

private:
    bool isInside(int index) const { return index >= 0 && index < count(); }
    bool belowMaximum() const { return count() < m_maximumCount; }
    bool heldSwatchHidden() const;
    int drawnCount() const;
    int swatchAt(const QPoint &point) const;
    bool onAddCell(const QPoint &point) const;
    int swatchUnderDraggedSquare() const;
    void fixSize();
    void appendColor(const QString &color);
    void removeColor(int index);
    void moveDraggedSwatch(int target);
    void showToolTip(QHelpEvent *event);
    QString dropColorText(const QMimeData *data) const;
    void paintSwatch(QPainter &painter, const QRect &cell, const QString &color, qreal opacity) const;
    void paintCurrentMarker(QPainter &painter) const;
    void paintAddCell(QPainter &painter) const;
    void paintHeldSwatch(QPainter &painter) const;
    void paintDropHighlight(QPainter &painter) const;

    InteractionState m_state = Idle;
    QStringList m_colors;
    int m_dragSourceIndex = -1;
    int m_targetIndex = -1;
    int m_currentIndex = -1;
    QPoint m_pointer;
    QPoint m_grabOffset;
    bool m_dropHighlight = false;
    bool m_hideHeldSwatch = false;
    int m_maximumCount = kDefaultMaximumCount;
    int m_minimumCount = kDefaultMinimumCount;
};
