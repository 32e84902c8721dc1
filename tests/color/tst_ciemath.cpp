/*
 * Qt Test cases for the CieMath conversions and ZVColor's path from Yxy to RGB. golden runs each
 * row of a table, made by independent Python libraries, through xyY to XYZ, to linear sRGB, to
 * companded sRGB, and then back. edges pins the results for degenerate inputs such as y = 0 and
 * all-zero XYZ. defaultProfileYxy checks that a colour built with fromxyY becomes the expected RGB
 * emitter levels and returns to the same Yxy. No application object is needed.
 */
#include "ciemath.h"
#include "zvcolor.h"

#include <QTest>

class TestCieMath : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void golden_data();
    void golden();
    void edges();
    void defaultProfileYxy_data();
    void defaultProfileYxy();
};

void TestCieMath::golden_data()
{
    QTest::addColumn<double>("Y");
    QTest::addColumn<double>("x");
    QTest::addColumn<double>("y");
    QTest::addColumn<double>("X");
    QTest::addColumn<double>("Yout");
    QTest::addColumn<double>("Z");
    QTest::addColumn<double>("linR");
    QTest::addColumn<double>("linG");
    QTest::addColumn<double>("linB");
    QTest::addColumn<double>("r");
    QTest::addColumn<double>("g");
    QTest::addColumn<double>("b");

    // Computed once by tests/color/gen_color_golden.py with independent
    // libraries: xyY -> XYZ by python3-colormath (xyY_to_XYZ), XYZ -> linear
    // and companded sRGB by python3-colorspacious (IEC 61966-2-1 matrix, D65).
    QTest::newRow("d65 white") << 1.000000000 << 0.312700000 << 0.329000000 << 0.950455927 << 1.000000000 << 1.089057751 << 0.999843283 << 1.000099149 << 1.000074438 << 0.999931107 << 1.000043583 << 1.000032721;
    QTest::newRow("srgb red") << 0.212600000 << 0.640000000 << 0.330000000 << 0.412315152 << 0.212600000 << 0.019327273 << 0.999703182 << 0.000105012 << 0.000024481 << 0.999869512 << 0.001356749 << 0.000316297;
    QTest::newRow("srgb green") << 0.715200000 << 0.300000000 << 0.600000000 << 0.357600000 << 0.715200000 << 0.119200000 << 0.000000000 << 1.000040320 << 0.000011920 << 0.000000000 << 1.000017724 << 0.000154006;
    // Negative linear values stay negative once companded, on the linear segment: −0.000043320 ×
    // 12.92 ≈ −0.00056. Dim cyan's red follows the same rule: −0.011342 × 12.92 ≈ −0.1465.
    QTest::newRow("srgb blue") << 0.072200000 << 0.150000000 << 0.060000000 << 0.180500000 << 0.072200000 << 0.950633333 << -0.000043320 << -0.000002407 << 1.000144483 << -0.000559694 << -0.000031094 << 1.000063510;
    QTest::newRow("warm grey") << 0.500000000 << 0.450000000 << 0.410000000 << 0.548780488 << 0.500000000 << 0.170731707 << 0.924651220 << 0.413271951 << 0.109030488 << 0.966119581 << 0.675046905 << 0.364016162;
    QTest::newRow("dim cyan") << 0.200000000 << 0.220000000 << 0.330000000 << 0.133333333 << 0.200000000 << 0.272727273 << -0.011341818 << 0.257291515 << 0.254899394 << -0.146536291 << 0.544233940 << 0.541906252;
}

void TestCieMath::golden()
{
    QFETCH(double, Y);
    QFETCH(double, x);
    QFETCH(double, y);
    QFETCH(double, X);
    QFETCH(double, Yout);
    QFETCH(double, Z);
    QFETCH(double, linR);
    QFETCH(double, linG);
    QFETCH(double, linB);
    QFETCH(double, r);
    QFETCH(double, g);
    QFETCH(double, b);

    constexpr double kTolerance = 1e-8; // the table has nine decimals
    const CieMath::Triple xyz = CieMath::xyYToXyz(Y, x, y);
    QVERIFY(qAbs(xyz.a - X) < kTolerance);
    QVERIFY(qAbs(xyz.b - Yout) < kTolerance);
    QVERIFY(qAbs(xyz.c - Z) < kTolerance);

    // Linear sRGB is fed the table's XYZ, not the computed one, so each stage is judged on its
    // own.
    const CieMath::Triple lin = CieMath::xyzToLinearSrgb(X, Yout, Z);
    QVERIFY(qAbs(lin.a - linR) < kTolerance);
    QVERIFY(qAbs(lin.b - linG) < kTolerance);
    QVERIFY(qAbs(lin.c - linB) < kTolerance);
    // The companding steepens rounding errors of the input by up to 12.92.
    constexpr double kCompanded = 13 * kTolerance;
    QVERIFY2(qAbs(CieMath::srgbCompand(lin.a) - r) < kCompanded, qPrintable(QString::number(CieMath::srgbCompand(lin.a), 'f', 9)));
    QVERIFY(qAbs(CieMath::srgbCompand(lin.b) - g) < kCompanded);
    QVERIFY(qAbs(CieMath::srgbCompand(lin.c) - b) < kCompanded);

    // And back.
    QVERIFY(qAbs(CieMath::srgbLinearize(r) - linR) < kTolerance);
    // Only red is linearised back; the inverse matrix must return the table's XYZ.
    const CieMath::Triple xyzBack = CieMath::linearSrgbToXyz(linR, linG, linB);
    QVERIFY(qAbs(xyzBack.a - X) < kTolerance && qAbs(xyzBack.b - Yout) < kTolerance
            && qAbs(xyzBack.c - Z) < kTolerance);
    // xyzToxyY returns Y in a, then x and y, the same order xyYToXyz takes its arguments.
    const CieMath::Triple xyY = CieMath::xyzToxyY(X, Yout, Z);
    QVERIFY(qAbs(xyY.a - Y) < kTolerance && qAbs(xyY.b - x) < kTolerance && qAbs(xyY.c - y) < kTolerance);
}

