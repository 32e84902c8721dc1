/*
 * Lays out an odd-sized grid of cells centred in the widget, addressed by signed column and row
 * offsets from the centre cell, and maps pixels to cells. The HSB subclass colours a cell by
 * adding `column` hue steps and subtracting `row` saturation steps from a centre colour. The
 * selection is kept as an offset. Arrow steps move it, or shift the centre once the selection is
 * at the grid's edge, then recompute the selected colour and emit `colorChanged`. Changing the
 * zoom level takes new step sizes from a table and re-centres so the selected colour stays under
 * the same cell. Resizing resizes the companion widget and emits the zoom area.
 */
#include "colorzoomwidget.h"

#include "swatchhelpers.h"

#include <QApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>

#include <algorithm>
#include <cstdlib>

namespace ZVColorPickerLib {

namespace {

constexpr int kMaximumHue = 359;
constexpr int kMaximumLevel8 = 255;
const QColor kGridBackground(16, 16, 16);
const QColor kSelectionShade(0, 0, 0, 40);
const QColor kSwatchPen(128, 128, 128);
constexpr int kDisabledShade = 100;

// Hue and saturation steps per zoom level 1..9.
struct ZoomSteps
{
    int hue;
    int saturation;
};
// Indexed by level - 1, from 13 hue and 9 saturation per cell at level 1 down to 2 and 1 at level
// 9. The member defaults of 13 and 9 match level 1.
constexpr ZoomSteps kZoomSteps[] = {{13, 9}, {11, 8}, {9, 7}, {8, 6}, {7, 5}, {6, 4}, {5, 3}, {3, 2}, {2, 1}};

int cellsFor(int length)
{
    // Fits whole pitches inside the two margins and forces the count odd so a centre cell exists.
    // Width 200 gives 188 / 14 = 13 and stays 13; width 210 gives 14, which becomes 13.
    int cells = (length - 2 * ColorZoomWidget::kMargin) / ColorZoomWidget::kPitch;
    if (cells % 2 == 0)
        cells -= 1;
    // Very small sizes give 0 and then -1, which the clamp lifts to 1.
    return std::clamp(cells, 1, ColorZoomWidget::kMaximumCells);
}

int nearestCell(int offset)
{
    const int half = ColorZoomWidget::kPitch / 2;
    // Rounds to the nearest cell, with halves away from zero; the negative branch is needed
    // because integer division truncates toward zero. With pitch 14: 7 gives 1, 6 gives 0, -7
    // gives -1 and -6 gives 0.
    return offset >= 0 ? (offset + half) / ColorZoomWidget::kPitch : (offset - half) / ColorZoomWidget::kPitch;
}

} // namespace

// ---------------------------------------------------------------- ColorZoomWidget

ColorZoomWidget::ColorZoomWidget(QWidget *parent)
    : ColorSelectorWidget(parent)
{
    // With tracking on, move events arrive with no button held, which is why `mouseMoveEvent`
    // tests for the left button.
    setAttribute(Qt::WA_MouseTracking);
}

void ColorZoomWidget::drawFocusFrame(QPainter *painter, const QRect &rect)
{
    // The grid's frame sits one pixel further out than the areas' frame.
    if (focusFrameEnabled())
        drawFrameRings(painter, rect, 1);
}

void ColorZoomWidget::resetSelection()
{
    setSelectedCell(0, 0);
}

void ColorZoomWidget::setSelectedCell(int column, int row)
{
    m_selectedColumn = column;
    m_selectedRow = row;
}

int ColorZoomWidget::columnCount() const
{
    return cellsFor(width());
}

int ColorZoomWidget::rowCount() const
{
    return cellsFor(height());
}

QPair<int, int> ColorZoomWidget::cellAt(const QPoint &position) const
{
    // Offsets are measured from the widget's centre. For width 200 and x = 128: the offset is 28,
    // which is cell 2.
    return {nearestCell(position.x() - width() / 2), nearestCell(position.y() - height() / 2)};
}

bool ColorZoomWidget::isInGrid(const QPoint &position) const
{
    const auto [column, row] = cellAt(position);
    return std::abs(column) <= halfColumns() && std::abs(row) <= halfRows();
}

QRect ColorZoomWidget::gridRect() const
{
    // The extra pixel closes the grid's right and bottom edges. For 13 cells: 13 * 14 + 1 = 183
    // pixels, centred.
    const int w = columnCount() * kPitch + 1;
    const int h = rowCount() * kPitch + 1;
    return QRect(width() / 2 - w / 2, height() / 2 - h / 2, w, h);
}

QPoint ColorZoomWidget::cellCentre(int column, int row) const
{
    return QPoint(width() / 2 + kPitch * column, height() / 2 + kPitch * row);
}

void ColorZoomWidget::resizeEvent(QResizeEvent *event)
{
    ColorSelectorWidget::resizeEvent(event);
    update();
    if (m_companion) {
        // The companion is pinned to the grid's row height plus 5. For 13 rows: 187 pixels.
        const int companionHeight = rowCount() * kPitch + kCompanionExtra;
        m_companion->setMinimumHeight(companionHeight);
        m_companion->setMaximumHeight(companionHeight);
    }
    // Emitted on every resize, even when the area is unchanged.
    Q_EMIT zoomAreaChanged(zoomArea());
}

// ---------------------------------------------------------------- HsbSpectrumZoomWidget

HsbSpectrumZoomWidget::HsbSpectrumZoomWidget(QWidget *parent)
    : ColorZoomWidget(parent)
{
    setAcceptDrops(true);
}

int HsbSpectrumZoomWidget::centreHue() const
{
    return m_centreColour.hue();
}

ZVColor HsbSpectrumZoomWidget::colorAt(int column, int row) const
{
    // Rows below the centre are less saturated. Hue and saturation are clamped into range, so
    // cells just past an end repeat the end colour; value and alpha come from the centre.
    return ZVColor::fromHsv(std::clamp(centreHue() + column * m_hueStep, 0, kMaximumHue),
                            uint(std::clamp(m_centreColour.saturation() - row * m_saturationStep, 0, kMaximumLevel8)),
                            uint(m_centreColour.value()), uint(m_centreColour.alpha()), 0);
}

bool HsbSpectrumZoomWidget::isBeyondRange(int column, int row) const
{
    const int hue = centreHue() + column * m_hueStep;
    const int saturation = m_centreColour.saturation() - row * m_saturationStep;
    // A cell counts as beyond only once it is a full step or more past an end. With hue step 13,
    // hue -12 is drawn (clamped to 0) but -13 is beyond.
    return hue <= -m_hueStep || hue >= kMaximumHue + m_hueStep || saturation <= -m_saturationStep
        || saturation >= kMaximumLevel8 + m_saturationStep;
}

QRectF HsbSpectrumZoomWidget::zoomArea() const
{
    const double h = centreHue();
    const double s = m_centreColour.saturation();
    const double hc = halfColumns();
    const double hr = halfRows();
    // Normalised bounds, with hue over 359 and saturation flipped so lower rows lie lower. They
    // may leave 0..1. For s = 255 with 6 half-rows of step 9, the vertical span is -54/255 to
    // 54/255.
    return QRectF(QPointF((h - hc * m_hueStep) / kMaximumHue, (kMaximumLevel8 - hr * m_saturationStep - s) / 255.0),
                  QPointF((h + hc * m_hueStep) / kMaximumHue, (hr * m_saturationStep - s + kMaximumLevel8) / 255.0));
}

void HsbSpectrumZoomWidget::setCenterColor(const ZVColor &color)
{
    ZVColor opaque = color;
    opaque.setAlpha8(255);
    m_centreColour = opaque;
    m_selectedColour = opaque;
    // Selects the centre cell and emits nothing; only `reportSelection` signals.
    resetSelection();
    update();
}

void HsbSpectrumZoomWidget::setZoomLevel(int level)
{
    // The level is clamped to 1..9 before indexing the table. `m_zoomLevel` stays 0 until the
    // first call.
    m_zoomLevel = std::clamp(level, kMinimumZoomLevel, kMaximumZoomLevel);
    const ZoomSteps steps = kZoomSteps[m_zoomLevel - 1];
    m_hueStep = steps.hue;
    m_saturationStep = steps.saturation;
    // Back-computes the centre so the selected cell keeps its colour. For selected hue 100 at
    // column 2 with a new hue step 5, the centre hue is 90. Saturation adds row steps because rows
    // subtract them.
    const int hue = std::clamp(m_selectedColour.hue() - selectedColumn() * m_hueStep, 0, kMaximumHue);
    const int saturation =
        std::clamp(m_selectedColour.saturation() + selectedRow() * m_saturationStep, 0, kMaximumLevel8);
    ZVColor centre;
    centre.setHsv8(hue, uint(saturation), uint(m_centreColour.value()), uint(m_centreColour.alpha()), 0);
    m_centreColour = centre;
    update();
}

void HsbSpectrumZoomWidget::moveCentre(int hueDelta, int saturationDelta)
{
    // A negative centre hue is treated as 0 before the shift.
    const int hue = std::clamp(std::max(centreHue(), 0) + hueDelta, 0, kMaximumHue);
    const int saturation = std::clamp(m_centreColour.saturation() + saturationDelta, 0, kMaximumLevel8);
    ZVColor centre;
    centre.setHsv8(hue, uint(saturation), uint(m_centreColour.value()), uint(m_centreColour.alpha()), 0);
    m_centreColour = centre;
}

void HsbSpectrumZoomWidget::reportSelection()
{
    m_selectedColour = colorAt(selectedColumn(), selectedRow());
    Q_EMIT colorChanged(m_selectedColour);
    update();
}

void HsbSpectrumZoomWidget::stepUp()
{
    // Upward raises saturation, so it stops at 255. At the top row the centre shifts up one step
    // instead and the selected cell stays put.
    if (!isEnabled() || m_selectedColour.saturation() > kMaximumLevel8 - 1)
        return;
    if (selectedRow() > -halfRows())
        setSelectedCell(selectedColumn(), selectedRow() - 1);
    else
        moveCentre(0, m_saturationStep);
    reportSelection();
}

void HsbSpectrumZoomWidget::stepDown()
{
    // Stops at saturation 0. At the bottom row the centre shifts down a step.
    if (!isEnabled() || m_selectedColour.saturation() < 1)
        return;
    if (selectedRow() < halfRows())
        setSelectedCell(selectedColumn(), selectedRow() + 1);
    else
        moveCentre(0, -m_saturationStep);
    reportSelection();
}

void HsbSpectrumZoomWidget::stepLeft()
{
    // Stops at hue 0. At the left edge the centre hue drops by one step.
    if (!isEnabled() || m_selectedColour.hue() < 1)
        return;
    if (selectedColumn() > -halfColumns())
        setSelectedCell(selectedColumn() - 1, selectedRow());
    else
        moveCentre(-m_hueStep, 0);
    reportSelection();
}

void HsbSpectrumZoomWidget::stepRight()
{
    // Stops at hue 359. At the right edge the centre hue rises by one step.
    if (!isEnabled() || m_selectedColour.hue() > kMaximumHue - 1)
        return;
    if (selectedColumn() < halfColumns())
        setSelectedCell(selectedColumn() + 1, selectedRow());
    else
        moveCentre(m_hueStep, 0);
    reportSelection();
}

bool HsbSpectrumZoomWidget::canPickAt(const QPoint &position) const
{
    const auto [column, row] = cellAt(position);
    // A position is pickable only inside the visible grid and not on a beyond-range cell.
    return std::abs(column) <= halfColumns() && std::abs(row) <= halfRows() && !isBeyondRange(column, row);
}

void HsbSpectrumZoomWidget::pickAt(const QPoint &position)
{
    if (!isEnabled() || !canPickAt(position))
        return;
    // When the base class says picking is not allowed yet, this only arms it; the selection and
    // colour stay unchanged.
    if (!canPick()) {
        setPickArmed(true);
        return;
    }
    const auto [column, row] = cellAt(position);
    setSelectedCell(column, row);
    reportSelection();
}

void HsbSpectrumZoomWidget::keyPressEvent(QKeyEvent *event)
{
    // The callbacks are given in the order left, up, right, down.
    dispatchArrowKey(event, {[this] { stepLeft(); }, [this] { stepUp(); }, [this] { stepRight(); },
                             [this] { stepDown(); }});
}

void HsbSpectrumZoomWidget::mousePressEvent(QMouseEvent *event)
{
    if (event->button() == Qt::LeftButton)
        m_pressPosition = event->position().toPoint();
}

void HsbSpectrumZoomWidget::mouseMoveEvent(QMouseEvent *event)
{
    // A drag starts only from a pickable press cell, and it carries that pressed cell's colour
    // rather than the cell under the pointer.
    if (!event->buttons().testFlag(Qt::LeftButton) || !canPickAt(m_pressPosition))
        return;
    const QPoint distance = event->position().toPoint() - m_pressPosition;
    if (distance.manhattanLength() < QApplication::startDragDistance())
        return;
    const auto [column, row] = cellAt(m_pressPosition);
    startColorDrag(this, colorAt(column, row).toString());
}

void HsbSpectrumZoomWidget::mouseReleaseEvent(QMouseEvent *event)
{
    const QPoint position = event->position().toPoint();
    // Both the press and the release must be in the grid and pickable, so pressing outside and
    // releasing on a cell picks nothing.
    if (isInGrid(position) && isInGrid(m_pressPosition) && canPickAt(position) && canPickAt(m_pressPosition))
        pickAt(position);
}

void HsbSpectrumZoomWidget::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    const QRect grid = gridRect();
    // The focus frame is drawn before the dark background and cells.
    if (isEnabled() && hasFocus())
        drawFocusFrame(&painter, grid);
    painter.setRenderHint(QPainter::Antialiasing, true);
    painter.setPen(Qt::NoPen);
    painter.setBrush(kGridBackground);
    painter.drawRect(grid);
    painter.setRenderHint(QPainter::Antialiasing, false);
    // The centre column first, then pairs outward to both sides.
    drawColumn(&painter, 0);
    for (int i = 1; i <= halfColumns(); ++i) {
        drawColumn(&painter, -i);
        drawColumn(&painter, i);
    }
    // After a shrink the stored offset can lie outside the grid, so the marker is drawn only when
    // it is still visible.
    if (std::abs(selectedColumn()) <= halfColumns() && std::abs(selectedRow()) <= halfRows())
        drawSelection(&painter);
    if (!isEnabled()) {
        painter.setPen(Qt::NoPen);
        // A translucent black layer dims the whole grid when disabled.
        painter.setBrush(QColor(0, 0, 0, kDisabledShade));
        painter.drawRect(grid);
    }
}

