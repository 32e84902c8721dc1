/*
 * Renders a colour sequence over a group's light grid. Palette edits change the entries, recompute
 * the cycle length (each step's duration plus fade in milliseconds, summed) and announce it
 * through cycleTimeChanged. On each render the effect's elapsed time is folded into the cycle,
 * shifted by the group offset row after row, mapped to a step by phaseAt, and the blended colour
 * and its swatch are mixed into the row. m_cycleLength must be refreshed after any timing change,
 * because render and rowPhase divide by it.
 */
#include "customrainboweffect.h"

#include "lightgrid.h"
#include "swatchhelpers.h"

#include <QSet>

#include <algorithm>
#include <cmath>
#include <limits>

namespace {

constexpr double kMsPerSecond = 1000.0;

// A step's duration or fade in whole milliseconds, rounded half up.
quint64 roundedMs(double seconds)
{
    return Effect::toMilliseconds(seconds * kMsPerSecond + 0.5);
}

} // namespace

CustomRainbowEffect::CustomRainbowEffect(MapModel *map, quint64 groupId)
    : Effect(map, groupId)
{
    setTypeText(QStringLiteral("Custom Rainbow"));
}

CustomRainbowEffect::~CustomRainbowEffect()
{
    // The set removes repeats, so an entry held at several places is deleted once.
    const QSet<colorEntry *> owned(m_palette.cbegin(), m_palette.cend());
    qDeleteAll(owned);
}

quint32 CustomRainbowEffect::getCycleTime() const
{
    quint64 total = 0;
    for (const colorEntry *entry : m_palette)
        total += toMilliseconds((entry->duration + entry->fade) * kMsPerSecond);
    // Example: steps of 1 s + 0.5 s and 2 s + 0 s give 1500 + 2000 = 3500 ms; a larger total is
    // capped at the quint32 limit.
    return quint32(std::min<quint64>(total, std::numeric_limits<quint32>::max()));
}

bool CustomRainbowEffect::compile()
{
    resolveGroup();
    refreshCycleTime();
    Q_EMIT cycleTimeChanged(m_cycleLength);
    return true;
}

void CustomRainbowEffect::refreshCycleTime()
{
    m_cycleLength = getCycleTime();
}

// ------------------------------------------------------------------ palette

// An entry may stand in the palette more than once: each place is a step,
// and the effect deletes the entry once, when no place holds it any more.
void CustomRainbowEffect::addPaletteEntry(colorEntry *entry)
{
    if (!entry)
        return; // a step without an entry has no colour or timing to render
    m_palette.append(entry);
    compile();
}

void CustomRainbowEffect::removePaletteEntry(int index)
{
    if (!validIndex(index))
        return;
    colorEntry *entry = m_palette.takeAt(index);
    deleteUnheld({entry});
    compile();
}

void CustomRainbowEffect::setPaletteColor(int index, const ZVColor &color)
{
    if (!validIndex(index))
        return;
    m_palette[index]->color = color;
    // A colour does not change timing, so the stored cycle length is left as is; announceCycleTime
    // reports getCycleTime afresh.
    announceCycleTime();
}

void CustomRainbowEffect::setPaletteDuration(int index, double seconds)
{
    if (validIndex(index)) {
        m_palette[index]->duration = seconds;
        announceCycleTime();
    }
    // Runs even for an index outside the palette, so listeners hear the cycle time either way.
    refreshCycleTime();
    Q_EMIT cycleTimeChanged(m_cycleLength);
}

void CustomRainbowEffect::setPaletteFade(int index, double seconds)
{
    if (validIndex(index)) {
        m_palette[index]->fade = seconds;
        announceCycleTime();
    }
    refreshCycleTime();
    Q_EMIT cycleTimeChanged(m_cycleLength);
}

void CustomRainbowEffect::setPalette(const QList<colorEntry *> &palette)
{
    const QList<colorEntry *> old = m_palette;
    m_palette = palette;
    // Nulls are dropped first; an old entry that the new palette still holds survives, the others
    // are deleted.
    m_palette.removeAll(nullptr);
    deleteUnheld(old);
    compile();
}

