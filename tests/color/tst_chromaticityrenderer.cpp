/*
 * Qt Test cases for ChromaticityRenderer, reached through instance() and secondInstance(). It owns
 * the diagram and lookup images, the gamut polygon and the gradient bar, and turns ZVColor values
 * into display QColors through a cache. The anonymous-namespace helpers build Yxy whites from CCT
 * and tint. They also read back the lookup pixel a white should take its hue and saturation from,
 * using only the public mapping functions, so display colours are checked against the image by a
 * separate route. The slots cover the tint-limit ramp, CCT marks, pixel and xy mappings, default
 * colours, gamut tests and clamping, a second instance that must agree, the bounded display cache,
 * and a worker thread that must leave that cache untouched.
 */
#include "cctmath.h"
#include "chromaticityrenderer.h"
#include "colorconstants.h"
#include "swatchhelpers.h"
#include "zvcolor.h"

#include <QGuiApplication>
#include <QSet>
#include <QTest>
#include <QThread>

namespace {

// 1/1000 is looser than QColor's own HSV rounding, so colours reached by different routes still
// compare equal.
constexpr double kHsvStep = 1.0 / 1000.0; // QColor keeps HSV in 1/100 degree and 1/65535 steps

// A Yxy ZVColor at the xy of the given CCT and tint, with luminance Y.
ZVColor whiteAt(int cct, int tint, double Y = 1.0)
{
    double x = 0.0, y = 0.0;
    xyFromCctTint(cct, tint, &x, &y);
    ZVColor c;
    c.setYxyF(Y, x, y, 1.0, 0);
    return c;
}

// The lookup-image pixel a white takes its hue and saturation from, read
// here from the mapping functions and the image alone.
QColor lookupPixelOf(const ZVColor &white)
{
    const ChromaticityRenderer &r = ChromaticityRenderer::instance();
    int cct = 0, tint = 0;
    // The route is xy, then CCT and tint, then a capped tint, then a pixel. Tints beyond
    // tintLimitForCct read the pixel at the limit.
    cctTintFromXy(white.cieX(), white.cieY(), &cct, &tint);
    const QImage &lookup = r.lookupImage();
    const QPoint p = ChromaticityRenderer::pixelForCctTint(cct, std::min(tint, r.tintLimitForCct(cct)), lookup);
    return lookup.pixelColor(p);
}

ZVColor defaultGreen()
{
    // Full RGB green recast as Yxy; greenIsOutOfGamut expects it outside the white gamut.
    return ZVColor::fromRgb(0, 255, 0).toYxy(1, 0);
}

} // namespace

class TestChromaticityRenderer : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void tintLimit_data();
    void tintLimit();
    void marks();
    void mappings();
    void defaultColours();
    void defaultWhiteTakesLookupHue();
    void whitesAwayFromFourThousandKelvin_data();
    void whitesAwayFromFourThousandKelvin();
    void greenIsOutOfGamut();
    void brightWhiteIsHeldToFullValue();
    void gamutPolygon();
    void channelColours();
    void diagramHasColour();
    void secondInstanceAnswersAlike();
    void cacheIsBounded();
    void otherThreadsLeaveTheCacheAlone();
};

void TestChromaticityRenderer::tintLimit_data()
{
    QTest::addColumn<int>("cct");
    QTest::addColumn<int>("expected");
    // The limit at 2000 K; every CCT below that, negatives included, must give this same value.
    const int table0 = ChromaticityRenderer::instance().tintLimitForCct(2000);
    QTest::newRow("3100 K") << 3100 << 32767;
    QTest::newRow("6500 K") << 6500 << 32767;
    QTest::newRow("20000 K") << 20000 << 32767;
    // Worked example: at 3050 K the limit is 32767 − 1638 × 1.1 = 30965.2, truncated to 30965. At
    // 3075 K it is 32767 − 1638 × 0.55 = 31866.1, giving 31866. From 3100 K up it stays at 32767.
    QTest::newRow("3050 K ramp start") << 3050 << 30965;
    QTest::newRow("3075 K on the ramp") << 3075 << int(32767 - 1638 * (25 / 50.0 * 1.1));
    QTest::newRow("1999 K is table[0]") << 1999 << table0;
    QTest::newRow("1000 K is table[0]") << 1000 << table0;
    QTest::newRow("negative is table[0]") << -5 << table0;
}

