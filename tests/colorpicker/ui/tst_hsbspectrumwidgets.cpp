/*
 * Qt Test cases for the HSB spectrum, tints-and-shades and zoom-grid widgets. The two gradient
 * widgets are tested by pressing, dragging and releasing inside gradientRect(), then reading hue,
 * saturation and brightness and counting colorChanged emissions. The zoom grid is built by grid()
 * as a frameless 7 x 5 grid centred on a colour, then clicked at cellCentre(column, row) or sent
 * arrow keys. Columns and rows are offsets from the centre cell (0, 0): each column step right
 * adds hueStep degrees, and each row step down subtracts saturationStep. Cells are 14 px, and the
 * zoom level picks the two step sizes from a fixed table.
 */
#include "colorzoomwidget.h"
#include "hsbspectrumwidget.h"
#include "hsbtintsandshadeswidget.h"
#include "pickertestsupport.h"
#include "screenshot.h"

#include <QApplication>
#include <QMouseEvent>
#include <QSignalSpy>

using ZVColorPickerLib::GradientColorSelectorWidget;
using ZVColorPickerLib::HsbSpectrumWidget;
using ZVColorPickerLib::HsbSpectrumZoomWidget;
using ZVColorPickerLib::HsbTintsAndShadesWidget;

namespace {

// Hue is in degrees; saturation and value run from 0 to 255 and are cast to uint for fromHsv.
ZVColor hsv(int hue, int saturation, int value)
{
    return ZVColor::fromHsv(hue, uint(saturation), uint(value));
}

// A zoom grid of 7 x 5 cells, frameless, so that every press picks.
std::unique_ptr<HsbSpectrumZoomWidget> grid(const ZVColor &centre, int level = 1)
{
    // Order matters: the focus frame is switched off and the size is set before the level and
    // centre colour are applied.
    auto widget = std::make_unique<HsbSpectrumZoomWidget>();
    widget->setFocusFrameEnabled(false);
    // Width 7 * 14 + 12 = 110 and height 5 * 14 + 12 = 82: seven and five 14-pixel cells plus 12
    // px of margin. rowsFromHeight confirms that 82 px gives 5 rows.
    widget->resize(7 * 14 + 12, 5 * 14 + 12);
    widget->setZoomLevel(level);
    widget->setCenterColor(centre);
    return widget;
}

} // namespace

class TestHsbSpectrumWidgets : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase() { m_preferences = startPickerTest(); }
    void spectrumPickAtEdges_data();
    void spectrumPickAtEdges();
    void spectrumPickKeepsBrightness();
    void areaTooSmallPicksNothing_data();
    void areaTooSmallPicksNothing();
    void greyShowsAtLeftEdgeAndRedTints();
    void tintsPickNeverReachesFullBrightness();
    void rowsFromHeight_data();
    void rowsFromHeight();
    void zoomTable_data();
    void zoomTable();
    void clickPicksCell();
    void columnsBeyondHueEnd();
    void marginPicksNothing();
    void leftAtHueZeroDoesNothing();
    void arrowScrollsAtEdge();
    void zoomLevelKeepsSelectedColour();
    void zoomArea();
    void companionFollowsRows();

private:
    std::unique_ptr<TestPreferences> m_preferences;
};

// Dragging past either end clamps the hue. Past the right edge it stops at 0.9999 rather than 1.0,
// and past the left edge it stops at 0.0.
void TestHsbSpectrumWidgets::spectrumPickAtEdges_data()
{
    QTest::addColumn<int>("x");
    QTest::addColumn<double>("hue");
    QTest::newRow("right of the area") << 400 << 0.9999;
    QTest::newRow("left of the area") << -20 << 0.0;
}

