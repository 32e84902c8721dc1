#pragma once

#include <QList>

// Channel levels of a fixture profile for a colour given as (level, x, y):
// the solver mixes the profile's emitters as brightly as possible at the
// chromaticity and scales the mix by the level. A primary hint keeps a
// colour that sat close to one of its own profile's primaries equally close
// to the same channel's primary of the target profile.

struct PrimaryProximity
{
    double weight = 0.0; // 0..1, 0: no primary nearby
    int channel = 0;
};

// Distance in u'v' below which a chromaticity counts as near a primary.
constexpr double kPrimaryProximityRadius = 0.025;

PrimaryProximity primaryProximity(const double triple[3], int layout, int profileIndex, int variant);
void pullTowardPrimary(double triple[3], const PrimaryProximity &source, const PrimaryProximity &target,
                       int layout, int profileIndex, int variant);
// `levels` is sized by the caller to the layout's channel count.
void solveChannelLevels(const double triple[3], QList<double> &levels, int layout, int profileIndex, int variant,
                        bool clampToGamut, const PrimaryProximity &sourceProximity);

// The response-curve correction of a channel level (curve 0: none).
double correctLevel(double level, int responseCurve);
