#include "mixtableau.h"

#include <cmath>

namespace {

// Results and ratios smaller than this count as 0.
constexpr double kZeroTolerance = 1e-13;
// Each component of the target is raised by the emitters' luminance over
// this, so a target on a gamut edge keeps a little room.
constexpr double kTargetRaiseDivisor = 10000000.0;
// Phase 1 ends once its objective lies within the square root of its start
// times this.
constexpr double kPhaseOneToleranceScale = 1e-12;

} // namespace

MixTableau::MixTableau(const PrimarySet &primaries, double x, double y)
    : m_n(primaries.size())
{
    const int n = m_n;
    m_cells = QList<double>((n + 4) * (n + 1), 0.0);
    m_basisRow = QList<int>(n, -1);
    m_excluded = QList<bool>(n, false);

    double ySum = 0.0;
    for (int k = 0; k < n; ++k)
        ySum += primaries.Y[k];
    const double raise = ySum / kTargetRaiseDivisor;
    const double target[3] = {x * ySum / y + raise, ySum + raise, (1 - x - y) * ySum / y + raise};

    for (int k = 0; k < n; ++k) {
        at(n + 1, k) = primaries.X[k];
        at(n + 2, k) = primaries.Y[k];
        at(n + 3, k) = primaries.Z[k];
        at(k + 1, k) = 1.0;
        at(0, k) = -(primaries.X[k] + primaries.Y[k] + primaries.Z[k]);
    }
    for (int i = 0; i < 3; ++i)
        rhs(n + 1 + i) = target[i];
    rhs(0) = -(target[0] + target[1] + target[2]);
    m_tolerance = std::sqrt(std::abs(rhs(0))) * kPhaseOneToleranceScale;
}

QList<double> MixTableau::solve(bool normalise)
{
    switch (phaseOne()) {
    case PhaseOneEnd::Infeasible:
        return QList<double>(m_n, 0.0);
    case PhaseOneEnd::Feasible:
    case PhaseOneEnd::OutOfPivots:
        break;
    }
    startPhaseTwo();
    phaseTwo();
    return fractions(normalise);
}

// The column with the most negative objective entry; -1 when none is
// negative.
int MixTableau::pivotColumn() const
{
    int best = -1;
    double mostNegative = 0.0;
    for (int c = 0; c < m_n; ++c) {
        if (!m_excluded[c] && at(0, c) < mostNegative) {
            mostNegative = at(0, c);
            best = c;
        }
    }
    return best;
}

// The row with the smallest ratio of right side to entry above the zero
// tolerance; -1 when no row has one.
int MixTableau::pivotRow(int column, int firstRow, int lastRow) const
{
    int best = -1;
    double bestRatio = 0.0;
    for (int r = firstRow; r <= lastRow; ++r) {
        const double entry = at(r, column);
        if (entry == 0.0)
            continue;
        const double ratio = rhs(r) / entry;
        if (ratio > kZeroTolerance && (best < 0 || ratio <= bestRatio)) {
            best = r;
            bestRatio = ratio;
        }
    }
    return best;
}

// Clears the pivot column from every other row by subtracting a multiple of
// the pivot row, which itself stays unscaled.
void MixTableau::pivot(int firstRow, int lastRow)
{
    const int column = pivotColumn();
    if (column < 0)
        return;
    const int row = pivotRow(column, firstRow, lastRow);
    if (row < 0)
        return;
    for (int r = 0; r < m_n + 4; ++r) {
        if (r == row)
            continue;
        const double multiple = at(r, column) / at(row, column);
        for (int c = 0; c <= m_n; ++c) {
            if (c == column) {
                at(r, c) = 0.0;
                continue;
            }
            const double value = at(r, c) - multiple * at(row, c);
            at(r, c) = std::abs(value) < kZeroTolerance ? 0.0 : value;
        }
    }
    for (int &basis : m_basisRow) {
        if (basis == row)
            basis = -1;
    }
    m_basisRow[column] = row;
    m_lastPivotRow = row;
}

MixTableau::PhaseOneEnd MixTableau::phaseOne()
{
    for (int pivots = 0; pivots < 2 * m_n; ++pivots) {
        pivot(m_n + 1, m_n + 3);
        if (rhs(0) > -m_tolerance) {
            rhs(0) = 0.0;
            // Every column but the last one that still weighs in the
            // objective stays out of phase 2.
            for (int c = 0; c < m_n - 1; ++c) {
                if (std::abs(at(0, c)) > m_tolerance)
                    m_excluded[c] = true;
                else
                    at(0, c) = 0.0;
            }
            return PhaseOneEnd::Feasible;
        }
        if (pivotColumn() < 0)
            return PhaseOneEnd::Infeasible;
    }
    return PhaseOneEnd::OutOfPivots;
}

// Folds the row with the most negative right side among the emitter rows and
// the X equality (else the last pivot row) into the objective and takes it
// from the other emitter rows.
void MixTableau::startPhaseTwo()
{
    int folded = -1;
    double mostNegative = 0.0;
    for (int r = 1; r <= m_n + 1; ++r) {
        if (rhs(r) < mostNegative) {
            mostNegative = rhs(r);
            folded = r;
        }
    }
    if (folded < 0)
        folded = m_lastPivotRow;
    if (folded < 0)
        return;
    for (int c = 0; c <= m_n; ++c)
        at(0, c) += at(folded, c);
    for (int r = 1; r <= m_n; ++r) {
        if (r == folded)
            continue;
        for (int c = 0; c <= m_n; ++c)
            at(r, c) -= at(folded, c);
    }
}

void MixTableau::phaseTwo()
{
    for (int pivots = 0; pivots < 2 * m_n && pivotColumn() >= 0; ++pivots) {
        pivot(1, m_n + 3);
        if (std::abs(rhs(0)) < kZeroTolerance)
            return;
    }
}

QList<double> MixTableau::fractions(bool normalise) const
{
    QList<double> result(m_n, 0.0);
    for (int k = 0; k < m_n; ++k) {
        const int row = m_basisRow[k];
        if (row < 0)
            continue;
        double fraction = rhs(row) / at(row, k);
        if (normalise)
            fraction /= -rhs(0);
        result[k] = std::isfinite(fraction) ? fraction : 0.0;
    }
    return result;
}
