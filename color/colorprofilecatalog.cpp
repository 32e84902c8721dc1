/*
 * Builds the fixed table of fixture profile entries once and answers lookups by profile index.
 * instance() creates the catalogue under the database's startup lock, and only once the database's
 * creation has started; fill() turns each row into an entry with its translated name, layout,
 * response curve and modes, and attaches the database profile of that index. The static lookups
 * fall back in two ways: profileName and modeFlag go through entry(), which substitutes row 0,
 * while profileLayout, defaultModeCode and responseCurve return fixed defaults for an unknown
 * index.
 */
#include "colorprofilecatalog.h"

#include "colorprofiledatabase.h"

#include <QCoreApplication>

#include <atomic>

namespace {

// Profile indices left out of profileIndices unless includeSpecial is set: rows 4 (Single Channel)
// and 48 (Universal).
constexpr int kSingleChannel = 4;
constexpr int kUniversal = 48;

// A mode code and the flag that addMode receives with it.
struct Mode { int code; bool tonalock; };

// One catalogue row; for example, row 5 gives layout 6, response curve 1, default mode 1, second
// mode 5 and modes 0, 5 and 1, each with the flag set.
struct Row
{
    int index;
    const char *name;
    int layout;
    int responseCurve;
    int defaultMode;
    int secondMode;
    std::initializer_list<Mode> modes;
};

// Display names of fixture models are neutral names of their emitter sets.
const Row kRows[] = {
    {0, "Generic RGB", 1, 0, 0, 0, {{0, false}}},
    {1, "Fixture RGBAW 01", 2, 1, 7, 7, {{0, true}, {7, true}, {3, false}}},
    {2, "Fixture RGBMW 02", 5, 1, 8, 8, {{0, true}, {8, true}, {4, true}}},
    {3, "Generic RGBW", 3, 0, 2, 0, {{2, false}}},
    {4, "Single Channel", 4, 0, 9, 9, {{9, false}}},
    {5, "Fixture RGBA 05", 6, 1, 1, 5, {{0, true}, {5, true}, {1, true}}},
    {6, "Fixture RGBW 06", 3, 1, 2, 6, {{0, true}, {6, true}, {2, true}}},
    {7, "Fixture RGB 07", 1, 1, 0, 0, {{0, true}}},
    {8, "Fixture RGBA 08", 6, 1, 1, 5, {{0, true}, {5, true}, {1, true}}},
    {9, "Fixture RGBW 09", 3, 1, 2, 6, {{0, true}, {6, true}, {2, true}}},
    {10, "Fixture RGB 10", 1, 1, 0, 0, {{0, true}}},
    {11, "Fixture RGBA 11", 6, 1, 1, 5, {{0, true}, {5, true}, {1, true}}},
    {12, "Fixture RGBW 12", 3, 1, 2, 6, {{0, true}, {6, true}, {2, true}}},
    {13, "Fixture ROGB-BSY 13", 3, 1, 11, 10, {{0, true}, {10, true}, {11, true}}},
    {14, "Fixture RGBA 14", 6, 1, 1, 5, {{0, true}, {5, true}, {1, true}}},
    {15, "Fixture RGBW 15", 3, 1, 2, 6, {{0, true}, {6, true}, {2, true}}},
    {16, "Fixture ROGB-BSY 16", 3, 1, 11, 10, {{0, true}, {10, true}, {11, true}}},
    {17, "Fixture RGB 17", 1, 1, 0, 0, {{0, true}}},
    {18, "Fixture RGBA 18", 6, 1, 1, 5, {{0, true}, {5, true}, {1, true}}},
    {19, "Fixture RGBW 19", 3, 1, 2, 6, {{0, true}, {6, true}, {2, true}}},
    {20, "Fixture ROGB-BSY 20", 3, 1, 10, 10, {{0, true}, {10, true}, {11, true}}},
    {21, "Fixture RGBA 21", 6, 1, 14, 12, {{12, false}, {14, false}}},
    {22, "Fixture RGBW 22", 3, 1, 15, 13, {{13, false}, {15, false}}},
    {23, "Generic RGBA", 6, 0, 1, 0, {{1, false}}},
    {24, "Generic RGBAW", 2, 0, 3, 0, {{3, false}}},
    {25, "Fixture RGBW 25", 3, 0, 2, 0, {{2, false}}},
    {26, "Fixture Tunable White 26", 8, 0, 17, 17, {{17, false}, {16, false}}},
    {27, "Fixture Warm-Cool 27", 7, 0, 16, 16, {{16, false}}},
    {28, "Fixture Three White 28", 8, 0, 18, 18, {{18, false}}},
    {29, "Fixture Cool-Warm 29", 7, 0, 20, 20, {{20, false}}},
    {30, "Fixture Two White 30", 10, 0, 19, 19, {{19, false}}},
    {31, "Fixture RGBA 31", 6, 1, 1, 5, {{0, true}, {5, true}, {1, true}}},
    {32, "Fixture RGBW 32", 3, 1, 2, 6, {{0, true}, {6, true}, {2, true}, {4, false}, {8, true}, {9, false}, {16, false}}},
    {33, "Fixture ROGB-Lime 33", 3, 1, 11, 10, {{0, true}, {10, true}, {11, true}}},
    {34, "Fixture ROGB-BSY 34", 3, 1, 11, 10, {{0, true}, {10, true}, {11, true}}},
    {35, "Fixture RGBA 35", 6, 1, 1, 5, {{0, true}, {5, true}, {1, true}}},
    {36, "Fixture RGBW 36", 3, 1, 2, 6, {{0, true}, {6, true}, {2, true}}},
    {37, "Fixture ROGB-BSY 37", 3, 1, 11, 10, {{0, true}, {10, true}, {11, true}}},
    {38, "Fixture RGBA 38", 6, 1, 14, 12, {{12, false}, {14, false}}},
    {39, "Fixture RGBW 39", 3, 1, 15, 13, {{13, false}, {15, false}}},
    {40, "Fixture Four White 40", 11, 0, 22, 23, {{22, false}, {23, false}}},
    {41, "Fixture RGBA 41", 6, 1, 1, 5, {{0, true}, {5, true}, {1, true}}},
    {42, "Fixture RGBW 42", 3, 1, 2, 6, {{0, true}, {6, true}, {2, true}}},
    {43, "Fixture ROGB-BSY 43", 3, 1, 11, 10, {{0, true}, {10, true}, {11, true}}},
    {44, "Fixture RGBA 44", 6, 1, 1, 5, {{0, true}, {5, true}, {1, true}}},
    {45, "Fixture ROGB-BSY 45", 3, 1, 11, 10, {{0, true}, {10, true}, {11, true}}},
    {46, "Fixture ROGB-BSY 46", 3, 1, 11, 10, {{0, true}, {10, true}, {11, true}}},
    {47, "Fixture RGBW 47", 3, 1, 2, 0, {{2, false}}},
    {48, "Universal", 1, 0, 0, 0, {{0, false}}},
    {49, "Fixture RGBA 49", 6, 1, 1, 5, {{0, true}, {5, true}, {1, true}}},
    {50, "Fixture RGBW 50", 3, 1, 2, 6, {{0, true}, {6, true}, {2, true}}},
    {51, "Fixture ROGB-BSY 51", 3, 1, 11, 10, {{0, true}, {10, true}, {11, true}}},
    {52, "Universal RGBA", 6, 1, 1, 5, {{0, true}, {5, true}, {1, true}}},
    {53, "Universal RGBW", 3, 1, 2, 6, {{0, true}, {6, true}, {2, true}}},
    {54, "Fixture ROGB-BSY 54", 3, 1, 11, 10, {{0, true}, {10, true}, {11, true}}},
};

// Set while fill runs under the startup lock, so a nested instance() call that reaches its check
// gets the half-filled catalogue instead of building a second one.
ColorProfileCatalog *s_building = nullptr;
// Stored with release only after fill completes, so the unlocked acquire load in instance() sees a
// fully filled catalogue.
std::atomic<ColorProfileCatalog *> s_instance {nullptr};

} // namespace