void TestChromaticityRenderer::tintLimit()
{
    QFETCH(int, cct);
    QFETCH(int, expected);
    QCOMPARE(ChromaticityRenderer::instance().tintLimitForCct(cct), expected);
}

void TestChromaticityRenderer::marks()
{
    // Indices outside 0 to 9 all give an all-zero mark, from -1 up to 1000.
    for (int index : {10, -1, 1000}) {
        const ChromaticityRenderer::CctMark m = ChromaticityRenderer::cctMark(index);
        QCOMPARE(m.cct, 0);
        QCOMPARE(m.tickLength, 0.0);
        QVERIFY(!m.showTick && !m.showLabel && !m.labelAbove);
        QCOMPARE(m.labelDx, 0);
        QCOMPARE(m.labelDy, 0);
    }
    // Index 9 is the last valid mark, 10000 K, with tick and label drawn above.
    const ChromaticityRenderer::CctMark last = ChromaticityRenderer::cctMark(9);
    QCOMPARE(last.cct, 10000);
    QCOMPARE(last.tickLength, 1.0);
    QVERIFY(last.showTick && last.showLabel && last.labelAbove);
    const ChromaticityRenderer::CctMark second = ChromaticityRenderer::cctMark(1);
    QCOMPARE(second.cct, 2700);
    QCOMPARE(second.labelDx, -95);
    QCOMPARE(second.labelDy, -35);
    QCOMPARE(ChromaticityRenderer::cctMark(0).cct, ChromaticityRenderer::minimumCct);
}

void TestChromaticityRenderer::mappings()
{
    const QImage &image = ChromaticityRenderer::instance().diagramImage();
    QCOMPARE(image.size(), QSize(1600, 1206));
    QCOMPARE(image.format(), QImage::Format_ARGB32_Premultiplied);
    // The diagram spans x from 0.235 at the left to 0.54 at the right, and y from 0.475 at the top
    // down to 0.245 at the bottom. The far corner maps to (width, height), one past the last
    // pixel.
    QCOMPARE(ChromaticityRenderer::pixelForXy(0.235, 0.475, image), QPoint(0, 0));
    QCOMPARE(ChromaticityRenderer::pixelForXy(0.54, 0.245, image), QPoint(image.width(), image.height()));
    const QPointF topLeft = ChromaticityRenderer::xyForPixel(QPoint(0, 0), image);
    QCOMPARE(topLeft.x(), 0.235);
    QCOMPARE(topLeft.y(), 0.475);
    // Out-of-range inputs clamp: CCT 15000 lands where 11000 does, and tint 50000 where 32767
    // does.
    QCOMPARE(ChromaticityRenderer::pixelForCctTint(15000, 50000, image),
             ChromaticityRenderer::pixelForCctTint(11000, 32767, image));
    // Tint 0 is the point on the locus itself.
    QCOMPARE(ChromaticityRenderer::pixelForCct(4000, image), ChromaticityRenderer::pixelForCctTint(4000, 0, image));
    const ChromaticityRenderer &r = ChromaticityRenderer::instance();
    const QImage &lookup = r.lookupImage();
    QColor expected = lookup.pixelColor(ChromaticityRenderer::pixelForCctTint(3000, 5000, lookup));
    // colorAtCctTint returns the lookup pixel made fully opaque, so the expected colour is made
    // opaque too.
    expected.setAlpha(255);
    QCOMPARE(r.colorAtCctTint(3000, 5000), expected);
    // A tint past the top of the range gives the colour at 32767.
    QCOMPARE(r.colorAtCctTint(3000, 90000), r.colorAtCctTint(3000, 32767));
    double x = 0.0, y = 0.0;
    ChromaticityRenderer::xyForCctTint(5000, 0, &x, &y);
    QCOMPARE(ChromaticityRenderer::pixelForXy(x, y, image), ChromaticityRenderer::pixelForCct(5000, image));
    QCOMPARE(ChromaticityRenderer::displayColorForXy(x, y), ZVColor::fromxyY(x, y, 1.0, 0).toQColor());
    // The gradient has four stops, the second at 0.75.
    QCOMPARE(r.gradient().stops().size(), 4);
    QCOMPARE(r.gradient().stops().at(1).first, 0.75);
    // Only the image's size matters.
    const QImage small(160, 120, QImage::Format_RGB32);
    // A 160 × 120 image puts the far corner at (160, 120): the mapping scales only with the image
    // size.
    QCOMPARE(ChromaticityRenderer::pixelForXy(0.54, 0.245, small), QPoint(160, 120));
}

