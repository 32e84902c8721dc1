/*
 * Drives a WhitePickerWidget through the inputs a user would use: key presses and mouse clicks on
 * the colour-temperature and tint strips and on the black-body curve, drag-and-drop events, Ctrl
 * shortcuts and direct setter calls. Each colorChanged emission is checked against chromaticities
 * computed separately with xyFromCctTint and cctTintFromXy, not against values read back from the
 * widget. init gives every test and data row a fresh page that is shown and active, and cleanup
 * destroys it, so no pick, intensity or strip position carries over. The preferences from
 * startPickerTest live for the whole run.
 */
#include "blackbodycurvewidget.h"
#include "cctmath.h"
#include "chromaticityrenderer.h"
#include "colortempsliderwidget.h"
#include "colortintsliderwidget.h"
#include "pickertestsupport.h"
#include "screenshot.h"
#include "whitepickerwidget.h"

#include <QApplication>
#include <QDragEnterEvent>
#include <QSignalSpy>
#include <QUuid>

#include <cmath>
#include <limits>

using ZVColorPickerLib::BlackBodyCurveWidget;
using ZVColorPickerLib::WhitePickerWidget;

namespace {

// Reduces a colour to its CIE xy chromaticity so comparisons ignore luminance.
QPointF xyOf(const ZVColor &colour)
{
    return QPointF(colour.cieX(), colour.cieY());
}

// Reference white point from the shared maths, independent of the widget; x and y start at zero so
// an unwritten output compares as the origin rather than garbage.
QPointF whiteAt(int cct, int tint)
{
    double x = 0;
    double y = 0;
    xyFromCctTint(cct, tint, &x, &y);
    return QPointF(x, y);
}

// Compares each axis on its own, so the tolerance is a square box, not a circle; the default
// allows only floating rounding, and callers widen it where a value passes through pixels or
// integer steps.
bool near(const QPointF &a, const QPointF &b, double tolerance = 1e-9)
{
    return std::abs(a.x() - b.x()) <= tolerance && std::abs(a.y() - b.y()) <= tolerance;
}

} // namespace

// The White page: strips and curve together, the tint cap, intensity,
// drops and the nudge shortcuts.
class TestWhitePickerWidget : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // Created once and held in the member so the preferences stay in place for every test of the
    // case.
    void initTestCase() { m_preferences = startPickerTest(); }
    void init();
    void cleanup() { m_page.reset(); }
    void defaultIs4000KTint0();
    void cctStripPickEmitsWhite();
    void positiveTintCappedNegativeNot_data();
    void positiveTintCappedNegativeNot();
    void intensityDarkens();
    void curvePickMovesStrips();
    void wildLuminanceKeepsPicksValid_data();
    void wildLuminanceKeepsPicksValid();
    void dropOutsideGamut();
    void dropsRefused_data();
    void dropsRefused();
    void nudgeShortcuts_data();
    void nudgeShortcuts();
    void screenshots();

private:
    // The tint slider's inner picker, the widget that actually takes mouse and key events.
    QWidget *tintStrip() const { return m_page->tintSlider()->picker(); }
    // The colour-temperature slider's inner picker, the target for clicks and key presses.
    QWidget *cctStrip() const { return m_page->cctSlider()->picker(); }
    std::unique_ptr<TestPreferences> m_preferences;
    std::unique_ptr<WhitePickerWidget> m_page;
};

void TestWhitePickerWidget::init()
{
    // A new page per test so earlier picks, intensity and strip positions cannot leak into the
    // next row.
    m_page = std::make_unique<WhitePickerWidget>();
    m_page->resize(728, 352);
    m_page->show();
    // Waits for activation because several tests send key clicks, which go to the focused widget
    // of the active window.
    QVERIFY(QTest::qWaitForWindowActive(m_page.get()));
}

