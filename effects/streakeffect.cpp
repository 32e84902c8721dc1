/*
 * Draws the streak on each render: the head's position within the cycle is cut to a whole row p,
 * placeOf maps each grid row to its place along the line (mirrored when reversed, shifted by a
 * full row count when wrapping), and colorAt picks the head, a tail blend or the background for
 * that place.
 */
#include "streakeffect.h"

#include "lightgrid.h"

#include <cmath>

StreakEffect::StreakEffect(MapModel *map, quint64 groupId)
    : MovingEffect(map, groupId)
{
    setTypeText(QStringLiteral("Streak"));
}

StreakEffect::~StreakEffect() = default;

void StreakEffect::render()
{
    const double n = getRowCount();
    const LightGrid *grid = currentLightGrid();
    if (!(n > 0.0) || !grid)
        return;
    // Without wrap the head stops once it covers the last row: 10 rows and width 3 give length 8,
    // so p runs from 0 to 7 and the head covers at most rows 7 to 9.
    const double length = m_wrap ? n : n - m_width + 1.0;
    m_position = cyclePosition(length);
    const double p = std::trunc(m_position);
    takeDisplayColors();
    for (int i = 0; i < grid->rows.size(); ++i)
        mixRowColor(grid->rows.at(i), colorAt(placeOf(i), p));
}

// The place of row i along the streak's line.
double StreakEffect::placeOf(int row) const
{
    const double n = getRowCount();
    const double width = m_width;
    const double forward = m_forwardTail;
    const double reverse = m_reverseTail;
    double f = m_reverse ? std::trunc(n - 1.0 - row) : row;
    if (!m_wrap)
        return f;
    // Example: 10 rows, position 1 and reverse tail 3 move rows 8 and 9 to places -2 and -1,
    // behind the head.
    if (f >= std::trunc(n - (reverse - m_position)) && reverse > m_position)
        f = std::trunc(f - n); // just before the start, in the tail behind a head near the start
    else if (f <= std::trunc((forward + width) - (n - m_position)) && m_position > n - width - forward)
        f = std::trunc(f + n); // just past the end, under a head running off the end
    return f;
}

MovingEffect::RowColor StreakEffect::colorAt(double f, double p) const
{
    const double width = m_width;
    const double forward = m_forwardTail;
    const double reverse = m_reverseTail;
    if (p <= f && f < p + width)
        return plain(true, -1.0);
    // An empty tail never reaches the division, since with reverse 0 no f lies strictly between p
    // and p; a head at 5 with tail 4 and f = 4 gives blendAt(0.25).
    if (p - reverse < f && f < p)
        return blendAt((p - f) / reverse);
    if (p + width <= f && f < p + width + forward)
        return blendAt((f - p - width) / forward);
    return plain(false, -1.0);
}
