#pragma once

#include "zvcolor.h"

// Turning channel levels into DMX bytes.

// Number of colour channels of a channel-layout code; 0 for a code without one.
int channelCountForLayout(int layout);

// Writes `count` levels (0..1) as bytes (byteWidth 1) or big-endian words
// (byteWidth 2) through the curve `curveId`. Levels of a Yxy colour are
// linear light, so a gamma curve is inverted for them instead of applied.
// Levels outside 0..1 (and NaN) are clamped; other widths write nothing.
void levelsToDmx(int count, int byteWidth, const double *levels, quint8 *dest, int curveId,
                 ZVColor::Spec mode);

// The input x in 0..max whose quadratic a x^2 + b x + c gives y, rounded;
// 0 when there is no real root.
int solveQuadraticLevel(float a, float b, float c, float y, float max);
