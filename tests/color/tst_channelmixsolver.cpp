/*
 * Qt Test cases for ChannelMixSolver and the DMX bytes built on it, run in a fixed chain from the
 * smallest piece to the whole. They start with the per-channel DMX curve and its inverse. Then
 * come solving levels between a source and a target Fixture, the brightest emitter mix of each
 * catalog profile at a chromaticity, mapping chromaticities between source and target triangles,
 * and ordering a convex hull. Last, ZVColor::toFixtureDmx writes real bytes. The data-driven slots
 * take their rows through QFETCH from the matching _data slot. initTestCase runs first and fails
 * the run if the profile database instance is null, since every profile lookup below depends on
 * it.
 */
#include "channelmixsolver.h"
#include "colorprofilecatalog.h"
#include "colorprofiledatabase.h"
#include "zvcolor.h"

#include <QRandomGenerator>
#include <QTest>

using Fixture = ChannelMixSolver::Fixture;

class TestChannelMixSolver : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase() { QVERIFY(ColorProfileDatabase::instance()); }
    void curves_data();
    void curves();
    void curveRoundTrip_data();
    void curveRoundTrip();
    void identity();
    void black();
    void brightestMix_data();
    void brightestMix();
    void mapGamut();
    void hullOrder();
    void fixtureDmx();
};

void TestChannelMixSolver::curves_data()
{
    QTest::addColumn<int>("value");
    QTest::addColumn<bool>("wide");
    QTest::addColumn<int>("type");
    QTest::addColumn<int>("light");
    // On the linear curve a byte scales by 257, so 255 fills the 16-bit range and 128 gives 128 ×
    // 257 = 32896; a word passes through unchanged.
    QTest::newRow("linear byte full") << 255 << false << 0 << 65535;
    QTest::newRow("linear byte 128") << 128 << false << 0 << 32896;
    QTest::newRow("linear word") << 1234 << true << 0 << 1234;
    QTest::newRow("normal byte full") << 255 << false << 1 << 65535;
    QTest::newRow("normal byte 1") << 1 << false << 1 << 18;          // 0.9414 + 16.9404
    QTest::newRow("normal word half") << 32768 << true << 1 << 17464; // 15304.6 + 2159.9
    QTest::newRow("tungsten byte 10") << 10 << false << 2 << 18;      // 13.08 + 5.04
    QTest::newRow("tungsten byte 30") << 30 << false << 2 << 175;     // 197.31 - 19.73 - 2.46
    QTest::newRow("tungsten byte 128") << 128 << false << 2 << 12322; // 21538.2 - 10814.3 + 1598.1
    // A byte above 255 and a curve type outside 0 to 2 both give 0: the value is not clamped and
    // the type does not fall back to linear.
    QTest::newRow("byte above 255") << 256 << false << 0 << 0;
    QTest::newRow("unknown type") << 100 << false << 7 << 0;
}

void TestChannelMixSolver::curves()
{
    QFETCH(int, value);
    QFETCH(bool, wide);
    QFETCH(int, type);
    QFETCH(int, light);
    QCOMPARE(int(ChannelMixSolver::curveForward(value, wide, type)), light);
}

void TestChannelMixSolver::curveRoundTrip_data()
{
    QTest::addColumn<bool>("wide");
    QTest::addColumn<int>("type");
    // Types 0 to 2 are the ones curves_data gives non-zero output for; each gets one byte row and
    // one word row.
    for (int type = 0; type <= 2; ++type) {
        QTest::addRow("bytes, type %d", type) << false << type;
        QTest::addRow("words, type %d", type) << true << type;
    }
}

