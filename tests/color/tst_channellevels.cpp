#include "channellevels.h"
#include "colorprofile.h"
#include "colorprofilecatalog.h"
#include "colorprofiledatabase.h"
#include "dmxoutput.h"

#include <QRandomGenerator>
#include <QTest>

#include <cstring>

// The level solver against the levels worked out here, step by step, from
// its equations: a = y / x, b = y / (1 - x - y), A_k = a X_k - Y_k,
// B_k = b Z_k - Y_k, every pair of channels with every mask of the others,
// the elimination with r, s and both reciprocals in single precision,
// snapping, and the brightest mix by luminance summed in channel order.
// Levels are compared bit for bit.
namespace {

constexpr double kLevel = 0.73;

struct Emitters
{
    QList<double> X, Y, Z;
};

double snapped(double v)
{
    if (v > -5e-05 && v < 0.0)
        return 0.0;
    if (v > 1.0 && v < 1.00005)
        return 1.0;
    return v;
}

QList<double> expectedLevels(double level, double x, double y, const Emitters &e)
{
    const int n = int(e.X.size());
    QList<double> best(n, 0.0);
    if (n <= 2)
        return best;
    const double a = y / x;
    const double b = y / (1 - x - y);
    QList<double> A(n), B(n);
    for (int k = 0; k < n; ++k) {
        // On x = 0 or z = 0 the equation multiplied through by x or z.
        A[k] = x == 0.0 ? y * e.X[k] - x * e.Y[k] : a * e.X[k] - e.Y[k];
        B[k] = (1 - x - y) == 0.0 ? y * e.Z[k] - (1 - x - y) * e.Y[k] : b * e.Z[k] - e.Y[k];
    }
    double bestLuminance = 0.0;
    for (int i = 0; i < n; ++i) {
        for (int j = i + 1; j < n; ++j) {
            QList<int> others;
            for (int k = 0; k < n; ++k) {
                if (k != i && k != j)
                    others.append(k);
            }
            for (int m = 1; m <= (1 << (n - 2)) - 1; ++m) {
                QList<double> L(n, 0.0);
                double sumA = 0.0, sumB = 0.0;
                for (int t = 0; t < others.size(); ++t) {
                    if (m & (1 << t)) {
                        L[others[t]] = 1.0;
                        sumA += A[others[t]];
                        sumB += B[others[t]];
                    }
                }
                const double SA = -sumA, SB = -sumB;
                const double r = float(B[i] / A[i]);
                const double D = B[j] - A[j] * r;
                const double E = SB - SA * r;
                const double s = float(A[j] / D);
                L[i] = snapped(double(float(1 / (A[i] - s * (B[i] - r * A[i])))) * (SA - E * s));
                L[j] = snapped(double(float(1 / D)) * E);
                if (!(L[i] >= 0.0 && L[i] <= 1.0 && L[j] >= 0.0 && L[j] <= 1.0))
                    continue;
                double luminance = 0.0;
                for (int k = 0; k < n; ++k)
                    luminance += L[k] * e.Y[k];
                if (luminance > bestLuminance) {
                    bestLuminance = luminance;
                    best = L;
                }
            }
        }
    }
    for (double &v : best)
        v = level * v;
    return best;
}

QList<double> solved(double level, double x, double y, const Emitters &e)
{
    QList<double> levels(e.X.size(), 0.0);
    solveLevelsForPrimaries(level, x, y, {e.X, e.Y, e.Z}, levels);
    return levels;
}

// A double with its bits, so a comparison shows the values and tells any
// difference in the last place.
QString exact(double v)
{
    quint64 bits = 0;
    std::memcpy(&bits, &v, sizeof bits);
    return QStringLiteral("%1 (%2)").arg(v, 0, 'g', 17).arg(bits, 16, 16, QLatin1Char('0'));
}

QPointF chromaticityOf(const QList<double> &weights, const Emitters &e)
{
    double X = 0, Y = 0, Z = 0;
    for (int k = 0; k < weights.size(); ++k) {
        X += weights[k] * e.X[k];
        Y += weights[k] * e.Y[k];
        Z += weights[k] * e.Z[k];
    }
    return {X / (X + Y + Z), Y / (X + Y + Z)};
}

bool mixesColours(int profile)
{
    const int layout = ColorProfileCatalog::profileLayout(profile);
    return channelCountForLayout(layout) >= 3 && layout != 4 && (layout < 7 || layout > 11);
}

} // namespace