ColorProfileCatalog *ColorProfileCatalog::instance()
{
    if (ColorProfileCatalog *c = s_instance.load(std::memory_order_acquire))
        return c;
    QMutexLocker locker(&ColorProfileDatabase::startupLock());
    // Checked again under the lock, because another thread may have published the catalogue while
    // this one waited.
    if (ColorProfileCatalog *c = s_instance.load(std::memory_order_acquire))
        return c;
    if (s_building)
        return s_building; // a call back from our own fill
    // The database's refinement creates the catalogue; a first use of the
    // catalogue therefore creates the database, which comes back here.
    if (!ColorProfileDatabase::creationStarted()) {
        ColorProfileDatabase::instance();
        return s_instance.load(std::memory_order_acquire);
    }
    s_building = new ColorProfileCatalog;
    s_building->fill();
    s_instance.store(s_building, std::memory_order_release);
    return s_building;
}

void ColorProfileCatalog::fill()
{
    ColorProfileDatabase *db = ColorProfileDatabase::instance();
    for (const Row &row : kRows) {
        QList<int> modes;
        for (const Mode &m : row.modes)
            modes.append(m.code);
        // Mode codes go into the constructor as a plain list and then again through addMode with
        // their flags.
        auto *entry = new ColorProfileCatalogEntry(QCoreApplication::translate("ColorProfileCatalog", row.name),
                                                   row.layout, row.responseCurve, modes, row.defaultMode,
                                                   row.secondMode);
        for (const Mode &m : row.modes)
            entry->addMode(m.code, m.tonalock);
        // The entry is in m_entries before its database profile is fetched, so a call back into
        // the catalogue during db->profile already finds this row.
        m_entries.insert(row.index, entry);
        // Every row asks for the Tonalock variant of its profile, whatever the flags of its modes.
        entry->setProfile(db->profile(row.index, row.layout, ColorProfileDatabase::kTonalockVariant));
    }
}

