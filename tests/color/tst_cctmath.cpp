/*
 * Tests the CCT and tint maths built on a table of isotemperature rows: temperature and tint to
 * CIE 1976 u'v' and CIE 1931 xy, the reverse lookup, the snapping of temperatures to 10 K steps,
 * and the refusal of out-of-range input. It also tests the line, segment and pixel-mapping helpers
 * used to draw the chromaticity diagram. Table nodes must match to 1e-12, the table's locus must
 * lie within 1e-4 of an independently computed Planckian locus, and round trips must agree within
 * 10 K and 700 tint units.
 */
#include "cctmath.h"

#include <QTest>

#include <cmath>

namespace {

// Tolerance for values that should equal the table apart from floating-point rounding.
constexpr double kExact = 1e-12;

// Wraps the output-pointer call in a point whose x is u' and whose y is v'.
QPointF uvOf(int cct, int tint)
{
    double u = 0.0, v = 0.0;
    uvFromCctTint(cct, tint, &u, &v);
    return {u, v};
}

} // namespace

class TestCctMath : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void nodes_data();
    void nodes();
    void snapping_data();
    void snapping();
    void outOfRange();
    void tint();
    void cctFromLocus_data();
    void cctFromLocus();
    void planckianGolden_data();
    void planckianGolden();
    void cctTintRoundTrip_data();
    void cctTintRoundTrip();
    void cctRefusesBadInput_data();
    void cctRefusesBadInput();
    void geometry();
    void pixels();
};

void TestCctMath::nodes_data()
{
    QTest::addColumn<int>("cct");
    QTest::addColumn<double>("u");
    QTest::addColumn<double>("v");
    // Locus nodes of the isotemperature table (u', v').
    QTest::newRow("1900 K") << 1900 << 0.31362707 << 0.539567105;
    QTest::newRow("2000 K") << 2000 << 0.305048412 << 0.538598729;
    QTest::newRow("2700 K") << 2700 << 0.262498385 << 0.5273511;
    QTest::newRow("2850 K") << 2850 << 0.256190363 << 0.524401136;
    QTest::newRow("4000 K") << 4000 << 0.225110551 << 0.501581061;
    QTest::newRow("5700 K") << 5700 << 0.205352151 << 0.474895038;
    QTest::newRow("6500 K") << 6500 << 0.200449021 << 0.465542606;
    QTest::newRow("10000 K") << 10000 << 0.190318787 << 0.439897086;
}

void TestCctMath::nodes()
{
    QFETCH(int, cct);
    QFETCH(double, u);
    QFETCH(double, v);
    // Tint 0 keeps the point on the locus, so each node's own u'v' must come back.
    const QPointF uv = uvOf(cct, 0);
    QVERIFY(qAbs(uv.x() - u) < kExact);
    QVERIFY(qAbs(uv.y() - v) < kExact);

    // The xy route, converted back to u'v', must reach the same node.
    double x = 0.0, y = 0.0;
    QVERIFY(xyFromCct(cct, &x, &y));
    const QPointF back = xyToUv(x, y);
    QVERIFY(qAbs(back.x() - u) < 1e-12);
    QVERIFY(qAbs(back.y() - v) < 1e-12);
}

void TestCctMath::snapping_data()
{
    QTest::addColumn<int>("cct");
    QTest::addColumn<double>("fraction"); // of the way from 2000 K to 2100 K
    // Temperatures drop to the 10 K step below before interpolation: 2005 K and 2009 K give the
    // 2000 K node, and 2019 K gives 0.1 of the 100 K span.
    QTest::newRow("2005 K falls to 2000 K") << 2005 << 0.0;
    QTest::newRow("2009 K falls to 2000 K") << 2009 << 0.0;
    QTest::newRow("2010 K") << 2010 << 0.1;
    QTest::newRow("2019 K") << 2019 << 0.1;
    QTest::newRow("2095 K") << 2095 << 0.9;
}

void TestCctMath::snapping()
{
    QFETCH(int, cct);
    QFETCH(double, fraction);
    // a and b are the 2000 K and 2100 K locus nodes; 2095 K snaps to 2090 K, which is 0.9 of the
    // way from a to b.
    const QPointF a(0.305048412, 0.538598729);
    const QPointF b(0.297242594, 0.537412382);
    const QPointF expected = a + fraction * (b - a);
    const QPointF uv = uvOf(cct, 0);
    QVERIFY(qAbs(uv.x() - expected.x()) < kExact);
    QVERIFY(qAbs(uv.y() - expected.y()) < kExact);
}

