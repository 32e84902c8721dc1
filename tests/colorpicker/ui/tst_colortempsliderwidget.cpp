/*
 * Drives ColorTempSliderWidget and its CCTPickerWidget strip with real mouse, key and wheel
 * events, and checks the temperatures reported by colorTempChanged. Each test gets a fresh 500 by
 * 60 widget set to kDefaultCct and shown until active. Cleanup destroys it, so values and focus
 * never carry over. The helpers build wheel events and turn a signal spy into a list of emitted
 * temperatures.
 */
#include "colortempsliderwidget.h"
#include "pickertestsupport.h"
#include "screenshot.h"

#include <QApplication>
#include <QSignalSpy>
#include <QWheelEvent>

using ZVColorPickerLib::CCTPickerWidget;
using ZVColorPickerLib::ColorTempSliderWidget;

namespace {

// Sends one wheel event at the widget centre with only a vertical angle delta; 120 is one standard
// notch.
void sendWheel(QWidget *widget, int dy)
{
    const QPointF position(widget->width() / 2.0, widget->height() / 2.0);
    QWheelEvent event(position, widget->mapToGlobal(position), QPoint(), QPoint(0, dy), Qt::NoButton,
                      Qt::NoModifier, Qt::NoScrollPhase, false);
    QApplication::sendEvent(widget, &event);
}

// Takes the first argument of each recorded emission, in order, as an int.
QList<int> emitted(const QSignalSpy &spy)
{
    QList<int> values;
    for (const QList<QVariant> &arguments : spy)
        values.append(arguments.at(0).toInt());
    return values;
}

} // namespace

// The colour-temperature strip: 10000 K at the left, 2000 K at the right,
// picks truncated to 10 K, keys and wheel, labels by intensity.
class TestColorTempSliderWidget : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase() { m_preferences = startPickerTest(); }
    void init();
    void cleanup() { m_widget.reset(); }
    void spinBoxHiddenAndRange();
    void dragEmitsMultiplesOfTen();
    void endsOfTheStrip();
    void keys_data();
    void keys();
    void wheelNotch_data();
    void wheelNotch();
    void setColorTempEmitsNothing();
    void labelColourFollowsIntensity_data();
    void labelColourFollowsIntensity();
    void gradientDimmed();
    void setValueClampsSetRangeDoesNot();

private:
    CCTPickerWidget *strip() const { return m_widget->picker(); }
    std::unique_ptr<TestPreferences> m_preferences;
    std::unique_ptr<ColorTempSliderWidget> m_widget;
};

void TestColorTempSliderWidget::init()
{
    m_widget = std::make_unique<ColorTempSliderWidget>();
    m_widget->resize(500, 60);
    m_widget->setColorTemp(ColorTempSliderWidget::kDefaultCct);
    m_widget->show();
    QVERIFY(QTest::qWaitForWindowActive(m_widget.get()));
}

void TestColorTempSliderWidget::spinBoxHiddenAndRange()
{
    QVERIFY(!m_widget->findChild<QWidget *>(QStringLiteral("cctSpinBoxFrame"))->isVisible());
    QCOMPARE(strip()->minimum(), 2000);
    QCOMPARE(strip()->maximum(), 10000);
    QCOMPARE(strip()->step(), 10);
    QCOMPARE(strip()->height(), ColorTempSliderWidget::kStripHeight);
    // kDefaultCct, set in init, is expected to read back as 4000.
    QCOMPARE(m_widget->cct(), 4000);
}