// The inverse gives back the DMX value of a light output, within one step
// where the curve is flatter than one light unit per step.
void TestChannelMixSolver::curveRoundTrip()
{
    QFETCH(bool, wide);
    QFETCH(int, type);
    const int top = wide ? 65535 : 255;
    // Words are sampled every 97 steps, 676 checks from 0 to 65475, instead of all 65536 values.
    // The tolerance is 260 units for words against 1 for bytes.
    const int step = wide ? 97 : 1;
    for (int d = 0; d <= top; d += step) {
        const int light = ChannelMixSolver::curveForward(d, wide, type);
        const int back = ChannelMixSolver::curveInverse(light, wide, type);
        QVERIFY2(qAbs(back - d) <= (wide ? 260 : 1), qPrintable(QStringLiteral("%1 -> %2 -> %3").arg(d).arg(light).arg(back)));
    }
}

void TestChannelMixSolver::identity()
{
    const QList<quint16> levels {10, 200, 30, 40};
    // The same fixture on both sides, so the solver must hand back the input levels unchanged.
    const Fixture a {12, false, false, 0, 4};
    QCOMPARE(ChannelMixSolver::solve(levels, a, a, true, true), levels);
    // A white-only or single-channel target takes the levels as they are.
    QCOMPARE(ChannelMixSolver::solve(levels, a, Fixture {27, false, true, 1, 2}, true, true), levels);
    QCOMPARE(ChannelMixSolver::solve(levels, a, Fixture {4, false, false, 0, 1}, true, true), levels);
}

void TestChannelMixSolver::black()
{
    // All-zero input must stay dark on a target of a different shape; here three input levels come
    // out as four.
    const QList<quint16> out =
        ChannelMixSolver::solve({0, 0, 0}, Fixture {48, false, false, 0, 3}, Fixture {5, true, true, 0, 4}, true, true);
    QCOMPARE(out, QList<quint16>({0, 0, 0, 0}));
}

void TestChannelMixSolver::brightestMix_data()
{
    QTest::addColumn<int>("profile");
    QTest::addColumn<bool>("tonalock");
    QTest::addColumn<bool>("normalise");
    // Each profile gives four rows: both Tonalock settings, each normalised and not.
    for (int profile : ColorProfileCatalog::profileIndices(true)) {
        const int layout = ColorProfileCatalog::profileLayout(profile);
        if (layout == 4 || (layout >= 7 && layout <= 11))
            continue; // such targets take the levels as they are
        for (bool tonalock : {false, true}) {
            for (bool normalise : {true, false}) {
                QTest::addRow("profile %d, %s, %s", profile, tonalock ? "Tonalock" : "plain",
                              normalise ? "normalised" : "not normalised")
                    << profile << tonalock << normalise;
            }
        }
    }
}

