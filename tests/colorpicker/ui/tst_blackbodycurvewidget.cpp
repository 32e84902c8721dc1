/*
 * Widget tests for BlackBodyCurveWidget, which shows a chromaticity picture scaled into the widget
 * and picks CIE xy points from it. A pick emits colorChanged with a Yxy ZVColor, and points
 * outside the display gamut are moved to the nearest gamut pixel found by ChromaticityRenderer.
 * initTestCase runs the shared picker set-up once and keeps its preferences for the whole run.
 * init builds a fresh 420×280 widget, shown and focused, for each test, and cleanup destroys it.
 * Tolerances are expressed in xy units per scaled-picture pixel, because picks snap to that pixel
 * grid.
 */
#include "blackbodycurvewidget.h"
#include "cctmath.h"
#include "chromaticityrenderer.h"
#include "pickertestsupport.h"
#include "screenshot.h"

#include <QApplication>
#include <QSignalSpy>

#include <cmath>

using ZVColorPickerLib::BlackBodyCurveWidget;

namespace {

// Takes the ZVColor carried by the index-th colorChanged emission and returns its CIE x and y.
QPointF emittedXy(const QSignalSpy &spy, int index)
{
    const auto colour = spy.at(index).at(0).value<ZVColor>();
    return QPointF(colour.cieX(), colour.cieY());
}

// Sends a move whose button state holds the left button, as during a drag; the event goes straight
// to the widget.
void dragTo(QWidget *widget, const QPoint &point)
{
    QMouseEvent move(QEvent::MouseMove, QPointF(point), widget->mapToGlobal(QPointF(point)), Qt::NoButton,
                     Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(widget, &move);
}

// Counts strongly yellow pixels (red and green above 200, blue below 90) in the area. The loops
// include bottom() and right(), which QRect treats as inside.
int yellowPixels(const QImage &image, const QRect &area)
{
    int count = 0;
    for (int y = area.top(); y <= area.bottom(); ++y)
        for (int x = area.left(); x <= area.right(); ++x) {
            const QColor c = image.pixelColor(x, y);
            count += c.red() > 200 && c.green() > 200 && c.blue() < 90;
        }
    return count;
}

} // namespace

// The black-body curve: picks moved into the gamut, the picture's margin,
// arrow steps, the intensity overlay, the warning and the marker's size.
class TestBlackBodyCurveWidget : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // The preferences object must outlive every test, so it is kept in a member.
    void initTestCase() { m_preferences = startPickerTest(); }
    void init();
    void cleanup() { m_widget.reset(); }
    void startsAt4000K();
    void clickInsideGamutPicksThatPoint();
    void clickOutsideGamutPicksNearestGamutPoint();
    void pressInMarginNeitherPicksNorDrags();
    void dragBegunInsideKeepsPicking();
    void rightArrowSteps_data();
    void rightArrowSteps();
    void overlay_data();
    void overlay();
    void warningUntilNextPick();
    void setCctTintClearsWarningAndCapsTint();
    void markerGrowsWithWidget();
    void nudges_data();
    void nudges();

private:
    std::unique_ptr<TestPreferences> m_preferences;
    std::unique_ptr<BlackBodyCurveWidget> m_widget;
};

void TestBlackBodyCurveWidget::init()
{
    m_widget = std::make_unique<BlackBodyCurveWidget>();
    m_widget->resize(420, 280);
    // StrongFocus lets the arrow-key clicks reach the widget.
    m_widget->setFocusPolicy(Qt::StrongFocus);
    m_widget->show();
    // Waiting for an active window makes sure mouse, key and focus events are delivered.
    QVERIFY(QTest::qWaitForWindowActive(m_widget.get()));
}

void TestBlackBodyCurveWidget::startsAt4000K()
{
    double x = 0;
    double y = 0;
    // The widget starts within 0.002 in x and y of 4000 K with zero tint.
    QVERIFY(xyFromCctTint(4000, 0, &x, &y));
    QVERIFY(std::abs(m_widget->xy().x() - x) < 0.002);
    QVERIFY(std::abs(m_widget->xy().y() - y) < 0.002);
    QVERIFY(m_widget->inRange());
    // The picture keeps its aspect ratio and sits centred.
    QCOMPARE(m_widget->scaledImage().height(), 280);
    QVERIFY(m_widget->scaledImage().width() < 420);
    saveShot(m_widget.get(), QStringLiteral("default"));
}

