/*
 * Qt Test cases for ZVColorPickerWidget on its own: which page a colour goes to, the four
 * swatches, opacity, intensity and the channel panels. init clears the shared swatches and builds
 * a fresh, shown and active body for each case, and cleanup destroys it, so each case starts from
 * a first body. Colours are placed with setColor, and each case checks the pickerSetOnSetColor,
 * mainColorChanged and clearPreviousSelection signals or the state of the swatches and sliders.
 * whiteChannels gives a channel colour with origin 1, which setColor places on the White page.
 */
#include "chromaticityrenderer.h"
#include "colorviewwidget.h"
#include "dmxsliderswidget.h"
#include "hsbspectrumwidget.h"
#include "nchannelpickerwidget.h"
#include "percentsliderwidgets.h"
#include "pickertestsupport.h"
#include "rgbpickerwidget.h"
#include "screenshot.h"
#include "whitepickerwidget.h"
#include "zvcolorlibraryroles.h"
#include "zvcolorpickerwidget.h"

#include <QSignalSpy>
#include <QSlider>
#include <QStackedWidget>

#include <cmath>

using ZVColorPickerLib::ColorViewWidget;
using ZVColorPickerLib::HsbSpectrumWidget;
using ZVColorPickerLib::NChannelPickerWidget;
using ZVColorPickerLib::ZVColorPickerWidget;

namespace {

// Builds a channel colour with origin 1; setColor places it on page 1 with the channel flag set.
ZVColor whiteChannels()
{
    ZVColor colour = ZVColor::fromNchannelF({1.0, 0.9, 0.8, 0.5}, 1, 0, false);
    colour.setOrigin(1);
    return colour;
}

} // namespace

// The picker body: which page a colour goes to, the swatches and their
// stores, opacity and intensity, and the comparison shortcuts.
class TestZVColorPickerWidget : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase() { m_preferences = startPickerTest(); }
    void init();
    // Destroys the body after each case, so init always builds a new one.
    void cleanup() { m_body.reset(); }
    void firstBodySeedsSwatches();
    void colourGoesToItsPage_data();
    void colourGoesToItsPage();
    void yxyMovesIntensitySlider();
    void invalidColourSwitchesNoPage();
    void opaqueOnlyReportsAlpha255();
    void pageColourTakesOpacity();
    void comparison2ByClickAndShortcut_data();
    void comparison2ByClickAndShortcut();
    void switchingPagesRestoresSwatches();
    void intensityOnRgbPageChangesNothing();
    void intensityOnWhitePage();
    void channelPanelColour();

private:
    QPair<ZVColor, QString> libraryColour(int row) const;
    std::unique_ptr<TestPreferences> m_preferences;
    std::unique_ptr<ZVColorPickerWidget> m_body;
};

void TestZVColorPickerWidget::init()
{
    // Reset first, so the new body seeds the swatches the way a first body does;
    // firstBodySeedsSwatches relies on this.
    ZVColorPickerWidget::resetSharedSwatches();
    m_body = std::make_unique<ZVColorPickerWidget>();
    m_body->resize(849, 560);
    m_body->show();
    // Waits for an active window, since the key clicks and the Ctrl+2 shortcut need keyboard
    // focus.
    QVERIFY(QTest::qWaitForWindowActive(m_body.get()));
}

// Reads a row of the preset "Basics" list, giving its colour and uid.
QPair<ZVColor, QString> TestZVColorPickerWidget::libraryColour(int row) const
{
    const QModelIndex basics = ZVColorLibrary::instance()->findList(QStringLiteral("Basics"));
    const QModelIndex entry = ZVColorLibrary::instance()->index(row, 0, basics);
    return {entry.data(ZVColorLibraryRoles::ColorRole).value<ZVColor>(),
            entry.data(ZVColorLibraryRoles::UidRole).toString()};
}