void TestWhitePickerWidget::defaultIs4000KTint0()
{
    // Starting state: 4000 K, tint position 0 of a -50..50 strip, full luminance.
    QCOMPARE(m_page->cctSlider()->cct(), 4000);
    QCOMPARE(m_page->tintSlider()->picker()->value(), 0);
    QCOMPARE(m_page->color().luminance(), 1.0);
    // The shown colour and the curve point get looser tolerances (1e-3 and 2e-3) than the emitted
    // colour, to allow for their own rounding.
    QVERIFY(near(xyOf(m_page->shownColor()), whiteAt(4000, 0), 1e-3));
    QVERIFY(near(m_page->curve()->xy(), whiteAt(4000, 0), 2e-3));
    QCOMPARE(m_page->tintSlider()->picker()->minimum(), -50);
    QCOMPARE(m_page->tintSlider()->picker()->maximum(), 50);
}

void TestWhitePickerWidget::cctStripPickEmitsWhite()
{
    QSignalSpy spy(m_page.get(), &WhitePickerWidget::colorChanged);
    // Focus is set first so the key click reaches the strip rather than another child.
    cctStrip()->setFocus(Qt::TabFocusReason);
    // One Left step moves the strip from 4000 K to 4010 K, as the expected white shows, and must
    // emit exactly once.
    QTest::keyClick(cctStrip(), Qt::Key_Left);
    QCOMPARE(spy.count(), 1);
    const auto colour = spy.at(0).at(0).value<ZVColor>();
    // Strip picks are emitted as Yxy colours.
    QCOMPARE(colour.spec(), ZVColor::Yxy);
    QVERIFY(near(xyOf(colour), whiteAt(4010, 0)));
    // The second signal argument is the library uid; a pick on the strip carries none, so it is
    // empty.
    QCOMPARE(spy.at(0).at(1).toString(), QString());
    // The curve follows the strip without a further emission.
    QVERIFY(near(m_page->curve()->xy(), whiteAt(4010, 0)));
}

void TestWhitePickerWidget::positiveTintCappedNegativeNot_data()
{
    QTest::addColumn<int>("cct");
    QTest::addColumn<bool>("top");
    // Rows pick the top or bottom edge of the tint strip at a given temperature; the top is
    // expected to be capped at both 2700 K and 2000 K, the bottom not.
    QTest::newRow("2700 K, top: capped") << 2700 << true;
    QTest::newRow("2000 K, top: capped") << 2000 << true;
    QTest::newRow("2700 K, bottom: -32767") << 2700 << false;
}

void TestWhitePickerWidget::positiveTintCappedNegativeNot()
{
    QFETCH(int, cct);
    QFETCH(bool, top);
    // The temperature is set before the spy exists, so only the tint click is counted.
    m_page->cctSlider()->setColorTemp(cct);
    QSignalSpy spy(m_page.get(), &WhitePickerWidget::colorChanged);
    // Two pixels in from the edge reaches the strip's extreme without landing on its border.
    const int y = top ? 2 : tintStrip()->height() - 2;
    QTest::mouseClick(tintStrip(), Qt::LeftButton, {}, QPoint(tintStrip()->width() / 2, y));
    QCOMPARE(spy.count(), 1);
    // The renderer's cap for this temperature; requiring it below 32767 makes sure the top rows
    // really test capping.
    const int limit = ChromaticityRenderer::instance().tintLimitForCct(cct);
    QVERIFY(limit < 32767);
    // Top rows expect the capped tint, bottom rows the full -32767, so only positive tint is
    // limited.
    const int expectedTint = top ? limit : -32767;
    QVERIFY(near(xyOf(spy.at(0).at(0).value<ZVColor>()), whiteAt(cct, expectedTint)));
    // The strip still reports its raw extreme (position ±50, tint ±32767); the cap applies only to
    // the emitted colour.
    QCOMPARE(m_page->tintSlider()->picker()->value(), top ? 50 : -50);
    QCOMPARE(m_page->tintSlider()->tint(), top ? 32767 : -32767);
}

