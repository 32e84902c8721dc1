/*
 * Holds a profile's primaries and derives its gamut triangle from full red, green and blue, then
 * projects chromaticities that fall outside onto the nearest triangle edge.
 */
#include "colorprofile.h"

#include "cctmath.h"
#include "zvcolor.h"

int ColorProfile::primaryCount() const
{
    // Primaries beyond the shortest of the three lists are not counted.
    return int(std::min({m_primariesX.size(), m_primariesY.size(), m_primariesZ.size()}));
}

void ColorProfile::rebuildGamut()
{
    m_gamut.clear();
    m_gamutPoints.clear();
    // Alpha 0 and this profile's index; only each primary's x and y are kept, in red, green, blue
    // order.
    for (int k = 0; k < 3; ++k) {
        const ZVColor full = ZVColor::fromRgbF(k == 0 ? 1.0 : 0.0, k == 1 ? 1.0 : 0.0, k == 2 ? 1.0 : 0.0, 0.0,
                                               m_profileIndex);
        const ZVColor yxy = full.toYxy(0, -1);
        m_gamutPoints.append(QPointF(yxy.cieX(), yxy.cieY()));
    }
    m_gamut = QPolygonF(m_gamutPoints);
}

bool ColorProfile::clampToGamut(double x, double y, double *outX, double *outY) const
{
    const QPointF p(x, y);
    // An empty gamut, as before rebuildGamut, passes every point through unchanged.
    if (m_gamut.isEmpty() || m_gamut.containsPoint(p, Qt::OddEvenFill)) {
        *outX = x;
        *outY = y;
        return true;
    }
    QPointF best;
    double bestDistance = -1.0;
    const int n = int(m_gamut.size());
    for (int k = 0; k < n; ++k) {
        const QPointF &v = m_gamut[k];
        // The edge runs to the vertex after the first vertex equal to this
        // one, or to the first vertex from the last.
        int first = k;
        for (int j = 0; j < n; ++j) {
            if (m_gamut[j] == v) {
                first = j;
                break;
            }
        }
        // With three distinct vertices this pairs 0–1, 1–2 and 2–0, so each triangle edge is tried
        // once.
        const QPointF &next = (v == m_gamut.last()) ? m_gamut.first() : m_gamut[std::min(first + 1, n - 1)];
        QPointF nearest;
        const double d = closestPointOnSegment(v, next, p, &nearest);
        if (bestDistance < 0.0 || d < bestDistance) {
            bestDistance = d;
            best = nearest;
        }
    }
    *outX = best.x();
    *outY = best.y();
    return false;
}