void TestChromaticityRenderer::defaultColours()
{
    const ZVColor rgb = ChromaticityRenderer::defaultRgbColor();
    QCOMPARE(rgb.spec(), ZVColor::Rgb);
    QCOMPARE(rgb.toQColor(), QColor(255, 255, 255));
    const ZVColor white = ChromaticityRenderer::defaultWhite();
    QCOMPARE(white.spec(), ZVColor::Yxy);
    QCOMPARE(white.layoutCode(), 1);
    QCOMPARE(white.profileIndex(), 0);
    QCOMPARE(white.luminance(), 1.0);
    double x = 0, y = 0;
    // The default white sits on the locus at 4000 K with luminance 1.
    xyFromCct(4000, &x, &y);
    QCOMPARE(white.cieX(), x);
    QCOMPARE(white.cieY(), y);
}

void TestChromaticityRenderer::defaultWhiteTakesLookupHue()
{
    ChromaticityRenderer &r = ChromaticityRenderer::instance();
    const ZVColor white = ChromaticityRenderer::defaultWhite();
    QVERIFY(r.isInGamut(white));
    const QColor shown = r.displayColor(white);
    // Luminance 1 shows at full value and is opaque.
    QCOMPARE(shown.valueF(), 1.0f);
    QCOMPARE(shown.alpha(), 255);
    const QColor pixel = lookupPixelOf(white);
    QVERIFY(qAbs(shown.hsvSaturationF() - pixel.hsvSaturationF()) <= kHsvStep);
    // Hue is compared only when the lookup pixel has saturation, since QColor gives an achromatic
    // colour hue -1.
    if (pixel.hsvSaturation() > 0)
        QVERIFY(qAbs(shown.hsvHueF() - pixel.hsvHueF()) <= kHsvStep);
    // swatchColor and displayColorForWhite must give the same colour displayColor gives for a
    // white.
    QCOMPARE(swatchColor(white), shown);
    QCOMPARE(r.displayColorForWhite(white), shown);
}

void TestChromaticityRenderer::whitesAwayFromFourThousandKelvin_data()
{
    QTest::addColumn<int>("cct");
    QTest::addColumn<int>("tint");
    QTest::addColumn<double>("luminance");
    QTest::addColumn<int>("hueLow");
    QTest::addColumn<int>("hueHigh");
    // Hue bands in degrees: warm whites 15 to 45, cool 190 to 230, green tint 60 to 170, magenta
    // tint 250 to 359. Luminance varies by row so the value check below means something.
    QTest::newRow("2200 K warm") << 2200 << 0 << 0.8 << 15 << 45;
    QTest::newRow("2700 K warm") << 2700 << 0 << 1.0 << 15 << 45;
    QTest::newRow("9000 K cool") << 9000 << 0 << 0.5 << 190 << 230;
    QTest::newRow("5000 K green tint") << 5000 << 30000 << 1.0 << 60 << 170;
    QTest::newRow("5000 K magenta tint") << 5000 << -30000 << 1.0 << 250 << 359;
}

