/*
 * Builds and serves the two variants of each colour profile, first from compiled-in channel names
 * and primaries, then by parsing the fixture profile file over them. instance() creates the
 * database once under the startup lock, fills every index 0..54 in both variants and parses the
 * file before publishing it to other threads through an atomic pointer. profile() maps an index
 * and layout to an effective index, then to a definition, and caches each created profile per
 * variant under a recursive lock, so that a profile's own gamut computation can ask for profiles
 * again on the same thread.
 */
#include "colorprofiledatabase.h"

#include "colorlog.h"
#include "colorprofilecatalog.h"
#include "profilehandler.h"

#include <QCoreApplication>
#include <QFile>
#include <QLoggingCategory>
#include <QXmlSimpleReader>

#include <atomic>
#include <vector>

// Q_INIT_RESOURCE has to be called from outside any namespace, so the registration sits in this
// global-scope helper.
static void initColorResources()
{
    Q_INIT_RESOURCE(colorprofiles);
}

void registerProfileResources()
{
    initColorResources();
}

namespace {

constexpr char kDefaultProfileFile[] = ":/FixtureProfiles.xml";

// Per-index data: translatable channel names and the X, Y, Z primaries of each channel; px, py, pz
// hold the plain-variant values and may be empty.
struct Definition
{
    int index;
    std::vector<const char *> names;
    std::vector<double> x, y, z, px, py, pz;
};

// Definitions given with their values; the rest come from the profile
// file's emitter data (generated).
const Definition kDefinitions[] = {
    {0, {"Red", "Green", "Blue"},
     {0.4123152, 0.35765, 0.18025}, {0.2126, 0.7153, 0.0721}, {0.0193273, 0.1192167, 0.9493167}, {}, {}, {}},
    {1, {"Red", "Green", "Blue", "Amber", "White"},
     {2160.7717, 626.8657, 615.4394, 2530.9562, 2747.5862}, {1000, 2000, 269, 1965, 2905},
     {54.6624, 358.209, 3191.3182, 31.6935, 1502.5862},
     {4677, 629, 2150, 2532, 2749}, {2033, 2396, 212, 1966, 2906}, {0, 200, 12781, 32, 1503}},
    {4, {"White"}, {3582, 3743, 4277}, {3209, 3722, 4496}, {1034, 2338, 4922}, {}, {}, {}},
    {5, {"Red", "Green", "Blue", "Amber"},
     {490.1758, 167.1244, 162.2222, 360.0982}, {220.975, 540.001, 100, 268.4369}, {8.6375, 81.1972, 848.8889, 26.189},
     {930, 203, 433, 629}, {399.742, 740.799, 218.093, 481.519}, {0, 90, 2556, 9}},
    {19, {"Red", "Green", "Blue", "White"},
     {457.9507, 184.5695, 163.2209, 300}, {206, 542, 100, 300}, {12.7904, 86.5119, 824.9184, 151.8797},
     {2589, 444, 962, 1978}, {1085, 1463, 502, 1978}, {4, 186, 5607, 1001}},
    {26, {"Warm", "Neutral", "Cool"}, {3582, 3743, 4277}, {3209, 3722, 4496}, {1034, 2338, 4922}, {}, {}, {}},
    {27, {"Warm", "Cool"}, {3582, 3743, 4277}, {3209, 3722, 4496}, {1034, 2338, 4922}, {}, {}, {}},
    {29, {"Cool", "Warm"}, {3582, 3743, 4277}, {3209, 3722, 4496}, {1034, 2338, 4922}, {}, {}, {}},
#include "builtinprofiledefinitions.inc"
};

// The definition an effective index takes its values from.
int definitionIndex(int effective)
{
    // Several indices borrow another index's values, e.g. 24 reads definition 1 and 45 reads 43;
    // any index outside 0..54 falls back to 0.
    switch (effective) {
    case 24: return 1;
    case 6: case 25: return 3;
    case 28: case 30: return 4;
    case 23: return 5;
    case 47: return 19;
    case 44: return 41;
    case 45: case 46: return 43;
    case 38: case 39: return 0;
    default:
        return (effective >= 0 && effective < ColorProfileDatabase::kProfileCount) ? effective : 0;
    }
}

const Definition &definition(int effective)
{
    const int wanted = definitionIndex(effective);
    // Linear search over the table; when no entry carries the wanted index, the first entry (index
    // 0) is used.
    for (const Definition &d : kDefinitions) {
        if (d.index == wanted)
            return d;
    }
    return kDefinitions[0];
}

QList<double> toList(const std::vector<double> &values)
{
    return QList<double>(values.begin(), values.end());
}

QString &profileFile()
{
    static QString path = QString::fromLatin1(kDefaultProfileFile);
    return path;
}

// Set when creation starts and never cleared; it lets the creating thread get the half-built
// database back while its own refinement asks for it again.
ColorProfileDatabase *s_building = nullptr;
// Stored only after refinement, with release ordering that pairs with the acquire loads in
// instance().
std::atomic<ColorProfileDatabase *> s_instance {nullptr};

} // namespace