void TestWhitePickerWidget::intensityDarkens()
{
    // The top stop of the tint gradient is remembered at full intensity so the darkened stop can
    // be compared with it.
    const QColor tintTop = m_page->tintSlider()->picker()->gradient().stops().at(0).second;
    QSignalSpy spy(m_page.get(), &WhitePickerWidget::colorChanged);
    // Intensity 0.3 must emit once with luminance 0.3 and unchanged xy, pass 0.3 to the curve and
    // turn the temperature label white.
    m_page->onIntensityChanged(0.3);
    QCOMPARE(spy.count(), 1);
    const auto colour = spy.at(0).at(0).value<ZVColor>();
    QVERIFY(std::abs(colour.luminance() - 0.3) < 1e-4);
    QVERIFY(near(xyOf(colour), whiteAt(4000, 0)));
    QCOMPARE(m_page->curve()->intensity(), 0.3);
    QCOMPARE(m_page->cctSlider()->picker()->labelColour(), QColor(Qt::white));
    // The gradient stop's HSV value is scaled by the intensity and truncated: a value of 200
    // becomes int(60.0) = 60.
    QCOMPARE(m_page->tintSlider()->picker()->gradient().stops().at(0).second.value(), int(tintTop.value() * 0.3));
    saveShot(m_page.get(), QStringLiteral("intensity-0.3"));
}

void TestWhitePickerWidget::curvePickMovesStrips()
{
    QSignalSpy spy(m_page.get(), &WhitePickerWidget::colorChanged);
    BlackBodyCurveWidget *curve = m_page->curve();
    const QPointF target = whiteAt(3000, 0);
    // Clicks the curve at the pixel for 3000 K; the pick passes through pixels, so the resulting
    // temperature is only required within 60 K.
    QTest::mouseClick(curve, Qt::LeftButton, {}, curve->widgetPointForXy(target.x(), target.y()));
    QCOMPARE(spy.count(), 1);
    const auto colour = spy.at(0).at(0).value<ZVColor>();
    // A curve pick keeps the page's current intensity as its luminance.
    QCOMPARE(colour.luminance(), m_page->intensity());
    int cct = 0;
    int tint = 0;
    QVERIFY(cctTintFromXy(colour.cieX(), colour.cieY(), &cct, &tint));
    // The temperature strip is moved to the temperature derived from the emitted xy, so strips and
    // curve agree.
    QCOMPARE(m_page->cctSlider()->cct(), cct);
    QVERIFY(std::abs(cct - 3000) < 60);
}

void TestWhitePickerWidget::wildLuminanceKeepsPicksValid_data()
{
    QTest::addColumn<double>("given");
    QTest::addColumn<double>("held");
    // Out-of-range luminances and the intensity the page must hold: values are clamped to 0..1,
    // and infinity and NaN both fall to 0, not to 1.
    QTest::newRow("above full") << 2.0 << 1.0;
    QTest::newRow("below dark") << -0.5 << 0.0;
    QTest::newRow("infinite") << std::numeric_limits<double>::infinity() << 0.0;
    QTest::newRow("not a number") << std::numeric_limits<double>::quiet_NaN() << 0.0;
}

void TestWhitePickerWidget::wildLuminanceKeepsPicksValid()
{
    QFETCH(double, given);
    QFETCH(double, held);
    ZVColor wild;
    wild.setYxyF(given, 0.40, 0.39, 1.0, 0);
    // After the wild colour is set, the held intensity is checked before any pick so a later pick
    // cannot hide a bad stored value.
    m_page->setColor(wild, true);
    QCOMPARE(m_page->intensity(), held);
    QSignalSpy spy(m_page.get(), &WhitePickerWidget::colorChanged);
    BlackBodyCurveWidget *curve = m_page->curve();
    const QPointF target = whiteAt(3000, 0);
    QTest::mouseClick(curve, Qt::LeftButton, {}, curve->widgetPointForXy(target.x(), target.y()));
    // A second pick, from the centre of the temperature strip, so both pick paths are checked with
    // the held intensity.
    QTest::mouseClick(cctStrip(), Qt::LeftButton, {}, cctStrip()->rect().center());
    QCOMPARE(spy.count(), 2);
    // Every emitted colour must be valid and carry the clamped luminance, never the wild value.
    for (const QList<QVariant> &emitted : spy) {
        const auto colour = emitted.at(0).value<ZVColor>();
        QVERIFY(colour.isValid());
        QCOMPARE(colour.luminance(), held);
    }
}