void TestCctMath::outOfRange()
{
    double x = 1.0, y = 1.0;
    // A refused temperature zeroes both outputs instead of leaving the 1.0 they held.
    QVERIFY(!xyFromCct(1899, &x, &y));
    QCOMPARE(x, 0.0);
    QCOMPARE(y, 0.0);
    x = y = 1.0;
    QVERIFY(!xyFromCctTint(11001, 0, &x, &y));
    QCOMPARE(x, 0.0);
    QCOMPARE(y, 0.0);
    // 11000 K is still accepted although it lies past the 10000 K node; its u' falls below that
    // node's value.
    QVERIFY(xyFromCct(11000, &x, &y)); // a point of the last row
    const QPointF uv = xyToUv(x, y);
    QVERIFY(uv.x() < 0.190318787 && uv.x() > 0.187398002);
}

void TestCctMath::tint()
{
    // Tint 32767 lies at the full-tint distance from the locus, away from the
    // row's centre; -32767 the same distance towards it.
    const IsotemperatureRow &row = IsotemperatureTable::row(9); // 3000-3250 K
    const QPointF locus = uvOf(3000, 0);
    const QPointF plus = uvOf(3000, 32767);
    const QPointF minus = uvOf(3000, -32767);
    // Full tint is the distance from the row's low locus point to its tint point, taken on one row
    // and checked at 3000 K.
    const double full = pointDistance(row.locusLow, row.tintLow);
    QVERIFY(qAbs(pointDistance(locus, plus) - full) < 1e-9);
    QVERIFY(qAbs(pointDistance(locus, minus) - full) < 1e-9);
    QVERIFY(pointDistance(plus, row.centre) > pointDistance(locus, row.centre));
    QVERIFY(pointDistance(minus, row.centre) < pointDistance(locus, row.centre));
    // Positive tints are greener: larger v'.
    QVERIFY(plus.y() > locus.y());
    // On the line through the centre.
    const QPointF d1 = plus - row.centre;
    const QPointF d2 = locus - row.centre;
    // The cross product of the two offsets from the centre is zero, so centre, locus point and
    // tinted point lie on one line.
    QVERIFY(qAbs(d1.x() * d2.y() - d1.y() * d2.x()) < 1e-12);

    QPointF unchanged(0.25, 0.5);
    // Tint 0 leaves the point unchanged, whatever the row.
    applyTint(3, 0, &unchanged);
    QCOMPARE(unchanged, QPointF(0.25, 0.5));
}

void TestCctMath::cctFromLocus_data()
{
    QTest::addColumn<int>("row");
    QTest::addColumn<double>("fraction");
    QTest::addColumn<int>("cct");
    QTest::newRow("1900 K node") << 0 << 0.0 << 1900;
    // 2000 K + 0.37 × 100 K = 2037 K, which rounds to 2040 K; 3000 + 0.31 × 250 = 3077.5 likewise
    // gives 3080 K.
    QTest::newRow("2000-2100 K, 0.37 -> 2040 K") << 1 << 0.37 << 2040;
    QTest::newRow("2500-2700 K, 0.5 -> 2600 K") << 6 << 0.5 << 2600;
    QTest::newRow("3000-3250 K, 0.31 -> 3080 K") << 9 << 0.31 << 3080;
    QTest::newRow("6500-8000 K, 0.8 -> 7700 K") << 19 << 0.8 << 7700;
    QTest::newRow("10000-12500 K, 0.5 -> 11250 K") << 21 << 0.5 << 11250;
}

void TestCctMath::cctFromLocus()
{
    QFETCH(int, row);
    QFETCH(double, fraction);
    QFETCH(int, cct);
    const IsotemperatureRow &r = IsotemperatureTable::row(row);
    const QPointF p = r.locusLow + fraction * (r.locusHigh - r.locusLow);
    // gotTint starts at 99 so the check shows that a zero tint is actually written.
    int gotCct = 0, gotTint = 99;
    cctTintFromUv(p.x(), p.y(), &gotCct, &gotTint);
    QCOMPARE(gotCct, cct);
    QCOMPARE(gotTint, 0);
}

