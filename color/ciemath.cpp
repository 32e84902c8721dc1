/*
 * Converts between CIE xyY, XYZ and sRGB in double precision: the linear-light matrix comes from
 * one constant table and its inverse is computed once, and the transfer curve is applied per
 * component by separate functions.
 */
#include "ciemath.h"

#include <cmath>

namespace CieMath {

namespace {

// XYZ -> linear sRGB as IEC 61966-2-1 gives it, and its inverse.
constexpr double kToRgb[3][3] = {{3.2406, -1.5372, -0.4986},
                                 {-0.9689, 1.8758, 0.0415},
                                 {0.0557, -0.2040, 1.0570}};

struct Matrix { double m[3][3]; };

// Inverts by the adjugate: each entry is the 2x2 cofactor of the transposed position, divided by
// the full determinant.
Matrix inverse(const double a[3][3])
{
    const double det = a[0][0] * (a[1][1] * a[2][2] - a[1][2] * a[2][1])
                     - a[0][1] * (a[1][0] * a[2][2] - a[1][2] * a[2][0])
                     + a[0][2] * (a[1][0] * a[2][1] - a[1][1] * a[2][0]);
    Matrix r {};
    r.m[0][0] = (a[1][1] * a[2][2] - a[1][2] * a[2][1]) / det;
    r.m[0][1] = (a[0][2] * a[2][1] - a[0][1] * a[2][2]) / det;
    r.m[0][2] = (a[0][1] * a[1][2] - a[0][2] * a[1][1]) / det;
    r.m[1][0] = (a[1][2] * a[2][0] - a[1][0] * a[2][2]) / det;
    r.m[1][1] = (a[0][0] * a[2][2] - a[0][2] * a[2][0]) / det;
    r.m[1][2] = (a[0][2] * a[1][0] - a[0][0] * a[1][2]) / det;
    r.m[2][0] = (a[1][0] * a[2][1] - a[1][1] * a[2][0]) / det;
    r.m[2][1] = (a[0][1] * a[2][0] - a[0][0] * a[2][1]) / det;
    r.m[2][2] = (a[0][0] * a[1][1] - a[0][1] * a[1][0]) / det;
    return r;
}

// Multiplies the matrix by the column (a, b, c).
Triple apply(const double m[3][3], double a, double b, double c)
{
    return {m[0][0] * a + m[0][1] * b + m[0][2] * c,
            m[1][0] * a + m[1][1] * b + m[1][2] * c,
            m[2][0] * a + m[2][1] * b + m[2][2] * c};
}

constexpr double kLinearLimit = 0.0031308;
constexpr double kEncodedLimit = 0.04045;
constexpr double kSlope = 12.92;
constexpr double kGamma = 2.4;
constexpr double kOffset = 0.055;

} // namespace

// D65 example: Y 1, x 0.31271, y 0.32902 gives X ≈ 0.9504 and Z ≈ 1.0889.
Triple xyYToXyz(double Y, double x, double y)
{
    if (y == 0.0)
        return {};
    return {x * Y / y, Y, (1.0 - x - y) * Y / y};
}

Triple xyzToxyY(double X, double Y, double Z)
{
    const double sum = X + Y + Z;
    if (sum == 0.0)
        return {0.0, kD65x, kD65y};
    return {Y, X / sum, Y / sum};
}

Triple xyzToLinearSrgb(double X, double Y, double Z)
{
    return apply(kToRgb, X, Y, Z);
}

Triple linearSrgbToXyz(double r, double g, double b)
{
    // Computed on the first call only, as a function-local static, and reused after that.
    static const Matrix toXyz = inverse(kToRgb);
    return apply(toXyz.m, r, g, b);
}

// Example: linear 0.5 is above the knee, so 1.055 · 0.5^(1/2.4) − 0.055 ≈ 0.735.
double srgbCompand(double linear)
{
    if (linear <= kLinearLimit)
        return kSlope * linear;
    return (1.0 + kOffset) * std::pow(linear, 1.0 / kGamma) - kOffset;
}

double srgbLinearize(double encoded)
{
    // The knee 0.04045 divided by 12.92 is about 0.0031308, so both segments meet where the
    // compand knee lies.
    if (encoded <= kEncodedLimit)
        return encoded / kSlope;
    return std::pow((encoded + kOffset) / (1.0 + kOffset), kGamma);
}

} // namespace CieMath
