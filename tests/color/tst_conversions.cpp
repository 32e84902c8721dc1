#include "cctmath.h"
#include "colorprofilecatalog.h"
#include "colorprofiledatabase.h"
#include "dmxoutput.h"
#include "levelsolver.h"
#include "zvcolor.h"

#include <QTest>

#include <functional>
#include <thread>
#include <utility>

Q_DECLARE_METATYPE(ZVColor::Spec)

namespace {

// Profiles whose channels mix colours (not single-channel or white-only).
bool isColourProfile(int index)
{
    const int layout = ColorProfileCatalog::profileLayout(index);
    return layout != 4 && (layout < 7 || layout > 11);
}

QList<double> levelsOf(const ZVColor &c)
{
    QList<double> levels;
    c.nchannelLevelsF(levels);
    levels.removeFirst(); // alpha
    return levels;
}

// Composes when its thread ends, after the thread's other objects are gone.
struct ComposingAtThreadEnd
{
    ZVColor layer;
    ZVColor base;
    ZVColor *result = nullptr;
    ~ComposingAtThreadEnd()
    {
        if (result)
            *result = ZVColor::compose(layer, base, 24, 0.5);
    }
};

} // namespace

class TestConversions : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void purePrimary_data();
    void purePrimary();
    void primaryBetweenProfiles();
    void whitePointRgbw_data();
    void whitePointRgbw();
    void roundTripEveryProfile_data();
    void roundTripEveryProfile();
    void storedLevelsAndBytes_data();
    void storedLevelsAndBytes();
    void origin();
    void toYxyOfYxy();
    void whiteLayouts_data();
    void whiteLayouts();
    void fourWhites_data();
    void fourWhites();
    void compose_data();
    void compose();
    void composeAlpha_data();
    void composeAlpha();
    void composeLevels();
    void composeRepeatedGivesTheSameColour();
    void composeKeepsManyCompositionsApart();
    void composeWhileAThreadEnds();
    void composeRepeatedRefusalLogsEachTime_data();
    void composeRepeatedRefusalLogsEachTime();
    void badInputNeverNaN();
};

void TestConversions::initTestCase()
{
    QVERIFY(ColorProfileDatabase::instance());
}

void TestConversions::purePrimary_data()
{
    QTest::addColumn<int>("profile");
    QTest::addColumn<int>("channel");
    for (int profile : {0, 5, 12, 13, 1, 2, 33, 52, 53})
        for (int channel = 0; channel < 3; ++channel)
            QTest::addRow("profile %d channel %d", profile, channel) << profile << channel;
}

// A colour at one of the target's own primaries solves to that channel alone.
void TestConversions::purePrimary()
{
    QFETCH(int, profile);
    QFETCH(int, channel);
    const int layout = ColorProfileCatalog::profileLayout(profile);
    const int n = channelCountForLayout(layout);
    const ColorProfile *p = ColorProfileDatabase::instance()->profile(profile, layout, 1);
    const double sum = p->primariesX()[channel] + p->primariesY()[channel] + p->primariesZ()[channel];
    const double triple[3] = {0.8, p->primariesX()[channel] / sum, p->primariesY()[channel] / sum};
    QList<double> levels(n, 0.0);
    solveChannelLevels(triple, levels, layout, profile, 1, true, PrimaryProximity {});
    for (int k = 0; k < n; ++k)
        QVERIFY2(qAbs(levels[k] - (k == channel ? 0.8 : 0.0)) < 1e-6,
                 qPrintable(QStringLiteral("channel %1: %2").arg(k).arg(levels[k])));
}

// Full red of the default profile lands on the red channel of a fixture
// whose red sits elsewhere: the primary hint pulls it there.
void TestConversions::primaryBetweenProfiles()
{
    for (int profile : {5, 12, 19, 33}) {
        const int layout = ColorProfileCatalog::profileLayout(profile);
        const ZVColor n = ZVColor::fromRgb(255, 0, 0).toNchannel(layout, profile, 1);
        QCOMPARE(n.spec(), ZVColor::Nchannel);
        const QList<double> levels = levelsOf(n);
        QVERIFY2(levels[0] > 0.99, qPrintable(QString::number(levels[0])));
        for (int k = 1; k < levels.size(); ++k)
            QVERIFY2(levels[k] < 1e-6, qPrintable(QStringLiteral("profile %1 channel %2: %3").arg(profile).arg(k).arg(levels[k])));
    }
}

