#include "channellevels.h"

#include <array>
#include <cmath>

namespace {

// The solver works on fixed arrays; fixtures have at most eight emitters.
constexpr int kMaxEmitters = 16;
constexpr double kSnapBelowZero = -5e-05;
constexpr double kSnapAboveOne = 1.00005;

double snapLevel(double v)
{
    if (v > kSnapBelowZero && v < 0.0)
        return 0.0;
    if (v > 1.0 && v < kSnapAboveOne)
        return 1.0;
    return v;
}

// Solves L_i A_i + L_j A_j = SA, L_i B_i + L_j B_j = SB by elimination, with
// the intermediate quotients rounded to single precision.
bool solvePair(double Ai, double Bi, double Aj, double Bj, double SA, double SB, double *Li, double *Lj)
{
    if (Ai == 0.0)
        return false;
    const double r = float(Bi / Ai);
    const double D = Bj - Aj * r;
    if (D == 0.0)
        return false;
    const double E = SB - SA * r;
    const double s = float(Aj / D);
    const double denom = Ai - s * (Bi - r * Ai);
    if (denom == 0.0)
        return false;
    *Li = double(float(1.0 / denom)) * (SA - E * s);
    *Lj = double(float(1.0 / D)) * E;
    return std::isfinite(*Li) && std::isfinite(*Lj);
}

} // namespace

void solveLevelsForPrimaries(double level, double x, double y, const PrimarySet &primaries, QList<double> &levels)
{
    const int n = std::min({int(levels.size()), primaries.size(), kMaxEmitters});
    std::fill(levels.begin(), levels.end(), 0.0);
    if (n <= 2 || !std::isfinite(level) || !(x >= 0.0) || !(y > 0.0) || !(1.0 - x - y >= 0.0))
        return;
    // A mix reproduces (x, y) when x Y - y X = 0 and z Y - y Z = 0 over the
    // mix. Written without dividing by x or z, so emitters and targets on
    // the edge of the diagram (z = 0, measured red emitters) still solve.
    const double z = 1.0 - x - y;
    std::array<double, kMaxEmitters> A {}, B {}, Y {};
    for (int k = 0; k < n; ++k) {
        Y[k] = primaries.Y[k];
        A[k] = y * primaries.X[k] - x * Y[k];
        B[k] = y * primaries.Z[k] - z * Y[k];
    }
    const int combos = (1 << (n - 2)) - 1;
    std::array<double, kMaxEmitters> best {};
    double bestLuminance = 0.0;
    for (int i = 0; i < n; ++i) {
        for (int j = i + 1; j < n; ++j) {
            std::array<int, kMaxEmitters> others {};
            int otherCount = 0;
            for (int k = 0; k < n; ++k) {
                if (k != i && k != j)
                    others[otherCount++] = k;
            }
            for (int m = 1; m <= combos; ++m) {
                double SA = 0.0, SB = 0.0, luminance = 0.0;
                for (int t = 0; t < otherCount; ++t) {
                    if (m & (1 << t)) {
                        SA -= A[others[t]];
                        SB -= B[others[t]];
                        luminance += Y[others[t]];
                    }
                }
                double Li = 0.0, Lj = 0.0;
                if (!solvePair(A[i], B[i], A[j], B[j], SA, SB, &Li, &Lj))
                    continue;
                Li = snapLevel(Li);
                Lj = snapLevel(Lj);
                if (Li < 0.0 || Li > 1.0 || Lj < 0.0 || Lj > 1.0)
                    continue;
                luminance += Li * Y[i] + Lj * Y[j];
                if (luminance > bestLuminance) {
                    bestLuminance = luminance;
                    best.fill(0.0);
                    for (int t = 0; t < otherCount; ++t)
                        best[others[t]] = (m & (1 << t)) ? 1.0 : 0.0;
                    best[i] = Li;
                    best[j] = Lj;
                }
            }
        }
    }
    for (int k = 0; k < n; ++k)
        levels[k] = level * best[k];
}
