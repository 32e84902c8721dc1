/*
 * Converts one fixture's DMX levels into another's. solve first checks whether the levels can be
 * returned unchanged. Otherwise sourceChromaticity turns each source level into light with
 * curveForward, sums the emitters' XYZ and takes the chromaticity. mapGamut moves that point from
 * the source gamut into the target hull, brightestMix picks the target emitter fractions, and the
 * brightest source channel's light, carried through both curves, scales the result. curveForward
 * and curveInverse are meant to be paired, and hullOrder feeds mapGamut. Every member is static
 * and no state is shared between calls.
 */
#include "channelmixsolver.h"

#include "channellevels.h"
#include "colorprofilecatalog.h"
#include "colorprofiledatabase.h"
#include "mixtableau.h"

#include <cmath>
#include <limits>

namespace {

// Tolerance for the edge test in inTriangle, and the floor below which clampUnit returns 0.
constexpr double kEpsilon = 1e-13;
// Lets bilinear accept a root up to 1 + 1e-9.
constexpr double kRootTolerance = 1e-9;
constexpr int kMaxByte = 255;
// Full light output in 16-bit units; toWord never returns more.
constexpr double kMaxLight = 65535.0;
// When identityCheck is set, solve passes levels through unchanged for target layout 4 and for
// layouts 7 to 11.
constexpr int kSingleChannelLayout = 4;
constexpr int kFirstWhiteLayout = 7;
constexpr int kLastWhiteLayout = 11;

// Indexed like the source primaries in mapGamut's sections (0, 1, 2). Points inside this triangle
// lie in no correspondence cell, so mapGamut leaves them where they are.
const QPointF kInnerReferenceTriangle[3] = {{0.587366134, 0.346709835},
                                            {0.260791461, 0.572128096},
                                            {0.23236083, 0.226062406}};

// Coefficients of a*d*d + b*d + c.
struct Quadratic { double a, b, c; };

// Rounds half up and clamps to 0..65535; NaN and non-positive values give 0 because the test is
// written as !(v > 0).
quint16 toWord(double v)
{
    if (!(v > 0.0))
        return 0;
    return quint16(std::min(std::floor(v + 0.5), kMaxLight));
}

// The light breakpoints 37 and 322 are the outputs of the first and second pieces at DMX 15 and
// 40. For example, 0.1308*225 + 0.504*15 is about 37. The 16-bit DMX breakpoints are the 8-bit
// ones times 257, so the forward and inverse curves pick matching pieces.
Quadratic tungstenPiece(double value, bool wide, bool byLight)
{
    // Pieces by DMX value, or by light output for the inverse.
    const bool first = byLight ? value <= 37 : value <= (wide ? 3855 : 15);
    const bool second = byLight ? value <= 322 : value <= (wide ? 10280 : 40);
    if (first)
        return wide ? Quadratic {1.98106e-6, 0.001960957, 0.0} : Quadratic {0.130846713, 0.503965975, 0.0};
    if (second)
        return wide ? Quadratic {3.31921e-6, -0.002559114, -2.461538462}
                    : Quadratic {0.219230769, -0.657692308, -2.461538462};
    return wide ? Quadratic {1.99032e-5, -0.32874127, 1598.1231188}
                : Quadratic {1.314585714, -84.48650649, 1598.123118};
}

// The z component of the 2D cross product.
double cross(const QPointF &a, const QPointF &b)
{
    return a.x() * b.y() - a.y() * b.x();
}

// Solves p = a + u(c - a) + v(b - a). A degenerate triangle (d == 0) contains nothing, and points
// on an edge count as inside within kEpsilon.
bool inTriangle(const QPointF &p, const QPointF &a, const QPointF &b, const QPointF &c)
{
    const QPointF v0 = c - a, v1 = b - a, v2 = p - a;
    const double d = cross(v1, v0);
    if (d == 0.0)
        return false;
    const double u = cross(v2, v0) / d;
    const double v = cross(v1, v2) / d;
    return u > -kEpsilon && v > -kEpsilon && u + v - 1.0 < kEpsilon;
}

// NaN and values below kEpsilon become 0, and values above 1 become 1.
double clampUnit(double v)
{
    if (!(v >= kEpsilon))
        return 0.0;
    return v > 1.0 ? 1.0 : v;
}

// Bilinear coordinates of p in the quadrilateral g0, s0, s1, g1.
bool bilinear(const QPointF &p, const QPointF &g0, const QPointF &s0, const QPointF &s1, const QPointF &g1,
              double *alpha, double *beta)
{
    // Solves p = g0 + alpha*a + beta*b + alpha*beta*c. Taking the cross product of both sides with
    // (b + alpha*c) removes beta and leaves k2*alpha^2 + k1*alpha + k0 = 0.
    const QPointF a = s0 - g0, b = g1 - g0, c = (s1 - s0) - (g1 - g0), q = p - g0;
    const double k2 = cross(a, c);
    const double k1 = cross(a, b) - cross(q, c);
    const double k0 = -cross(q, b);
    double al = 0.0;
    // When a and c are parallel the equation is linear in alpha.
    if (k2 == 0.0) {
        if (k1 == 0.0)
            return false;
        al = -k0 / k1;
    } else {
        const double disc = k1 * k1 - 4.0 * k2 * k0;
        if (disc < 0.0)
            return false;
        // A point on the quadrilateral's far edge may give a root a rounding
        // error above 1: that root still counts.
        al = (std::sqrt(disc) - k1) / (2.0 * k2);
        // The + root is kept if it lies in (0, 1 + tolerance]; otherwise the other root is used
        // without a range test.
        if (!(al > 0.0 && al <= 1.0 + kRootTolerance))
            al = (-std::sqrt(disc) - k1) / (2.0 * k2);
    }
    // With alpha known, beta comes from whichever component of b + alpha*c is non-zero.
    const double dx = b.x() + al * c.x();
    const double dy = b.y() + al * c.y();
    double be = 0.0;
    if (dx != 0.0)
        be = (q.x() - al * a.x()) / dx;
    else if (dy != 0.0)
        be = (q.y() - al * a.y()) / dy;
    else
        return false;
    *alpha = clampUnit(al);
    *beta = clampUnit(be);
    return std::isfinite(*alpha) && std::isfinite(*beta);
}

// One target hull vertex, with the points at the same arc fraction on the source gamut edge and on
// the inner reference triangle.
struct Row { QPointF target, source, inner; };

} // namespace