void TestConversions::whitePointRgbw_data()
{
    QTest::addColumn<int>("profile");
    for (int profile : {3, 12, 15, 19, 53})
        QTest::addRow("profile %d", profile) << profile;
}

// D65 white on an RGBW fixture: the mix has the white point's chromaticity
// (within 0.001 in x and y) and uses the white emitter.
void TestConversions::whitePointRgbw()
{
    QFETCH(int, profile);
    const ZVColor white = ZVColor::fromxyY(0.3127, 0.3290, 1.0, 0);
    for (int variant : {0, 1}) {
        const ZVColor n = white.toNchannel(3, profile, variant);
        QCOMPARE(n.levelCount(), 4u);
        const QList<double> levels = levelsOf(n);
        const ColorProfile *p = ColorProfileDatabase::instance()->profile(profile, 3, variant);
        // The stored levels are the solved mix of light.
        double X = 0, Y = 0, Z = 0;
        for (int k = 0; k < 4; ++k) {
            X += levels[k] * p->primariesX()[k];
            Y += levels[k] * p->primariesY()[k];
            Z += levels[k] * p->primariesZ()[k];
        }
        QVERIFY(qAbs(X / (X + Y + Z) - 0.3127) < 1e-3);
        QVERIFY(qAbs(Y / (X + Y + Z) - 0.3290) < 1e-3);
        // The brightest mix: one channel full, the white one lit unless it
        // has no light (profile 15's plain white).
        QVERIFY(qAbs(*std::max_element(levels.begin(), levels.end()) - 1.0) < 1e-6);
        if (p->primariesY()[3] > 0)
            QVERIFY(levels[3] > 0.5);
    }
}

void TestConversions::roundTripEveryProfile_data()
{
    QTest::addColumn<int>("profile");
    for (int profile = 0; profile < 55; ++profile) {
        if (isColourProfile(profile) && ColorProfileCatalog::responseCurve(profile) == 0)
            QTest::addRow("profile %d", profile) << profile;
    }
}

// Rgb -> Nchannel -> Rgb for colours inside the gamut of every fixture
// without a response curve: every component returns within 0.02 (RGB is
// solved in the default profile). A fixture with a response curve stores the
// mix of light as its levels and reading them back applies the curve again,
// so there the conversion is no round trip (storedLevelsAndBytes).
void TestConversions::roundTripEveryProfile()
{
    QFETCH(int, profile);
    const int layout = ColorProfileCatalog::profileLayout(profile);
    const QList<QList<double>> colours {{1, 1, 1}, {0.5, 0.5, 0.5}, {0.9, 0.6, 0.5}, {0.4, 0.6, 0.8},
                                        {0.5, 0.8, 0.5}, {0.7, 0.5, 0.8}};
    for (int variant : {0, 1}) {
        for (const QList<double> &c : colours) {
            const ZVColor rgb = ZVColor::fromRgbF(c[0], c[1], c[2], 1.0, 0);
            const ZVColor n = rgb.toNchannel(layout, profile, variant);
            QCOMPARE(n.spec(), ZVColor::Nchannel);
            const ZVColor back = n.toRgb();
            QCOMPARE(back.spec(), ZVColor::Rgb);
            const QString where = QStringLiteral("variant %1 colour %2,%3,%4 -> %5,%6,%7")
                                      .arg(variant).arg(c[0]).arg(c[1]).arg(c[2])
                                      .arg(back.redF()).arg(back.greenF()).arg(back.blueF());
            QVERIFY2(qAbs(back.redF() - c[0]) < 0.02 && qAbs(back.greenF() - c[1]) < 0.02
                         && qAbs(back.blueF() - c[2]) < 0.02, qPrintable(where));
        }
    }
}

