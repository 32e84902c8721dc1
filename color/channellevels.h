#pragma once

#include <QList>
#include <QPolygonF>

// The emitter maths shared by the colour conversions: the chromaticity of
// a mix of primaries and the brightest mix of primaries that reproduces a
// chromaticity. Primaries are CIE XYZ tristimulus values of each emitter at
// full level, in relative units.
struct PrimarySet
{
    QList<double> X;
    QList<double> Y;
    QList<double> Z;

    int size() const { return int(std::min({X.size(), Y.size(), Z.size()})); }
    // The triangle of the chromaticities of primaries 0, 1 and 2.
    QPolygonF gamutTriangle() const;
};

// The primaries of the default profile ("Generic RGB": the sRGB emitters).
const PrimarySet &defaultPrimaries();

// (level, x, y) of a mix: level is the largest channel level, x and y the
// chromaticity of the weighted primaries; a black mix gives (0, 0, 0).
// Levels beyond the primaries are ignored.
void levelAndChromaticityFromLevels(const QList<double> &levels, const PrimarySet &primaries,
                                    double out[3]);

// Nearest point of the triangle's edges when (x, y) lies outside it; true
// when the point lies inside (unchanged).
bool clampToTriangle(const QPolygonF &triangle, double *x, double *y);

// The brightest mix of the first `levels.size()` primaries whose
// chromaticity is (x, y), scaled by `level`. Pairs of channels are solved
// with every other channel fully off or on; 1- and 2-channel mixes give
// zeros, as do chromaticities no mix reaches.
void solveLevelsForPrimaries(double level, double x, double y, const PrimarySet &primaries,
                             QList<double> &levels);