const ColorProfile *ChannelMixSolver::profileForIndex(int index, bool tonalock)
{
    return ColorProfileDatabase::instance()->profile(index, ColorProfileCatalog::profileLayout(index),
                                                      tonalock ? ColorProfileDatabase::kTonalockVariant
                                                               : ColorProfileDatabase::kPlainVariant);
}

// Type 0 is linear (8-bit *257, 16-bit as is). Type 1, or any type with forceNormal, is quadratic;
// 8-bit 255 gives 0.9414*65025 + 16.94*255 = 65535. Type 2 is piecewise. Negative values, 8-bit
// values above 255 and unknown types give 0.
quint16 ChannelMixSolver::curveForward(int value, bool wide, int type, bool forceNormal)
{
    if (value < 0 || (!wide && value > kMaxByte))
        return 0;
    const double d = value;
    if (forceNormal || type == 1)
        return toWord(wide ? 1.42532e-5 * d * d + 0.065916102 * d : 0.941410046234329 * d * d + 16.94043821 * d);
    if (type == 0)
        return toWord(wide ? d : 257.0 * d);
    if (type == 2) {
        const Quadratic q = tungstenPiece(d, wide, false);
        return toWord(q.a * d * d + q.b * d + q.c);
    }
    return 0;
}

// Type 1 takes the positive root of a*d^2 + b*d = L. Type 2 averages the roots for L - 0.5 and L +
// 0.5, the ends of the rounding interval. For example, light 72 (8-bit) gives roots near 20.0 and
// 19.98, hence 20, which curveForward maps back to 72.
quint16 ChannelMixSolver::curveInverse(int light, bool wide, int type)
{
    const double L = light;
    if (type == 0)
        return toWord(wide ? L : L * kMaxByte / kMaxLight);
    if (type == 1) {
        const double a = wide ? 1.42532e-5 : 0.941410046234329;
        const double b = wide ? 0.065916102 : 16.94043821;
        return toWord((std::sqrt(b * b + 4.0 * a * L) - b) / (2.0 * a));
    }
    if (type == 2) {
        const Quadratic q = tungstenPiece(L, wide, true);
        const double lo = q.b * q.b - 4.0 * q.a * (q.c - L - 0.5);
        const double hi = q.b * q.b - 4.0 * q.a * (q.c - L + 0.5);
        const double root = (std::sqrt(std::max(lo, 0.0)) + std::sqrt(std::max(hi, 0.0))) / 2.0;
        return toWord((root - q.b) / (2.0 * q.a));
    }
    return 0;
}

