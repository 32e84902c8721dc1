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
    if (n <= 2 || !std::isfinite(level))
        return;
    // A mix with levels L reproduces (x, y) when sum L_k A_k = 0 and
    // sum L_k B_k = 0, with A_k = a X_k - Y_k, B_k = b Z_k - Y_k, a = y / x
    // and b = y / z. On the edge x = 0 (or z = 0) the quotient does not
    // exist; there the equation is taken multiplied through by x (or z),
    // y X_k - x Y_k (y Z_k - z Y_k), which has the same solutions, so
    // emitters on that edge still solve.
    const double z = 1 - x - y;
    const double a = y / x;
    const double b = y / z;
    std::array<double, kMaxEmitters> A {}, B {}, Y {};
    for (int k = 0; k < n; ++k) {
        Y[k] = primaries.Y[k];
        A[k] = x == 0.0 ? y * primaries.X[k] - x * Y[k] : a * primaries.X[k] - Y[k];
        B[k] = z == 0.0 ? y * primaries.Z[k] - z * Y[k] : b * primaries.Z[k] - Y[k];
    }
    const int combos = (1 << (n - 2)) - 1;
    std::array<double, kMaxEmitters> best {}, trial {};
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
                double sumA = 0.0, sumB = 0.0;
                for (int t = 0; t < otherCount; ++t) {
                    const bool on = m & (1 << t);
                    trial[others[t]] = on ? 1.0 : 0.0;
                    if (on) {
                        sumA += A[others[t]];
                        sumB += B[others[t]];
                    }
                }
                double Li = 0.0, Lj = 0.0;
                if (!solvePair(A[i], B[i], A[j], B[j], -sumA, -sumB, &Li, &Lj))
                    continue;
                trial[i] = snapLevel(Li);
                trial[j] = snapLevel(Lj);
                if (trial[i] < 0.0 || trial[i] > 1.0 || trial[j] < 0.0 || trial[j] > 1.0)
                    continue;
                // Summed in channel order, so ties between equal mixes found
                // through different pairs resolve to the first.
                double luminance = 0.0;
                for (int k = 0; k < n; ++k)
                    luminance += trial[k] * Y[k];
                if (luminance > bestLuminance) {
                    bestLuminance = luminance;
                    best = trial;
                }
            }
        }
    }
    for (int k = 0; k < n; ++k)
        levels[k] = level * best[k];
}