void TestBlackBodyCurveWidget::clickInsideGamutPicksThatPoint()
{
    QSignalSpy spy(m_widget.get(), &BlackBodyCurveWidget::colorChanged);
    // Clicking inside the gamut emits exactly the xy of the clicked widget point, in Yxy spec.
    const QPoint point = m_widget->widgetPointForXy(0.40, 0.39);
    QTest::mouseClick(m_widget.get(), Qt::LeftButton, {}, point);
    QCOMPARE(spy.count(), 1);
    QCOMPARE(emittedXy(spy, 0), m_widget->xyForWidgetPoint(point));
    QCOMPARE(spy.at(0).at(0).value<ZVColor>().spec(), ZVColor::Yxy);
}

void TestBlackBodyCurveWidget::clickOutsideGamutPicksNearestGamutPoint()
{
    const ChromaticityRenderer &renderer = ChromaticityRenderer::instance();
    QSignalSpy spy(m_widget.get(), &BlackBodyCurveWidget::colorChanged);
    // The top-right corner lies beyond the display's red-green edge.
    const QRect picture = m_widget->imageRect();
    // A 3-pixel inset keeps the point on the picture rather than in the margin around it.
    const QPoint point = picture.topRight() + QPoint(-3, 3);
    const QPointF clicked = m_widget->xyForWidgetPoint(point);
    QVERIFY(!renderer.containsPixel(ChromaticityRenderer::pixelForXy(clicked.x(), clicked.y(), m_widget->diagram())));
    QTest::mouseClick(m_widget.get(), Qt::LeftButton, {}, point);
    QCOMPARE(spy.count(), 1);
    const QPoint nearest = renderer.nearestGamutPixel(
        ChromaticityRenderer::pixelForXy(clicked.x(), clicked.y(), m_widget->diagram()));
    const QPointF nearestXy = ChromaticityRenderer::xyForPixel(nearest, m_widget->diagram());
    const QPointF picked = emittedXy(spy, 0);
    // On the scaled picture's grid: within one scaled pixel of the gamut point.
    const double pixelXy = ChromaticityRenderer::viewRect().width() / m_widget->scaledImage().width();
    QVERIFY2(std::abs(picked.x() - nearestXy.x()) <= pixelXy && std::abs(picked.y() - nearestXy.y()) <= pixelXy,
             qPrintable(QStringLiteral("picked %1,%2 nearest %3,%4")
                            .arg(picked.x()).arg(picked.y()).arg(nearestXy.x()).arg(nearestXy.y())));
    QCOMPARE(m_widget->xy(), picked);
    saveShot(m_widget.get(), QStringLiteral("clamped-pick"));
}

void TestBlackBodyCurveWidget::pressInMarginNeitherPicksNorDrags()
{
    QSignalSpy spy(m_widget.get(), &BlackBodyCurveWidget::colorChanged);
    // x = 2 lies in the margin left of the picture. A press there starts no drag, so moving into
    // the picture and releasing emits nothing.
    const QPoint margin(2, m_widget->height() / 2);
    QVERIFY(!m_widget->containsWidgetPoint(margin));
    QTest::mousePress(m_widget.get(), Qt::LeftButton, {}, margin);
    dragTo(m_widget.get(), m_widget->imageRect().center());
    QTest::mouseRelease(m_widget.get(), Qt::LeftButton, {}, m_widget->imageRect().center());
    QCOMPARE(spy.count(), 0);
}

void TestBlackBodyCurveWidget::dragBegunInsideKeepsPicking()
{
    QSignalSpy spy(m_widget.get(), &BlackBodyCurveWidget::colorChanged);
    const QPoint inside = m_widget->widgetPointForXy(0.40, 0.39);
    QTest::mousePress(m_widget.get(), Qt::LeftButton, {}, inside);
    // A press inside emits once and the move past the right edge emits once more, clamped back
    // toward the gamut. The release adds nothing.
    dragTo(m_widget.get(), QPoint(m_widget->width() - 2, m_widget->height() / 2));
    QTest::mouseRelease(m_widget.get(), Qt::LeftButton, {}, QPoint(m_widget->width() - 2, m_widget->height() / 2));
    QCOMPARE(spy.count(), 2);
    const QPointF last = emittedXy(spy, 1);
    const QPoint pixel = ChromaticityRenderer::pixelForXy(last.x(), last.y(), m_widget->diagram());
    const QPoint nearest = ChromaticityRenderer::instance().nearestGamutPixel(pixel);
    // The allowed gap grows as the scaled picture shrinks, from the ratio of 1600 to its width.
    QVERIFY((pixel - nearest).manhattanLength() <= 2 * 1600 / m_widget->scaledImage().width() + 2);
}

