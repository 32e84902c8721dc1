/*
 * Shared machinery for the streak and sweep effects: compile resolves the group and caches its row
 * count, cyclePosition turns the elapsed time into a position along the rows, and blendAt and
 * plain build each row's output and display colour, which mixRowColor then applies to that row's
 * lights. blendAt and plain read the display colours cached by takeDisplayColors, so a render
 * takes them before it builds any row colour.
 */
#include "movingeffect.h"

#include "group.h"
#include "swatchhelpers.h"

#include <limits>

namespace {

constexpr double kMsPerSecond = 1000.0;

} // namespace

MovingEffect::MovingEffect(MapModel *map, quint64 groupId)
    : Effect(map, groupId)
    , m_fgColor(ZVColor::fromRgb(0, 255, 0))
    , m_bgColor(ZVColor::fromRgb(0, 0, 0))
{
}

MovingEffect::~MovingEffect() = default;

quint32 MovingEffect::getCycleTime() const
{
    // Seconds are scaled to milliseconds before conversion, so a 2.5 s cycle is passed on as 2500.
    return toMilliseconds(m_cycleSeconds * kMsPerSecond);
}

bool MovingEffect::compile()
{
    resolveGroup();
    Group *group = currentGroup();
    // With no group the row count is 0, and both renders then return at once.
    m_rowCount = group ? group->getRowCount() : 0.0;
    return true;
}

void MovingEffect::setFgColor(const ZVColor &color)
{
    m_fgColor = color;
    compile();
}

void MovingEffect::setBgColor(const ZVColor &color)
{
    m_bgColor = color;
    compile();
}

void MovingEffect::setCycleTime(double seconds)
{
    m_cycleSeconds = seconds;
    announceCycleTime();
}

void MovingEffect::takeDisplayColors()
{
    m_fgDisplay = swatchColor(m_fgColor);
    m_bgDisplay = swatchColor(m_bgColor);
}

double MovingEffect::cyclePosition(double length) const
{
    // C as a signed 32-bit number of milliseconds; a cycle below 1 ms, or a
    // negative one, keeps the position at the start.
    const quint32 cycle = std::min(getCycleTime(), quint32(std::numeric_limits<qint32>::max()));
    if (cycle == 0)
        return 0.0;
    const quint32 e = quint32(elapsedTime());
    // Example: a 2000 ms cycle, 4500 ms elapsed and length 10 give 500 * 10 / 2000 = 2.5 rows.
    return double(e % cycle) * length / double(cycle);
}

MovingEffect::RowColor MovingEffect::blendAt(double t) const
{
    double multiplier = 1.0;
    if (m_fgTransparent && m_bgTransparent)
        multiplier = 0.0;
    else if (m_fgTransparent)
        multiplier = t;
    else if (m_bgTransparent)
        multiplier = 1.0 - t;
    RowColor color;
    color.output = ZVColor::blend(m_fgColor, m_bgColor, t);
    color.output.setAlphaF(qBound(0.0, color.output.alphaF() * multiplier, 1.0));
    color.display = swatchColor(ZVColor::blend(ZVColor(m_fgDisplay), ZVColor(m_bgDisplay), t));
    // The swatch takes the output's alpha, so t = 0.25 with only the foreground transparent and an
    // opaque blend gives alpha 0.25 to both.
    color.display.setAlphaF(color.output.alphaF());
    return color;
}

MovingEffect::RowColor MovingEffect::plain(bool foreground, double alpha) const
{
    RowColor color;
    color.output = foreground ? m_fgColor : m_bgColor;
    const bool transparent = foreground ? m_fgTransparent : m_bgTransparent;
    if (transparent)
        color.output.setAlphaF(0.0);
    else if (alpha >= 0.0)
        color.output.setAlphaF(alpha);
    color.display = foreground ? m_fgDisplay : m_bgDisplay;
    color.display.setAlphaF(qBound(0.0, color.output.alphaF(), 1.0));
    return color;
}

void MovingEffect::mixRowColor(const QList<Light *> &row, RowColor color) const
{
    // An invalid output colour leaves the row untouched.
    if (!color.output.isValid())
        return;
    applyTransparency(color.output, color.display);
    mixRow(row, color.output, color.display);
}
