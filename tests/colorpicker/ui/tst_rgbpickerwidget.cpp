/*
 * Drives a full RGB picker page through the keyboard, mouse, wheel, drag and drop, and saved
 * settings. The page is built fresh for each test at 1055 by 381 and shown active. It holds a zoom
 * control, a zoomable hue and saturation grid, a spectrum, tints and shades, and RGB and HSB
 * sliders. A pick made in any of them must show in the others and emit the page's colorChanged
 * with the colour and a uid string. Zoom runs from level 1 to 9 and never emits a colour, and
 * setColor updates everything silently.
 */
#include "colorsliderswidget.h"
#include "colorzoomwidget.h"
#include "hsbspectrumwidget.h"
#include "hsbtintsandshadeswidget.h"
#include "pickertestsupport.h"
#include "rgbpickerwidget.h"
#include "screenshot.h"
#include "zoomcontrolwidget.h"

#include <QApplication>
#include <QDragEnterEvent>
#include <QLabel>
#include <QSettings>
#include <QSignalSpy>
#include <QSlider>
#include <QSpinBox>
#include <QToolButton>
#include <QWheelEvent>

using namespace ZVColorPickerLib;

namespace {

// Sends a synchronous vertical wheel event at the widget's centre with the given angle delta and
// no pixel delta. The delta is in eighths of a degree, so 120 is one notch.
void wheel(QWidget *target, int delta)
{
    const QPointF at(target->width() / 2.0, target->height() / 2.0);
    QWheelEvent event(at, target->mapToGlobal(at), QPoint(), QPoint(0, delta), Qt::NoButton, Qt::NoModifier,
                      Qt::NoScrollPhase, false);
    QApplication::sendEvent(target, &event);
}

} // namespace

class TestRgbPickerWidget : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // The preferences object lasts for the whole run, and settingsRoundTrip reads stored keys back
    // through it.
    void initTestCase() { m_preferences = startPickerTest(); }
    void init();
    void cleanup() { m_page.reset(); }
    void restoredZoomRange();
    void zoomShortcuts();
    void zoomShortcutsStopAtEnds();
    void zoomButtons();
    void wheelZooms_data();
    void wheelZooms();
    void typedSaturation();
    void spectrumPickRecentresGrid();
    void gridPickKeepsGrid();
    void rgbSliderPickShowsEverywhere();
    void setColorIsSilentAndOpaque();
    void dragEnter_data();
    void dragEnter();
    void dropEmitsColourAndUid();
    void settingsRoundTrip();
    void storedLevelOutOfRange();
    void levelOutOfRangeIsClamped();
    void greyKeepsNoHue();
    void shots();

private:
    // Looks up a page child by object name. A missing or renamed child yields null.
    template<typename T>
    T *child(const char *name) const
    {
        return m_page->findChild<T *>(QString::fromLatin1(name));
    }
    HsbSpectrumZoomWidget *grid() const { return child<HsbSpectrumZoomWidget>("hsbSpectrumZoomWidget"); }
    int level() const { return grid()->zoomLevel(); }

    std::unique_ptr<TestPreferences> m_preferences;
    std::unique_ptr<RgbPickerWidget> m_page;
};

void TestRgbPickerWidget::init()
{
    // Removing the saved level first makes every test start from the restored default of level 1.
    QSettings().remove(QStringLiteral("colorPickerZoomLevel"));
    m_page = std::make_unique<RgbPickerWidget>();
    m_page->resize(1055, 381);
    m_page->restoreSettings();
    m_page->show();
    QVERIFY(QTest::qWaitForWindowActive(m_page.get()));
}

void TestRgbPickerWidget::restoredZoomRange()
{
    auto *slider = child<QSlider>("zoomSlider");
    QCOMPARE(slider->minimum(), 1);
    QCOMPARE(slider->maximum(), 9);
    QCOMPARE(level(), 1);
    // At level 1 the grid's cells are 13 hue steps and 9 saturation steps apart. The hue step
    // shrinks as the level rises and reaches 2 at level 9.
    QCOMPARE(grid()->hueStep(), 13);
    QCOMPARE(grid()->saturationStep(), 9);
}