void TestZVColorPickerWidget::firstBodySeedsSwatches()
{
    QCOMPARE(m_body->currentPage(), 0);
    for (int i = 1; i < 4; ++i)
        QCOMPARE(m_body->swatch(i)->color(), ChromaticityRenderer::defaultRgbColor());
    QCOMPARE(m_body->swatch(0)->color(), m_body->rgbPage()->color());
    QVERIFY(m_body->swatch(0)->isMainSwatch());
    QVERIFY(m_body->swatch(0)->isSelected());
    m_body->showWhitePage();
    for (int i = 1; i < 4; ++i)
        QCOMPARE(m_body->swatch(i)->color().toString(), ChromaticityRenderer::defaultWhite().toString());
}

void TestZVColorPickerWidget::colourGoesToItsPage_data()
{
    QTest::addColumn<QString>("colour");
    QTest::addColumn<int>("page");
    QTest::addColumn<bool>("isNChannel");
    // Origin 0 marks channels of the RGB page, so this row expects page 0 with the channel flag
    // set.
    ZVColor rgbChannels = ZVColor::fromNchannelF({1.0, 0.2, 0.4, 0.6}, 1, 0, false);
    QTest::newRow("Hsv") << ZVColor::fromHsv(200, 180, 160).toString() << 0 << false;
    QTest::newRow("Rgb") << ZVColor::fromRgb(1, 2, 3).toString() << 0 << false;
    QTest::newRow("Yxy") << ZVColor::fromxyY(0.40, 0.39, 0.6).toString() << 1 << false;
    QTest::newRow("channels of the RGB page") << rgbChannels.toString() << 0 << true;
    QTest::newRow("channels of the White page") << whiteChannels().toString() << 1 << true;
}

void TestZVColorPickerWidget::colourGoesToItsPage()
{
    QFETCH(QString, colour);
    QFETCH(int, page);
    QFETCH(bool, isNChannel);
    // The data table carries colours as strings, rebuilt here with the string constructor.
    const ZVColor given = ZVColor(colour);
    // Panels hidden: only a channel colour asks for them.
    m_body->setNChannelPickerVisible(false);
    // Start on the other page.
    if (page == 0)
        m_body->showWhitePage();
    QSignalSpy placed(m_body.get(), &ZVColorPickerWidget::pickerSetOnSetColor);
    QSignalSpy main(m_body.get(), &ZVColorPickerWidget::mainColorChanged);
    m_body->setColor(given, QString());
    QCOMPARE(m_body->currentPage(), page);
    QCOMPARE(placed.count(), 1);
    QCOMPARE(placed.at(0).at(0).toInt(), page);
    QCOMPARE(placed.at(0).at(1).toBool(), isNChannel);
    QCOMPARE(main.count(), 1);
    // Swatch 0 shows Rgb on page 0 and Yxy on page 1.
    QCOMPARE(m_body->swatch(0)->displaySpec(), page == 0 ? int(ZVColor::Rgb) : int(ZVColor::Yxy));
    // The page's channel panel holds an Nchannel colour even while hidden and even for a colour
    // that had no channels.
    QCOMPARE(m_body->nChannelPanel(page)->color().spec(), ZVColor::Nchannel);
}

void TestZVColorPickerWidget::yxyMovesIntensitySlider()
{
    m_body->setColor(ZVColor::fromxyY(0.40, 0.39, 0.6), QString());
    // Luminance 0.6 maps to floor(0.6 * 255 + 0.5) = floor(153.5) = 153.
    QCOMPARE(m_body->intensitySlider()->value(), int(std::floor(0.6 * 255 + 0.5)));
    QVERIFY(!m_body->intensitySlider()->isHidden());
    m_body->showRgbPage();
    // The intensity slider belongs to the White page only.
    QVERIFY(m_body->intensitySlider()->isHidden());
}