void TestConversions::storedLevelsAndBytes_data()
{
    QTest::addColumn<int>("profile");
    QTest::addColumn<double>("red");
    QTest::addColumn<double>("level");
    QTest::addColumn<int>("byte");
    QTest::addColumn<int>("word");
    // Worked by hand. The red level is the peak of the colour's levels after
    // the response curve of its profile, times the solver's full red:
    // - curve 0 leaves a level as it is: half red stores 2147483648 / 4294967295,
    //   which gives byte round(127.50000003) = 128 and word trunc(32767.5) = 32767;
    // - curve 1 takes x = trunc(0.5 x 65535) = 32767 to the float
    //   1.674e-18 x^4 - 2.11838e-13 x^3 + 1.4257e-5 x^2 + 0.065828 x - 4.8488e-5
    //   = 17458.865, over 65516 that is 0.266482; byte round(67.953) = 68,
    //   word trunc(17463.93) = 17463. Full red gives 65516.77, held at 65516: 1.
    // Bytes and words go through the linear output curve.
    for (int profile : {0, 3, 7, 12}) {
        const bool curved = profile == 7 || profile == 12;
        QTest::addRow("profile %d, half red", profile)
            << profile << 0.5 << (curved ? 0.2664824659 : 0.5) << (curved ? 68 : 128) << (curved ? 17463 : 32767);
        QTest::addRow("profile %d, full red", profile) << profile << 1.0 << 1.0 << 255 << 65535;
    }
}

// Red of a fixture's own profile converted to its layout: the levels stored
// are the solved mix of light, and the bytes sent are those levels.
void TestConversions::storedLevelsAndBytes()
{
    QFETCH(int, profile);
    QFETCH(double, red);
    QFETCH(double, level);
    QFETCH(int, byte);
    QFETCH(int, word);
    const int layout = ColorProfileCatalog::profileLayout(profile);
    const bool curved = ColorProfileCatalog::responseCurve(profile) == 1;
    QCOMPARE(curved, profile == 7 || profile == 12);
    const int n = channelCountForLayout(layout);
    const ZVColor rgb = ZVColor::fromRgbF(red, 0.0, 0.0, 1.0, profile);
    const ZVColor converted = rgb.toNchannel(layout, profile, ColorProfileDatabase::kPlainVariant);
    QCOMPARE(converted.spec(), ZVColor::Nchannel);
    QCOMPARE(converted.levelCount(), quint32(n));
    const QList<double> levels = levelsOf(converted);
    QVERIFY2(qAbs(levels[0] - level) < 1e-6, qPrintable(QString::number(levels[0], 'g', 10)));
    for (int k = 1; k < n; ++k)
        QVERIFY2(levels[k] < 1e-6, qPrintable(QStringLiteral("channel %1: %2").arg(k).arg(levels[k])));

    QByteArray bytes(n, '\x55');
    converted.toDmxBytes(reinterpret_cast<quint8 *>(bytes.data()), 1, 0);
    QCOMPARE(int(quint8(bytes[0])), byte);
    for (int k = 1; k < n; ++k)
        QCOMPARE(int(quint8(bytes[k])), 0);
    QByteArray words(2 * n, '\x55');
    converted.toDmxBytes(reinterpret_cast<quint8 *>(words.data()), 2, 0);
    QCOMPARE((int(quint8(words[0])) << 8) | int(quint8(words[1])), word);
}

void TestConversions::origin()
{
    const ZVColor fromYxy = ZVColor::fromxyY(0.4, 0.4, 0.5, 0).toNchannel(3, 12, 1);
    QCOMPARE(fromYxy.origin(), 1u);
    const ZVColor fromRgb = ZVColor::fromRgb(200, 100, 50).toNchannel(3, 12, 1);
    QCOMPARE(fromRgb.origin(), 0u);
    QCOMPARE(fromRgb.tonalockFlag(), false);
    QCOMPARE(ZVColor::fromRgb(200, 100, 50).toNchannel(3, 12, 0).tonalockFlag(), true);
    // Invalid: an n-channel colour without levels.
    const ZVColor none = ZVColor().toNchannel(6, 5, 0);
    QCOMPARE(none.spec(), ZVColor::Nchannel);
    QCOMPARE(none.levelCount(), 0u);
    // Unchanged when layout, profile and variant already match.
    QCOMPARE(fromRgb.toNchannel(3, 12, 1), fromRgb);
}