// x = X/sum and y = Y/sum; an emitter with a non-positive sum gets (0, 0).
QList<QPointF> ChannelMixSolver::primaryChromaticities(const ColorProfile *profile)
{
    QList<QPointF> points;
    for (int k = 0; k < profile->primaryCount(); ++k) {
        const double sum = profile->primariesX()[k] + profile->primariesY()[k] + profile->primariesZ()[k];
        points.append(sum > 0.0 ? QPointF(profile->primariesX()[k] / sum, profile->primariesY()[k] / sum) : QPointF());
    }
    return points;
}

// Uses the line through primaries 0 and 1. A point above it is moved to the foot of its
// perpendicular on the line; points on or below it stay where they are.
QPointF ChannelMixSolver::clampToRedGreenEdge(const ColorProfile *profile, const QPointF &point)
{
    const QList<QPointF> p = primaryChromaticities(profile);
    if (p.size() < 2)
        return point;
    const double s = p[1].x() == p[0].x() ? 0.0 : (p[1].y() - p[0].y()) / (p[1].x() - p[0].x());
    const double c = p[0].y() - p[0].x() * s;
    const double o = point.y() - (s * point.x() + c);
    if (!(o > 0.0))
        return point;
    const double x = point.x() + o * s / (s * s + 1.0);
    return {x, c + s * x};
}

// Tonalock is passed as forceNormal, so Tonalock sources always use the quadratic curve. Only
// channels present in the levels, the fixture's channel count and the profile are summed.
QPointF ChannelMixSolver::sourceChromaticity(const QList<quint16> &levels, const Fixture &source, bool *black)
{
    const ColorProfile *profile = profileForIndex(source.profile, source.tonalock);
    double X = 0.0, Y = 0.0, Z = 0.0;
    const int n = std::min({int(levels.size()), source.channels, profile->primaryCount()});
    for (int k = 0; k < n; ++k) {
        const double f = curveForward(levels[k], source.wide, source.curve, source.tonalock) / kMaxLight;
        X += f * profile->primariesX()[k];
        Y += f * profile->primariesY()[k];
        Z += f * profile->primariesZ()[k];
    }
    const double sum = X + Y + Z;
    *black = !(sum > 0.0);
    if (*black)
        return {};
    return clampToRedGreenEdge(profile, QPointF(X / sum, Y / sum));
}