void TestZVColorPickerWidget::invalidColourSwitchesNoPage()
{
    QSignalSpy placed(m_body.get(), &ZVColorPickerWidget::pickerSetOnSetColor);
    QSignalSpy main(m_body.get(), &ZVColorPickerWidget::mainColorChanged);
    // An invalid colour switches no page and emits no pickerSetOnSetColor, but mainColorChanged
    // still fires once with the invalid colour.
    m_body->setColor(ZVColor(), QString());
    QCOMPARE(m_body->currentPage(), 0);
    QCOMPARE(placed.count(), 0);
    QCOMPARE(main.count(), 1);
    QVERIFY(!main.at(0).at(0).value<ZVColor>().isValid());
}

void TestZVColorPickerWidget::opaqueOnlyReportsAlpha255()
{
    m_body->setOpaqueOnly(true);
    QSignalSpy main(m_body.get(), &ZVColorPickerWidget::mainColorChanged);
    // Alpha 100 is given, yet with opaque only on the reported colour has alpha 255.
    m_body->setColor(ZVColor::fromRgb(10, 20, 30, 100), QString());
    QCOMPARE(main.last().at(0).value<ZVColor>().alpha(), 255);
    // Made on a channel panel.
    m_body->setNChannelPickerVisible(true);
    // PageDown on the first channel slider changes the colour from the panel; the result must stay
    // opaque.
    QTest::keyClick(m_body->nChannelPanel(0)->sliders()->slider(0)->slider(), Qt::Key_PageDown);
    QCOMPARE(main.last().at(0).value<ZVColor>().alpha(), 255);
    QCOMPARE(m_body->swatch(0)->color().alpha(), 255);
}

void TestZVColorPickerWidget::pageColourTakesOpacity()
{
    m_body->setColor(ZVColor::fromRgb(10, 20, 30, 100), QString());
    QCOMPARE(m_body->opacitySlider()->value(), 100);
    // The slider showed alpha 100; it is moved to 180 before the spectrum click, so the new colour
    // carries 180.
    m_body->opacitySlider()->setValue(180);
    QSignalSpy main(m_body.get(), &ZVColorPickerWidget::mainColorChanged);
    QSignalSpy cleared(m_body.get(), &ZVColorPickerWidget::clearPreviousSelection);
    auto *spectrum = m_body->rgbPage()->findChild<HsbSpectrumWidget *>();
    QVERIFY(spectrum);
    QTest::mouseClick(spectrum, Qt::LeftButton, {}, spectrum->gradientRect().center());
    QCOMPARE(main.count(), 1);
    // One spectrum click gives one clearPreviousSelection and one mainColorChanged.
    QCOMPARE(cleared.count(), 1);
    QCOMPARE(main.at(0).at(0).value<ZVColor>().alpha(), 180);
}

void TestZVColorPickerWidget::comparison2ByClickAndShortcut_data()
{
    QTest::addColumn<bool>("shortcut");
    QTest::newRow("click") << false;
    QTest::newRow("CTRL+2") << true;
}

void TestZVColorPickerWidget::comparison2ByClickAndShortcut()
{
    QFETCH(bool, shortcut);
    const auto [colour, uid] = libraryColour(2);
    // A non-empty uid makes the uid comparison below meaningful.
    QVERIFY(!uid.isEmpty());
    m_body->swatch(2)->setColor(colour, uid);
    QSignalSpy main(m_body.get(), &ZVColorPickerWidget::mainColorChanged);
    if (shortcut)
        QTest::keyClick(m_body.get(), Qt::Key_2, Qt::ControlModifier);
    else
        QTest::mouseClick(m_body->swatch(2), Qt::LeftButton);
    QCOMPARE(main.count(), 1);
    QCOMPARE(main.at(0).at(0).value<ZVColor>(), colour);
    QCOMPARE(main.at(0).at(1).toString(), uid);
    // The chosen comparison colour and its uid move into swatch 0 and the RGB page, and swatch 2
    // keeps it.
    QCOMPARE(m_body->swatch(0)->color(), colour);
    QCOMPARE(m_body->swatch(2)->color(), colour);
    QCOMPARE(m_body->rgbPage()->color(), colour);
}