void TestRgbPickerWidget::zoomShortcuts()
{
    QSignalSpy levels(child<ZoomControlWidget>("zoomControlWidget"), &ZoomControlWidget::zoomLevelChanged);
    QSignalSpy colours(m_page.get(), &RgbPickerWidget::colorChanged);
    // Ctrl+= and Ctrl++ each zoom in one level and Ctrl+- zooms out one, so three presses give
    // three level signals.
    QTest::keyClick(m_page.get(), Qt::Key_Equal, Qt::ControlModifier);
    QCOMPARE(level(), 2);
    QTest::keyClick(m_page.get(), Qt::Key_Plus, Qt::ControlModifier);
    QCOMPARE(level(), 3);
    QTest::keyClick(m_page.get(), Qt::Key_Minus, Qt::ControlModifier);
    QCOMPARE(level(), 2);
    QCOMPARE(levels.count(), 3);
    QCOMPARE(colours.count(), 0); // zooming picks no colour
    QCOMPARE(child<QSlider>("zoomSlider")->value(), 2);
    // The spectrum marks the area the grid shows, so the two must agree after zooming.
    QCOMPARE(child<HsbSpectrumWidget>("hsbSpectrumWidget")->zoomArea(), grid()->zoomArea());
}

void TestRgbPickerWidget::zoomShortcutsStopAtEnds()
{
    QSignalSpy levels(child<ZoomControlWidget>("zoomControlWidget"), &ZoomControlWidget::zoomLevelChanged);
    QTest::keyClick(m_page.get(), Qt::Key_Minus, Qt::ControlModifier); // at level 1
    QCOMPARE(level(), 1);
    QCOMPARE(levels.count(), 0);
    // Eight steps from level 1 reach the top level of 9. The zoom-out at level 1 and the zoom-ins
    // past 9 emit nothing.
    for (int i = 0; i < 8; ++i)
        QTest::keyClick(m_page.get(), Qt::Key_Equal, Qt::ControlModifier);
    QCOMPARE(level(), 9);
    QCOMPARE(levels.count(), 8);
    QTest::keyClick(m_page.get(), Qt::Key_Equal, Qt::ControlModifier);
    QTest::keyClick(m_page.get(), Qt::Key_Plus, Qt::ControlModifier);
    QCOMPARE(level(), 9);
    QCOMPARE(levels.count(), 8);
}

void TestRgbPickerWidget::zoomButtons()
{
    auto *plus = child<QToolButton>("zoomInButton");
    auto *minus = child<QToolButton>("zoomOutButton");
    QVERIFY(!plus->icon().isNull());
    // The level changes on press, and the release must not add a second step.
    QTest::mousePress(plus, Qt::LeftButton); // zooms on the way down
    QCOMPARE(level(), 2);
    QTest::mouseRelease(plus, Qt::LeftButton);
    QCOMPARE(level(), 2);
    QTest::mouseClick(minus, Qt::LeftButton);
    QCOMPARE(level(), 1);
}

void TestRgbPickerWidget::wheelZooms_data()
{
    QTest::addColumn<int>("delta");
    QTest::addColumn<int>("expected");
    // Every row starts from level 3. A full notch of 120 moves one level and 240 moves two, while
    // a half notch of 60 in either direction leaves the level unchanged.
    QTest::newRow("half a notch") << 60 << 3;
    QTest::newRow("one notch up") << 120 << 4;
    QTest::newRow("two notches up") << 240 << 5;
    QTest::newRow("one notch down") << -120 << 2;
    QTest::newRow("half a notch down") << -60 << 3;
}

void TestRgbPickerWidget::wheelZooms()
{
    QFETCH(int, delta);
    QFETCH(int, expected);
    QTest::keyClick(m_page.get(), Qt::Key_Equal, Qt::ControlModifier);
    QTest::keyClick(m_page.get(), Qt::Key_Equal, Qt::ControlModifier);
    QCOMPARE(level(), 3);
    wheel(m_page.get(), delta);
    QCOMPARE(level(), expected);
}