void TestBlackBodyCurveWidget::rightArrowSteps_data()
{
    // The small picture has pixels wider than one key step, so a step can land on the same pixel
    // and force a retry.
    QTest::addColumn<QSize>("size");
    QTest::newRow("large") << QSize(800, 600);
    QTest::newRow("small") << QSize(60, 45);
}

void TestBlackBodyCurveWidget::rightArrowSteps()
{
    QFETCH(QSize, size);
    m_widget->resize(size);
    m_widget->setFocus(Qt::TabFocusReason);
    int retries = 0;
    for (int press = 0; press < 8; ++press) {
        const QPointF before = m_widget->xy();
        QSignalSpy spy(m_widget.get(), &BlackBodyCurveWidget::colorChanged);
        QTest::keyClick(m_widget.get(), Qt::Key_Right);
        // On a retry the widget emits twice: first the unchanged point, then the point after the
        // larger kRetryStep.
        QVERIFY(spy.count() == 1 || spy.count() == 2);
        const QPointF first = emittedXy(spy, 0);
        const double moved = m_widget->xy().x() - before.x();
        if (spy.count() == 2) {
            ++retries;
            QCOMPARE(first, before); // the 0.002 step stayed on the same pixel
        } else {
            QVERIFY(first != before);
        }
        const double pixelXy = ChromaticityRenderer::viewRect().width() / m_widget->scaledImage().width();
        const double step = spy.count() == 2 ? BlackBodyCurveWidget::kRetryStep : BlackBodyCurveWidget::kKeyStep;
        // Movement is never backward and at most one step plus one pixel of grid snapping.
        QVERIFY2(moved >= 0 && moved <= step + pixelXy, qPrintable(QString::number(moved)));
    }
    // Over eight presses the small widget retries at least once, and the large one never does.
    if (size.width() < 100)
        QVERIFY(retries > 0);
    else
        QCOMPARE(retries, 0);
}

void TestBlackBodyCurveWidget::overlay_data()
{
    QTest::addColumn<double>("intensity");
    QTest::addColumn<double>("factor");
    // The three rows fit factor = 0.3 + 0.7 × intensity; for example, 0.5 gives 0.65.
    QTest::newRow("I = 0: 70 % dark") << 0.0 << 0.3;
    QTest::newRow("I = 1: not darkened") << 1.0 << 1.0;
    QTest::newRow("I = 0.5") << 0.5 << 0.65;
}

void TestBlackBodyCurveWidget::overlay()
{
    QFETCH(double, intensity);
    QFETCH(double, factor);
    m_widget->setIntensity(intensity);
    // Converting to RGB32 drops alpha so channels compare directly. Probes are in picture
    // coordinates, are offset by the picture's origin in the shot, and may differ by up to 2 per
    // channel for rounding.
    const QImage shot = m_widget->grab().toImage().convertToFormat(QImage::Format_RGB32);
    const QRect picture = m_widget->imageRect();
    const QPoint origin = picture.topLeft();
    for (const QPoint probe : {QPoint(12, picture.height() - 12), QPoint(picture.width() / 3, 8),
                               QPoint(picture.width() - 30, picture.height() - 30)}) {
        const QColor original = m_widget->scaledImage().pixelColor(probe);
        const QColor shown = shot.pixelColor(origin + probe);
        QVERIFY2(std::abs(shown.red() - original.red() * factor) <= 2
                     && std::abs(shown.green() - original.green() * factor) <= 2
                     && std::abs(shown.blue() - original.blue() * factor) <= 2,
                 qPrintable(QStringLiteral("%1 -> %2").arg(original.name(), shown.name())));
    }
    saveShot(m_widget.get(), QStringLiteral("intensity-%1").arg(intensity));
}

