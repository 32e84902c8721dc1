/*
 * Converts between CIE 1931 xy, CIE 1976 u'v', a correlated colour temperature with a tint, and
 * pixel positions in a chart view. A fixed table splits the temperature range into rows between
 * neighbouring nodes; each row holds two locus points, two full-tint points and a tint centre, and
 * counts in 10 K steps. cctTintFromUv finds the row whose centre ray through the point crosses
 * that row's locus chord. It then reads the temperature from the position along the chord and the
 * tint from the distance off it; uvFromCctTint and applyTint run the same geometry the other way.
 */
#include "cctmath.h"

#include <QLineF>

#include <cmath>

namespace {

constexpr int kStep = 10;          // K, in every row
constexpr double kRayLength = 0.7; // from the tint centre towards the point
// Length of the chord line used in cctTintFromUv, as a multiple of the row's locus chord, drawn
// from the high end past the low end.
constexpr double kIsothermStretch = 1.5;

struct Node { int kelvin; double lu, lv, tu, tv; };

// Temperature nodes: locus and full-tint points in u'v'.
constexpr Node kNodes[IsotemperatureTable::kRows + 1] = {
    {1900, 0.31362707, 0.539567105, 0.312373253, 0.569508095},
    {2000, 0.305048412, 0.538598729, 0.303288784, 0.568482393},
    {2100, 0.297242594, 0.537412382, 0.294959086, 0.5672162},
    {2200, 0.290123069, 0.536041171, 0.287302405, 0.565741317},
    {2300, 0.283614619, 0.534514984, 0.280248054, 0.564086914},
    {2400, 0.277651715, 0.53286055, 0.273734713, 0.562279565},
    {2500, 0.272177115, 0.531101586, 0.267707014, 0.560342429},
    {2700, 0.262498385, 0.5273511, 0.256939359, 0.556168955},
    {2850, 0.256190363, 0.524401136, 0.249834128, 0.552845751},
    {3000, 0.250570564, 0.521384833, 0.243441836, 0.549413882},
    {3250, 0.242485875, 0.51630497, 0.234146033, 0.543572273},
    {3500, 0.235712158, 0.511261775, 0.226262174, 0.537701708},
    {3750, 0.229987332, 0.50633665, 0.219535069, 0.531913747},
    {4000, 0.225110551, 0.501581061, 0.213761074, 0.526282805},
    {4500, 0.217311492, 0.492686146, 0.204464398, 0.515678371},
    {5000, 0.211424442, 0.484673716, 0.197409438, 0.506075251},
    {5500, 0.206881516, 0.477526065, 0.191960194, 0.497502222},
    {5700, 0.205352151, 0.474895038, 0.190126503, 0.494347652},
    {6000, 0.203307932, 0.471176748, 0.187676864, 0.489892392},
    {6500, 0.200449021, 0.465542606, 0.184260108, 0.48315845},
    {8000, 0.194624637, 0.452114608, 0.177339282, 0.46720557},
    {10000, 0.190318787, 0.439897086, 0.172280415, 0.452854268},
    {12500, 0.187398002, 0.430013571, 0.168890008, 0.44138335},
};

// Tint centre of each row.
constexpr double kCentres[IsotemperatureTable::kRows][2] = {
    {0.331266037, 0.093346279}, {0.331266037, 0.093346279},                                 // 1900-2100
    {0.297918651, 0.352913017}, {0.297918651, 0.352913017}, {0.297918651, 0.352913017},
    {0.297918651, 0.352913017}, {0.297918651, 0.352913017},                                 // 2100-2700
    {0.295405357, 0.352913017},                                                             // 2700-2850
    {0.293405357, 0.352913017}, {0.293405357, 0.352913017}, {0.293405357, 0.352913017},     // 2850-3500
    {0.292905357, 0.352913017}, {0.292905357, 0.352913017},                                 // 3500-4000
    {0.283317852, 0.374871514}, {0.283317852, 0.374871514},                                 // 4000-5000
    {0.281822301, 0.377155595}, {0.281822301, 0.377155595}, {0.281822301, 0.377155595},
    {0.281822301, 0.377155595},                                                             // 5000-6500
    {0.283985539, 0.374565172},                                                             // 6500-8000
    {0.293569827, 0.3657},                                                                  // 8000-10000
    {0.299183841, 0.361697993},                                                             // 10000-12500
};

// Row k spans nodes k and k+1, so the last node is only ever a row's high end. The initializer
// follows the member order low, high, step, locus ends, tint ends, centre.
std::array<IsotemperatureRow, IsotemperatureTable::kRows> buildRows()
{
    std::array<IsotemperatureRow, IsotemperatureTable::kRows> rows {};
    for (int k = 0; k < IsotemperatureTable::kRows; ++k) {
        const Node &a = kNodes[k];
        const Node &b = kNodes[k + 1];
        rows[size_t(k)] = {a.kelvin, b.kelvin, kStep, {a.lu, a.lv}, {b.lu, b.lv}, {a.tu, a.tv},
                           {b.tu, b.tv}, {kCentres[k][0], kCentres[k][1]}};
    }
    return rows;
}

// A pixel coordinate as int; values beyond the int range (wild inputs) are
// held at its ends.
int toPixel(double v)
{
    // NaN and infinities map to 0 rather than to a clamped end.
    constexpr double kLimit = 1e9;
    return std::isfinite(v) ? int(std::clamp(v, -kLimit, kLimit)) : 0;
}

QPoint pixelFor(double x, double y, const QRectF &view, const QRect &pixels)
{
    return mapXyToPixel(x, y, view, pixels);
}

} // namespace