void TestRgbPickerWidget::typedSaturation()
{
    m_page->setColor(ZVColor::fromHsv(200, 255, 255));
    auto *spin = child<QSpinBox>("saturationSpinBox");
    QSignalSpy colours(m_page.get(), &RgbPickerWidget::colorChanged);
    QTest::mouseClick(spin, Qt::LeftButton);
    spin->setFocus();
    // Ctrl+A selects the text so the digits replace it. Return commits, and exactly one colour
    // must be emitted.
    QTest::keyClick(spin, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClicks(spin, QStringLiteral("128"));
    QTest::keyClick(spin, Qt::Key_Return);
    QCOMPARE(child<QSlider>("saturationSlider")->value(), 128);
    QCOMPARE(child<QLabel>("saturationPercentLabel")->text(), QStringLiteral("50.2%"));
    QCOMPARE(colours.count(), 1);
    // The pick keeps hue 200 and takes saturation 128. A colour picked from the controls carries
    // an empty uid as the signal's second argument.
    const ZVColor picked = colours.at(0).at(0).value<ZVColor>();
    QCOMPARE(picked.saturation(), 128);
    QCOMPARE(picked.hue(), 200);
    QCOMPARE(colours.at(0).at(1).toString(), QString());
    // The other controls show it.
    QCOMPARE(child<QSpinBox>("redSpinBox")->value(), qRound(picked.redF() * 255));
    QCOMPARE(grid()->centerColor().saturation(), 128);
}

void TestRgbPickerWidget::spectrumPickRecentresGrid()
{
    auto *spectrum = child<HsbSpectrumWidget>("hsbSpectrumWidget");
    QSignalSpy colours(m_page.get(), &RgbPickerWidget::colorChanged);
    // Clicking the spectrum centre picks one colour and recentres the grid on its hue, with column
    // 0 selected.
    QTest::mouseClick(spectrum, Qt::LeftButton, {}, spectrum->gradientRect().center());
    QCOMPARE(colours.count(), 1);
    const ZVColor picked = colours.at(0).at(0).value<ZVColor>();
    QCOMPARE(grid()->centerColor().hue(), picked.hue());
    QCOMPARE(grid()->selectedColumn(), 0);
    QCOMPARE(child<QSpinBox>("hueSpinBox")->value(), picked.toHsv().hue());
    QCOMPARE(m_page->color(), picked);
}

void TestRgbPickerWidget::gridPickKeepsGrid()
{
    m_page->setColor(ZVColor::fromHsv(120, 200, 255));
    const ZVColor centre = grid()->centerColor();
    QSignalSpy colours(m_page.get(), &RgbPickerWidget::colorChanged);
    // First click focuses (and picks); the grid's centre stays where it was.
    QTest::mouseClick(grid(), Qt::LeftButton, {}, grid()->cellCentre(1, 0));
    QCOMPARE(colours.count(), 1);
    QCOMPARE(grid()->centerColor(), centre);
    QCOMPARE(grid()->selectedColumn(), 1);
    QCOMPARE(colours.at(0).at(0).value<ZVColor>().hue(), 120 + 13);
    QCOMPARE(child<HsbTintsAndShadesWidget>("hsbTintsAndShadesWidget")->hue(),
             colours.at(0).at(0).value<ZVColor>().hueF());
}

void TestRgbPickerWidget::rgbSliderPickShowsEverywhere()
{
    auto *slider = child<QSlider>("greenSlider");
    QSignalSpy colours(m_page.get(), &RgbPickerWidget::colorChanged);
    // The click near the left end gives the slider focus, and Right then raises green by one. The
    // spin box, the emitted colour and the HSB brightness must all follow.
    QTest::mouseClick(slider, Qt::LeftButton, {}, QPoint(2, slider->height() / 2));
    QVERIFY(slider->hasFocus());
    const int before = slider->value();
    QTest::keyClick(slider, Qt::Key_Right);
    QCOMPARE(slider->value(), before + 1);
    QCOMPARE(child<QSpinBox>("greenSpinBox")->value(), slider->value());
    QVERIFY(colours.count() >= 1);
    const ZVColor picked = colours.last().at(0).value<ZVColor>();
    QCOMPARE(picked.green(), slider->value());
    QCOMPARE(child<QSpinBox>("brightnessSpinBox")->value(), qRound(picked.toHsv().valueF() * 255));
}

void TestRgbPickerWidget::setColorIsSilentAndOpaque()
{
    QSignalSpy colours(m_page.get(), &RgbPickerWidget::colorChanged);
    // The alpha of 50 is dropped because the page keeps colours opaque, and a programmatic set
    // emits nothing.
    m_page->setColor(ZVColor(QColor(10, 100, 200, 50)));
    QCOMPARE(colours.count(), 0);
    QCOMPARE(m_page->color().alpha(), 255);
    QCOMPARE(child<QSpinBox>("blueSpinBox")->value(), 200);
    QCOMPARE(child<QLabel>("bluePercentLabel")->text(), percentText(200));
}

void TestRgbPickerWidget::dragEnter_data()
{
    QTest::addColumn<QString>("reference");
    QTest::addColumn<bool>("accepted");
    // Both channel colours hold the same four channel values. Only the one whose origin is set to
    // 1 is refused, along with the Yxy colour, while RGB and HSV references are accepted.
    ZVColor white = ZVColor::fromNchannelF({1.0, 0.25, 0.5, 0.75}, 1, 0, true);
    white.setOrigin(1);
    ZVColor rgbChannels = ZVColor::fromNchannelF({1.0, 0.25, 0.5, 0.75}, 1, 0, true);
    QTest::newRow("Rgb") << ZVColor(QColor(1, 2, 3)).toString() << true;
    QTest::newRow("Hsv") << ZVColor::fromHsv(10, 20, 30).toString() << true;
    QTest::newRow("channels of the RGB page") << rgbChannels.toString() << true;
    QTest::newRow("channels of the White page") << white.toString() << false;
    QTest::newRow("Yxy") << ZVColor(0.35, 0.36).toString() << false;
}

void TestRgbPickerWidget::dragEnter()
{
    QFETCH(QString, reference);
    QFETCH(bool, accepted);
    // The reference string is wrapped into drag data and offered at a point inside the page.
    // Whether the enter event is accepted is the whole result.
    std::unique_ptr<QMimeData> data(referenceMimeData(reference));
    QDragEnterEvent enter(QPoint(500, 350), Qt::CopyAction, data.get(), Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(m_page.get(), &enter);
    QCOMPARE(enter.isAccepted(), accepted);
}

void TestRgbPickerWidget::dropEmitsColourAndUid()
{
    // Row 3 of the "Basics" list is the dropped entry, and the expected channels afterwards are
    // green 255 and red 0.
    const QModelIndex basics = ZVColorLibrary::instance()->findList(QStringLiteral("Basics"));
    const QModelIndex cyan = ZVColorLibrary::instance()->index(3, 0, basics);
    std::unique_ptr<QMimeData> data(ZVColorLibrary::instance()->mimeData({cyan}));
    QSignalSpy colours(m_page.get(), &RgbPickerWidget::colorChanged);
    QDragEnterEvent enter(QPoint(500, 350), Qt::CopyAction, data.get(), Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(m_page.get(), &enter);
    QVERIFY(enter.isAccepted());
    QDropEvent drop(QPoint(500, 350), Qt::CopyAction, data.get(), Qt::LeftButton, Qt::NoModifier);
    // Dropping a library colour emits it once, with that entry's uid as the second argument.
    QApplication::sendEvent(m_page.get(), &drop);
    QCOMPARE(colours.count(), 1);
    QCOMPARE(colours.at(0).at(1).toString(), cyan.data(ZVColorLibraryRoles::UidRole).toString());
    QCOMPARE(colours.at(0).at(0).value<ZVColor>(), cyan.data(ZVColorLibraryRoles::ColorRole).value<ZVColor>());
    QCOMPARE(child<QSpinBox>("greenSpinBox")->value(), 255);
    QCOMPARE(child<QSpinBox>("redSpinBox")->value(), 0);
}

void TestRgbPickerWidget::settingsRoundTrip()
{
    // Four zoom-ins from level 1 give level 5. saveSettings stores it along with the top splitter
    // state, and a second page restores both its grid and its slider to 5.
    for (int i = 0; i < 4; ++i)
        QTest::keyClick(m_page.get(), Qt::Key_Equal, Qt::ControlModifier);
    m_page->saveSettings();
    QCOMPARE(m_preferences->stored(QStringLiteral("colorPickerZoomLevel")).toInt(), 5);
    QVERIFY(m_preferences->has(QStringLiteral("colorPickerTopSplitterState")));
    RgbPickerWidget second;
    second.restoreSettings();
    QCOMPARE(second.findChild<HsbSpectrumZoomWidget *>(QStringLiteral("hsbSpectrumZoomWidget"))->zoomLevel(), 5);
    QCOMPARE(second.findChild<QSlider *>(QStringLiteral("zoomSlider"))->value(), 5);
}

void TestRgbPickerWidget::storedLevelOutOfRange()
{
    // A stored level of 42 is clamped to 9 on restore, and zoomOut must still step down from there
    // to 8.
    QSettings().setValue(QStringLiteral("colorPickerZoomLevel"), 42);
    RgbPickerWidget page;
    page.restoreSettings();
    auto *zoom = page.findChild<HsbSpectrumZoomWidget *>(QStringLiteral("hsbSpectrumZoomWidget"));
    QCOMPARE(zoom->zoomLevel(), 9);
    page.zoomOut(); // and the control still moves from there
    QCOMPARE(zoom->zoomLevel(), 8);
}

void TestRgbPickerWidget::levelOutOfRangeIsClamped()
{
    // The control and the grid, given a level outside 1..9, keep the nearest
    // level: the control still zooms out from there, and the grid saves it.
    ZoomControlWidget control;
    control.setZoomRange(1, 9);
    // A level of 20 is clamped to 9, and 0 is clamped to 1. From the clamped 9, one zoomOut emits
    // a single signal carrying 8.
    control.setZoomLevel(20);
    QCOMPARE(control.zoomLevel(), 9);
    QSignalSpy levels(&control, &ZoomControlWidget::zoomLevelChanged);
    control.zoomOut();
    QCOMPARE(levels.count(), 1);
    QCOMPARE(levels.at(0).at(0).toInt(), 8);
    HsbSpectrumZoomWidget grid;
    grid.setZoomLevel(0);
    QCOMPARE(grid.zoomLevel(), 1);
    grid.setZoomLevel(12);
    QCOMPARE(grid.zoomLevel(), 9);
    QCOMPARE(grid.hueStep(), 2);
}

void TestRgbPickerWidget::greyKeepsNoHue()
{
    HsbSlidersWidget sliders;
    sliders.show();
    QVERIFY(QTest::qWaitForWindowExposed(&sliders));
    QSignalSpy colours(&sliders, &HsbSlidersWidget::colorChanged);
    // A grey has no hue: component 0 reports -1, while the hue spin box shows 0 with its degree
    // suffix. No signal is emitted.
    sliders.setColor(ZVColor(QColor(128, 128, 128)));
    QCOMPARE(colours.count(), 0);
    QCOMPARE(sliders.findChild<QSpinBox *>(QStringLiteral("hueSpinBox"))->value(), 0);
    QCOMPARE(sliders.component(0), -1);
    QCOMPARE(sliders.findChild<QSpinBox *>(QStringLiteral("hueSpinBox"))->suffix(), QStringLiteral("\u00B0"));
    auto *brightness = sliders.findChild<QSlider *>(QStringLiteral("brightnessSlider"));
    QTest::mouseClick(brightness, Qt::LeftButton, {}, QPoint(brightness->width() / 2, brightness->height() / 2));
    // Changing only brightness must keep the emitted colour a grey with hue -1 and a value equal
    // to the slider's.
    QTest::keyClick(brightness, Qt::Key_Left);
    QVERIFY(colours.count() >= 1);
    QCOMPARE(colours.last().at(0).value<ZVColor>().hue(), -1); // still a grey
    QCOMPARE(colours.last().at(0).value<ZVColor>().value(), brightness->value());
}

void TestRgbPickerWidget::shots()
{
    auto *spectrum = child<HsbSpectrumWidget>("hsbSpectrumWidget");
    // Picks a spectrum colour 60 by 30 pixels in from the gradient's top-left corner and saves a
    // shot at level 1. After eight zoom-ins and a grid pick, it saves a second shot at level 9,
    // and saveShot must return a non-empty result each time.
    QTest::mouseClick(spectrum, Qt::LeftButton, {}, spectrum->gradientRect().topLeft() + QPoint(60, 30));
    QCOMPARE(level(), 1);
    QVERIFY(!saveShot(m_page.get(), QStringLiteral("rgb-page-zoom-1")).isEmpty());
    for (int i = 0; i < 8; ++i)
        QTest::keyClick(m_page.get(), Qt::Key_Equal, Qt::ControlModifier);
    QCOMPARE(level(), 9);
    QTest::mouseClick(grid(), Qt::LeftButton, {}, grid()->cellCentre(1, 1));
    QVERIFY(!saveShot(m_page.get(), QStringLiteral("rgb-page-zoom-9")).isEmpty());
}

QTEST_MAIN(TestRgbPickerWidget)
#include "tst_rgbpickerwidget.moc"