void TestChromaticityRenderer::whitesAwayFromFourThousandKelvin()
{
    QFETCH(int, cct);
    QFETCH(int, tint);
    QFETCH(double, luminance);
    QFETCH(int, hueLow);
    QFETCH(int, hueHigh);
    ChromaticityRenderer &r = ChromaticityRenderer::instance();
    const ZVColor white = whiteAt(cct, tint, luminance);
    QVERIFY(r.isInGamut(white));
    const QColor shown = r.displayColor(white);
    const QColor pixel = lookupPixelOf(white);
    // Saturation must exceed 0.03, so the hue checks are not passed by a near-grey.
    QVERIFY2(shown.hsvSaturationF() > 0.03f, qPrintable(QString::number(shown.hsvSaturationF())));
    QVERIFY(qAbs(shown.hsvSaturationF() - pixel.hsvSaturationF()) <= kHsvStep);
    QVERIFY(qAbs(shown.hsvHueF() - pixel.hsvHueF()) <= kHsvStep);
    QVERIFY2(shown.hsvHue() >= hueLow && shown.hsvHue() <= hueHigh, qPrintable(QString::number(shown.hsvHue())));
    // The HSV value must follow the white's luminance, for example 0.5 for the 9000 K row.
    QVERIFY(qAbs(shown.valueF() - luminance) <= kHsvStep);
}

void TestChromaticityRenderer::greenIsOutOfGamut()
{
    ChromaticityRenderer &r = ChromaticityRenderer::instance();
    const ZVColor green = defaultGreen();
    QCOMPARE(green.spec(), ZVColor::Yxy);
    QVERIFY(!r.isInGamut(green));
    // Out of gamut, displayColor falls back to the colour's own toQColor, here pure green.
    QCOMPARE(r.displayColor(green), green.toQColor());
    QCOMPARE(r.displayColor(green), QColor(0, 255, 0));
    // Clamping keeps spec, layout and luminance and only moves x and y inside the gamut polygon.
    const ZVColor clamped = r.clampToGamut(green);
    QCOMPARE(clamped.spec(), ZVColor::Yxy);
    QCOMPARE(clamped.layoutCode(), 1);
    QCOMPARE(clamped.luminance(), green.luminance());
    QVERIFY(r.gamutXy().contains(QPointF(clamped.cieX(), clamped.cieY())));
    QVERIFY(r.isInGamut(clamped));
    QVERIFY(r.isInGamut(ZVColor::fromxyY(0.3, 0.6, 0.0, 0))); // black is always in
}

void TestChromaticityRenderer::brightWhiteIsHeldToFullValue()
{
    // Y above 1 (a bright Yxy white) would make an invalid framework colour.
    ChromaticityRenderer &r = ChromaticityRenderer::instance();
    const QColor shown = r.displayColor(whiteAt(3500, 0, 1.8));
    QVERIFY(shown.isValid());
    QCOMPARE(shown.valueF(), 1.0f);
    // Y 1.8 is held to value 1 and keeps the same hue as Y 1.0.
    QCOMPARE(shown.hsvHueF(), r.displayColor(whiteAt(3500, 0, 1.0)).hsvHueF());
}

void TestChromaticityRenderer::gamutPolygon()
{
    const ChromaticityRenderer &r = ChromaticityRenderer::instance();
    // 801 upper + 102 at 2000 K + 801 lower + 102 at 10000 K.
    QCOMPARE(r.gamutXy().size(), 1806);
    // gamutPixels holds the same polygon in diagram pixels, one entry per xy point.
    QCOMPARE(r.gamutPixels().size(), r.gamutXy().size());
    const QImage &image = r.diagramImage();
    const QPoint locus = ChromaticityRenderer::pixelForCct(5000, image);
    QVERIFY(r.containsPixel(locus));
    // (0, 0) is the top-left corner, outside the gamut, so its nearest gamut pixel must be one of
    // the polygon's own points.
    QVERIFY(!r.containsPixel(QPoint(0, 0)));
    const QPoint nearest = r.nearestGamutPixel(QPoint(0, 0));
    QVERIFY(r.gamutPixels().contains(nearest));
    // A polygon point is its own nearest point.
    QCOMPARE(r.nearestGamutPixel(r.gamutPixels().at(10)), r.gamutPixels().at(10));
    // A point inside the gamut is returned unchanged by clampXyToGamut.
    QCOMPARE(r.clampXyToGamut(QPointF(0.38, 0.38)), QPointF(0.38, 0.38));
}