void TestCieMath::edges()
{
    // y = 0 gives zero X and Z, not a division by zero; only a and c are checked.
    const CieMath::Triple black = CieMath::xyYToXyz(0.5, 0.3, 0.0);
    QCOMPARE(black.a, 0.0);
    QCOMPARE(black.c, 0.0);
    // All-zero XYZ gives Y 0 and the D65 x, not 0/0.
    const CieMath::Triple none = CieMath::xyzToxyY(0.0, 0.0, 0.0);
    QCOMPARE(none.a, 0.0);
    QCOMPARE(none.b, CieMath::kD65x);
    // 0.001 lies below the sRGB threshold, so it is scaled linearly: 0.001 × 12.92 = 0.01292,
    // compared exactly.
    QCOMPARE(CieMath::srgbCompand(0.001), 0.01292);
    QCOMPARE(CieMath::srgbCompand(-0.25), -0.25 * 12.92); // linear segment below the knee
}

// Yxy colours of the default profile convert to RGB as the brightest mix of
// its three emitters at the colour's chromaticity, scaled by the colour's Y.
void TestCieMath::defaultProfileYxy_data()
{
    QTest::addColumn<double>("Y");
    QTest::addColumn<double>("x");
    QTest::addColumn<double>("y");
    QTest::addColumn<double>("r");
    QTest::addColumn<double>("g");
    QTest::addColumn<double>("b");
    // Computed once by tests/color/gen_color_golden.py: XYZ from
    // python3-colormath, emitter levels from numpy's linear solver.
    QTest::newRow("d65 white") << 1.0 << 0.3127 << 0.329 << 0.998904486 << 0.998538048 << 1.000000000;
    // In each row the largest channel equals Y: 1.0 on blue for white, 0.5 on red for warm grey,
    // 0.3 on blue for soft blue, 0.6 on red for peach.
    QTest::newRow("warm grey") << 0.5 << 0.45 << 0.41 << 0.500000000 << 0.223314494 << 0.058998110;
    QTest::newRow("soft blue") << 0.3 << 0.25 << 0.25 << 0.107691208 << 0.150852988 << 0.300000000;
    QTest::newRow("peach") << 0.6 << 0.38 << 0.36 << 0.600000000 << 0.347573129 << 0.243692750;
}

void TestCieMath::defaultProfileYxy()
{
    QFETCH(double, Y);
    QFETCH(double, x);
    QFETCH(double, y);
    QFETCH(double, r);
    QFETCH(double, g);
    QFETCH(double, b);

    const ZVColor rgb = ZVColor::fromxyY(x, y, Y, 0).toRgb();
    QCOMPARE(rgb.spec(), ZVColor::Rgb);
    // The solver rounds its intermediate quotients to single precision.
    constexpr double kTolerance = 1e-5;
    // Each channel is printed to nine decimals on failure, finer than the 1e-5 tolerance.
    QVERIFY2(qAbs(rgb.redF() - r) < kTolerance, qPrintable(QString::number(rgb.redF(), 'f', 9)));
    QVERIFY2(qAbs(rgb.greenF() - g) < kTolerance, qPrintable(QString::number(rgb.greenF(), 'f', 9)));
    QVERIFY2(qAbs(rgb.blueF() - b) < kTolerance, qPrintable(QString::number(rgb.blueF(), 'f', 9)));

    // Back to Yxy: the chromaticity returns; the level is the largest channel.
    const ZVColor yxy = rgb.toYxy();
    QCOMPARE(yxy.spec(), ZVColor::Yxy);
    QVERIFY(qAbs(yxy.cieX() - x) < kTolerance);
    QVERIFY(qAbs(yxy.cieY() - y) < kTolerance);
    // The luminance that comes back is the largest channel, which equals the original Y in every
    // row above.
    QVERIFY(qAbs(yxy.luminance() - Y) < kTolerance);
}

// Runs without an application object, since these tests only do arithmetic and ZVColor
// conversions.
QTEST_APPLESS_MAIN(TestCieMath)
#include "tst_ciemath.moc"
