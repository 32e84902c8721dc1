#pragma once

#include <QList>

#include <algorithm>

// Emitters of a fixture: the CIE XYZ tristimulus values of each emitter at
// full level, in relative units.
struct PrimarySet
{
    QList<double> X;
    QList<double> Y;
    QList<double> Z;

    int size() const { return int(std::min({X.size(), Y.size(), Z.size()})); }
};

// The brightest mix of the first `levels.size()` primaries whose
// chromaticity is (x, y), scaled by `level`. Pairs of channels are solved
// with every other channel fully off or on; 1- and 2-channel mixes give
// zeros, as do chromaticities no mix reaches.
void solveLevelsForPrimaries(double level, double x, double y, const PrimarySet &primaries,
                             QList<double> &levels);