void TestConversions::toYxyOfYxy()
{
    const ZVColor yxy = ZVColor::fromxyY(0.3, 0.35, 0.6, 4);
    QCOMPARE(yxy.toYxy(11, 20), yxy);
    const ZVColor rgb = ZVColor::fromRgb(255, 255, 255, 128, 0).toYxy(6, 5);
    QCOMPARE(rgb.layoutCode(), 6);
    QCOMPARE(rgb.profileIndex(), 5);
    QCOMPARE(rgb.alpha(), 128);
    QCOMPARE(ZVColor::fromRgb(0, 0, 0).toYxy().luminance(), 0.0);
}

void TestConversions::whiteLayouts_data()
{
    QTest::addColumn<int>("layout");
    QTest::addColumn<QList<double>>("levels");
    // 8-bit red 200, green 100, blue 50.
    const double w = ((200 * 11 + 100 * 16 + 50 * 5) / 32) / 255.0; // 126
    QTest::newRow("7: warm and cool") << 7 << QList<double>({200 / 255.0, 50 / 255.0, 0.0});
    QTest::newRow("8: three whites") << 8 << QList<double>({200 / 255.0, 100 / 255.0, 50 / 255.0});
    QTest::newRow("9: grey") << 9 << QList<double>({w, w, w});
    QTest::newRow("10: grey") << 10 << QList<double>({w, w, w});
}

void TestConversions::whiteLayouts()
{
    QFETCH(int, layout);
    QFETCH(QList<double>, levels);
    // Any representation but the colour's own (which returns it unchanged).
    QCOMPARE(ZVColor::fromRgb(200, 100, 50).convertTo(ZVColor::Rgb, layout, 27, 1).spec(), ZVColor::Rgb);
    for (ZVColor::Spec spec : {ZVColor::Hsv, ZVColor::Yxy, ZVColor::Nchannel}) {
        const ZVColor c = ZVColor::fromRgb(200, 100, 50, 255, 0).convertTo(spec, layout, 27, 1);
        QCOMPARE(c.spec(), ZVColor::Nchannel);
        QCOMPARE(c.layoutCode(), layout);
        QCOMPARE(c.tonalockFlag(), true);
        QCOMPARE(c.origin(), 0u);
        const QList<double> got = levelsOf(c);
        QCOMPARE(got.size(), 3);
        for (int k = 0; k < 3; ++k)
            QVERIFY(qAbs(got[k] - levels[k]) < 1e-9);
    }
    // Three levels for a two-channel layout survive the text form.
    const ZVColor c = ZVColor::fromRgb(200, 100, 50).convertTo(ZVColor::Nchannel, layout, 27, 1);
    QCOMPARE(ZVColor(c.toString()).toString(), c.toString());
}

void TestConversions::fourWhites_data()
{
    QTest::addColumn<int>("cct");
    QTest::addColumn<QList<double>>("levels"); // multiples of Y
    QTest::newRow("1900 K: warmest only") << 1900 << QList<double>({1, 0, 0, 0});
    QTest::newRow("2600 K: midpoint") << 2600 << QList<double>({1, 1, 0, 0});
    QTest::newRow("2400 K: fading in") << 2400 << QList<double>({1, 0.5, 0, 0});
    QTest::newRow("3500 K: between 3000 and 4000") << 3500 << QList<double>({0, 1, 1, 0});
    QTest::newRow("6500 K: coolest only") << 6500 << QList<double>({0, 0, 0, 1});
    QTest::newRow("9000 K: coolest only") << 9000 << QList<double>({0, 0, 0, 1});
}

void TestConversions::fourWhites()
{
    QFETCH(int, cct);
    QFETCH(QList<double>, levels);
    double x = 0, y = 0;
    QVERIFY(xyFromCct(cct, &x, &y));
    const double Y = 0.6;
    const ZVColor c = ZVColor::fromxyY(x, y, Y, 0).convertTo(ZVColor::Rgb, 11, 40, 0);
    QCOMPARE(c.spec(), ZVColor::Nchannel);
    QCOMPARE(c.layoutCode(), 11);
    QCOMPARE(c.origin(), 1u);
    const QList<double> got = levelsOf(c);
    QCOMPARE(got.size(), 4);
    for (int k = 0; k < 4; ++k)
        QVERIFY2(qAbs(got[k] - Y * levels[k]) < 0.01, qPrintable(QStringLiteral("%1: %2").arg(k).arg(got[k])));
}