Q_DECLARE_METATYPE(Emitters)

class TestChannelLevels : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase() { QVERIFY(ColorProfileDatabase::instance()); }

    void profileMixes_data()
    {
        QTest::addColumn<int>("profile");
        QTest::addColumn<int>("variant");
        for (int profile : ColorProfileCatalog::profileIndices(true)) {
            if (!mixesColours(profile))
                continue;
            for (int variant : {0, 1})
                QTest::addRow("profile %d, variant %d", profile, variant) << profile << variant;
        }
    }

    // The white point, every primary, random mixes of the emitters, points
    // outside the gamut and on the edges x = 0, y = 0 and z = 0.
    void profileMixes()
    {
        QFETCH(int, profile);
        QFETCH(int, variant);
        const int layout = ColorProfileCatalog::profileLayout(profile);
        const ColorProfile *p = ColorProfileDatabase::instance()->profile(profile, layout, variant);
        const Emitters e {p->primariesX(), p->primariesY(), p->primariesZ()};
        const int n = p->primaryCount();
        QCOMPARE(e.X.size(), n);

        QList<QPointF> points {chromaticityOf(QList<double>(n, 1.0), e)};
        for (int k = 0; k < n; ++k) {
            QList<double> alone(n, 0.0);
            alone[k] = 1.0;
            points.append(chromaticityOf(alone, e));
        }
        QRandomGenerator random(quint32(profile * 2 + variant));
        for (int i = 0; i < 40; ++i) {
            QList<double> weights(n);
            for (double &w : weights)
                w = random.generateDouble();
            points.append(chromaticityOf(weights, e));
        }
        points << QPointF(0.05, 0.9) << QPointF(0.0, 0.5) << QPointF(0.3, 0.0) << QPointF(0.75, 0.25);

        for (const QPointF &point : std::as_const(points)) {
            const QList<double> expected = expectedLevels(kLevel, point.x(), point.y(), e);
            const QList<double> levels = solved(kLevel, point.x(), point.y(), e);
            for (int k = 0; k < n; ++k) {
                QVERIFY2(exact(levels[k]) == exact(expected[k]),
                         qPrintable(QStringLiteral("(%1, %2) channel %3: %4, worked out %5")
                                        .arg(point.x(), 0, 'g', 17)
                                        .arg(point.y(), 0, 'g', 17)
                                        .arg(k)
                                        .arg(exact(levels[k]), exact(expected[k]))));
            }
        }
    }

    void edges_data()
    {
        QTest::addColumn<Emitters>("emitters");
        QTest::addColumn<QPointF>("point");
        QTest::addColumn<int>("channel");
        // A red emitter without Z: its chromaticity lies on z = 0, where
        // b = y / z does not exist.
        QTest::newRow("red on z = 0") << Emitters {{3, 1, 1}, {1, 4, 1}, {0, 1, 6}} << QPointF(0.75, 0.25) << 0;
        // A green emitter without X: its chromaticity lies on x = 0, where
        // a = y / x does not exist.
        QTest::newRow("green on x = 0") << Emitters {{6, 0, 1}, {3, 3, 1}, {1, 1, 6}} << QPointF(0.0, 0.75) << 1;
        QTest::newRow("green on x = 0, four emitters")
            << Emitters {{6, 0, 1, 2}, {3, 3, 1, 2}, {1, 1, 6, 2}} << QPointF(0.0, 0.75) << 1;
    }

    // An emitter on the edge of the diagram still solves to itself alone.
    void edges()
    {
        QFETCH(Emitters, emitters);
        QFETCH(QPointF, point);
        QFETCH(int, channel);
        const QList<double> levels = solved(kLevel, point.x(), point.y(), emitters);
        const QList<double> expected = expectedLevels(kLevel, point.x(), point.y(), emitters);
        for (int k = 0; k < levels.size(); ++k) {
            QCOMPARE(exact(levels[k]), exact(expected[k]));
            QCOMPARE(levels[k], k == channel ? kLevel : 0.0);
        }
    }
};

QTEST_GUILESS_MAIN(TestChannelLevels)
#include "tst_channellevels.moc"
