/*
 * Tests ColorTintSliderWidget, whose TintPickerWidget strip moves in whole positions while the
 * panel reports tints scaled to plus or minus 32767. Each test gets a fresh 40 by 300 widget with
 * the range set to -50..50 and its spin box hidden. Keys, wheel and clicks move the strip and emit
 * colorTintChanged; setTint moves it silently to the nearest position. The gradient test ties the
 * strip's colours to a temperature and intensity through ChromaticityRenderer.
 */
#include "chromaticityrenderer.h"
#include "colortintsliderwidget.h"
#include "pickertestsupport.h"
#include "screenshot.h"

#include <QApplication>
#include <QSignalSpy>
#include <QWheelEvent>

using ZVColorPickerLib::ColorTintSliderWidget;
using ZVColorPickerLib::TintPickerWidget;

namespace {

// One centred vertical wheel event, 120 per notch.
void sendWheel(QWidget *widget, int dy)
{
    const QPointF position(widget->width() / 2.0, widget->height() / 2.0);
    QWheelEvent event(position, widget->mapToGlobal(position), QPoint(), QPoint(0, dy), Qt::NoButton,
                      Qt::NoModifier, Qt::NoScrollPhase, false);
    QApplication::sendEvent(widget, &event);
}

} // namespace

// The tint strip: positions -50..50 against tint values -32767..32767,
// keys, wheel and mouse, and its gradient for a temperature and intensity.
class TestColorTintSliderWidget : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase() { m_preferences = startPickerTest(); }
    void init();
    void cleanup() { m_widget.reset(); }
    void positionToTint_data();
    void positionToTint();
    void setTintShowsNearestPosition_data();
    void setTintShowsNearestPosition();
    void keys_data();
    void keys();
    void wheel();
    void clickTopAndBottom();
    void gradientForCctAndIntensity();
    void setValueClampsSetRangeDoesNot();

private:
    TintPickerWidget *strip() const { return m_widget->picker(); }
    std::unique_ptr<TestPreferences> m_preferences;
    std::unique_ptr<ColorTintSliderWidget> m_widget;
};

void TestColorTintSliderWidget::init()
{
    m_widget = std::make_unique<ColorTintSliderWidget>();
    m_widget->setTintRange(-50, 50);
    m_widget->resize(40, 300);
    m_widget->show();
    QVERIFY(QTest::qWaitForWindowActive(m_widget.get()));
    QVERIFY(!m_widget->findChild<QWidget *>(QStringLiteral("colorTintSpinBox"))->isVisible());
}

void TestColorTintSliderWidget::positionToTint_data()
{
    QTest::addColumn<int>("position");
    QTest::addColumn<int>("tint");
    // Tint is the position times 32767 / 50, rounded: 1 gives 655.34, so 655, and 25 gives
    // 16383.5, so 16384.
    QTest::newRow("50") << 50 << 32767;
    QTest::newRow("-50") << -50 << -32767;
    QTest::newRow("1") << 1 << 655;
    QTest::newRow("-1") << -1 << -655;
    QTest::newRow("0") << 0 << 0;
    QTest::newRow("25") << 25 << 16384;
}

void TestColorTintSliderWidget::positionToTint()
{
    QFETCH(int, position);
    QFETCH(int, tint);
    // Reach the position with the keys from one step beside it.
    const int start = position > -50 ? position - 1 : position + 1;
    strip()->setValue(start);
    strip()->setFocus(Qt::TabFocusReason);
    QSignalSpy spy(m_widget.get(), &ColorTintSliderWidget::colorTintChanged);
    QTest::keyClick(strip(), position > start ? Qt::Key_Up : Qt::Key_Down);
    QCOMPARE(spy.count(), 1);
    QCOMPARE(spy.at(0).at(0).toInt(), tint);
    QCOMPARE(m_widget->tint(), tint);
    QCOMPARE(strip()->value(), position);
}

void TestColorTintSliderWidget::setTintShowsNearestPosition_data()
{
    QTest::addColumn<int>("tint");
    QTest::addColumn<int>("position");
    QTest::newRow("655") << 655 << 1;
    QTest::newRow("-655") << -655 << -1;
    QTest::newRow("32767") << 32767 << 50;
    // 300 * 50 / 32767 is about 0.46, so the strip shows 0, while tint() still returns the 300
    // that was set.
    QTest::newRow("300") << 300 << 0;
}