// Walks the hull from the largest-x point through four direction modes: up-left, down-left,
// down-right, then up-right. In each step it takes the unvisited candidate with the smallest
// dy/dx, the later one on ties. A mode with no candidate advances to the next; reaching the start
// again or running out of modes ends the walk.
QList<int> ChannelMixSolver::hullOrder(const QList<QPointF> &points)
{
    const int n = int(points.size());
    QList<int> marks(n, -1);
    if (n == 0)
        return marks;
    int start = 0;
    for (int k = 1; k < n; ++k) {
        if (points[k].x() > points[start].x())
            start = k;
    }
    marks[start] = 0;
    int current = start;
    int position = 0;
    for (int mode = 2; mode <= 5 && position < n;) {
        int best = -1;
        double bestKey = 0.0;
        for (int k = 0; k < n; ++k) {
            if (k == current || marks[k] > 0)
                continue;
            const double dx = points[k].x() - points[current].x();
            const double dy = points[k].y() - points[current].y();
            const bool fits = (mode == 2 && dx <= 0 && dy > 0) || (mode == 3 && dx < 0 && dy <= 0)
                || (mode == 4 && dx >= 0 && dy < 0) || (mode == 5 && dx > 0 && dy >= 0);
            if (!fits)
                continue;
            const double key = dx == 0.0 ? std::numeric_limits<double>::max() : dy / dx;
            if (best < 0 || key <= bestKey) {
                best = k;
                bestKey = key;
            }
        }
        if (best < 0) {
            if (mode == 5)
                break;
            ++mode;
            continue;
        }
        if (best == start)
            break; // back at the first vertex
        marks[best] = ++position;
        current = best;
    }
    return marks;
}

QPointF ChannelMixSolver::mapGamut(const Fixture &source, const Fixture &target, const QPointF &point)
{
    const QList<QPointF> S = primaryChromaticities(profileForIndex(source.profile, source.tonalock));
    const QList<QPointF> T = primaryChromaticities(profileForIndex(target.profile, target.tonalock));
    // Fewer than three primaries on either side leave the point unchanged.
    if (S.size() < 3 || T.size() < 3)
        return point;
    // hull lists primary indices in walk order, so hull[0] is the largest-x point.
    const QList<int> marks = hullOrder(T);
    const int hullSize = int(*std::max_element(marks.begin(), marks.end())) + 1;
    QList<int> hull(hullSize, -1);
    for (int k = 0; k < marks.size(); ++k) {
        if (marks[k] >= 0)
            hull[marks[k]] = k;
    }
    // Corners: red (largest x), green (largest y), blue (smallest x + y).
    int R = 0, G = -1, B = -1;
    for (int k = 0; k < T.size(); ++k)
        if (T[k].x() >= T[R].x())
            R = k;
    for (int k = 0; k < T.size(); ++k)
        if (k != R && (G < 0 || T[k].y() >= T[G].y()))
            G = k;
    for (int k = 0; k < T.size(); ++k)
        if (k != R && k != G && (B < 0 || T[k].x() + T[k].y() <= T[B].x() + T[B].y()))
            B = k;
    // Red must start the hull and blue must follow green; otherwise no sections can be laid out.
    const int posR = marks[R], posG = marks[G], posB = marks[B];
    if (posR != 0 || posG <= 0 || posB <= posG)
        return point; // corners that are not hull vertices in order: leave the point

    // Correspondence table along the hull, sections R-G, G-B and B-R.
    QList<Row> rows(hullSize + 1);
    // Each target vertex in positions [from, to) gets the point at its arc-length fraction t along
    // source edge s0 to s1 and along the matching inner-triangle edge. For edges of length 0.1 and
    // 0.3, the vertices get t = 0 and 0.25.
    const auto section = [&](int from, int to, int s0, int s1) {
        float total = 0.0f;
        for (int i = from; i < to; ++i)
            total += float(std::hypot(T[hull[(i + 1) % hullSize]].x() - T[hull[i]].x(),
                                      T[hull[(i + 1) % hullSize]].y() - T[hull[i]].y()));
        float run = 0.0f;
        for (int i = from; i < to; ++i) {
            const double t = total > 0.0f ? run / total : 0.0;
            rows[i] = {T[hull[i]], S[s0] + t * (S[s1] - S[s0]),
                       kInnerReferenceTriangle[s0] + t * (kInnerReferenceTriangle[s1] - kInnerReferenceTriangle[s0])};
            run += float(std::hypot(T[hull[(i + 1) % hullSize]].x() - T[hull[i]].x(),
                                    T[hull[(i + 1) % hullSize]].y() - T[hull[i]].y()));
        }
    };
    section(posR, posG, 0, 1);
    section(posG, posB, 1, 2);
    section(posB, hullSize, 2, 0);
    // A copy of the first row closes the last cell back onto red.
    rows[hullSize] = rows[0];

    // Each cell, between rows i and i + 1, is tested as two triangles. Within it, alpha runs from
    // the inner edge (0) to the source edge (1), and source-edge points land on the target hull.
    for (int i = 0; i < hullSize; ++i) {
        const Row &r0 = rows[i];
        const Row &r1 = rows[i + 1];
        if (!inTriangle(point, r1.inner, r0.source, r0.inner) && !inTriangle(point, r1.inner, r0.source, r1.source))
            continue;
        double alpha = 0.0, beta = 0.0;
        if (!bilinear(point, r0.inner, r0.source, r1.source, r1.inner, &alpha, &beta))
            return point;
        return r0.inner + alpha * (r0.target - r0.inner) + beta * (r1.inner - r0.inner)
            + alpha * beta * ((r1.target - r0.target) - (r1.inner - r0.inner));
    }
    return point;
}