// The press and the move each emit a signal, giving two in all; the release at the same point adds
// none. spectrum.hue() must match exactly, but the emitted colour's hueF is only checked within
// 1e-4.
void TestHsbSpectrumWidgets::spectrumPickAtEdges()
{
    QFETCH(int, x);
    QFETCH(double, hue);
    HsbSpectrumWidget spectrum;
    spectrum.setFocusFrameEnabled(false);
    spectrum.resize(200, 100);
    QSignalSpy changed(&spectrum, &GradientColorSelectorWidget::colorChanged);
    const QPoint start = spectrum.gradientRect().center();
    QTest::mousePress(&spectrum, Qt::LeftButton, {}, start);
    QTest::mouseMove(&spectrum, QPoint(x, start.y()));
    QTest::mouseRelease(&spectrum, Qt::LeftButton, {}, QPoint(x, start.y()));
    QCOMPARE(changed.count(), 2);
    QCOMPARE(spectrum.hue(), hue);
    QVERIFY(qAbs(changed.last().at(0).value<ZVColor>().hueF() - hue) < 1e-4);
}

// A click on the spectrum sets hue and saturation but leaves value at 128, so brightness stays 128
// / 255 ≈ 0.502.
void TestHsbSpectrumWidgets::spectrumPickKeepsBrightness()
{
    HsbSpectrumWidget spectrum;
    spectrum.setFocusFrameEnabled(false);
    spectrum.resize(200, 100);
    spectrum.setColor(hsv(120, 200, 128));
    QSignalSpy changed(&spectrum, &GradientColorSelectorWidget::colorChanged);
    QTest::mouseClick(&spectrum, Qt::LeftButton, {}, spectrum.gradientRect().topLeft() + QPoint(30, 10));
    QCOMPARE(changed.count(), 1);
    QCOMPARE(changed.at(0).at(0).value<ZVColor>().value(), 128);
    QVERIFY(qAbs(spectrum.brightness() - 128 / 255.0) < 1e-6);
}

void TestHsbSpectrumWidgets::areaTooSmallPicksNothing_data()
{
    QTest::addColumn<bool>("spectrum");
    QTest::addColumn<QSize>("size");
    QTest::addColumn<QPoint>("at");
    // Frameless margin 2: a 4-pixel side leaves an area of no width or height.
    QTest::newRow("spectrum, no width") << true << QSize(4, 100) << QPoint(2, 50);
    QTest::newRow("spectrum, no height") << true << QSize(100, 4) << QPoint(50, 2);
    QTest::newRow("spectrum, no size") << true << QSize(0, 0) << QPoint(0, 0);
    QTest::newRow("tints, no width") << false << QSize(4, 100) << QPoint(2, 50);
    QTest::newRow("tints, no height") << false << QSize(100, 4) << QPoint(50, 2);
}