void HsbSpectrumZoomWidget::drawColumn(QPainter *painter, int column)
{
    const int h = std::clamp(centreHue(), 0, kMaximumHue);
    const int hue = std::clamp(h + column * m_hueStep, 0, kMaximumHue);
    const int rows = rowCount();
    for (int i = 0; i < rows; ++i) {
        // Row offsets run from -rows/2 at the top to rows/2 at the bottom.
        const int row = i - rows / 2;
        const int saturation = std::clamp(m_centreColour.saturation() - row * m_saturationStep, 0, kMaximumLevel8);
        // Each 13-pixel square starts 6 pixels before its cell centre, leaving a 1-pixel gap on
        // the 14-pixel pitch.
        const QRect swatch(width() / 2 + kPitch * column - kMargin,
                           height() / 2 - (rows / 2) * kPitch + kPitch * i - kMargin, kCellSide, kCellSide);
        // Beyond-range cells are dark grey. In-range cells use the clamped hue and saturation at
        // full alpha.
        const QColor fill = isBeyondRange(column, row) ? QColor(Qt::darkGray)
                                                       : QColor::fromHsv(hue, saturation, m_centreColour.value(), 255);
        painter->fillRect(swatch, fill);
    }
}

void HsbSpectrumZoomWidget::drawSelection(QPainter *painter)
{
    const QPoint centre = cellCentre(selectedColumn(), selectedRow());
    const int cx = centre.x();
    const int cy = centre.y();
    painter->save();
    painter->setRenderHint(QPainter::Antialiasing, true);
    painter->setPen(QPen(kSelectionShade, 3));
    painter->setBrush(kSelectionShade);
    // A 17 x 17 translucent shadow, then a 15 x 15 swatch of the selected colour, then a white
    // 1-pixel outline drawn without antialiasing so it stays crisp.
    painter->drawRoundedRect(QRect(cx - 8, cy - 8, 17, 17), 2, 2);
    painter->setPen(QPen(kSwatchPen, 1));
    painter->setBrush(colorAt(selectedColumn(), selectedRow()).toQColor());
    painter->drawRect(QRect(cx - 7, cy - 7, 15, 15));
    painter->setRenderHint(QPainter::Antialiasing, false);
    painter->setPen(QPen(Qt::white, 1));
    painter->setBrush(Qt::NoBrush);
    painter->drawRect(QRect(cx - 7, cy - 7, 14, 14));
    painter->restore();
}

} // namespace ZVColorPickerLib
