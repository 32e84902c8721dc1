#pragma once

// CIE 1931 xyY and XYZ, and sRGB (IEC 61966-2-1, D65) conversions in double
// precision. XYZ is relative (Y = 1 for the white).
namespace CieMath {

struct Triple
{
    double a = 0.0;
    double b = 0.0;
    double c = 0.0;
};

// (Y, x, y) -> (X, Y, Z); y = 0 gives black.
Triple xyYToXyz(double Y, double x, double y);
// (X, Y, Z) -> (Y, x, y); black gives Y 0 and the chromaticity of D65.
Triple xyzToxyY(double X, double Y, double Z);
// Linear sRGB and back (no clipping).
Triple xyzToLinearSrgb(double X, double Y, double Z);
Triple linearSrgbToXyz(double r, double g, double b);
// sRGB transfer curve on one component; values below the knee, negative
// (out-of-gamut) ones included, use the linear segment.
double srgbCompand(double linear);
double srgbLinearize(double encoded);

constexpr double kD65x = 0.31271;
constexpr double kD65y = 0.32902;

} // namespace CieMath