const std::array<IsotemperatureRow, IsotemperatureTable::kRows> &IsotemperatureTable::rows()
{
    // Built on first call and kept; a function-local static is initialised once, even with
    // concurrent callers.
    static const std::array<IsotemperatureRow, kRows> table = buildRows();
    return table;
}

const IsotemperatureRow &IsotemperatureTable::row(int index)
{
    // Out-of-range indices are clamped: -1 gives the first row, and kRows gives the last.
    return rows()[size_t(qBound(0, index, kRows - 1))];
}

QPointF xyToUv(double x, double y)
{
    // u' = 4x / (12y - 2x + 3) and v' = 9y over the same denominator; for example, x = y = 0 gives
    // d = 3 and (0, 0).
    const double d = 12.0 * y - 2.0 * x + 3.0;
    return {4.0 * x / d, 9.0 * y / d};
}

QPointF uvToXy(const QPointF &uv)
{
    // Inverse of xyToUv.
    const double d = 6.0 * uv.x() - 16.0 * uv.y() + 12.0;
    return {9.0 * uv.x() / d, 4.0 * uv.y() / d};
}

double pointDistance(const QPointF &a, const QPointF &b)
{
    return std::hypot(b.x() - a.x(), b.y() - a.y());
}

// False for parallel lines and also when the lines meet outside a segment; in that second case the
// crossing is still written. True only when both segments contain the crossing.
bool linesIntersect(const QPointF &a1, const QPointF &a2, const QPointF &b1, const QPointF &b2,
                    QPointF *crossing)
{
    QPointF p;
    const auto kind = QLineF(a1, a2).intersects(QLineF(b1, b2), &p);
    if (kind == QLineF::NoIntersection)
        return false;
    if (crossing)
        *crossing = p;
    return kind == QLineF::BoundedIntersection;
}

double closestPointOnSegment(const QPointF &start, const QPointF &end, const QPointF &point,
                             QPointF *nearest)
{
    const QPointF d = end - start;
    const double l2 = d.x() * d.x() + d.y() * d.y();
    QPointF n = start;
    if (l2 != 0.0) {
        // t is the point's projection as a fraction of the segment, clamped to 0..1; a zero-length
        // segment gives start. Example: segment (0,0)-(2,0) and point (1,1) give t = 0.5, nearest
        // (1,0), distance 1.
        const double t = (d.x() * (point.x() - start.x()) + d.y() * (point.y() - start.y())) / l2;
        if (t > 1.0)
            n = end;
        else if (t >= 0.0)
            n = start + t * d;
    }
    if (nearest)
        *nearest = n;
    return pointDistance(point, n);
}

double isotemperatureFraction(const QPointF &point, int row)
{
    const IsotemperatureRow &r = IsotemperatureTable::row(row);
    const double d0 = pointDistance(point, r.locusLow);
    const double d1 = pointDistance(point, r.locusHigh);
    const double sum = d0 + d1;
    // The fraction is d0/(d0+d1): 0 at the low locus point, 1 at the high one and 0.5 at the
    // chord's middle. A point off the chord is placed by distances rather than by projection, and
    // a zero sum gives 0.
    return sum > 0.0 ? d0 / sum : 0.0;
}