// MixTableau does the solving; the primaries are copied into a PrimarySet.
QList<double> ChannelMixSolver::brightestMix(const ColorProfile *profile, const QPointF &point, bool normalise)
{
    const PrimarySet primaries {profile->primariesX(), profile->primariesY(), profile->primariesZ()};
    return MixTableau(primaries, point.x(), point.y()).solve(normalise);
}

QList<quint16> ChannelMixSolver::solve(const QList<quint16> &levels, const Fixture &source, const Fixture &target,
                                       bool normalise, bool identityCheck)
{
    const int targetLayout = ColorProfileCatalog::profileLayout(target.profile);
    // Only a match on all five fixture fields counts as the same fixture.
    const bool sameFixture = source.profile == target.profile && source.wide == target.wide
        && source.curve == target.curve && source.tonalock == target.tonalock && source.channels == target.channels;
    const bool passThrough = targetLayout == kSingleChannelLayout
        || (targetLayout >= kFirstWhiteLayout && targetLayout <= kLastWhiteLayout);
    if (identityCheck && (sameFixture || passThrough))
        return levels;

    const ColorProfile *targetProfile = profileForIndex(target.profile, target.tonalock);
    // One output per target emitter; black or empty input gives all zeros.
    QList<quint16> out(targetProfile->primaryCount(), 0);
    bool black = false;
    const QPointF chromaticity = sourceChromaticity(levels, source, &black);
    if (black || levels.isEmpty())
        return out;

    // Example, both 8-bit curve 0: largest level 128 gives light 32896 and d = 128, so intensity
    // is about 0.502. An emitter with fraction 1 then gets light 32896, which is 128 again.
    const quint16 largest = *std::max_element(levels.begin(), levels.end());
    const quint16 peak = curveForward(largest, source.wide, source.curve);
    const quint16 d = curveInverse(peak, target.wide, target.curve);
    const int targetCurve = target.tonalock ? 1 : target.curve;
    const double intensity = curveForward(d, target.wide, targetCurve) / kMaxLight;

    const QPointF mapped = mapGamut(source, target, chromaticity);
    const QList<double> fractions = brightestMix(targetProfile, mapped, normalise);
    for (int k = 0; k < out.size(); ++k) {
        // Fractions are clamped to 0..1 before scaling, so no channel exceeds the carried peak.
        const quint16 light = toWord(intensity * std::clamp(fractions[k], 0.0, 1.0) * kMaxLight);
        out[k] = curveInverse(light, target.wide, targetCurve);
    }
    return out;
}