void TestConversions::compose_data()
{
    QTest::addColumn<ZVColor>("base");
    QTest::addColumn<ZVColor>("layer");
    QTest::newRow("rgb over rgb") << ZVColor::fromRgb(10, 20, 30, 255, 0) << ZVColor::fromRgb(200, 150, 100, 255, 0);
    QTest::newRow("rgb over hsv") << ZVColor::fromHsv(200, 100, 50, 128, 0) << ZVColor::fromRgb(200, 150, 100, 255, 0);
    QTest::newRow("yxy over yxy") << ZVColor::fromxyY(0.3, 0.3, 0.2, 0) << ZVColor::fromxyY(0.45, 0.4, 0.9, 0);
    QTest::newRow("rgb over nchannel")
        << ZVColor::fromNchannelF({1.0, 0.1, 0.2, 0.3, 0.4}, 3, 12, false) << ZVColor::fromRgb(255, 0, 0, 255, 0);
}

// t = 1 with an opaque layer gives the layer in the base's representation;
// t = 0 gives the base (an Hsv base as Rgb of layout 1).
void TestConversions::compose()
{
    QFETCH(ZVColor, base);
    QFETCH(ZVColor, layer);
    const ZVColor atZero = ZVColor::blend(base, layer, 0.0);
    const ZVColor atOne = ZVColor::compose(layer, base, 24, 1.0);
    const ZVColor::Spec expected = base.spec() == ZVColor::Hsv ? ZVColor::Rgb : base.spec();
    QCOMPARE(atZero.spec(), expected);
    QCOMPARE(atOne.spec(), expected);
    QCOMPARE(atOne.alphaF(), 1.0);
    QCOMPARE(atZero.alpha(), base.alpha());

    if (base.spec() == ZVColor::Nchannel) {
        QCOMPARE(levelsOf(atZero), levelsOf(base));
        QCOMPARE(levelsOf(atOne), levelsOf(layer.convertTo(ZVColor::Nchannel, 3, 12, 1)));
    } else if (base.spec() == ZVColor::Yxy) {
        QCOMPARE(atZero.cieX(), base.cieX());
        QCOMPARE(atOne.cieX(), layer.cieX());
        QCOMPARE(atOne.luminance(), layer.luminance());
    } else {
        QCOMPARE(atZero.layoutCode(), 1);
        QCOMPARE(atZero.red16(), base.red16());
        QCOMPARE(atZero.blue16(), base.blue16());
        QCOMPARE(atOne.red16(), layer.red16());
        QCOMPARE(atOne.green16(), layer.green16());
    }
    // Halfway between.
    const ZVColor half = ZVColor::blend(base, layer, 0.5);
    QCOMPARE(half.spec(), expected);
}

