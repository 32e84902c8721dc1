/*
 * Exercises the gradient selector base through HsbSpectrumWidget. It checks which mouse presses
 * pick a colour, where the gradient area sits inside the widget, how arrow keys step and clamp hue
 * and saturation, and which keys pass on to the parent. Tests that need real focus build a Host
 * window and wait until it is active. Picks are counted by spying on colorChanged.
 */
#include "hsbspectrumwidget.h"
#include "pickertestsupport.h"

#include <QApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QSignalSpy>
#include <QVBoxLayout>

using ZVColorPickerLib::GradientColorSelectorWidget;
using ZVColorPickerLib::HsbSpectrumWidget;

namespace {

// A window with a line edit that holds the focus first and a selector
// below it; the window records keys that reach it.
class Host : public QWidget
{
public:
    // The line edit is added first so a test can give it focus, then see what a click on the
    // unfocused selector does.
    Host()
    {
        auto *layout = new QVBoxLayout(this);
        edit = new QLineEdit(this);
        selector = new HsbSpectrumWidget(this);
        selector->setFocusPolicy(Qt::StrongFocus);
        selector->setMinimumSize(200, 120);
        layout->addWidget(edit);
        layout->addWidget(selector);
    }
    QLineEdit *edit;
    HsbSpectrumWidget *selector;
    QList<int> keys;

protected:
    // Does not call the base handler; it only records each key so a test can compare the list of
    // keys that reached the window.
    void keyPressEvent(QKeyEvent *event) override { keys.append(event->key()); }
};

} // namespace

// The selector base: when a press picks (the arming rule), the area's
// geometry, arrow steps clamped at the edges, and keys that travel on.
class TestColorSelectorWidget : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase() { m_preferences = startPickerTest(); }
    void arming_data();
    void arming();
    void geometry_data();
    void geometry();
    void framelessMarginIsTwo();
    void arrowsClampAndEmit_data();
    void arrowsClampAndEmit();
    void otherKeysReachParent();
    void setColorEmitsNothing();
    void focusFrameRings();

private:
    std::unique_ptr<TestPreferences> m_preferences;
};

// With the focus frame on, a plain left click both focuses and picks, while Ctrl+click or a right
// click only focuses, so the next plain click is the first pick. With the frame off, each of these
// presses picks at once.
void TestColorSelectorWidget::arming_data()
{
    QTest::addColumn<bool>("frame");
    QTest::addColumn<int>("button");
    QTest::addColumn<int>("modifiers");
    QTest::addColumn<int>("picksOnFirst");
    QTest::addColumn<int>("picksOnSecond"); // a plain left click after the first
    QTest::newRow("frame, plain left click") << true << int(Qt::LeftButton) << 0 << 1 << 2;
    QTest::newRow("frame, Ctrl+click") << true << int(Qt::LeftButton) << int(Qt::ControlModifier) << 0 << 1;
    QTest::newRow("frame, right click") << true << int(Qt::RightButton) << 0 << 0 << 1;
    QTest::newRow("no frame, right click") << false << int(Qt::RightButton) << 0 << 1 << 2;
    QTest::newRow("no frame, Ctrl+click") << false << int(Qt::LeftButton) << int(Qt::ControlModifier) << 1 << 2;
}

void TestColorSelectorWidget::arming()
{
    QFETCH(bool, frame);
    QFETCH(int, button);
    QFETCH(int, modifiers);
    QFETCH(int, picksOnFirst);
    QFETCH(int, picksOnSecond);
    Host host;
    host.selector->setFocusFrameEnabled(frame);
    host.show();
    QVERIFY(QTest::qWaitForWindowActive(&host));
    // Focus starts in the line edit so the first click lands on an unfocused selector, the case
    // the rows differ on.
    host.edit->setFocus();
    QVERIFY(host.edit->hasFocus());
    QSignalSpy picked(host.selector, &GradientColorSelectorWidget::colorChanged);
    // Clicking at the area centre keeps the press inside the gradient; the second click lands 10
    // pixels to the right.
    const QPoint point = host.selector->gradientRect().center();
    QTest::mouseClick(host.selector, Qt::MouseButton(button), Qt::KeyboardModifiers(modifiers), point);
    QVERIFY(host.selector->hasFocus());
    QCOMPARE(picked.count(), picksOnFirst);
    QTest::mouseClick(host.selector, Qt::LeftButton, {}, point + QPoint(10, 0));
    QCOMPARE(picked.count(), picksOnSecond);
}

void TestColorSelectorWidget::geometry_data()
{
    QTest::addColumn<int>("step");
    QTest::addColumn<int>("height");
    QTest::addColumn<int>("areaHeight");
    // The expected heights fit an odd row count times the step plus one, after 6 pixels of margin
    // per side: height 100 leaves 88 rows, made odd to 87, so 88; height 101 leaves 89 rows, so
    // 90; height 124 with step 14 leaves 112 / 14 = 8 rows, made 7, so 99.
    QTest::newRow("step 1, H - 2m even") << 1 << 100 << 88;
    QTest::newRow("step 1, H - 2m odd") << 1 << 101 << 90;
    QTest::newRow("step 14, odd rows") << 14 << 110 << 99; // (110 - 12) / 14 = 7 rows
    QTest::newRow("step 14, even rows made odd") << 14 << 124 << 99; // 8 rows -> 7
}