void TestCctMath::planckianGolden_data()
{
    QTest::addColumn<int>("kelvin");
    QTest::addColumn<double>("u");
    QTest::addColumn<double>("v");
    QTest::addColumn<double>("x");
    QTest::addColumn<double>("y");
    // The Planckian locus computed once by tests/color/gen_color_golden.py:
    // Planck's law weighted by the CIE 1931 2-degree colour-matching
    // functions of python3-colormath (10 nm steps).
    QTest::newRow("1900 K") << 1900 << 0.313592456 << 0.539585466 << 0.537772749 << 0.411254734;
    QTest::newRow("2000 K") << 2000 << 0.305014974 << 0.538619125 << 0.526676504 << 0.413353897;
    QTest::newRow("2500 K") << 2500 << 0.272149194 << 0.531132979 << 0.477011421 << 0.413754257;
    QTest::newRow("3000 K") << 3000 << 0.250546810 << 0.521427021 << 0.436962267 << 0.404171861;
    QTest::newRow("4000 K") << 4000 << 0.225091682 << 0.501640538 << 0.380486557 << 0.376868620;
    QTest::newRow("5000 K") << 5000 << 0.211407967 << 0.484744557 << 0.345153680 << 0.351739856;
    QTest::newRow("6500 K") << 6500 << 0.200434313 << 0.465623172 << 0.313579564 << 0.323763397;
    QTest::newRow("8000 K") << 8000 << 0.194610865 << 0.452200156 << 0.295239578 << 0.304898778;
    QTest::newRow("10000 K") << 10000 << 0.190305775 << 0.439985896 << 0.280684210 << 0.288417926;
}

void TestCctMath::planckianGolden()
{
    QFETCH(int, kelvin);
    QFETCH(double, u);
    QFETCH(double, v);
    QFETCH(double, x);
    QFETCH(double, y);

    // The table's locus lies within 1e-4 u'v' of the physical one.
    const QPointF uv = uvOf(kelvin, 0);
    // On failure the distance itself is printed.
    QVERIFY2(pointDistance(uv, QPointF(u, v)) < 1e-4, qPrintable(QString::number(pointDistance(uv, QPointF(u, v)))));
    // u'v' <-> xy agrees with the independent conversion.
    const QPointF fromXy = xyToUv(x, y);
    // Both directions of the u'v'/xy conversion must agree with the golden pairs to 1e-8.
    QVERIFY(qAbs(fromXy.x() - u) < 1e-8 && qAbs(fromXy.y() - v) < 1e-8);
    const QPointF xy = uvToXy(QPointF(u, v));
    QVERIFY(qAbs(xy.x() - x) < 1e-8 && qAbs(xy.y() - y) < 1e-8);

    // The physical locus point reads back as its temperature, within one
    // 10 K step, with a tint of a few hundredths of full tint at most.
    int cct = 0, tint = 0;
    QVERIFY(cctTintFromXy(x, y, &cct, &tint));
    QVERIFY2(qAbs(cct - kelvin) <= 10, qPrintable(QString::number(cct)));
    QVERIFY2(qAbs(tint) < 400, qPrintable(QString::number(tint)));
}

void TestCctMath::cctTintRoundTrip_data()
{
    QTest::addColumn<int>("cct");
    QTest::addColumn<int>("tint");
    QTest::newRow("2200 K green") << 2200 << 20000;
    QTest::newRow("3000 K magenta") << 3000 << -15000;
    QTest::newRow("4520 K slight") << 4520 << 3000;
    QTest::newRow("6500 K full green") << 6500 << 32767;
    QTest::newRow("9000 K magenta") << 9000 << -30000;
}

void TestCctMath::cctTintRoundTrip()
{
    QFETCH(int, cct);
    QFETCH(int, tint);
    double x = 0.0, y = 0.0;
    QVERIFY(xyFromCctTint(cct, tint, &x, &y));
    int gotCct = 0, gotTint = 0;
    QVERIFY(cctTintFromXy(x, y, &gotCct, &gotTint));
    QVERIFY2(qAbs(gotCct - cct) <= 10, qPrintable(QString::number(gotCct)));
    QVERIFY2(qAbs(gotTint - tint) <= 700, qPrintable(QString::number(gotTint)));
}

void TestCctMath::cctRefusesBadInput_data()
{
    QTest::addColumn<double>("x");
    QTest::addColumn<double>("y");
    // The last row is inside the x and y ranges but gives u' = 3.2 / (−1.6 + 0.6 + 3) = 1.6.
    QTest::newRow("x 0.81") << 0.81 << 0.3;
    QTest::newRow("y 0.95") << 0.3 << 0.95;
    QTest::newRow("negative") << -0.1 << 0.3;
    QTest::newRow("nan") << std::nan("") << 0.3;
    QTest::newRow("u' above 0.6") << 0.8 << 0.05;
}

void TestCctMath::cctRefusesBadInput()
{
    QFETCH(double, x);
    QFETCH(double, y);
    // The sentinels show that a refused point leaves both outputs untouched, unlike xyFromCct,
    // which zeroes its outputs.
    int cct = 123, tint = 456;
    QVERIFY(!cctTintFromXy(x, y, &cct, &tint));
    QCOMPARE(cct, 123);
    QCOMPARE(tint, 456);
}