void TestBlackBodyCurveWidget::warningUntilNextPick()
{
    const QRect picture = m_widget->imageRect();
    // Only the bottom-right quarter of the picture, from its centre, is scanned for the warning.
    const QRect corner(picture.center().x(), picture.center().y(), picture.width() / 2, picture.height() / 2);
    const int before = yellowPixels(m_widget->grab().toImage(), corner);
    QSignalSpy spy(m_widget.get(), &BlackBodyCurveWidget::colorChanged);
    // Setting an out-of-range colour with false emits no signal. It shows the warning, which adds
    // more than 30 yellow pixels.
    m_widget->setColor(ZVColor::fromxyY(0.42, 0.40, 1.0), false);
    QCOMPARE(spy.count(), 0);
    QVERIFY(!m_widget->inRange());
    const int shown = yellowPixels(m_widget->grab().toImage(), corner);
    QVERIFY2(shown > before + 30, qPrintable(QStringLiteral("%1 %2").arg(before).arg(shown)));
    saveShot(m_widget.get(), QStringLiteral("warning"));
    // A click on an in-range point removes the warning, bringing the yellow count back to exactly
    // its earlier value.
    QTest::mouseClick(m_widget.get(), Qt::LeftButton, {}, m_widget->widgetPointForXy(0.40, 0.39));
    QVERIFY(m_widget->inRange());
    QCOMPARE(yellowPixels(m_widget->grab().toImage(), corner), before);
}

void TestBlackBodyCurveWidget::setCctTintClearsWarningAndCapsTint()
{
    const ChromaticityRenderer &renderer = ChromaticityRenderer::instance();
    m_widget->setColor(ZVColor::fromxyY(0.42, 0.40, 1.0), false);
    // A huge positive tint is capped at tintLimitForCct(3000) and clears the warning. The large
    // negative tint below is used as given.
    m_widget->setCctTint(3000, 32767);
    QVERIFY(m_widget->inRange());
    double x = 0;
    double y = 0;
    ChromaticityRenderer::xyForCctTint(3000, renderer.tintLimitForCct(3000), &x, &y);
    QCOMPARE(m_widget->xy(), QPointF(x, y));
    m_widget->setCctTint(3000, -32767);
    ChromaticityRenderer::xyForCctTint(3000, -32767, &x, &y);
    QCOMPARE(m_widget->xy(), QPointF(x, y));
}

void TestBlackBodyCurveWidget::markerGrowsWithWidget()
{
    const int small = m_widget->markerDiameter();
    m_widget->resize(840, 560);
    const int large = m_widget->markerDiameter();
    QVERIFY(small > 0);
    QVERIFY(large > small);
    // The marker's diameter equals the Manhattan distance between the 2700 K and 2800 K points on
    // the scaled picture, so it grows with the widget.
    QCOMPARE(large,
             (ChromaticityRenderer::pixelForCct(2700, m_widget->scaledImage())
              - ChromaticityRenderer::pixelForCct(2800, m_widget->scaledImage()))
                 .manhattanLength());
}

void TestBlackBodyCurveWidget::nudges_data()
{
    QTest::addColumn<int>("primary"); // 0 red, 1 green, 2 blue
    QTest::addColumn<double>("distance");
    QTest::addColumn<QPointF>("towards");
    QTest::newRow("toward red") << 0 << 0.002 << QPointF(0.64, 0.33);
    QTest::newRow("away from red") << 0 << -0.002 << QPointF(0.64, 0.33);
    QTest::newRow("toward green") << 1 << 0.002 << QPointF(0.30, 0.60);
    QTest::newRow("toward blue") << 2 << 0.002 << QPointF(0.15, 0.06);
    QTest::newRow("away from blue") << 2 << -0.002 << QPointF(0.15, 0.06);
}

void TestBlackBodyCurveWidget::nudges()
{
    QFETCH(int, primary);
    QFETCH(double, distance);
    QFETCH(QPointF, towards);
    // A large widget gives a fine pixel grid. The distance gained toward the primary's xy must
    // match the request within two pixels, and a negative distance moves away from it.
    m_widget->resize(1200, 905);
    const QPointF before = m_widget->xy();
    QSignalSpy spy(m_widget.get(), &BlackBodyCurveWidget::colorChanged);
    if (primary == 0)
        m_widget->nudgeTowardRed(distance);
    else if (primary == 1)
        m_widget->nudgeTowardGreen(distance);
    else
        m_widget->nudgeTowardBlue(distance);
    QVERIFY(spy.count() >= 1);
    const QPointF after = m_widget->xy();
    const double gained = QLineF(before, towards).length() - QLineF(after, towards).length();
    const double pixelXy = ChromaticityRenderer::viewRect().width() / m_widget->scaledImage().width();
    QVERIFY2(std::abs(gained - distance) <= 2 * pixelXy, qPrintable(QString::number(gained)));
}

// QTEST_MAIN creates the application object and runs the slots; the .moc include supplies the
// meta-object code for the class in this file.
QTEST_MAIN(TestBlackBodyCurveWidget)
#include "tst_blackbodycurvewidget.moc"
