#pragma once

#include "colorselectorwidget.h"

#include <QPair>
#include <QRectF>

namespace ZVColorPickerLib {

// A grid of 13 x 13 pixel swatches on a 14-pixel pitch around a centre
// cell, with an odd number of columns and rows and a 6-pixel margin; the
// selected cell is kept as an offset from the centre. Subclasses give the
// cells their colours.
class ColorZoomWidget : public ColorSelectorWidget
{
    Q_OBJECT

public:
    static constexpr int kPitch = 14;
    static constexpr int kCellSide = 13;
    static constexpr int kMargin = 6;
    static constexpr int kMaximumCells = 999;
    // The companion's height beyond the grid's rows.
    static constexpr int kCompanionExtra = 5;

    explicit ColorZoomWidget(QWidget *parent = nullptr);

    void drawFocusFrame(QPainter *painter, const QRect &rect) override;
    virtual void stepUp() = 0;
    virtual void stepDown() = 0;
    virtual void stepLeft() = 0;
    virtual void stepRight() = 0;
    virtual QRectF zoomArea() const = 0;
    virtual void pickAt(const QPoint &position) = 0;
    virtual bool canPickAt(const QPoint &position) const = 0;
    virtual int minimumZoomLevel() const = 0;
    virtual int maximumZoomLevel() const = 0;
    virtual void setZoomLevel(int level) = 0;
    virtual int zoomLevel() const = 0;
    virtual void drawColumn(QPainter *painter, int column) = 0;
    virtual ZVColor colorAt(int column, int row) const = 0;

    void setCompanion(QWidget *companion) { m_companion = companion; }
    void resetSelection();
    int selectedColumn() const { return m_selectedColumn; }
    int selectedRow() const { return m_selectedRow; }
    QPair<int, int> cellAt(const QPoint &position) const;
    bool isInGrid(const QPoint &position) const;
    QRect gridRect() const;
    int halfColumns() const { return columnCount() / 2; }
    int halfRows() const { return rowCount() / 2; }
    int columnCount() const;
    int rowCount() const;
    // The centre of a cell in widget coordinates.
    QPoint cellCentre(int column, int row) const;

Q_SIGNALS:
    void zoomAreaChanged(QRectF zoomArea);

protected:
    void setSelectedCell(int column, int row);
    void resizeEvent(QResizeEvent *event) override;

private:
    int m_selectedColumn = 0;
    int m_selectedRow = 0;
    QWidget *m_companion = nullptr;
};

// The zoom grid of the RGB page: columns step the hue, rows step the
// saturation around a centre colour, at one of nine zoom levels. Cells
// beyond the ends of the hue or saturation range are dark grey and cannot
// be picked; the arrow keys move the selection and scroll the grid at its
// edge.
class HsbSpectrumZoomWidget : public ColorZoomWidget
{
    Q_OBJECT

public:
    static constexpr int kMinimumZoomLevel = 1;
    static constexpr int kMaximumZoomLevel = 9;

    explicit HsbSpectrumZoomWidget(QWidget *parent = nullptr);

    void stepUp() override;
    void stepDown() override;
    void stepLeft() override;
    void stepRight() override;
    QRectF zoomArea() const override;
    void pickAt(const QPoint &position) override;
    bool canPickAt(const QPoint &position) const override;
    int minimumZoomLevel() const override { return kMinimumZoomLevel; }
    int maximumZoomLevel() const override { return kMaximumZoomLevel; }
    void setZoomLevel(int level) override;
    int zoomLevel() const override { return m_zoomLevel; }
    void drawColumn(QPainter *painter, int column) override;
    ZVColor colorAt(int column, int row) const override;

    // Centres the grid on a colour (made opaque) and selects the centre; emits nothing.
    void setCenterColor(const ZVColor &color);
    ZVColor centerColor() const { return m_centreColour; }
    ZVColor selectedColor() const { return m_selectedColour; }
    int hueStep() const { return m_hueStep; }
    int saturationStep() const { return m_saturationStep; }
    // Whether a cell lies beyond the hue or saturation range.
    bool isBeyondRange(int column, int row) const;

Q_SIGNALS:
    void colorChanged(ZVColor color);

protected:
    void paintEvent(QPaintEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;

private:
    int centreHue() const;
    // Moves the centre by hue and saturation steps, keeping value and alpha.
    void moveCentre(int hueDelta, int saturationDelta);
    void reportSelection();
    void drawSelection(QPainter *painter);

    int m_zoomLevel = 0;
    int m_hueStep = 13;
    int m_saturationStep = 9;
    ZVColor m_centreColour = ZVColor(Qt::red);
    ZVColor m_selectedColour = ZVColor(Qt::red);
    QPoint m_pressPosition;
};

} // namespace ZVColorPickerLib