void TestColorSelectorWidget::geometry()
{
    QFETCH(int, step);
    QFETCH(int, height);
    QFETCH(int, areaHeight);
    HsbSpectrumWidget selector;
    selector.setGradientStep(step);
    selector.resize(200, height);
    const QRect area = selector.gradientRect();
    QCOMPARE(area.height(), areaHeight);
    QCOMPARE(area.width(), 200 - 12);
    // The area is centred vertically: for height 100 and area 88 the top is 50 - 44 = 6, the same
    // as the left margin.
    QCOMPARE(area.top(), height / 2 - areaHeight / 2);
    QCOMPARE(area.left(), 6);
}

void TestColorSelectorWidget::framelessMarginIsTwo()
{
    HsbSpectrumWidget selector;
    selector.resize(200, 100);
    selector.setFocusFrameEnabled(false);
    // With the frame off the margin is 2 per side, so a 200 by 100 widget leaves 196 by 96 from
    // (2, 2).
    QCOMPARE(selector.gradientRect(), QRect(2, 50 - 48, 196, 96));
}

void TestColorSelectorWidget::arrowsClampAndEmit_data()
{
    QTest::addColumn<int>("key");
    QTest::addColumn<double>("hue");
    QTest::addColumn<double>("saturation");
    QTest::addColumn<double>("expectedHue");
    QTest::addColumn<double>("expectedSaturation");
    // Every row expects exactly one colorChanged, even at an edge where the value stays clamped.
    // The step is 0.01: hue 0.995 moves right to 1.0 and saturation 0.5 moves down to 0.49.
    QTest::newRow("Up at full saturation") << int(Qt::Key_Up) << 0.5 << 1.0 << 0.5 << 1.0;
    QTest::newRow("Down at none") << int(Qt::Key_Down) << 0.5 << 0.0 << 0.5 << 0.0;
    QTest::newRow("Left at hue 0") << int(Qt::Key_Left) << 0.0 << 0.5 << 0.0 << 0.5;
    QTest::newRow("Right near the end") << int(Qt::Key_Right) << 0.995 << 0.5 << 1.0 << 0.5;
    QTest::newRow("Down inside") << int(Qt::Key_Down) << 0.5 << 0.5 << 0.5 << 0.49;
}

void TestColorSelectorWidget::arrowsClampAndEmit()
{
    QFETCH(int, key);
    QFETCH(double, hue);
    QFETCH(double, saturation);
    QFETCH(double, expectedHue);
    QFETCH(double, expectedSaturation);
    HsbSpectrumWidget selector;
    selector.setColor(ZVColor::fromHsvF(hue, saturation, 1.0));
    QSignalSpy changed(&selector, &GradientColorSelectorWidget::colorChanged);
    QTest::keyClick(&selector, Qt::Key(key));
    QCOMPARE(changed.count(), 1);
    QVERIFY(qAbs(selector.hue() - expectedHue) < 1e-6);
    QVERIFY(qAbs(selector.saturation() - expectedSaturation) < 1e-6);
}

void TestColorSelectorWidget::otherKeysReachParent()
{
    Host host;
    host.show();
    QVERIFY(QTest::qWaitForWindowExposed(&host));
    // Key_A is not handled by the selector and reaches Host; Key_Up is used as an arrow step and
    // stops there.
    QTest::keyClick(host.selector, Qt::Key_A);
    QTest::keyClick(host.selector, Qt::Key_Up);
    QCOMPARE(host.keys, QList<int>({int(Qt::Key_A)}));
}

void TestColorSelectorWidget::setColorEmitsNothing()
{
    HsbSpectrumWidget selector;
    QSignalSpy changed(&selector, &GradientColorSelectorWidget::colorChanged);
    selector.setColor(ZVColor(QColor(10, 20, 30)));
    QCOMPARE(changed.count(), 0);
}

void TestColorSelectorWidget::focusFrameRings()
{
    Host host;
    host.show();
    QVERIFY(QTest::qWaitForWindowActive(&host));
    // The frame rings are checked while the selector has focus, so focus is set and confirmed
    // before the grab.
    host.selector->setFocus();
    QVERIFY(host.selector->hasFocus());
    const QImage image = host.selector->grab().toImage();
    const QPoint corner = host.selector->gradientRect().topLeft();
    // Counting out from the area's top-left corner: the corner and the next pixel diagonally out
    // are white, then dark gray, then black.
    QCOMPARE(image.pixelColor(corner), QColor(Qt::white));
    QCOMPARE(image.pixelColor(corner - QPoint(1, 1)), QColor(Qt::white));
    QCOMPARE(image.pixelColor(corner - QPoint(2, 2)), QColor(Qt::darkGray));
    QCOMPARE(image.pixelColor(corner - QPoint(3, 3)), QColor(Qt::black));
    // Without the frame nothing is drawn around the area.
    host.selector->setFocusFrameEnabled(false);
    const QImage frameless = host.selector->grab().toImage();
    const QPoint outside = host.selector->gradientRect().topLeft() - QPoint(1, 1);
    QVERIFY(frameless.pixelColor(outside) != QColor(Qt::white));
}

QTEST_MAIN(TestColorSelectorWidget)
#include "tst_colorselectorwidget.moc"