void TestConversions::composeAlpha_data()
{
    QTest::addColumn<ZVColor>("base");
    QTest::addColumn<ZVColor>("layer");
    QTest::addColumn<double>("t");
    QTest::addColumn<double>("alpha");
    // Cases of (layer alpha, base alpha, t) with the result alpha worked out
    // as (1 - e) x base alpha + e, e = layer alpha x t.
    struct Case
    {
        const char *name;
        double layerAlpha;
        double baseAlpha;
        double t;
        double alpha;
    };
    const Case cases[] = {{"half layer over clear base", 0.5, 0.0, 1.0, 0.5},
                          {"half layer over half base at half", 0.5, 0.5, 0.5, 0.625},
                          {"opaque layer at a quarter", 1.0, 0.2, 0.25, 0.4},
                          {"over an opaque base", 0.4, 1.0, 0.7, 1.0},
                          {"nothing laid", 0.8, 0.3, 0.0, 0.3}};
    for (const Case &c : cases) {
        const ZVColor rgbLayer = ZVColor::fromRgbF(1.0, 0.2, 0.0, c.layerAlpha, 0);
        ZVColor yxyBase = ZVColor::fromxyY(0.3, 0.3, 0.2, 0);
        yxyBase.setAlphaF(c.baseAlpha);
        const QList<std::pair<QString, ZVColor>> bases {
            {"nchannel", ZVColor::fromNchannelF({c.baseAlpha, 0.1, 0.2, 0.3, 0.4}, 3, 12, false)},
            {"rgb", ZVColor::fromRgbF(0.1, 0.2, 0.3, c.baseAlpha, 0)},
            {"hsv", ZVColor::fromHsvF(0.5, 0.5, 0.5, c.baseAlpha, 0)},
            {"yxy", yxyBase}};
        for (const auto &[kind, base] : bases)
            QTest::addRow("%s base, %s", qPrintable(kind), c.name) << base << rgbLayer << c.t << c.alpha;
        // The layer's own levels (same profile and flag) take the same rule.
        QTest::addRow("nchannel over nchannel, %s", c.name)
            << ZVColor::fromNchannelF({c.baseAlpha, 0.1, 0.2, 0.3, 0.4}, 3, 12, false)
            << ZVColor::fromNchannelF({c.layerAlpha, 1.0, 0.0, 0.5, 0.0}, 3, 12, false) << c.t << c.alpha;
    }
}

// The layer's alpha counts once, as the share it covers, over every kind of
// base; the levels mix by that share.
void TestConversions::composeAlpha()
{
    QFETCH(ZVColor, base);
    QFETCH(ZVColor, layer);
    QFETCH(double, t);
    QFETCH(double, alpha);
    const ZVColor mixed = ZVColor::compose(layer, base, 24, t);
    QVERIFY(mixed.isValid());
    QVERIFY2(qAbs(mixed.alphaF() - alpha) < 1e-9, qPrintable(QString::number(mixed.alphaF(), 'g', 12)));
    QVERIFY2(qAbs(ZVColor::blend(base, layer, t).alphaF() - alpha) < 1e-9, "blend");
    if (base.spec() == ZVColor::Nchannel && layer.spec() == ZVColor::Nchannel) {
        const double e = layer.alphaF() * t;
        const QList<double> got = levelsOf(mixed);
        const QList<double> under = levelsOf(base);
        const QList<double> over = levelsOf(layer);
        QCOMPARE(got.size(), 4);
        for (int k = 0; k < 4; ++k)
            QVERIFY(qAbs(got[k] - (e * over[k] + (1.0 - e) * under[k])) < 1e-9);
    }
}

void TestConversions::composeLevels()
{
    // Level lists of different lengths mix over the shorter one.
    const ZVColor base = ZVColor::fromNchannelF({1.0, 0.2, 0.4}, 7, 27, true);
    const ZVColor layer = ZVColor::fromNchannelF({1.0, 1.0, 1.0, 1.0}, 8, 27, true);
    const ZVColor mixed = ZVColor::blend(base, layer, 0.5);
    QCOMPARE(mixed.levelCount(), 2u);
    QVERIFY(qAbs(levelsOf(mixed)[0] - 0.6) < 1e-9);
    QVERIFY(qAbs(levelsOf(mixed)[1] - 0.7) < 1e-9);
    QCOMPARE(ZVColor::blend(ZVColor(), layer, 0.5).spec(), ZVColor::Invalid);
}