void TestColorTempSliderWidget::dragEmitsMultiplesOfTen()
{
    QSignalSpy spy(m_widget.get(), &ColorTempSliderWidget::colorTempChanged);
    const int y = strip()->height() / 2;
    QTest::mousePress(strip(), Qt::LeftButton, {}, QPoint(40, y));
    // About sixty moves of 7 pixels sweep most of the strip, so more than 50 emissions are
    // expected. Every value must be a multiple of 10 within 2000 to 10000.
    for (int x = 41; x < 460; x += 7) {
        QMouseEvent move(QEvent::MouseMove, QPointF(x, y), strip()->mapToGlobal(QPointF(x, y)), Qt::NoButton,
                         Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(strip(), &move);
    }
    QTest::mouseRelease(strip(), Qt::LeftButton, {}, QPoint(460, y));
    QVERIFY(spy.count() > 50);
    for (int value : emitted(spy)) {
        QCOMPARE(value % 10, 0);
        QVERIFY(value >= 2000 && value <= 10000);
    }
    // The last emitted value must match both the panel's cct() and the strip's own value.
    QCOMPARE(m_widget->cct(), emitted(spy).last());
    QCOMPARE(strip()->value(), m_widget->cct());
    saveShot(m_widget.get(), QStringLiteral("after-drag"));
}

void TestColorTempSliderWidget::endsOfTheStrip()
{
    QSignalSpy spy(m_widget.get(), &ColorTempSliderWidget::colorTempChanged);
    const int y = strip()->height() / 2;
    // Clicks 2 pixels from each end lie beyond the end positions, which sit 11 pixels in, so they
    // give 10000 on the left and 2000 on the right.
    QTest::mouseClick(strip(), Qt::LeftButton, {}, QPoint(2, y));
    QTest::mouseClick(strip(), Qt::LeftButton, {}, QPoint(strip()->width() - 2, y));
    QCOMPARE(emitted(spy), QList<int>({10000, 2000}));
    QCOMPARE(strip()->positionForValue(10000), 11);
    QCOMPARE(strip()->positionForValue(2000), strip()->width() - 11);
}

void TestColorTempSliderWidget::keys_data()
{
    QTest::addColumn<int>("key");
    QTest::addColumn<int>("expected");
    // Temperatures fall from left to right, so Left and Down add one 10 K step to 4000, and Right
    // and Up take one away.
    QTest::newRow("Left") << int(Qt::Key_Left) << 4010;
    QTest::newRow("Down") << int(Qt::Key_Down) << 4010;
    QTest::newRow("Right") << int(Qt::Key_Right) << 3990;
    QTest::newRow("Up") << int(Qt::Key_Up) << 3990;
}

void TestColorTempSliderWidget::keys()
{
    QFETCH(int, key);
    QFETCH(int, expected);
    strip()->setFocus(Qt::TabFocusReason);
    QSignalSpy spy(m_widget.get(), &ColorTempSliderWidget::colorTempChanged);
    QTest::keyClick(strip(), Qt::Key(key));
    QCOMPARE(emitted(spy), QList<int>({expected}));
    QCOMPARE(m_widget->cct(), expected);
}

void TestColorTempSliderWidget::wheelNotch_data()
{
    QTest::addColumn<int>("dy");
    QTest::addColumn<QList<int>>("expected");
    // One notch moves 50 K; two notches in one event emit once per notch, and half a notch emits
    // nothing.
    QTest::newRow("one notch up") << 120 << QList<int>({4050});
    QTest::newRow("one notch down") << -120 << QList<int>({3950});
    QTest::newRow("two notches up") << 240 << QList<int>({4050, 4100});
    QTest::newRow("part of a notch") << 60 << QList<int>();
}

void TestColorTempSliderWidget::wheelNotch()
{
    QFETCH(int, dy);
    QFETCH(QList<int>, expected);
    QSignalSpy spy(m_widget.get(), &ColorTempSliderWidget::colorTempChanged);
    sendWheel(strip(), dy);
    QCOMPARE(emitted(spy), expected);
}

void TestColorTempSliderWidget::setColorTempEmitsNothing()
{
    QSignalSpy spy(m_widget.get(), &ColorTempSliderWidget::colorTempChanged);
    // Setting from code updates both the panel and the strip without emitting.
    m_widget->setColorTemp(6500);
    QCOMPARE(spy.count(), 0);
    QCOMPARE(m_widget->cct(), 6500);
    QCOMPARE(strip()->value(), 6500);
}

void TestColorTempSliderWidget::labelColourFollowsIntensity_data()
{
    QTest::addColumn<double>("intensity");
    QTest::addColumn<QColor>("label");
    // The label is black from intensity 0.5 upward and white below it.
    QTest::newRow("1.0") << 1.0 << QColor(Qt::black);
    QTest::newRow("0.5") << 0.5 << QColor(Qt::black);
    QTest::newRow("0.49") << 0.49 << QColor(Qt::white);
    QTest::newRow("0.3") << 0.3 << QColor(Qt::white);
}

void TestColorTempSliderWidget::labelColourFollowsIntensity()
{
    QFETCH(double, intensity);
    QFETCH(QColor, label);
    m_widget->setIntensity(intensity);
    QCOMPARE(strip()->labelColour(), label);
}

void TestColorTempSliderWidget::gradientDimmed()
{
    const QGradientStops full = strip()->gradient().stops();
    m_widget->setIntensity(0.3);
    const QGradientStops dimmed = strip()->gradient().stops();
    QCOMPARE(dimmed.size(), full.size());
    QVERIFY(!full.isEmpty());
    // Each stop's HSV value is scaled by the intensity and truncated, so a value of 255 becomes
    // int(255 * 0.3) = 76.
    for (int i = 0; i < full.size(); ++i)
        QCOMPARE(dimmed.at(i).second.value(), int(full.at(i).second.value() * 0.3));
    // The painted strip is darker where the gradient is.
    const QImage bright = [this] {
        m_widget->setIntensity(1.0);
        return strip()->grab().toImage();
    }();
    m_widget->setIntensity(0.3);
    const QImage dark = strip()->grab().toImage();
    const QPoint probe(strip()->width() / 2, 4);
    QVERIFY(QColor(dark.pixel(probe)).value() < QColor(bright.pixel(probe)).value() / 2);
    saveShot(m_widget.get(), QStringLiteral("intensity-0.3"));
}

void TestColorTempSliderWidget::setValueClampsSetRangeDoesNot()
{
    strip()->setValue(12000);
    QCOMPARE(strip()->value(), 10000);
    strip()->setValue(1000);
    QCOMPARE(strip()->value(), 2000);
    // setRange does not clamp the current value, so 2000 stays outside 3000..5000 until setValue
    // runs again and clamps it to 3000.
    strip()->setRange(3000, 5000);
    QCOMPARE(strip()->value(), 2000);
    strip()->setValue(strip()->value());
    QCOMPARE(strip()->value(), 3000);
}

QTEST_MAIN(TestColorTempSliderWidget)
#include "tst_colortempsliderwidget.moc"