void CustomRainbowEffect::deleteUnheld(const QList<colorEntry *> &entries)
{
    const QSet<colorEntry *> unique(entries.cbegin(), entries.cend());
    for (colorEntry *entry : unique) {
        // Only entries no place holds any more are deleted, since the given list may include
        // entries still in use.
        if (!m_palette.contains(entry))
            delete entry;
    }
}

void CustomRainbowEffect::setGroupOffset(double seconds)
{
    m_groupOffset = seconds;
    compile();
}

void CustomRainbowEffect::setReverseDir(bool reverse)
{
    m_reverseDir = reverse;
    std::reverse(m_palette.begin(), m_palette.end());
    compile();
}

// ------------------------------------------------------------------ render

quint32 CustomRainbowEffect::rowPhase(quint32 a) const
{
    // Example: offset 0.25 s, cycle 3000 and a = 2900 give 3150, then phase 150; offset -0.5 s and
    // a = 100 give -400, which fmod keeps negative and the wrap turns into 2600.
    const double shifted = std::trunc(m_groupOffset * kMsPerSecond + double(a));
    // An infinite or NaN offset is ignored and the row uses the unshifted time.
    if (!std::isfinite(shifted))
        return a % m_cycleLength;
    // A negative offset wraps backwards into the cycle.
    double phase = std::fmod(shifted, double(m_cycleLength));
    if (phase < 0.0)
        phase += m_cycleLength;
    // Adding the cycle to a tiny negative remainder can give exactly the cycle length; the modulo
    // turns that into 0.
    return quint32(phase) % m_cycleLength;
}

bool CustomRainbowEffect::phaseAt(quint32 a, Phase *phase) const
{
    quint64 sum = 0;
    for (qsizetype i = 0; i < m_palette.size(); ++i) {
        const colorEntry *entry = m_palette.at(i);
        // Steps are walked with a running sum. Example: steps of 1 s hold and 0.5 s fade each; a =
        // 1200 passes the first hold at 1000 and falls in its fade, which ends at 1500.
        sum += roundedMs(entry->duration);
        if (a < sum) {
            *phase = {entry->color, entry->color, 0.0};
            return true;
        }
        sum += roundedMs(entry->fade);
        if (a < sum) {
            // indexOf finds the entry's first place, so the step after that place is the fade
            // target; the modulo wraps the last step to the first.
            const colorEntry *next = m_palette.at((m_palette.indexOf(entry) + 1) % m_palette.size());
            // In the example (1500 - 1200) / 500 = 0.6 of the fade is still to run. A zero fade
            // adds nothing to the sum, so this branch never divides by zero; qBound holds the
            // result in range where the rounded sum and the raw fade differ.
            const double fraction = double(sum - a) / (entry->fade * kMsPerSecond);
            *phase = {entry->color, next->color, qBound(0.0, fraction, 1.0)};
            return true;
        }
    }
    return false; // the row keeps the colours of the row before
}

void CustomRainbowEffect::render()
{
    const LightGrid *grid = currentLightGrid();
    if (!grid || m_cycleLength == 0)
        return;
    // Once the time runs past a cycle, the start moves to the previous tick so later frames count
    // from there; this frame still uses the time folded by the modulo.
    quint32 a = quint32(elapsedTime());
    if (a >= m_cycleLength)
        restartAtLastTick();
    a %= m_cycleLength;
    Phase phase;
    for (const QList<Light *> &row : grid->rows) {
        // Each row feeds its phase to the next, so row n (from 0) runs n + 1 group offsets ahead
        // of the effect's time.
        a = rowPhase(a);
        // When no step matches, phase keeps the values of the row before, or its defaults for the
        // first row.
        phaseAt(a, &phase);
        const double over = 1.0 - phase.fraction;
        ZVColor output = ZVColor::blend(phase.from, phase.to, over);
        // A row whose blended colour is invalid is not mixed at all.
        if (!output.isValid())
            continue;
        // The display colour blends the two swatch colours with the same weight, apart from the
        // output colour.
        QColor display = swatchColor(
            ZVColor::blend(ZVColor(swatchColor(phase.from)), ZVColor(swatchColor(phase.to)), over));
        applyTransparency(output, display);
        mixRow(row, output, display);
    }
}