// A composition repeated with the same inputs gives the same colour, and a
// change of any one input (layer, base or opacity) gives that input's result,
// never the previous call's.
void TestConversions::composeRepeatedGivesTheSameColour()
{
    const ZVColor base = ZVColor::fromNchannelF({1.0, 0.2, 0.4, 0.1, 0.0}, 3, 12, false);
    const ZVColor otherBase = ZVColor::fromNchannelF({1.0, 0.3, 0.4, 0.1, 0.0}, 3, 12, false);
    const ZVColor layer = ZVColor::fromRgb(255, 40, 0, 200, 0);
    const ZVColor first = ZVColor::compose(layer, base, 24, 0.5);
    QCOMPARE(ZVColor::compose(layer, base, 24, 0.5), first);
    const ZVColor overOther = ZVColor::compose(layer, otherBase, 24, 0.5);
    QVERIFY(overOther != first);
    QCOMPARE(ZVColor::compose(layer, base, 24, 0.5), first);
    const ZVColor weaker = ZVColor::compose(layer, base, 24, 0.25);
    QVERIFY(weaker != first);
    QVERIFY(ZVColor::compose(ZVColor::fromRgb(0, 40, 255, 200, 0), base, 24, 0.5) != first);
    // Level lists of different lengths still mix over the shorter one.
    const ZVColor shortBase = ZVColor::fromNchannelF({0.5, 0.2}, 7, 27, true);
    const ZVColor longLayer = ZVColor::fromNchannelF({1.0, 1.0, 1.0, 1.0}, 8, 27, true);
    const ZVColor mixed = ZVColor::compose(longLayer, shortBase, 24, 1.0);
    QCOMPARE(mixed.levelCount(), 1u);
    QCOMPARE(mixed.alpha(), 255);
    QCOMPARE(mixed.level32(0), ZVColor::kFull);
}

// More compositions than a thread keeps, in orders where each follows an
// input that differs from it in one field alone (the opacity, the base, the
// base's profile or Tonalock flag, the layer's alpha), and in a scattered
// order: each gives what a thread that never composed it before computes.
void TestConversions::composeKeepsManyCompositionsApart()
{
    const QList<ZVColor> bases {
        ZVColor::fromRgbF(0.0, 0.0, 0.0, 1.0, 0),
        ZVColor::fromRgbF(0.0, 0.0, 0.0, 1.0, 5),
        ZVColor::fromHsv(120, 200, 40, 255, 0),
        ZVColor::fromNchannelF({1.0, 0.1, 0.2, 0.3, 0.4}, 3, 12, false),
        ZVColor::fromNchannelF({1.0, 0.1, 0.2, 0.3, 0.4}, 3, 12, true),
        ZVColor::fromxyY(0.3, 0.3, 0.2, 0),
    };
    const QList<double> opacities {1.0, 0.5, 0.25, 0.0, -0.0};
    const QList<int> alphas {255, 128};
    constexpr int kHues = 300;
    // An input is its hue, alpha, base and opacity; inputs are numbered in
    // that order of nesting.
    using Input = std::array<qsizetype, 4>;
    const Input sizes {kHues, alphas.size(), bases.size(), opacities.size()};
    const auto numberOf = [&](const Input &in) {
        return size_t(((in[0] * sizes[1] + in[1]) * sizes[2] + in[2]) * sizes[3] + in[3]);
    };
    const auto compose = [&](const Input &in) {
        const ZVColor layer = ZVColor::fromHsv(int(in[0]), 255 - int(in[0]) % 3 * 40, 255, alphas[in[1]], 0);
        return ZVColor::compose(layer, bases[in[2]], 24, opacities[in[3]]);
    };
    // The inputs with the fields nested in `order`, outermost first.
    const auto inOrder = [&](const Input &order, size_t step) {
        Input in {};
        for (int d = 3; d >= 0; --d) {
            const size_t size = size_t(sizes[size_t(order[size_t(d)])]);
            in[size_t(order[size_t(d)])] = qsizetype(step % size);
            step /= size;
        }
        return in;
    };
    const size_t count = size_t(sizes[0] * sizes[1] * sizes[2] * sizes[3]);
    std::vector<ZVColor> expected(count);
    std::thread fresh([&] {
        for (size_t k = 0; k < count; ++k)
            expected[k] = compose(inOrder({0, 1, 2, 3}, k));
    });
    fresh.join();

    // Every input once, in the given order; the first that is not the fresh
    // result, or nothing.
    const auto firstWrong = [&](const std::function<Input(size_t)> &inputAt) {
        for (size_t step = 0; step < count; ++step) {
            const Input in = inputAt(step);
            if (!ZVColor::sameFields(compose(in), expected[numberOf(in)]))
                return QStringLiteral("hue %1 alpha %2 base %3 opacity %4")
                    .arg(in[0]).arg(in[1]).arg(in[2]).arg(in[3]);
        }
        return QString();
    };
    // Opacity, base and alpha innermost in turn, then scattered, so the table
    // answers and its sets take new compositions.
    for (const Input &order : {Input {0, 1, 2, 3}, Input {0, 1, 3, 2}, Input {0, 2, 3, 1}})
        QCOMPARE(firstWrong([&](size_t step) { return inOrder(order, step); }), QString());
    QCOMPARE(firstWrong([&](size_t step) { return inOrder({0, 1, 2, 3}, step * 997 % count); }), QString());
}

