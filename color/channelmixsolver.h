#pragma once

#include <QList>
#include <QPointF>

class ColorProfile;

// Converts the DMX levels of one fixture (its profile, Tonalock flag,
// dimming curve and width) into the DMX levels of another: the source levels
// become light through the source curve and emitters, the chromaticity is
// mapped from the source gamut onto the target gamut (corners onto corners,
// an inner reference triangle fixed), the target's emitters are mixed as
// brightly as possible at that chromaticity, and the peak intensity is
// carried over through both curves.
class ChannelMixSolver
{
public:
    struct Fixture
    {
        int profile = 48;
        bool tonalock = false;
        bool wide = false;   // 16-bit levels
        int curve = 0;       // dimming curve id
        int channels = 3;
    };

    static QList<quint16> solve(const QList<quint16> &levels, const Fixture &source, const Fixture &target,
                                bool normalise, bool identityCheck);

    // Light output (0..65535) of a DMX value under a curve type, and back.
    static quint16 curveForward(int value, bool wide, int type, bool forceNormal = false);
    static quint16 curveInverse(int light, bool wide, int type);

    static QPointF sourceChromaticity(const QList<quint16> &levels, const Fixture &source, bool *black);
    static QPointF clampToRedGreenEdge(const ColorProfile *profile, const QPointF &point);
    static QPointF mapGamut(const Fixture &source, const Fixture &target, const QPointF &point);
    // Fractions of each emitter that make the chromaticity, normalised to a
    // largest of 1 or, without normalising, at the luminance of every
    // emitter full; all zero when the emitters cannot make it.
    static QList<double> brightestMix(const ColorProfile *profile, const QPointF &point, bool normalise);

    static QList<QPointF> primaryChromaticities(const ColorProfile *profile);
    // Hull positions of the points (-1 inside the hull), walking
    // counter-clockwise from the point of largest x.
    static QList<int> hullOrder(const QList<QPointF> &points);

    static const ColorProfile *profileForIndex(int index, bool tonalock);
};
