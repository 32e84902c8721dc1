#pragma once

#include "channellevels.h"

#include <QList>

// The brightest mix of a fixture's emitters at a chromaticity, found by a
// two-phase simplex on one tableau of n + 4 rows over the n emitter columns
// and a right-hand side:
//   row 0         the objective;
//   rows 1..n     one per emitter;
//   rows n+1..n+3 the X, Y and Z equalities, whose right side is the target
//                 (x, y) at the luminance of all emitters full.
// Phase 1 pivots on the equality rows until the objective's right side has
// reached 0 (within a tolerance scaled to the target): the levels then meet
// the target. Phase 2 folds the row of the largest level into the objective
// and pivots over every row until no column improves it; the fractions are
// read from each column's basis row and, when normalised, divided by the
// objective's final value. A chromaticity the emitters cannot make gives all
// zeros. Pivot tie rules: the first most negative objective entry wins the
// column, the last smallest positive ratio wins the row.
class MixTableau
{
public:
    MixTableau(const PrimarySet &primaries, double x, double y);

    // One fraction per emitter; a fraction that comes out as no finite
    // number (a zero divisor) is 0.
    QList<double> solve(bool normalise);

private:
    enum class PhaseOneEnd { Feasible, Infeasible, OutOfPivots };

    double &at(int row, int column) { return m_cells[row * (m_n + 1) + column]; }
    double at(int row, int column) const { return m_cells[row * (m_n + 1) + column]; }
    double &rhs(int row) { return at(row, m_n); }
    double rhs(int row) const { return at(row, m_n); }

    int pivotColumn() const;
    int pivotRow(int column, int firstRow, int lastRow) const;
    void pivot(int firstRow, int lastRow);
    PhaseOneEnd phaseOne();
    void startPhaseTwo();
    void phaseTwo();
    QList<double> fractions(bool normalise) const;

    int m_n = 0;
    QList<double> m_cells;      // (n + 4) rows of n + 1 cells
    QList<int> m_basisRow;      // per column; -1 when the column has none
    QList<bool> m_excluded;     // columns phase 2 does not pivot on
    double m_tolerance = 0.0;   // U: how near 0 phase 1's objective must get
    int m_lastPivotRow = -1;
};
