/*
 * Turns a colour given as (level, x, y) into channel levels for one fixture profile, which is
 * fetched from the ColorProfileDatabase singleton by index, layout and variant. solveChannelLevels
 * may first clamp the chromaticity into the profile's gamut. It then measures how near the point
 * lies to one of the profile's primaries with primaryProximity. pullTowardPrimary moves the point
 * when the source colour sat nearer its own primary. solveLevelsForPrimaries then does the mixing.
 * correctLevel is independent: it maps one level through one of two polynomial response curves.
 */
#include "levelsolver.h"

#include "cctmath.h"
#include "channellevels.h"
#include "colorprofiledatabase.h"
#include "dmxoutput.h"

#include <cmath>

namespace {

// Upper bound of curve 1's polynomial output; the clamped result is divided by it to give 0..1.
constexpr double kFourthMax = 65516.0;
// Upper bound of curve 2's polynomial output; divided out the same way.
constexpr double kSeventhMax = 65535.0;

PrimarySet primariesOf(const ColorProfile *profile)
{
    return {profile->primariesX(), profile->primariesY(), profile->primariesZ()};
}

// u'v' of primary k; false for a primary without light.
bool primaryUv(const ColorProfile *profile, int k, QPointF *uv)
{
    // These are the primary's tristimulus values; the denominator below is the CIE 1976 u'v' one.
    const double X = profile->primariesX()[k];
    const double Y = profile->primariesY()[k];
    const double Z = profile->primariesZ()[k];
    const double d = X + 15.0 * Y + 3.0 * Z;
    // Written as !(d > 0) so that a NaN sum also counts as a primary without light.
    if (!(d > 0.0))
        return false;
    *uv = QPointF(4.0 * X / d, 9.0 * Y / d);
    return true;
}

} // namespace

double correctLevel(double level, int responseCurve)
{
    // The level is clamped to 0..1, scaled to 16 bits and truncated through quint16. For example,
    // 0.5 gives 32767.5, which becomes 32767, so the polynomials work on whole steps.
    const double x = double(quint16(qBound(0.0, level, 1.0) * 65535.0));
    if (responseCurve == 1) {
        // 1.674e-18 x^4 - 2.11838e-13 x^3 + 1.4257e-5 x^2 + 0.065828 x - 4.8488e-5
        float p = float((((1.674e-18 * x - 2.11838e-13) * x + 1.4257e-5) * x + 0.065828) * x - 4.8488e-5);
        // Clamping catches small negative results: at x = 0 the polynomial gives about -4.8e-5,
        // which becomes 0.
        p = qBound(0.0f, p, float(kFourthMax));
        return p / kFourthMax;
    }
    if (responseCurve == 2) {
        // 3.7684e-29 x^7 - 9.555e-24 x^6 + 1.045e-18 x^5 - 6.1689e-14 x^4
        // + 2.031e-9 x^3 - 1.6217e-5 x^2 - 9.38789e-10 x - 4.64192e-16
        double p = ((((((3.7684e-29 * x - 9.555e-24) * x + 1.045e-18) * x - 6.1689e-14) * x + 2.031e-9) * x
                     - 1.6217e-5) * x - 9.38789e-10) * x - 4.64192e-16;
        p = qBound(0.0, p, kSeventhMax);
        return p / kSeventhMax;
    }
    // Any other curve number returns the level as given, not clamped.
    return level;
}

PrimaryProximity primaryProximity(const double triple[3], int layout, int profileIndex, int variant)
{
    const ColorProfile *profile = ColorProfileDatabase::instance()->profile(profileIndex, layout, variant);
    // Limits k to both the layout's channels and the profile's primaries, so neither is indexed
    // past its end.
    const int n = std::min(channelCountForLayout(layout), profile->primaryCount());
    // Only x and y (triple[1], triple[2]) matter here; the level in triple[0] is ignored.
    const QPointF point = xyToUv(triple[1], triple[2]);
    for (int k = 0; k < n; ++k) {
        QPointF uv;
        if (!primaryUv(profile, k, &uv))
            continue;
        const double d = pointDistance(point, uv);
        // The first primary inside the radius wins, not the nearest. The weight is 1 at distance 0
        // and 0.5 at 0.0125.
        if (d < kPrimaryProximityRadius)
            return {1.0 - d / kPrimaryProximityRadius, k};
    }
    // The default has weight 0, which callers read as "no primary nearby".
    return {};
}

void pullTowardPrimary(double triple[3], const PrimaryProximity &source, const PrimaryProximity &target,
                       int layout, int profileIndex, int variant)
{
    // Does nothing unless the source weight is above zero, at least kPrimaryProximityRadius, and
    // larger than the target's own weight.
    if (source.weight <= 0.0 || source.weight < kPrimaryProximityRadius || source.weight <= target.weight)
        return;
    const ColorProfile *profile = ColorProfileDatabase::instance()->profile(profileIndex, layout, variant);
    QPointF P;
    // The source channel is looked up among this (target) profile's primaries.
    if (source.channel >= profile->primaryCount() || !primaryUv(profile, source.channel, &P))
        return;
    const QPointF Q = xyToUv(triple[1], triple[2]);
    const double distance = pointDistance(Q, P);
    // A point already on the primary has nothing to move, and this also keeps the division below
    // away from zero.
    if (!(distance > 0.0))
        return;
    // Puts the point on the line from P through Q at distance (1 - weight) * radius from P. With
    // weight 0.6 that is 0.01, the same distance the source had from its own primary.
    const double t = (1.0 - source.weight) * kPrimaryProximityRadius / distance;
    const QPointF xy = uvToXy(P + t * (Q - P));
    triple[1] = xy.x();
    triple[2] = xy.y();
}

void solveChannelLevels(const double triple[3], QList<double> &levels, int layout, int profileIndex, int variant,
                        bool clampToGamut, const PrimaryProximity &sourceProximity)
{
    ColorProfile *profile = ColorProfileDatabase::instance()->profile(profileIndex, layout, variant);
    double target[3] = {triple[0], triple[1], triple[2]};
    // Clamping writes only into the local copy; the caller's triple is untouched.
    if (clampToGamut)
        profile->clampToGamut(target[1], target[2], &target[1], &target[2]);
    // Proximity is measured after clamping and before the pull, so the comparison uses the
    // target's own position.
    const PrimaryProximity targetProximity = primaryProximity(target, layout, profileIndex, variant);
    pullTowardPrimary(target, sourceProximity, targetProximity, layout, profileIndex, variant);

    // Levels past the profile's primaries stay 0.
    QList<double> solvable(std::min(int(levels.size()), profile->primaryCount()), 0.0);
    solveLevelsForPrimaries(target[0], target[1], target[2], primariesOf(profile), solvable);
    // All levels are zeroed first, then the solved prefix is copied in.
    std::fill(levels.begin(), levels.end(), 0.0);
    for (int k = 0; k < solvable.size(); ++k)
        levels[k] = solvable[k];
}
