#pragma once

#include "effect.h"
#include "zvcolor.h"

#include <QList>

// One step of a custom rainbow: a colour held for its duration, then faded
// into the next step's colour over the fade. Transparency and white travel
// with the step for its editor; rendering does not use them.
struct colorEntry
{
    ZVColor color = ZVColor::fromRgb(255, 0, 0);
    double transparency = 0.0;
    qint32 white = 0;
    double duration = EffectConstants::kDefaultEntryDurationSeconds; // seconds
    double fade = EffectConstants::kDefaultEntryFadeSeconds;         // seconds
};

// Steps through a palette of colours, holding each for its duration and
// fading into the next, the palette repeating once per cycle (the sum of the
// steps' durations and fades). Each row of the group's grid runs one group
// offset ahead of the row before it; a negative offset runs behind. An entry
// may stand at several places; wherever it stands, it fades into the entry
// that follows its first place.
//
// The effect owns the palette's entries: it deletes an entry once no place
// holds it (after a removal or a new palette) and with the effect. A pointer
// from getPalette() lives until the next change of the palette.
class CustomRainbowEffect : public Effect
{
    Q_OBJECT
    Q_DISABLE_COPY(CustomRainbowEffect)
    Q_PROPERTY(double m_groupOffset READ getGroupOffset WRITE setGroupOffset)
    Q_PROPERTY(bool m_reverseDir READ getReverseDir WRITE setReverseDir)
    Q_PROPERTY(QList<colorEntry *> m_palette READ getPalette WRITE setPalette)
    Q_PROPERTY(uint m_totalTime READ getCycleTime)

public:
    CustomRainbowEffect(MapModel *map, quint64 groupId);
    ~CustomRainbowEffect() override;

    int getType() const override { return EffectConstants::kTypeCustomRainbow; }
    quint32 getCycleTime() const override;
    bool compile() override;
    void render() override;

    // Appends the entry and takes it over; an entry already held is appended
    // again (a null entry is refused).
    void addPaletteEntry(colorEntry *entry);
    // Removes the entry at the index and deletes it unless the palette still
    // holds it at another place; an index outside the palette does nothing.
    void removePaletteEntry(int index);
    void setPaletteColor(int index, const ZVColor &color);
    void setPaletteDuration(int index, double seconds);
    void setPaletteFade(int index, double seconds);

    double getGroupOffset() const { return m_groupOffset; }
    void setGroupOffset(double seconds);
    bool getReverseDir() const { return m_reverseDir; }
    // Every write reverses the palette, whatever the value.
    void setReverseDir(bool reverse);
    QList<colorEntry *> getPalette() const { return m_palette; }
    // Replaces the palette and takes its entries over.
    void setPalette(const QList<colorEntry *> &palette);

private:
    struct Phase
    {
        ZVColor from;
        ZVColor to;
        double fraction = 0.0; // of the fade still to run: 1 at its start
    };

    bool validIndex(int index) const { return index >= 0 && index < m_palette.size(); }
    bool phaseAt(quint32 a, Phase *phase) const;
    quint32 rowPhase(quint32 a) const;
    void refreshCycleTime();
    void deleteUnheld(const QList<colorEntry *> &entries);

    double m_groupOffset = EffectConstants::kDefaultGroupOffsetSeconds;
    bool m_reverseDir = false;
    QList<colorEntry *> m_palette;
    quint32 m_cycleLength = 0;
};