void TestCctMath::geometry()
{
    QPointF crossing;
    // Lines cross at (2, 0), outside the second segment.
    QVERIFY(!linesIntersect({0, 0}, {4, 0}, {2, 1}, {2, 3}, &crossing));
    QCOMPARE(crossing, QPointF(2, 0));
    QVERIFY(linesIntersect({0, 0}, {4, 0}, {2, -1}, {2, 3}, &crossing));
    QVERIFY(!linesIntersect({0, 0}, {4, 0}, {0, 1}, {4, 1}, &crossing)); // parallel

    QPointF nearest;
    // A segment of zero length measures to its single point: (1,1) to (4,5) is a 3-4-5 triangle,
    // distance 5.
    QCOMPARE(closestPointOnSegment({1, 1}, {1, 1}, {4, 5}, &nearest), 5.0);
    QCOMPARE(nearest, QPointF(1, 1));
    QCOMPARE(closestPointOnSegment({0, 0}, {4, 0}, {2, 3}, &nearest), 3.0);
    QCOMPARE(nearest, QPointF(2, 0));
    // Points past the end clamp to it: (7,4) to (4,0) is again 3-4-5.
    QCOMPARE(closestPointOnSegment({0, 0}, {4, 0}, {7, 4}, &nearest), 5.0);
    QCOMPARE(nearest, QPointF(4, 0));

    QCOMPARE(pointDistance({0, 0}, {3, 4}), 5.0);
    // CIE 1960 uv distance: v = v' / 1.5.
    const QPointF a = xyToUv(0.3, 0.3);
    const QPointF b = xyToUv(0.4, 0.35);
    // The 1960 uv distance is the u'v' distance with the v difference divided by 1.5.
    QVERIFY(qAbs(uvDistance(0.3, 0.3, 0.4, 0.35) - std::hypot(b.x() - a.x(), (b.y() - a.y()) / 1.5)) < 1e-15);

    // The fraction is 0 at the row's low locus point and 1 at its high one.
    QCOMPARE(isotemperatureFraction(IsotemperatureTable::row(4).locusLow, 4), 0.0);
    QCOMPARE(isotemperatureFraction(IsotemperatureTable::row(4).locusHigh, 4), 1.0);
}

void TestCctMath::pixels()
{
    // The view runs from the first corner at pixel (0,0) to the second at the far pixel corner, so
    // pixel y grows as chromaticity y falls.
    const QRectF view(QPointF(0.235, 0.475), QPointF(0.54, 0.245)); // negative height
    const QRect image(0, 0, 1600, 1206);
    QCOMPARE(mapXyToPixel(0.235, 0.475, view, image), QPoint(0, 0));
    QCOMPARE(mapXyToPixel(0.54, 0.245, view, image), QPoint(1600, 1206));
    QCOMPARE(mapPixelToXy(QPoint(0, 0), view, image), QPointF(0.235, 0.475));
    const QPointF corner = mapPixelToXy(QPoint(1600, 1206), view, image);
    QVERIFY(qAbs(corner.x() - 0.54) < 1e-12 && qAbs(corner.y() - 0.245) < 1e-12);

    double x = 0.0, y = 0.0;
    // Out-of-range input is clamped: 15000 K to 11000 K and tint 50000 to 32767, and below 100 K
    // the temperature is raised to 1900 K.
    xyFromCctTint(11000, 32767, &x, &y);
    QCOMPARE(mapCctTintToPixel(15000, 50000, view, image), mapXyToPixel(x, y, view, image));
    xyFromCct(1900, &x, &y);
    QCOMPARE(mapCctToPixel(100, view, image), mapXyToPixel(x, y, view, image));
    xyFromCctTint(3000, 40000, &x, &y);
    // The unclamped mapping passes tint 40000 through and must land where xyFromCctTint puts that
    // same tint.
    QCOMPARE(mapCctTintToPixelUnclamped(3000, 40000, view, image), mapXyToPixel(x, y, view, image));

    // A zero-size view or image maps to the origin instead of dividing by zero.
    QCOMPARE(mapXyToPixel(0.3, 0.3, QRectF(0.2, 0.2, 0, 0), image), QPoint(0, 0));
    // An empty image maps every pixel to the view's first x and its second y, (0.235, 0.245).
    QCOMPARE(mapPixelToXy(QPoint(5, 5), view, QRect()), QPointF(0.235, 0.245));
}

QTEST_APPLESS_MAIN(TestCctMath)
#include "tst_cctmath.moc"
