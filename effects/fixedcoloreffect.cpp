/*
 * Renders one colour, with the effect's transparency applied, into every light of its group's
 * grid.
 */
#include "fixedcoloreffect.h"

#include "lightgrid.h"
#include "swatchhelpers.h"

FixedColorEffect::FixedColorEffect(MapModel *map, quint64 groupId)
    : Effect(map, groupId)
    , m_color(ZVColor::fromRgb(0, 255, 0))
{
    setTypeText(QStringLiteral("Fixed Color"));
}

FixedColorEffect::~FixedColorEffect() = default;

bool FixedColorEffect::compile()
{
    resolveGroup();
    // Returns true even when no group is found; render then finds no grid.
    return true;
}

void FixedColorEffect::render()
{
    const LightGrid *grid = currentLightGrid();
    // Without a grid, as without a group, or with an invalid colour, nothing is rendered this
    // frame.
    if (!grid || !m_color.isValid())
        return;
    ZVColor output = m_color;
    QColor display = swatchColor(m_color);
    applyTransparency(output, display);
    for (const QList<Light *> &row : grid->rows)
        mixRow(row, output, display);
}