void TestChromaticityRenderer::channelColours()
{
    ChromaticityRenderer &r = ChromaticityRenderer::instance();
    // With origin 0 the colour takes the plain RGB path, so the display colour equals toQColor.
    const ZVColor levels = ZVColor::fromNchannelF({1.0, 0.9, 0.4, 0.1}, 1, 0, false);
    QCOMPARE(levels.origin(), 0u);
    QCOMPARE(r.displayColor(levels), levels.toQColor());

    ZVColor dark = ZVColor::fromNchannelF({1.0, 0.0, 0.0, 0.0, 0.0}, 3, 0, false);
    // Origin 1 sends even a channel colour down the white path, which returns an HSV QColor. These
    // levels give value 0.
    dark.setOrigin(1);
    QCOMPARE(dark.origin(), 1u);
    const QColor shown = r.displayColor(dark);
    QCOMPARE(shown.spec(), QColor::Hsv); // the white path, not the Rgb form
    QCOMPARE(shown.valueF(), 0.0f);

    // A white-made channel colour near the locus is shown as a white.
    ZVColor bright = whiteAt(2700, 0).toNchannel(3, 0, 1);
    bright.setOrigin(1);
    QCOMPARE(bright.spec(), ZVColor::Nchannel);
    const QColor shownBright = r.displayColor(bright);
    QCOMPARE(shownBright.spec(), QColor::Hsv);
    QVERIFY(shownBright.hsvSaturationF() > 0.03f);
    // Asking for Rgb mode bypasses the white path and gives toQColor.
    QCOMPARE(r.displayColorForMode(bright, ZVColor::Rgb), bright.toQColor());
}

void TestChromaticityRenderer::diagramHasColour()
{
    const ChromaticityRenderer &r = ChromaticityRenderer::instance();
    const QImage &diagram = r.diagramImage();
    const QImage &lookup = r.lookupImage();
    // Writes diagram.png and lookup.png to the working directory; a failed write fails the test.
    QVERIFY(diagram.save(QStringLiteral("diagram.png")));
    QVERIFY(lookup.save(QStringLiteral("lookup.png")));
    QSet<QRgb> colours;
    // Every seventh pixel in each direction is sampled, 229 × 173 = 39617 samples, and they must
    // hold more than 2000 distinct colours.
    for (int y = 0; y < diagram.height(); y += 7) {
        for (int x = 0; x < diagram.width(); x += 7)
            colours.insert(diagram.pixel(x, y));
    }
    QVERIFY2(colours.size() > 2000, qPrintable(QString::number(colours.size())));
    for (const QImage *image : {&diagram, &lookup}) {
        // Grey level of the 4000 K locus pixel; each opaque corner below must be darker than it.
        const int strip = qGray(image->pixel(ChromaticityRenderer::pixelForCct(4000, *image)));
        // The top-right corner (x 0.54, y 0.475) lies beyond the spectral locus.
        QCOMPARE(qAlpha(image->pixel(image->width() - 1, 0)), 0);
        // Top-left, bottom-left and bottom-right corners, all inside the drawn area and opaque.
        const QPoint corners[] = {{0, 0}, {0, image->height() - 1}, {image->width() - 1, image->height() - 1}};
        for (const QPoint &corner : corners) {
            QCOMPARE(qAlpha(image->pixel(corner)), 255);
            QVERIFY2(strip > qGray(image->pixel(corner)),
                     qPrintable(QStringLiteral("%1 vs %2").arg(strip).arg(qGray(image->pixel(corner)))));
        }
    }
    // The gradient bar runs from cool blue to warm orange.
    const QImage &bar = r.gradientBar();
    QCOMPARE(bar.size(), QSize(1600, 10));
    // The left end is bluish, with blue no more than 60 below red. The right end is full red with
    // blue under 120.
    QVERIFY(qBlue(bar.pixel(2, 5)) > qRed(bar.pixel(2, 5)) - 60);
    QCOMPARE(QColor(bar.pixel(bar.width() - 1, 5)).red(), 255);
    QVERIFY(qBlue(bar.pixel(bar.width() - 1, 5)) < 120);
}