// Positive tint moves the point away from the centre and negative tint moves it towards it. The
// move is tint/kMaximumTint of the locus-to-tint-line distance at the point's fraction, so the
// maximum tint moves it that whole distance. Tint 0 or a null point leaves everything as it was.
void applyTint(int row, int tint, QPointF *point)
{
    if (tint == 0 || !point)
        return;
    const IsotemperatureRow &r = IsotemperatureTable::row(row);
    const double f = isotemperatureFraction(*point, row);
    const QPointF pf = r.locusLow + f * (r.locusHigh - r.locusLow);
    const QPointF qf = r.tintLow + f * (r.tintHigh - r.tintLow);
    const double length = pointDistance(qf, pf);
    // One-argument arctangent: the direction points towards the centre,
    // which lies at larger u' than every locus point of the table.
    const double theta = std::atan((r.centre.y() - point->y()) / (r.centre.x() - point->x()));
    const double move = -(tint / double(Cct::kMaximumTint)) * length;
    *point += QPointF(move * std::cos(theta), move * std::sin(theta));
}

void cctTintFromUv(double u, double v, int *cct, int *tint)
{
    const QPointF p(u, v);
    int rowIndex = IsotemperatureTable::kRows - 1;
    QPointF meet;
    bool found = false;
    // Rows are tried from the lowest temperature up, and the first one whose ray and chord line
    // cross inside both segments wins.
    for (int k = 0; k < IsotemperatureTable::kRows && !found; ++k) {
        const IsotemperatureRow &r = IsotemperatureTable::row(k);
        const QPointF toward = p - r.centre;
        const double len = std::hypot(toward.x(), toward.y());
        // A ray of fixed length 0.7 from the centre towards the point; a point lying exactly on
        // the centre gives a zero-length ray.
        const QPointF rayEnd = len > 0.0 ? r.centre + toward * (kRayLength / len) : r.centre;
        const QPointF isoEnd = r.locusHigh + (r.locusLow - r.locusHigh) * kIsothermStretch;
        QPointF crossing;
        if (linesIntersect(r.centre, rayEnd, r.locusHigh, isoEnd, &crossing)) {
            rowIndex = k;
            meet = crossing;
            found = true;
        } else if (k == IsotemperatureTable::kRows - 1) {
            // No row matched: use the last row's lines wherever they cross;
            // parallel lines (no crossing) fall back to the row's high end.
            meet = r.locusHigh;
            linesIntersect(r.centre, rayEnd, r.locusHigh, isoEnd, &meet);
        }
    }
    const IsotemperatureRow &r = IsotemperatureTable::row(rowIndex);
    const double f = isotemperatureFraction(meet, rowIndex);
    // Example: row 2500-2700 has 20 steps, and f = 0.43 gives floor(8.6 + 0.5) = 9 and so 2590 K.
    const int steps = (r.high - r.low) / r.step;
    *cct = r.low + r.step * int(std::floor(f * steps + 0.5));

    // A point farther from the centre than the crossing takes positive tint. applyTint at that
    // sign finds the full-tint edge, and the tint is the point's share of that distance, truncated
    // towards zero: halfway gives kMaximumTint/2.
    const int side = pointDistance(p, r.centre) > pointDistance(meet, r.centre) ? Cct::kMaximumTint
                                                                                : -Cct::kMaximumTint;
    QPointF edge = meet;
    applyTint(rowIndex, side, &edge);
    const double full = pointDistance(meet, edge);
    *tint = full > 0.0 ? int(side * pointDistance(meet, p) / full) : 0;
}

bool cctTintFromXy(double x, double y, int *cct, int *tint)
{
    // The ranges are written negated so that NaN fails too.
    if (!(x >= 0.0 && x <= 0.8 && y >= 0.0 && y <= 0.9))
        return false;
    const QPointF uv = xyToUv(x, y);
    if (!(uv.x() >= 0.0 && uv.x() <= 0.6 && uv.y() >= 0.0 && uv.y() <= 0.6))
        return false;
    cctTintFromUv(uv.x(), uv.y(), cct, tint);
    return true;
}