void TestColorTintSliderWidget::setTintShowsNearestPosition()
{
    QFETCH(int, tint);
    QFETCH(int, position);
    QSignalSpy spy(m_widget.get(), &ColorTintSliderWidget::colorTintChanged);
    m_widget->setTint(tint);
    QCOMPARE(strip()->value(), position);
    QCOMPARE(m_widget->tint(), tint);
    QCOMPARE(spy.count(), 0);
}

void TestColorTintSliderWidget::keys_data()
{
    QTest::addColumn<int>("key");
    QTest::addColumn<int>("position");
    // Left and Down lower the position by one, and Right and Up raise it.
    QTest::newRow("Left") << int(Qt::Key_Left) << -1;
    QTest::newRow("Down") << int(Qt::Key_Down) << -1;
    QTest::newRow("Right") << int(Qt::Key_Right) << 1;
    QTest::newRow("Up") << int(Qt::Key_Up) << 1;
}

void TestColorTintSliderWidget::keys()
{
    QFETCH(int, key);
    QFETCH(int, position);
    strip()->setFocus(Qt::TabFocusReason);
    QTest::keyClick(strip(), Qt::Key(key));
    QCOMPARE(strip()->value(), position);
}

void TestColorTintSliderWidget::wheel()
{
    QSignalSpy spy(m_widget.get(), &ColorTintSliderWidget::colorTintChanged);
    // One notch moves 5 positions; -240 is two notches down, from 5 through 0 to -5. That gives
    // three emissions, the last being -5 * 655.34 rounded to -3277.
    sendWheel(strip(), 120);
    QCOMPARE(strip()->value(), 5);
    sendWheel(strip(), -240);
    QCOMPARE(strip()->value(), -5);
    QCOMPARE(spy.count(), 3);
    QCOMPARE(spy.last().at(0).toInt(), -3277);
}

void TestColorTintSliderWidget::clickTopAndBottom()
{
    QSignalSpy spy(m_widget.get(), &ColorTintSliderWidget::colorTintChanged);
    // The top of the strip is the positive end, so clicks 3 pixels from top and bottom give 32767
    // and -32767.
    QTest::mouseClick(strip(), Qt::LeftButton, {}, QPoint(strip()->width() / 2, 3));
    QTest::mouseClick(strip(), Qt::LeftButton, {}, QPoint(strip()->width() / 2, strip()->height() - 3));
    QCOMPARE(spy.count(), 2);
    QCOMPARE(spy.at(0).at(0).toInt(), 32767);
    QCOMPARE(spy.at(1).at(0).toInt(), -32767);
}

void TestColorTintSliderWidget::gradientForCctAndIntensity()
{
    const ChromaticityRenderer &renderer = ChromaticityRenderer::instance();
    m_widget->setColorTemp(2700);
    const QGradientStops stops = strip()->gradient().stops();
    // Three stops with white in the middle; the first carries the hue of the tint limit at 2700 K.
    QCOMPARE(stops.size(), 3);
    QCOMPARE(stops.at(0).second.hsvHue(), renderer.colorAtCctTint(2700, renderer.tintLimitForCct(2700)).hsvHue());
    QCOMPARE(stops.at(1).second.rgb(), QColor(Qt::white).rgb());
    m_widget->setIntensity(0.3);
    // Intensity scales the middle stop's value: int(255 * 0.3) is 76.
    QCOMPARE(strip()->gradient().stops().at(1).second.value(), int(255 * 0.3));
    m_widget->setCctAndIntensity(6500, 1.0);
    QCOMPARE(strip()->gradient().stops().at(1).second.value(), 255);
    // setCctAndIntensity(6500, 1.0) brightens the gradient, but intensity() still reads 0.3
    // afterward.
    QCOMPARE(m_widget->intensity(), 0.3);
    m_widget->setTint(20000);
    saveShot(m_widget.get(), QStringLiteral("6500K-tint"));
}

void TestColorTintSliderWidget::setValueClampsSetRangeDoesNot()
{
    strip()->setValue(80);
    QCOMPARE(strip()->value(), 50);
    // setRange leaves the value outside the new range until setValue clamps it to 10.
    strip()->setRange(-10, 10);
    QCOMPARE(strip()->value(), 50);
    strip()->setValue(strip()->value());
    QCOMPARE(strip()->value(), 10);
}

QTEST_MAIN(TestColorTintSliderWidget)
#include "tst_colortintsliderwidget.moc"