void TestWhitePickerWidget::dropOutsideGamut()
{
    // The test depends on this chromaticity lying outside the renderer's gamut, which the next
    // check confirms.
    const ZVColor dropped = ZVColor::fromxyY(0.30, 0.45, 0.6);
    QVERIFY(!ChromaticityRenderer::instance().isInGamut(dropped));
    const QString uid = QUuid::createUuid().toString();
    // The reference text is a uid followed by the colour's text; the uid must come back as the
    // second colorChanged argument.
    std::unique_ptr<QMimeData> data(referenceMimeData(uid + dropped.toString()));
    QStringList order;
    QVariant emittedColour;
    QString emittedUid;
    double emittedIntensity = -1;
    // Both handlers append to one list so the order of the two signals can be checked.
    connect(m_page.get(), &WhitePickerWidget::intensityChanged, this, [&](double value) {
        order << QStringLiteral("intensity");
        emittedIntensity = value;
    });
    connect(m_page.get(), &WhitePickerWidget::colorChanged, this, [&](ZVColor colour, const QString &text) {
        order << QStringLiteral("colour");
        emittedColour = QVariant::fromValue(colour);
        emittedUid = text;
    });
    // The enter event is sent first and must be accepted, as in a real drag where a refused enter
    // stops the drop.
    QDragEnterEvent enter(QPoint(300, 200), Qt::CopyAction, data.get(), Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(m_page.get(), &enter);
    QVERIFY(enter.isAccepted());
    QDropEvent drop(QPoint(300, 200), Qt::CopyAction, data.get(), Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(m_page.get(), &drop);
    // intensityChanged must come before colorChanged, so a listener already has the new intensity
    // when the colour arrives.
    QCOMPARE(order, QStringList({QStringLiteral("intensity"), QStringLiteral("colour")}));
    // The dropped luminance 0.6 becomes the page intensity.
    QVERIFY(std::abs(emittedIntensity - 0.6) < 1e-4);
    const auto colour = emittedColour.value<ZVColor>();
    // The emitted colour keeps the dropped xy, even though it is out of gamut.
    QVERIFY(near(xyOf(colour), QPointF(0.30, 0.45), 1e-4));
    QCOMPARE(emittedUid, uid);
    // Shown moved into the gamut.
    QVERIFY(ChromaticityRenderer::instance().isInGamut(m_page->shownColor()));
    // The shown point must differ from the dropped one by more than 1e-3, proving it was moved and
    // not merely rounded.
    QVERIFY(!near(xyOf(m_page->shownColor()), QPointF(0.30, 0.45), 1e-3));
}

void TestWhitePickerWidget::dropsRefused_data()
{
    QTest::addColumn<QString>("reference");
    QTest::addColumn<bool>("accepted");
    // Channel colour data; the copy below differs only in origin, which decides whether the White
    // page accepts it.
    ZVColor rgbChannels = ZVColor::fromNchannelF({1.0, 0.25, 0.5, 0.75}, 1, 0, false);
    ZVColor whiteChannels = rgbChannels;
    whiteChannels.setOrigin(1);
    // Plain RGB colours and RGB-page channel colours are refused; White-page channel colours and
    // Yxy colours are accepted.
    QTest::newRow("Rgb") << ZVColor::fromRgb(10, 20, 30).toString() << false;
    QTest::newRow("channels of the RGB page") << rgbChannels.toString() << false;
    QTest::newRow("channels of the White page") << whiteChannels.toString() << true;
    QTest::newRow("Yxy") << ZVColor::fromxyY(0.38, 0.38, 1.0).toString() << true;
}

void TestWhitePickerWidget::dropsRefused()
{
    QFETCH(QString, reference);
    QFETCH(bool, accepted);
    std::unique_ptr<QMimeData> data(referenceMimeData(reference));
    QSignalSpy spy(m_page.get(), &WhitePickerWidget::colorChanged);
    QDragEnterEvent enter(QPoint(300, 200), Qt::CopyAction, data.get(), Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(m_page.get(), &enter);
    // A refused enter must also mean the drop emits nothing, checked by the spy count.
    QCOMPARE(enter.isAccepted(), accepted);
    QDropEvent drop(QPoint(300, 200), Qt::CopyAction, data.get(), Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(m_page.get(), &drop);
    QCOMPARE(spy.count(), accepted ? 1 : 0);
}

void TestWhitePickerWidget::nudgeShortcuts_data()
{
    QTest::addColumn<int>("key");
    QTest::addColumn<bool>("shift");
    QTest::addColumn<QPointF>("primary");
    // Each row gives the primary point a shortcut works against: Ctrl moves the white toward it,
    // Ctrl+Shift away from it.
    QTest::newRow("Ctrl+R") << int(Qt::Key_R) << false << QPointF(0.64, 0.33);
    QTest::newRow("Ctrl+Shift+R") << int(Qt::Key_R) << true << QPointF(0.64, 0.33);
    QTest::newRow("Ctrl+G") << int(Qt::Key_G) << false << QPointF(0.30, 0.60);
    QTest::newRow("Ctrl+Shift+G") << int(Qt::Key_G) << true << QPointF(0.30, 0.60);
    QTest::newRow("Ctrl+B") << int(Qt::Key_B) << false << QPointF(0.15, 0.06);
    QTest::newRow("Ctrl+Shift+B") << int(Qt::Key_B) << true << QPointF(0.15, 0.06);
}

void TestWhitePickerWidget::nudgeShortcuts()
{
    QFETCH(int, key);
    QFETCH(bool, shift);
    QFETCH(QPointF, primary);
    // A larger page gives the curve more pixels, so one pixel covers less xy and the tolerance
    // below gets tighter.
    m_page->resize(1400, 1000);
    // Processes the resize so the curve's scaled image has its new size before pixelXy is
    // computed.
    QApplication::processEvents();
    const QPointF before = m_page->curve()->xy();
    QSignalSpy spy(m_page.get(), &WhitePickerWidget::colorChanged);
    const Qt::KeyboardModifiers modifiers = shift ? Qt::ControlModifier | Qt::ShiftModifier : Qt::ControlModifier;
    QTest::keyClick(m_page.get(), Qt::Key(key), modifiers);
    // At least one emission is required, and the last one is measured.
    QVERIFY(spy.count() >= 1);
    const QPointF after = xyOf(spy.last().at(0).value<ZVColor>());
    // Gain is the distance to the primary before minus after, so it is positive when the white
    // moved closer.
    const double gained = QLineF(before, primary).length() - QLineF(after, primary).length();
    const double expected = shift ? -WhitePickerWidget::kNudge : WhitePickerWidget::kNudge;
    // The xy width of one curve pixel; the gain may be off by two pixels: a view 0.8 wide drawn in
    // 800 pixels gives 0.001, so a tolerance of 0.002.
    const double pixelXy = ChromaticityRenderer::viewRect().width() / m_page->curve()->scaledImage().width();
    QVERIFY2(std::abs(gained - expected) <= 2 * pixelXy, qPrintable(QString::number(gained)));
}

void TestWhitePickerWidget::screenshots()
{
    // Sets 2700 K on the strip, then a colour explicitly at full luminance, before the first
    // screenshot.
    m_page->cctSlider()->setColorTemp(2700);
    m_page->setColor(ZVColor::fromxyY(0.45766, 0.40983, 1.0), true);
    saveShot(m_page.get(), QStringLiteral("2700K"));
    double x = 0;
    double y = 0;
    // A white at 6500 K with tint 8000, shown at luminance 0.8.
    xyFromCctTint(6500, 8000, &x, &y);
    m_page->setColor(ZVColor::fromxyY(x, y, 0.8), false);
    // That tint must land on the positive side of the strip for the tint-warning screenshot.
    QCOMPARE(m_page->tintSlider()->picker()->value() > 0, true);
    saveShot(m_page.get(), QStringLiteral("6500K-tint-warning"));
}

// Supplies main with a QApplication; the moc include is needed because the Q_OBJECT test class is
// declared in this source file.
QTEST_MAIN(TestWhitePickerWidget)
#include "tst_whitepickerwidget.moc"