// Normalised, the brightest mix has its largest fraction at 1: the white
// point gives every emitter 1, a corner primary its own channel alone.
// Without normalising, the fractions are the same mix at the luminance of
// every emitter full (raised by one ten-millionth), the simplex's target.
// Either way the mix reproduces the chromaticity, and a chromaticity the
// emitters cannot make gives nothing.
void TestChannelMixSolver::brightestMix()
{
    QFETCH(int, profile);
    QFETCH(bool, tonalock);
    QFETCH(bool, normalise);
    const ColorProfile *p = ChannelMixSolver::profileForIndex(profile, tonalock);
    const int n = p->primaryCount();
    // The additive model the solver is judged by: each emitter's XYZ is weighted by its fraction
    // and summed.
    const auto mixOf = [&](const QList<double> &f) {
        QList<double> xyz {0, 0, 0};
        for (int k = 0; k < n; ++k) {
            xyz[0] += f[k] * p->primariesX()[k];
            xyz[1] += f[k] * p->primariesY()[k];
            xyz[2] += f[k] * p->primariesZ()[k];
        }
        return xyz;
    };
    const auto chromaticity = [](const QList<double> &xyz) {
        const double sum = xyz[0] + xyz[1] + xyz[2];
        return QPointF(xyz[0] / sum, xyz[1] / sum);
    };
    const QList<double> full = mixOf(QList<double>(n, 1.0));
    // The non-normalised mix must hit this luminance to one part in 10^12.
    const double targetLuminance = full[1] + full[1] / 10000000.0;

    // Order matters for the branches below. Index 0 is the white of all emitters full, 1 to 3 are
    // the first three primaries, and 4 to 23 are random mixes.
    QList<QPointF> points {chromaticity(full)};
    const QList<QPointF> primaries = ChannelMixSolver::primaryChromaticities(p);
    points << primaries[0] << primaries[1] << primaries[2];
    // Seeding with the profile index gives the same 20 random mixes on every run, so a failure
    // reproduces.
    QRandomGenerator random {quint32(profile)};
    for (int i = 0; i < 20; ++i) {
        QList<double> weights(n);
        for (double &w : weights)
            w = random.generateDouble();
        points << chromaticity(mixOf(weights));
    }
    for (int i = 0; i < points.size(); ++i) {
        const QPointF point = points[i];
        const QList<double> f = ChannelMixSolver::brightestMix(p, point, normalise);
        QCOMPARE(f.size(), n);
        QString fractions;
        for (double v : f)
            fractions += QString::number(v, 'g', 12) + QLatin1Char(' ');
        const QString why = QStringLiteral("point %1 (%2, %3): %4").arg(i).arg(point.x()).arg(point.y()).arg(fractions);
        const QList<double> mix = mixOf(f);
        const QPointF made = chromaticity(mix);
        // Chromaticity must come back within 1e-6 in both x and y for every point, whichever way
        // the mix is scaled.
        QVERIFY2(qAbs(made.x() - point.x()) < 1e-6 && qAbs(made.y() - point.y()) < 1e-6, qPrintable(why));
        const double largest = *std::max_element(f.begin(), f.end());
        if (normalise)
            QVERIFY2(qAbs(largest - 1.0) < 1e-9, qPrintable(why));
        else
            QVERIFY2(qAbs(mix[1] / targetLuminance - 1.0) < 1e-12, qPrintable(why));
        if (i == 0) { // the white point: every emitter that gives light is full
            for (int k = 0; k < n; ++k) {
                const bool dark = p->primariesY()[k] == 0.0;
                // An emitter with zero luminance must get 0 at the white point, not 1.
                QVERIFY2(qAbs(f[k] - (dark ? 0.0 : 1.0)) < 1e-6, qPrintable(why));
            }
        } else if (i <= 3 && normalise) { // a corner primary alone
            // Checked only when normalised: without normalising, the mix is scaled to
            // targetLuminance, so a lone channel need not sit at 1.
            for (int k = 0; k < n; ++k)
                QVERIFY2(qAbs(f[k] - (k == i - 1 ? 1.0 : 0.0)) < 1e-6, qPrintable(why));
        }
    }
    // Outside the gamut: nothing.
    for (double v : ChannelMixSolver::brightestMix(p, QPointF(0.05, 0.9), normalise))
        QCOMPARE(v, 0.0);
}

void TestChannelMixSolver::mapGamut()
{
    const Fixture source {48, false, false, 0, 3};
    const Fixture target {13, false, true, 0, 4};
    // Inside the inner reference triangle: unchanged.
    const QPointF inner(0.36, 0.38);
    QCOMPARE(ChannelMixSolver::mapGamut(source, target, inner), inner);
    // The source corners land on the target corners.
    const QList<QPointF> S = ChannelMixSolver::primaryChromaticities(ChannelMixSolver::profileForIndex(48, false));
    const QList<QPointF> T = ChannelMixSolver::primaryChromaticities(ChannelMixSolver::profileForIndex(13, false));
    // Only the first three corners of each profile are compared, each to 1e-9.
    for (int k = 0; k < 3; ++k) {
        const QPointF mapped = ChannelMixSolver::mapGamut(source, target, S[k]);
        QVERIFY2(qAbs(mapped.x() - T[k].x()) < 1e-9 && qAbs(mapped.y() - T[k].y()) < 1e-9,
                 qPrintable(QStringLiteral("%1: %2,%3").arg(k).arg(mapped.x()).arg(mapped.y())));
    }
    // Outside the source triangle: unchanged.
    QCOMPARE(ChannelMixSolver::mapGamut(source, target, QPointF(0.05, 0.8)), QPointF(0.05, 0.8));
}

