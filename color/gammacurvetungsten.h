#pragma once

#include "curve.h"

// The tungsten-like curve: a fixed, strictly rising list of 256 base points
// from 0 to 65535 that follows a lamp filament's slow start (points 0..5
// equal their index, then two quadratic pieces).
class GammaCurveTungsten : public Curve
{
public:
    GammaCurveTungsten();
    void buildTables() override;

    static quint16 basePoint(int i);
};
