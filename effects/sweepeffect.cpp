/*
 * Each render places the sweep over n + 1 positions and colours the rows before it with the
 * foreground, the row at it with a blend, and the rest with the background.
 */
#include "sweepeffect.h"

#include "lightgrid.h"

#include <cmath>

SweepEffect::SweepEffect(MapModel *map, quint64 groupId)
    : MovingEffect(map, groupId)
{
    setTypeText(QStringLiteral("Sweep"));
}

SweepEffect::~SweepEffect() = default;

void SweepEffect::render()
{
    const double n = getRowCount();
    const LightGrid *grid = currentLightGrid();
    if (!(n > 0.0) || !grid)
        return;
    // n + 1 positions, so the last part of the cycle, p = n, shows every row in the foreground.
    m_position = cyclePosition(n + 1.0);
    const double p = std::trunc(m_position);
    takeDisplayColors();
    for (int i = 0; i < grid->rows.size(); ++i) {
        const double f = m_direction ? std::trunc(n - 1.0 - i) : i;
        RowColor color;
        if (f < p)
            color = plain(true, 1.0);
        else if (f == p)
            color = blendAt(1.0 - (m_position - f));
        else
            color = plain(false, 1.0);
        mixRowColor(grid->rows.at(i), color);
    }
}