void TestChannelMixSolver::hullOrder()
{
    // Red, green, blue and an inner lime: the lime stays inside.
    const QList<QPointF> points {{0.69, 0.30}, {0.17, 0.70}, {0.14, 0.05}, {0.35, 0.45}};
    // hullOrder gives each input point its position around the hull, or -1 for a point inside it.
    QCOMPARE(ChannelMixSolver::hullOrder(points), QList<int>({0, 1, 2, -1}));
    // An amber on the red-green edge side is a hull vertex between them.
    const QList<QPointF> rgba {{0.69, 0.30}, {0.17, 0.70}, {0.14, 0.05}, {0.57, 0.425}};
    // Traced: red 0, amber 1, green 2, blue 3, so the hull runs red, amber, green, blue, with the
    // amber between red and green.
    QCOMPARE(ChannelMixSolver::hullOrder(rgba), QList<int>({0, 2, 3, 1}));
}

void TestChannelMixSolver::fixtureDmx()
{
    // White of the default profile on an RGBW fixture, 16-bit.
    quint8 dest[16] = {};
    // The return value is 4, one per channel, and each channel fills two bytes of dest.
    const int written = ZVColor::fromRgb(255, 255, 255).toFixtureDmx(dest, 12, false, 2, 0, 4);
    QCOMPARE(written, 4);
    const ColorProfile *p = ChannelMixSolver::profileForIndex(12, false);
    double X = 0, Y = 0, Z = 0, peak = 0;
    for (int k = 0; k < 4; ++k) {
        // Each channel is read high byte first and scaled to the range 0 to 1.
        const double f = (dest[2 * k] << 8 | dest[2 * k + 1]) / 65535.0;
        peak = std::max(peak, f);
        X += f * p->primariesX()[k];
        Y += f * p->primariesY()[k];
        Z += f * p->primariesZ()[k];
    }
    // The brightest channel must reach full output within 1e-4, about 6.6 steps of 65535.
    QVERIFY(qAbs(peak - 1.0) < 1e-4);
    const ColorProfile *src = ChannelMixSolver::profileForIndex(48, false);
    double sx = 0, sy = 0, sz = 0;
    // The reference chromaticity is the sum of the source profile's first three primaries at full.
    // The fixture's output must match it to 0.002 in x and y.
    for (int k = 0; k < 3; ++k) {
        sx += src->primariesX()[k];
        sy += src->primariesY()[k];
        sz += src->primariesZ()[k];
    }
    QVERIFY(qAbs(X / (X + Y + Z) - sx / (sx + sy + sz)) < 0.002);
    QVERIFY(qAbs(Y / (X + Y + Z) - sy / (sx + sy + sz)) < 0.002);

    // Full red lands on the target's red channel alone; 8-bit output.
    quint8 bytes[8] = {};
    // Four channels again, now one byte each, so only bytes[0] to bytes[3] carry data.
    QCOMPARE(ZVColor::fromRgb(255, 0, 0).toFixtureDmx(bytes, 5, false, 1, 0, 4), 4);
    QCOMPARE(bytes[0], quint8(255));
    QCOMPARE(bytes[1], quint8(0));
    QCOMPARE(bytes[2], quint8(0));
    QCOMPARE(bytes[3], quint8(0));
}

// Runs the slots with a QCoreApplication; no GUI objects are made.
QTEST_GUILESS_MAIN(TestChannelMixSolver)
#include "tst_channelmixsolver.moc"