bool uvFromCctTint(int cct, int tint, double *u, double *v)
{
    // An out-of-range temperature zeroes both outputs and returns false.
    if (cct < Cct::kMinimumCct || cct > Cct::kMaximumCct) {
        *u = 0.0;
        *v = 0.0;
        return false;
    }
    int rowIndex = IsotemperatureTable::kRows - 1;
    // Picks the row with low <= cct < high; a cct equal to the last high end matches no row and
    // keeps the last row.
    for (int k = 0; k < IsotemperatureTable::kRows; ++k) {
        const IsotemperatureRow &r = IsotemperatureTable::row(k);
        if (r.low <= cct && cct < r.high) {
            rowIndex = k;
            break;
        }
    }
    const IsotemperatureRow &r = IsotemperatureTable::row(rowIndex);
    const int n = (r.high - r.low) / r.step;
    // Snaps the temperature down to the row's grid: in row 2500-2700 with n = 20, cct 2605 gives k
    // = 10, the chord's midpoint, the same point as 2600.
    const int k = int(std::floor(double(cct - r.low) / (r.high - r.low) * n));
    QPointF q = r.locusLow + k * (r.locusHigh - r.locusLow) / n;
    applyTint(rowIndex, tint, &q);
    *u = q.x();
    *v = q.y();
    return true;
}

bool xyFromCctTint(int cct, int tint, double *x, double *y)
{
    double u = 0.0, v = 0.0;
    if (!uvFromCctTint(cct, tint, &u, &v)) {
        *x = 0.0;
        *y = 0.0;
        return false;
    }
    const QPointF xy = uvToXy({u, v});
    *x = xy.x();
    *y = xy.y();
    return true;
}

bool xyFromCct(int cct, double *x, double *y)
{
    return xyFromCctTint(cct, 0, x, y);
}

double uvDistance(double x1, double y1, double x2, double y2)
{
    const QPointF a = xyToUv(x1, y1);
    const QPointF b = xyToUv(x2, y2);
    // v'/1.5 is the CIE 1960 v and u' equals the 1960 u, so this is the distance in the 1960 uv
    // plane.
    return std::hypot(b.y() / 1.5 - a.y() / 1.5, b.x() - a.x());
}

QPoint mapXyToPixel(double x, double y, const QRectF &view, const QRect &pixels)
{
    // View y grows upward: the larger of top and bottom maps to pixel row 0, and rounding is half
    // up. Example: a view spanning x 0 to 0.8 over 800 pixels puts x = 0.4 at column 400. A
    // zero-width or zero-height view gives (0, 0).
    const double w = std::abs(view.width());
    const double h = std::abs(view.height());
    if (w == 0.0 || h == 0.0)
        return {};
    const double top = std::max(view.top(), view.bottom());
    return {toPixel(std::floor(pixels.width() * (x - view.left()) / w + 0.5)),
            toPixel(std::floor(pixels.height() * (top - y) / h + 0.5))};
}

QPointF mapPixelToXy(const QPoint &pixel, const QRectF &view, const QRect &pixels)
{
    // Inverse of mapXyToPixel without rounding; a zero-size pixel rectangle returns the view's
    // left, lower corner.
    if (pixels.width() == 0 || pixels.height() == 0)
        return {view.left(), std::min(view.top(), view.bottom())};
    const double w = std::abs(view.width());
    const double h = std::abs(view.height());
    const double bottom = std::min(view.top(), view.bottom());
    return {view.left() + w * pixel.x() / pixels.width(), bottom + h - h * pixel.y() / pixels.height()};
}

QPoint mapCctToPixel(int cct, const QRectF &view, const QRect &pixels)
{
    // Tint 0, i.e. the point on the locus.
    return mapCctTintToPixelUnclamped(cct, 0, view, pixels);
}

QPoint mapCctTintToPixel(int cct, int tint, const QRectF &view, const QRect &pixels)
{
    // Tint is clamped here. The unclamped variant still bounds the temperature, so an out-of-range
    // cct lands on the table's ends.
    return mapCctTintToPixelUnclamped(cct, qBound(Cct::kMinimumTint, tint, Cct::kMaximumTint), view, pixels);
}

QPoint mapCctTintToPixelUnclamped(int cct, int tint, const QRectF &view, const QRect &pixels)
{
    double x = 0.0, y = 0.0;
    // The temperature is bounded first, so the conversion's range check is met.
    xyFromCctTint(qBound(Cct::kMinimumCct, cct, Cct::kMaximumCct), tint, &x, &y);
    return pixelFor(x, y, view, pixels);
}