void TestChromaticityRenderer::secondInstanceAnswersAlike()
{
    ChromaticityRenderer &first = ChromaticityRenderer::instance();
    ChromaticityRenderer &second = ChromaticityRenderer::secondInstance();
    // Separate objects with separate pixel buffers, yet the test requires equal images, gamut,
    // tint limits and display answers.
    QVERIFY(&first != &second);
    QVERIFY(first.diagramImage().constBits() != second.diagramImage().constBits());
    QVERIFY(first.lookupImage().constBits() != second.lookupImage().constBits());
    QCOMPARE(second.diagramImage(), first.diagramImage());
    QCOMPARE(second.lookupImage(), first.lookupImage());
    QCOMPARE(second.gamutXy(), first.gamutXy());
    // 1900 to 3200 K in 10 K steps covers the clamp below 2000 K and the whole ramp up to 3100 K.
    for (int cct = 1900; cct <= 3200; cct += 10)
        QCOMPARE(second.tintLimitForCct(cct), first.tintLimitForCct(cct));
    // Samples: the default white, a dim tinted white, the out-of-gamut green, and an RGB colour
    // with alpha 128.
    const ZVColor samples[] = {ChromaticityRenderer::defaultWhite(), whiteAt(2500, 1000, 0.4), defaultGreen(),
                               ZVColor::fromRgb(10, 20, 30, 128)};
    for (const ZVColor &c : samples) {
        QCOMPARE(second.displayColor(c), first.displayColor(c));
        QCOMPARE(second.isInGamut(c), first.isInGamut(c));
    }
}

void TestChromaticityRenderer::cacheIsBounded()
{
    ChromaticityRenderer &r = ChromaticityRenderer::instance();
    const ZVColor base = whiteAt(3300, 2000, 0.9);
    const QColor before = r.displayColor(base);
    // A long fade: every frame a new luminance, hence a new colour.
    const int frames = 3 * ColorConstants::kDisplayCacheGeneration;
    for (int i = 0; i < frames; ++i)
        r.displayColor(whiteAt(3300, 2000, double(i) / frames));
    QVERIFY2(r.displayCacheSize() <= 2 * ColorConstants::kDisplayCacheGeneration,
             qPrintable(QString::number(r.displayCacheSize())));
    QVERIFY(r.displayCacheSize() > 0);
    QCOMPARE(r.displayColor(base), before); // evicted and recomputed alike
}

void TestChromaticityRenderer::otherThreadsLeaveTheCacheAlone()
{
    ChromaticityRenderer &r = ChromaticityRenderer::instance();
    r.displayColor(ChromaticityRenderer::defaultWhite());
    // Cache size once the main thread has cached the default white.
    const int cached = r.displayCacheSize();
    QList<QColor> fromWorker;
    // The lambda captures by reference; fromWorker is read only after wait() has returned.
    QThread *worker = QThread::create([&] {
        for (int i = 0; i < 50; ++i)
            fromWorker.append(r.displayColor(whiteAt(6000, -100 * i, 0.5)));
    });
    worker->start();
    // Waits up to 60 seconds; the thread object is deleted only after the thread has finished.
    QVERIFY(worker->wait(60000));
    delete worker;
    // The worker's 50 new colours must not change the cache size, and each must match what the
    // main thread computes.
    QCOMPARE(r.displayCacheSize(), cached);
    for (int i = 0; i < 50; ++i)
        QCOMPARE(fromWorker.at(i), r.displayColor(whiteAt(6000, -100 * i, 0.5)));
}

// With QtGui included, QTEST_MAIN creates a QGuiApplication before running the slots.
QTEST_MAIN(TestChromaticityRenderer)
#include "tst_chromaticityrenderer.moc"
