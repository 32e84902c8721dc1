#pragma once

#include "curve.h"

#include <array>

// The normal gamma curve: 256 base points on the quadratic
// 0.941203 i^2 + 16.936 i - 0.065865, rounded to multiples of 4, from 0 to
// 65520, with three measured points that sit 4 below the rounding.
class GammaCurveZVNormal : public Curve
{
public:
    GammaCurveZVNormal();
    void buildTables() override;

    static quint16 basePoint(int i);

private:
    std::array<quint16, kBasePoints> m_points {};
};
