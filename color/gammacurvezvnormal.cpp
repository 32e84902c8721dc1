/*
 * Computes the 256 base points of the normal gamma curve from one quadratic and expands them into
 * lookup tables at construction.
 */
#include "gammacurvezvnormal.h"

#include <cmath>

namespace {

constexpr double kA = 0.941203;
constexpr double kB = 16.936;
constexpr double kC = -0.065865;
constexpr int kStep = 4;

// Measured points that sit one step below the rounded quadratic.
struct Exception { int index; quint16 point; };
constexpr Exception kExceptions[] = {{236, 56416}, {239, 57808}, {253, 64528}};

} // namespace

quint16 GammaCurveZVNormal::basePoint(int i)
{
    // Three listed indices use their stored points instead of the formula.
    for (const Exception &e : kExceptions) {
        if (e.index == i)
            return e.point;
    }
    const double q = kA * i * i + kB * i + kC;
    // Rounded to a multiple of 4: i = 1 gives 17.81, so 16; i = 255 gives 65520.3, so 65520; the
    // max with 0 keeps i = 0 (-0.07) from going negative.
    const long rounded = std::lround(q / kStep) * kStep;
    return quint16(std::max(0L, rounded));
}

GammaCurveZVNormal::GammaCurveZVNormal()
{
    for (int i = 0; i < kBasePoints; ++i)
        m_points[size_t(i)] = basePoint(i);
    // Qualified call, so this class's table build runs explicitly during construction.
    GammaCurveZVNormal::buildTables();
}

void GammaCurveZVNormal::buildTables()
{
    // expandBasePoints returns early once tables exist, so repeated calls change nothing.
    expandBasePoints(m_points.data());
}