const ColorProfileCatalogEntry *ColorProfileCatalog::entry(int index)
{
    const ColorProfileCatalog *catalog = instance();
    const ColorProfileCatalogEntry *e = catalog->m_entries.value(index, nullptr);
    // An unknown index yields the row 0 entry, Generic RGB.
    return e ? e : catalog->m_entries.value(0, nullptr);
}

QList<int> ColorProfileCatalog::profileIndices(bool includeSpecial)
{
    QList<int> indices;
    for (int index : instance()->m_entries.keys()) {
        // Example: with includeSpecial false, the 55 rows give 53 indices.
        if (includeSpecial || (index != kSingleChannel && index != kUniversal))
            indices.append(index);
    }
    return indices;
}

QString ColorProfileCatalog::profileName(int index)
{
    const ColorProfileCatalogEntry *e = entry(index);
    // Through entry(), an unknown index gets row 0's translated name.
    return e ? e->name() : QString();
}

int ColorProfileCatalog::profileLayout(int index)
{
    const ColorProfileCatalogEntry *e = instance()->m_entries.value(index, nullptr);
    // No row-0 fallback here: an unknown index gets layout 1 directly.
    return e ? e->layout() : 1;
}

int ColorProfileCatalog::defaultModeCode(int index)
{
    const ColorProfileCatalogEntry *e = instance()->m_entries.value(index, nullptr);
    return e ? e->defaultMode() : 0;
}

bool ColorProfileCatalog::modeFlag(int index, int code)
{
    const ColorProfileCatalogEntry *e = entry(index);
    // Through entry(), an unknown index asks row 0, whose only mode, code 0, was added with the
    // flag false.
    return e && e->modeFlag(code);
}

int ColorProfileCatalog::responseCurve(int index)
{
    const ColorProfileCatalogEntry *e = instance()->m_entries.value(index, nullptr);
    // Unknown indices get curve 0, the curve of the Generic rows.
    return e ? e->responseCurve() : 0;
}
