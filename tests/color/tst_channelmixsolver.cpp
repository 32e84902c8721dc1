#include "channelmixsolver.h"
#include "colorprofilecatalog.h"
#include "colorprofiledatabase.h"
#include "zvcolor.h"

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
    QTest::newRow("linear byte full") << 255 << false << 0 << 65535;
    QTest::newRow("linear byte 128") << 128 << false << 0 << 32896;
    QTest::newRow("linear word") << 1234 << true << 0 << 1234;
    QTest::newRow("normal byte full") << 255 << false << 1 << 65535;
    QTest::newRow("normal byte 1") << 1 << false << 1 << 18;          // 0.9414 + 16.9404
    QTest::newRow("normal word half") << 32768 << true << 1 << 17464; // 15304.6 + 2159.9
    QTest::newRow("tungsten byte 10") << 10 << false << 2 << 18;      // 13.08 + 5.04
    QTest::newRow("tungsten byte 30") << 30 << false << 2 << 175;     // 197.31 - 19.73 - 2.46
    QTest::newRow("tungsten byte 128") << 128 << false << 2 << 12322; // 21538.2 - 10814.3 + 1598.1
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
    const Fixture a {12, false, false, 0, 4};
    QCOMPARE(ChannelMixSolver::solve(levels, a, a, true, true), levels);
    // A white-only or single-channel target takes the levels as they are.
    QCOMPARE(ChannelMixSolver::solve(levels, a, Fixture {27, false, true, 1, 2}, true, true), levels);
    QCOMPARE(ChannelMixSolver::solve(levels, a, Fixture {4, false, false, 0, 1}, true, true), levels);
}

void TestChannelMixSolver::black()
{
    const QList<quint16> out =
        ChannelMixSolver::solve({0, 0, 0}, Fixture {48, false, false, 0, 3}, Fixture {5, true, true, 0, 4}, true, true);
    QCOMPARE(out, QList<quint16>({0, 0, 0, 0}));
}

void TestChannelMixSolver::brightestMix_data()
{
    QTest::addColumn<int>("profile");
    for (int profile : {0, 5, 12, 13, 33, 1})
        QTest::addRow("profile %d", profile) << profile;
}

void TestChannelMixSolver::brightestMix()
{
    QFETCH(int, profile);
    const ColorProfile *p = ChannelMixSolver::profileForIndex(profile, false);
    // The white point: every channel full.
    double X = 0, Y = 0, Z = 0;
    for (int k = 0; k < p->primaryCount(); ++k) {
        X += p->primariesX()[k];
        Y += p->primariesY()[k];
        Z += p->primariesZ()[k];
    }
    const QList<double> white = ChannelMixSolver::brightestMix(p, QPointF(X / (X + Y + Z), Y / (X + Y + Z)), true);
    for (double f : white)
        QVERIFY2(qAbs(f - 1.0) < 1e-6, qPrintable(QString::number(f, 'g', 12)));
    // A pure primary.
    const QList<QPointF> primaries = ChannelMixSolver::primaryChromaticities(p);
    const QList<double> red = ChannelMixSolver::brightestMix(p, primaries[0], true);
    QVERIFY(qAbs(red[0] - 1.0) < 1e-6);
    for (int k = 1; k < red.size(); ++k)
        QVERIFY(red[k] < 1e-6);
    // Outside the gamut: nothing.
    for (double f : ChannelMixSolver::brightestMix(p, QPointF(0.05, 0.9), true))
        QCOMPARE(f, 0.0);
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
    QCOMPARE(ChannelMixSolver::hullOrder(points), QList<int>({0, 1, 2, -1}));
    // An amber on the red-green edge side is a hull vertex between them.
    const QList<QPointF> rgba {{0.69, 0.30}, {0.17, 0.70}, {0.14, 0.05}, {0.57, 0.425}};
    QCOMPARE(ChannelMixSolver::hullOrder(rgba), QList<int>({0, 2, 3, 1}));
}

void TestChannelMixSolver::fixtureDmx()
{
    // White of the default profile on an RGBW fixture, 16-bit.
    quint8 dest[16] = {};
    const int written = ZVColor::fromRgb(255, 255, 255).toFixtureDmx(dest, 12, false, 2, 0, 4);
    QCOMPARE(written, 4);
    const ColorProfile *p = ChannelMixSolver::profileForIndex(12, false);
    double X = 0, Y = 0, Z = 0, peak = 0;
    for (int k = 0; k < 4; ++k) {
        const double f = (dest[2 * k] << 8 | dest[2 * k + 1]) / 65535.0;
        peak = std::max(peak, f);
        X += f * p->primariesX()[k];
        Y += f * p->primariesY()[k];
        Z += f * p->primariesZ()[k];
    }
    QVERIFY(qAbs(peak - 1.0) < 1e-4);
    const ColorProfile *src = ChannelMixSolver::profileForIndex(48, false);
    double sx = 0, sy = 0, sz = 0;
    for (int k = 0; k < 3; ++k) {
        sx += src->primariesX()[k];
        sy += src->primariesY()[k];
        sz += src->primariesZ()[k];
    }
    QVERIFY(qAbs(X / (X + Y + Z) - sx / (sx + sy + sz)) < 0.002);
    QVERIFY(qAbs(Y / (X + Y + Z) - sy / (sx + sy + sz)) < 0.002);

    // Full red lands on the target's red channel alone; 8-bit output.
    quint8 bytes[8] = {};
    QCOMPARE(ZVColor::fromRgb(255, 0, 0).toFixtureDmx(bytes, 5, false, 1, 0, 4), 4);
    QCOMPARE(bytes[0], quint8(255));
    QCOMPARE(bytes[1], quint8(0));
    QCOMPARE(bytes[2], quint8(0));
    QCOMPARE(bytes[3], quint8(0));
}

QTEST_GUILESS_MAIN(TestChannelMixSolver)
#include "tst_channelmixsolver.moc"