// A composition in a destructor that runs as a thread ends, after the
// thread's kept compositions were freed, is computed afresh (under the
// address sanitizer, a read of the freed compositions fails the test).
void TestConversions::composeWhileAThreadEnds()
{
    const ZVColor layer = ZVColor::fromRgb(255, 40, 0, 200, 0);
    const ZVColor base = ZVColor::fromRgbF(0.1, 0.2, 0.3, 1.0, 0);
    const ZVColor expected = ZVColor::compose(layer, base, 24, 0.5);
    ZVColor atEnd;
    ZVColor inThread;
    std::thread worker([&] {
        // Made before the thread's first composition, so destroyed after
        // the compositions it keeps.
        thread_local ComposingAtThreadEnd probe;
        probe.layer = layer;
        probe.base = base;
        probe.result = &atEnd;
        inThread = ZVColor::compose(layer, base, 24, 0.5);
        ZVColor::compose(layer, base, 24, 0.25);
    });
    worker.join();
    QVERIFY(ZVColor::sameFields(inThread, expected));
    QVERIFY(ZVColor::sameFields(atEnd, expected));
}

void TestConversions::composeRepeatedRefusalLogsEachTime_data()
{
    QTest::addColumn<ZVColor>("base");
    QTest::newRow("rgb light") << ZVColor::fromRgbF(0.0, 0.0, 0.0, 0.0, 0);
    QTest::newRow("white layout light") << ZVColor::fromNchannelF({0.0, 0.0, 0.0, 0.0}, 7, 0, false);
}

// A layer whose conversion is refused on the way (a luminance above 1 has no
// RGB form) still gives a colour, and every repetition logs the refusal
// again: a kept result must not silence it.
void TestConversions::composeRepeatedRefusalLogsEachTime()
{
    QFETCH(ZVColor, base);
    ZVColor bright;
    bright.setYxyF(5.0, 0.3, 0.3, 1.0, 0);
    QVERIFY(bright.isValid());
    ZVColor first;
    for (int i = 0; i < 3; ++i) {
        QTest::ignoreMessage(QtWarningMsg, "ZVColor::setRgbF: RGB parameters out of range");
        const ZVColor mixed = ZVColor::compose(bright, base, 24, 0.5);
        QVERIFY(mixed.isValid());
        if (i == 0)
            first = mixed;
        QVERIFY(ZVColor::sameFields(mixed, first));
    }
}

// Colours on profiles whose layout has more levels than the profile has
// primaries, and odd chromaticities, never read past the lists or give NaN.
void TestConversions::badInputNeverNaN()
{
    const ZVColor extra = ZVColor::fromNchannelF({1.0, 0.5, 0.5, 0.5, 1.0}, 6, 0, false);
    const ZVColor rgb = extra.toRgb();
    QCOMPARE(rgb.spec(), ZVColor::Rgb);
    QVERIFY(!std::isnan(extra.toYxy().cieX()));
    const ZVColor onto = ZVColor::fromRgb(100, 200, 50).toNchannel(11, 0, 1);
    QCOMPARE(onto.levelCount(), 4u);
    QCOMPARE(levelsOf(onto)[3], 0.0);

    ZVColor odd;
    odd.setYxy16(0.5, 0.0, 0.0, 65535, 0);
    const ZVColor solved = odd.toNchannel(3, 12, 1);
    for (double v : levelsOf(solved))
        QCOMPARE(v, 0.0);
    // Profile 15's plain white has no light at all.
    const ZVColor noWhite = ZVColor::fromRgb(255, 255, 255).toNchannel(3, 15, 1);
    for (double v : levelsOf(noWhite))
        QVERIFY(!std::isnan(v));
}

QTEST_GUILESS_MAIN(TestConversions)
#include "tst_conversions.moc"