QRecursiveMutex &ColorProfileDatabase::startupLock()
{
    static QRecursiveMutex lock;
    return lock;
}

bool ColorProfileDatabase::creationStarted()
{
    QMutexLocker locker(&startupLock());
    return s_building != nullptr;
}

void ColorProfileDatabase::setProfileFilePath(const QString &path)
{
    profileFile() = path;
}

QString ColorProfileDatabase::profileFilePath()
{
    return profileFile();
}

ColorProfileDatabase *ColorProfileDatabase::instance()
{
    // Fast path without the lock once the database is published.
    if (ColorProfileDatabase *db = s_instance.load(std::memory_order_acquire))
        return db;
    QMutexLocker locker(&startupLock());
    // Checked again under the lock, because another thread may have finished creation while this
    // one waited.
    if (ColorProfileDatabase *db = s_instance.load(std::memory_order_acquire))
        return db;
    if (s_building)
        return s_building; // a call back from our own refinement
    // The startup lock stays held through the whole refinement, so other threads block above until
    // the database is published.
    s_building = new ColorProfileDatabase;
    registerProfileResources();
    s_building->refineFromProfileFile();
    s_instance.store(s_building, std::memory_order_release);
    return s_building;
}

int ColorProfileDatabase::effectiveIndex(int profileIndex, int layout)
{
    // Only index 0 depends on the layout: with layout 5 it becomes 2, with layout 4 it stays 0.
    if (profileIndex != 0)
        return profileIndex;
    switch (layout) {
    case 2: return 1;
    case 5: return 2;
    case 3: return 3;
    default: return 0;
    }
}

void ColorProfileDatabase::fillFromDefinition(ColorProfile *profile, int effective, int variant) const
{
    const Definition &d = definition(effective);
    // The plain variant takes the separate p values only when the definition has them; index 4 has
    // none, so both of its variants get the same primaries.
    const bool plain = variant == kPlainVariant && !d.px.empty();
    QStringList names;
    for (const char *name : d.names)
        names.append(QCoreApplication::translate("ColorProfile", name));
    profile->setChannelNames(names);
    profile->setPrimariesX(toList(plain ? d.px : d.x));
    profile->setPrimariesY(toList(plain ? d.py : d.y));
    profile->setPrimariesZ(toList(plain ? d.pz : d.z));
}

ColorProfile *ColorProfileDatabase::profile(int profileIndex, int layout, int variant)
{
    // Any variant other than 0 counts as plain, so only the two maps are used.
    const int v = variant == kTonalockVariant ? kTonalockVariant : kPlainVariant;
    const int effective = effectiveIndex(profileIndex, layout);
    // m_mapLock is recursive and stays held through rebuildGamut, so a nested profile() call from
    // the same thread re-enters it instead of deadlocking.
    QMutexLocker locker(&m_mapLock);
    if (ColorProfile *found = m_variants[v].value(effective, nullptr))
        return found;
    auto *created = new ColorProfile(effective);
    fillFromDefinition(created, effective, v);
    // Stored before its gamut is computed: the computation asks for the
    // plain variant of the same index, which may be this very profile.
    m_variants[v].insert(effective, created);
    created->rebuildGamut();
    return created;
}

void ColorProfileDatabase::refineFromProfileFile()
{
    // Both variants of all 55 indices exist before the file is parsed, so the file is read over a
    // complete set.
    for (int index = 0; index < kProfileCount; ++index) {
        const int layout = ColorProfileCatalog::profileLayout(index);
        profile(index, layout, kTonalockVariant);
        profile(index, layout, kPlainVariant);
    }
    readProfileFile(profileFilePath());
}

bool ColorProfileDatabase::readProfileFile(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text)) {
        qCDebug(lcColor, "could not open tonalock profile database");
        return false;
    }
    // The handler is given this database and receives both content and errors; parse() returns
    // false when parsing stops at an error.
    ProfileHandler handler(this);
    QXmlSimpleReader reader;
    reader.setContentHandler(&handler);
    reader.setErrorHandler(&handler);
    QXmlInputSource source(&file);
    return reader.parse(&source);
}