void TestZVColorPickerWidget::switchingPagesRestoresSwatches()
{
    const auto [colour, uid] = libraryColour(1);
    m_body->setColor(colour, uid);
    m_body->swatch(1)->setColor(ZVColor::fromRgb(1, 2, 3, 200), QString());
    m_body->swatch(3)->setColor(libraryColour(3).first, libraryColour(3).second);
    QList<ZVColor> colours;
    QStringList texts;
    for (int i = 0; i < 4; ++i) {
        colours << m_body->swatch(i)->color();
        texts << m_body->swatch(i)->uidText();
    }
    QCOMPARE(texts.at(0), uid);
    m_body->showWhitePage();
    QCOMPARE(m_body->currentPage(), 1);
    // Changed on the White page, this opacity must not leak back; after returning to the RGB page,
    // the slider again equals swatch 0's alpha.
    m_body->opacitySlider()->setValue(7);
    m_body->showRgbPage();
    for (int i = 0; i < 4; ++i) {
        QCOMPARE(m_body->swatch(i)->color(), colours.at(i));
        QCOMPARE(m_body->swatch(i)->uidText(), texts.at(i));
    }
    QCOMPARE(m_body->opacitySlider()->value(), colours.at(0).alpha());
}

void TestZVColorPickerWidget::intensityOnRgbPageChangesNothing()
{
    QSignalSpy main(m_body.get(), &ZVColorPickerWidget::mainColorChanged);
    auto *slider = m_body->intensitySlider()->findChild<QSlider *>();
    QVERIFY(slider);
    // On the RGB page the intensity slider is hidden, and moving it emits nothing.
    QTest::keyClick(slider, Qt::Key_PageDown);
    QCOMPARE(main.count(), 0);
}

void TestZVColorPickerWidget::intensityOnWhitePage()
{
    m_body->setColor(ZVColor::fromxyY(0.40, 0.39, 1.0), QString());
    QSignalSpy main(m_body.get(), &ZVColorPickerWidget::mainColorChanged);
    auto *slider = m_body->intensitySlider()->findChild<QSlider *>();
    // From luminance 1.0, PageDown lowers the slider; the emitted luminance matches slider / 255
    // to within 1e-3.
    QTest::keyClick(slider, Qt::Key_PageDown);
    QCOMPARE(main.count(), 1);
    const double Y = main.at(0).at(0).value<ZVColor>().luminance();
    QVERIFY(std::abs(Y - m_body->intensitySlider()->value() / 255.0) < 1e-3);
    QVERIFY(Y < 1.0);
}

void TestZVColorPickerWidget::channelPanelColour()
{
    m_body->setNChannelPickerVisible(true);
    m_body->setColor(whiteChannels(), QString());
    QCOMPARE(m_body->currentPage(), 1);
    QSignalSpy main(m_body.get(), &ZVColorPickerWidget::mainColorChanged);
    QSignalSpy cleared(m_body.get(), &ZVColorPickerWidget::clearPreviousSelection);
    // A channel edit on the White page gives one clear and one main signal, and swatch 0 keeps its
    // Yxy display.
    QTest::keyClick(m_body->nChannelPanel(1)->sliders()->slider(0)->slider(), Qt::Key_PageDown);
    QCOMPARE(main.count(), 1);
    QCOMPARE(cleared.count(), 1);
    QCOMPARE(m_body->swatch(0)->displaySpec(), int(ZVColor::Yxy));
    // Saves an image of the body showing the White page with its channel panel.
    saveShot(m_body.get(), QStringLiteral("white-page-with-channels"));
}

QTEST_MAIN(TestZVColorPickerWidget)
#include "tst_zvcolorpickerwidget.moc"
