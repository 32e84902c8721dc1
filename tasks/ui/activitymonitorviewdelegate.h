#pragma once

#include <QColor>
#include <QStyledItemDelegate>

class ActivityMonitorItem;

// Paints the activity monitor's rows (header with the task count, task rows
// with their status line and "Cancel task" link, phase rows) and turns left
// presses on a row's command button, its cancel link or elsewhere into
// signals. Where it painted a row's button and link is stored in the row, so
// a press is matched against what the user saw.
class ActivityMonitorViewDelegate : public QStyledItemDelegate
{
    Q_OBJECT
    Q_DISABLE_COPY(ActivityMonitorViewDelegate)

public:
    static inline const QColor kTextColor = QColor(0x00, 0x00, 0x00);          // #000000
    static inline const QColor kLineColor = QColor(0xC4, 0xC4, 0xC4);          // #C4C4C4
    static inline const QColor kSecondaryTextColor = QColor(0x63, 0x63, 0x67); // #636367
    static inline const QColor kBackgroundColor = QColor(0xF5, 0xF5, 0xF5);    // #F5F5F5
    static inline const QColor kLinkColor = QColor(0x1B, 0x57, 0x8E);          // #1B578E
    static inline const QString kCancelText = QStringLiteral("Cancel task");

    // Layout, in pixels from the row's edges.
    static constexpr int kTextIndent = 10;
    static constexpr int kRightMargin = 20;
    static constexpr int kCountGap = 15;
    static constexpr int kCountRightReserve = 25;
    static constexpr int kIconGap = 5;
    static constexpr int kFailedTextGap = 15;
    static constexpr int kPhaseTextIndent = 40;
    static constexpr int kPhaseIconGap = 20;
    static constexpr int kLargeFontPointSize = 12;
    static constexpr int kLargeFontPixelRatio = 2;

    // A tree view given here has its rows measured again whenever its column
    // changes width (the view resized), as sizeHint depends on that width.
    ActivityMonitorViewDelegate(QObject *view, QObject *parent = nullptr);

    void paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override;
    // A task row whose status line leaves no room for "Cancel task" before
    // its command button is one line taller: the link gets a line of its own.
    QSize sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const override;
    bool editorEvent(QEvent *event, QAbstractItemModel *model, const QStyleOptionViewItem &option,
                     const QModelIndex &index) override;
    // A task row whose status line is painted shortened (it would reach the
    // command button) shows the whole line as its tooltip.
    bool helpEvent(QHelpEvent *event, QAbstractItemView *view, const QStyleOptionViewItem &option,
                   const QModelIndex &index) override;

    // The font rows are painted and measured in: `base` in normal weight,
    // and larger on a high-density screen (device pixel ratio 2 or more).
    QFont rowFont(const QFont &base) const;

    // "1 task", "3 tasks": the header's count text.
    static QString taskCountText(int count);

Q_SIGNALS:
    void itemClicked(const QModelIndex &index);
    void itemCommandButtonClicked(const QModelIndex &index);
    void itemCancelButtonClicked(const QModelIndex &index);
    // Declared for the view's users; no press emits it.
    void itemArrowClicked(const QModelIndex &index);

private:
    struct RowPaint;
    void paintHeader(RowPaint &row) const;
    void paintTask(RowPaint &row) const;
    void paintPhase(RowPaint &row) const;
    // Whether the link, after the status text, would reach the command
    // button of a task row spanning `left` to `right`.
    static bool linkNeedsOwnLine(const ActivityMonitorItem *item, const QFont &font, int left, int right);
    static ActivityMonitorItem *itemOf(const QModelIndex &index);
    // Has the view lay its rows out again, asking every row's size anew.
    void remeasureRows();

    QObject *m_view;
    int m_devicePixelRatio;
};
