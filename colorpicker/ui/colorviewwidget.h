#pragma once

#include "zvcolor.h"

#include <QImage>
#include <QPoint>
#include <QWidget>

class QMenu;

namespace ZVColorPickerLib {

// A colour swatch of the picker body: one colour over a checkerboard, in the
// display form of its page (Rgb on the RGB page, Yxy on the White page). It
// takes colours of its page by drag and drop, starts colour drags, offers
// "Add to Project Swatches" (and "Reset" on the comparison swatches) and
// reports clicks with `selected`. Its setters emit nothing.
class ColorViewWidget : public QWidget
{
    Q_OBJECT

public:
    static constexpr double kDisabledValueFactor = 0.4;

    explicit ColorViewWidget(QWidget *parent = nullptr);

    ZVColor color() const { return m_color; }
    QString uidText() const { return m_uidText; }
    bool isSelected() const { return m_selected; }
    void setSelected(bool selected);
    void setDisplaySpec(int mode);
    int displaySpec() const { return m_displaySpec; }
    void setMainSwatch(bool main) { m_mainSwatch = main; }
    bool isMainSwatch() const { return m_mainSwatch; }
    void setOpaqueOnly(bool opaqueOnly) { m_opaqueOnly = opaqueOnly; }
    void setColor(const ZVColor &color, const QString &uid);
    void setOpacity(int opacity);
    // The screen colour the swatch paints its colour with.
    QColor screenColor() const;
    // The context menu the swatch shows (owned by the caller).
    QMenu *createContextMenu();

Q_SIGNALS:
    void colorChanged(ZVColor color, const QString &uid);
    void selected();
    void addToFavorites(ZVColor color);
    void copyToMainColor(ZVColor color, const QString &uid);
    void openInRGBPicker(ZVColor color, const QString &uid);
    void openInWhitePicker(ZVColor color, const QString &uid);

public Q_SLOTS:
    void onAddToFavorites();
    void onCopyToMainColor();
    void onReset();

protected:
    void paintEvent(QPaintEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void contextMenuEvent(QContextMenuEvent *event) override;
    void dragEnterEvent(QDragEnterEvent *event) override;
    void dropEvent(QDropEvent *event) override;

private:
    ZVColor converted(const ZVColor &color) const;
    bool fitsDisplaySpec(const ZVColor &color) const;
    // The colour and uid a drop or setColor leaves: the uid only when the
    // library knows it.
    void store(const ZVColor &color, const QString &uid);

    ZVColor m_color;
    QString m_uidText;
    QImage m_background;
    bool m_selected = false;
    bool m_mainSwatch = false;
    int m_displaySpec = ZVColor::Rgb;
    QPoint m_pressPosition;
    Qt::MouseButtons m_pressButtons;
    bool m_opaqueOnly = false;
};

} // namespace ZVColorPickerLib