// The move is built by hand with LeftButton among its held buttons, so it arrives as a drag. On an
// area with no width or height, neither the press nor the drag may emit or change hue, saturation
// or brightness.
void TestHsbSpectrumWidgets::areaTooSmallPicksNothing()
{
    QFETCH(bool, spectrum);
    QFETCH(QSize, size);
    QFETCH(QPoint, at);
    std::unique_ptr<GradientColorSelectorWidget> area;
    if (spectrum)
        area = std::make_unique<HsbSpectrumWidget>();
    else
        area = std::make_unique<HsbTintsAndShadesWidget>();
    area->setFocusFrameEnabled(false);
    area->resize(size);
    area->setColor(hsv(120, 200, 128));
    const double hue = area->hue();
    const double saturation = area->saturation();
    const double brightness = area->brightness();
    QSignalSpy changed(area.get(), &GradientColorSelectorWidget::colorChanged);
    QTest::mousePress(area.get(), Qt::LeftButton, {}, at);
    QMouseEvent move(QEvent::MouseMove, QPointF(at), QPointF(at), Qt::NoButton, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(area.get(), &move);
    QCOMPARE(changed.count(), 0);
    QCOMPARE(area->hue(), hue);
    QCOMPARE(area->saturation(), saturation);
    QCOMPARE(area->brightness(), brightness);
}

// Grey has no hue: the spectrum reports -1.0, while the tints widget reports 0.0, which is red.
void TestHsbSpectrumWidgets::greyShowsAtLeftEdgeAndRedTints()
{
    HsbSpectrumWidget spectrum;
    HsbTintsAndShadesWidget tints;
    spectrum.setColor(ZVColor(QColor(128, 128, 128)));
    tints.setColor(ZVColor(QColor(128, 128, 128)));
    QCOMPARE(spectrum.hue(), -1.0);
    QCOMPARE(tints.hue(), 0.0);
}

// Dragging far to the right stops brightness at 0.9999. A Right arrow key then reaches exactly
// 1.0. The press, the move and the key each emit, which gives 3 signals, and the hue stays near
// 200 / 360 ≈ 0.556.
void TestHsbSpectrumWidgets::tintsPickNeverReachesFullBrightness()
{
    HsbTintsAndShadesWidget tints;
    tints.setFocusFrameEnabled(false);
    tints.resize(200, 100);
    tints.setColor(hsv(200, 255, 255));
    QSignalSpy changed(&tints, &GradientColorSelectorWidget::colorChanged);
    const QPoint start = tints.gradientRect().center();
    QTest::mousePress(&tints, Qt::LeftButton, {}, start);
    QTest::mouseMove(&tints, QPoint(500, start.y()));
    QTest::mouseRelease(&tints, Qt::LeftButton, {}, QPoint(500, start.y()));
    QCOMPARE(tints.brightness(), 0.9999);
    QTest::keyClick(&tints, Qt::Key_Right);
    QCOMPARE(tints.brightness(), 1.0);
    QCOMPARE(changed.count(), 3);
    QVERIFY(qAbs(tints.hue() - 200 / 360.0) < 0.01); // the hue never changes here
}

// Rows follow height and must be odd. 82 px gives 5 rows, since 5 * 14 + 12 = 82. At 96 px the 6
// rows that would fit are cut to 5. Both 40 px and 10 px give a single row.
void TestHsbSpectrumWidgets::rowsFromHeight_data()
{
    QTest::addColumn<int>("height");
    QTest::addColumn<int>("rows");
    QTest::newRow("40 px") << 40 << 1;
    QTest::newRow("82 px") << 82 << 5;
    QTest::newRow("96 px (6 made odd)") << 96 << 5;
    QTest::newRow("tiny") << 10 << 1;
}

void TestHsbSpectrumWidgets::rowsFromHeight()
{
    QFETCH(int, height);
    QFETCH(int, rows);
    HsbSpectrumZoomWidget zoom;
    zoom.resize(100, height);
    QCOMPARE(zoom.rowCount(), rows);
    // Grid height is rows * 14 + 1, so 5 rows give 71 px.
    QCOMPARE(zoom.gridRect().height(), rows * 14 + 1);
}

void TestHsbSpectrumWidgets::zoomTable_data()
{
    QTest::addColumn<int>("level");
    QTest::addColumn<int>("hueStep");
    QTest::addColumn<int>("saturationStep");
    // Hue step and saturation step for zoom levels 1 to 9, in order. Levels outside that range
    // clamp: 0 behaves as level 1 (13, 9) and 12 behaves as level 9 (2, 1).
    const int steps[][2] = {{13, 9}, {11, 8}, {9, 7}, {8, 6}, {7, 5}, {6, 4}, {5, 3}, {3, 2}, {2, 1}};
    for (int level = 1; level <= 9; ++level)
        QTest::addRow("level %d", level) << level << steps[level - 1][0] << steps[level - 1][1];
    QTest::newRow("below the table") << 0 << 13 << 9;
    QTest::newRow("above the table") << 12 << 2 << 1;
}

void TestHsbSpectrumWidgets::zoomTable()
{
    QFETCH(int, level);
    QFETCH(int, hueStep);
    QFETCH(int, saturationStep);
    // Centred on hue 180 and saturation 128. At level 1, cell (1, 0) must read hue 193 and cell
    // (0, 1) saturation 119.
    auto zoom = grid(hsv(180, 128, 255), level);
    QCOMPARE(zoom->hueStep(), hueStep);
    QCOMPARE(zoom->saturationStep(), saturationStep);
    QCOMPARE(zoom->colorAt(1, 0).hue(), 180 + hueStep);
    QCOMPARE(zoom->colorAt(0, 1).saturation(), 128 - saturationStep);
}

// At level 1, cell (2, -1) gives hue 180 + 26 = 206 and saturation 128 + 9 = 137, with value
// unchanged at 200. It becomes the selected cell, and the centre colour does not move.
void TestHsbSpectrumWidgets::clickPicksCell()
{
    auto zoom = grid(hsv(180, 128, 200));
    QSignalSpy changed(zoom.get(), &HsbSpectrumZoomWidget::colorChanged);
    QTest::mouseClick(zoom.get(), Qt::LeftButton, {}, zoom->cellCentre(2, -1));
    QCOMPARE(changed.count(), 1);
    const ZVColor picked = changed.at(0).at(0).value<ZVColor>();
    QCOMPARE(picked.hue(), 180 + 2 * 13);
    QCOMPARE(picked.saturation(), 128 + 9);
    QCOMPARE(picked.value(), 200);
    QCOMPARE(zoom->selectedColumn(), 2);
    QCOMPARE(zoom->selectedRow(), -1);
    QCOMPARE(zoom->centerColor().hue(), 180); // a pick in the grid does not move it
}

// At centre hue 0, column -1 would be hue -13, so it lies beyond the range. Clicking it emits
// nothing, and it is painted dark grey, as is (-3, 1). At centre hue 5, column -1 (5 - 13 = -8)
// still shows hue 0, but column -2 (5 - 26 = -21) is beyond.
void TestHsbSpectrumWidgets::columnsBeyondHueEnd()
{
    auto zoom = grid(hsv(0, 128, 255));
    QSignalSpy changed(zoom.get(), &HsbSpectrumZoomWidget::colorChanged);
    QVERIFY(zoom->isBeyondRange(-1, 0));
    QTest::mouseClick(zoom.get(), Qt::LeftButton, {}, zoom->cellCentre(-1, 0));
    QCOMPARE(changed.count(), 0);
    const QImage image = zoom->grab().toImage();
    QCOMPARE(image.pixelColor(zoom->cellCentre(-1, 0)), QColor(Qt::darkGray));
    QCOMPARE(image.pixelColor(zoom->cellCentre(-3, 1)), QColor(Qt::darkGray));
    // At hue 5 the column left of the centre still shows hue 0; further left is beyond.
    auto near = grid(hsv(5, 128, 255));
    QVERIFY(!near->isBeyondRange(-1, 0));
    QCOMPARE(near->colorAt(-1, 0).hue(), 0);
    QVERIFY(near->isBeyondRange(-2, 0));
    saveShot(zoom.get(), QStringLiteral("grid-at-hue-0"));
}

// x = 1 lies in the margin left of the first column, so the click picks no cell.
void TestHsbSpectrumWidgets::marginPicksNothing()
{
    auto zoom = grid(hsv(180, 128, 255));
    QSignalSpy changed(zoom.get(), &HsbSpectrumZoomWidget::colorChanged);
    QTest::mouseClick(zoom.get(), Qt::LeftButton, {}, QPoint(1, zoom->height() / 2));
    QCOMPARE(changed.count(), 0);
}

// At hue 0, Left would move to column -1, which is beyond the range. Nothing is emitted and the
// selection stays at column 0. Right then selects column 1, which is hue 13.
void TestHsbSpectrumWidgets::leftAtHueZeroDoesNothing()
{
    auto zoom = grid(hsv(0, 128, 255));
    QSignalSpy changed(zoom.get(), &HsbSpectrumZoomWidget::colorChanged);
    QTest::keyClick(zoom.get(), Qt::Key_Left);
    QCOMPARE(changed.count(), 0);
    QCOMPARE(zoom->selectedColumn(), 0);
    QTest::keyClick(zoom.get(), Qt::Key_Right);
    QCOMPARE(changed.count(), 1);
    QCOMPARE(changed.at(0).at(0).value<ZVColor>().hue(), 13);
}

// The click on (-3, 0) selects hue 180 - 39 = 141 and emits once. Left at the edge keeps the
// selection at -3 but shifts the centre one step to 167, so the selected cell becomes 167 - 39 =
// 128 and emits a second time. zoomAreaChanged is not emitted. Right then moves the selection to
// -2 without moving the centre.
void TestHsbSpectrumWidgets::arrowScrollsAtEdge()
{
    auto zoom = grid(hsv(180, 128, 255));
    QSignalSpy changed(zoom.get(), &HsbSpectrumZoomWidget::colorChanged);
    QSignalSpy area(zoom.get(), &HsbSpectrumZoomWidget::zoomAreaChanged);
    QTest::mouseClick(zoom.get(), Qt::LeftButton, {}, zoom->cellCentre(-3, 0)); // the left edge
    QCOMPARE(zoom->selectedColumn(), -3);
    QTest::keyClick(zoom.get(), Qt::Key_Left);
    QCOMPARE(changed.count(), 2);
    QCOMPARE(zoom->selectedColumn(), -3);
    QCOMPARE(zoom->centerColor().hue(), 180 - 13);
    QCOMPARE(changed.last().at(0).value<ZVColor>().hue(), 180 - 13 - 3 * 13);
    QCOMPARE(area.count(), 0);
    QTest::keyClick(zoom.get(), Qt::Key_Right);
    QCOMPARE(zoom->selectedColumn(), -2);
    QCOMPARE(zoom->centerColor().hue(), 180 - 13);
}

// After picking (1, 1) at level 1 and switching to level 9, cell (1, 1) must still show the picked
// hue and saturation. Its neighbour (2, 1) must change, because the steps are now smaller.
void TestHsbSpectrumWidgets::zoomLevelKeepsSelectedColour()
{
    auto zoom = grid(hsv(180, 128, 255));
    QTest::mouseClick(zoom.get(), Qt::LeftButton, {}, zoom->cellCentre(1, 1));
    const ZVColor selected = zoom->selectedColor();
    const ZVColor neighbour = zoom->colorAt(2, 1);
    zoom->setZoomLevel(9);
    QCOMPARE(zoom->colorAt(1, 1).hue(), selected.hue());
    QCOMPARE(zoom->colorAt(1, 1).saturation(), selected.saturation());
    QVERIFY(zoom->colorAt(2, 1).hue() != neighbour.hue());
}

// Zoom area in normalised units. Hue spans centre ± 3 columns over 359: 141/359 to 219/359. The
// vertical axis runs as 255 minus saturation over 255, ± 2 rows: top (255 - 18 - 128) / 255 =
// 109/255 and bottom 145/255.
void TestHsbSpectrumWidgets::zoomArea()
{
    auto zoom = grid(hsv(180, 128, 255));
    const QRectF area = zoom->zoomArea();
    QVERIFY(qAbs(area.left() - (180 - 3 * 13) / 359.0) < 1e-9);
    QVERIFY(qAbs(area.right() - (180 + 3 * 13) / 359.0) < 1e-9);
    QVERIFY(qAbs(area.top() - (255 - 2 * 9 - 128) / 255.0) < 1e-9);
    QVERIFY(qAbs(area.bottom() - (2 * 9 - 128 + 255) / 255.0) < 1e-9);
}

// Once shown at 82 px high, the grid has 5 rows and pins its companion's minimum and maximum
// height to 5 * 14 + 5 = 75. zoomAreaChanged fires at least once along the way.
void TestHsbSpectrumWidgets::companionFollowsRows()
{
    QWidget companion;
    HsbSpectrumZoomWidget zoom;
    zoom.setCompanion(&companion);
    QSignalSpy area(&zoom, &HsbSpectrumZoomWidget::zoomAreaChanged);
    zoom.resize(100, 82);
    zoom.show();
    QVERIFY(QTest::qWaitForWindowExposed(&zoom));
    QCOMPARE(companion.minimumHeight(), 5 * 14 + 5);
    QCOMPARE(companion.maximumHeight(), 5 * 14 + 5);
    QVERIFY(area.count() >= 1);
}

QTEST_MAIN(TestHsbSpectrumWidgets)
#include "tst_hsbspectrumwidgets.moc"
