#pragma once

#include <QColor>
#include <QHash>
#include <QPixmap>
#include <QStyledItemDelegate>

// Paints the device tree's rows itself: a kind icon that also shows the
// device's state (spinner while it is read, grey until read, the unsaved
// mark for pending changes), one or two lines of text with visible/total
// counts such as " (2/3)", the DMX address in a box on fixture rows, the
// colours of selection, hover, addressable state and active interfaces, and
// the texts the search expression finds in blue. Presses and releases on a
// row become arrow clicks, clicks and right clicks for the devices panel.
//
// It works on the sort and filter proxy's indexes: roles are read from the
// mapped source row, counts from the proxy and from the source. Icons are
// scaled once and kept, not reloaded on every paint.
class DeviceTreeViewDelegate : public QStyledItemDelegate
{
    Q_OBJECT
    Q_DISABLE_COPY(DeviceTreeViewDelegate)

public:
    static inline const QColor kTextColor = QColor(0x00, 0x00, 0x00);               // #000000
    static inline const QColor kBackgroundColor = QColor(0xFF, 0xFF, 0xFF);         // #FFFFFF
    static inline const QColor kSelectedColor = QColor(0x2C, 0x94, 0xF7);           // #2C94F7
    static inline const QColor kSelectedHoverColor = QColor(0x00, 0x57, 0xA8);      // #0057A8
    static inline const QColor kHoverColor = QColor(0xE5, 0xF2, 0xFE);              // #E5F2FE
    static inline const QColor kAddressedColor = QColor(0xF0, 0xF8, 0xFA);          // #F0F8FA
    static inline const QColor kOtherPortColor = QColor(0xF5, 0xF5, 0xF5);          // #F5F5F5
    static inline const QColor kSecondaryTextColor = QColor(0x63, 0x63, 0x67);      // #636367
    static inline const QColor kActiveNetworkColor = QColor(0xE8, 0xE8, 0xE8);      // #E8E8E8
    static inline const QColor kDmxBoxOutlineColor = QColor(0xD8, 0xD8, 0xD9);      // #D8D8D9
    static inline const QString kSelectedFontFamily = QStringLiteral("Open Sans SemiBold");

    // Layout, in pixels.
    static constexpr int kRowHeight = 44;
    static constexpr int kNetworkIndent = 12;
    static constexpr int kSupplyIndent = 24;
    static constexpr int kPortIndent = 36;
    static constexpr int kFixtureIndent = 48;
    static constexpr int kIconWidth = 25;
    static constexpr int kTextOffset = 33;        // text left edge from the icon's
    static constexpr int kArrowReserve = 31;      // taken from the row's right edge
    static constexpr int kArrowTop = 20;
    static constexpr int kArrowAreaWidth = 20;
    static constexpr int kLowerLineGap = 2;
    static constexpr int kDmxBoxReserve = 44;
    static constexpr int kDmxBoxWidth = 36;
    static constexpr int kDmxBoxHeight = 17;
    static constexpr int kDmxBoxBottomOffset = 23;
    static constexpr int kFontSize = 12;
    static constexpr int kHighDpiRatio = 2;

    explicit DeviceTreeViewDelegate(QObject *parent = nullptr);

    void paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override;
    QSize sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const override;
    bool editorEvent(QEvent *event, QAbstractItemModel *model, const QStyleOptionViewItem &option,
                     const QModelIndex &index) override;

    // " (3)" when all rows show, " (2/3)" otherwise.
    static QString countText(int visible, int total);
    // The kind icon: by kind, device state, selection and whether the row
    // has children in the view; unsaved rows show the unsaved mark.
    static QString iconPath(int kind, int deviceState, bool selected, bool hasChildren, bool unsaved);
    static QString arrowPath(bool expanded, bool selected);
    // Where a left press counts as a click on the expand arrow.
    static QRect arrowArea(const QRect &rowRect);
    // The first and second text line the row at a view index is painted
    // with, counts included; empty for rows of no known kind.
    QPair<QString, QString> rowTexts(const QModelIndex &index) const;

Q_SIGNALS:
    void itemArrowClicked(const QModelIndex &index, bool altKey);
    void itemClicked(const QModelIndex &index);
    void itemRightClicked(const QModelIndex &index, QPoint pos);

private:
    struct RowPaint;
    bool readRow(RowPaint &row, const QStyleOptionViewItem &option, const QModelIndex &index) const;
    void fillTexts(RowPaint &row) const;
    void chooseColors(RowPaint &row) const;
    void drawIconAndArrow(QPainter *painter, RowPaint &row) const;
    void drawTexts(QPainter *painter, RowPaint &row) const;
    void drawDmxBox(QPainter *painter, const RowPaint &row, QRect &lower) const;
    QPixmap scaledIcon(const QString &path) const;
    QPixmap arrowPixmap(const QString &path) const;

    int m_devicePixelRatio;
    mutable QHash<QString, QPixmap> m_icons;
    mutable QHash<QString, QPixmap> m_arrows;
};
