#pragma once

#include "colorprofile.h"

#include <QMap>
#include <QRecursiveMutex>
#include <QString>

// Registers the compiled-in resources of the colour library (the fixture
// profile file); a static library must do this explicitly.
void registerProfileResources();

// The colour profiles of every profile index in two variants: 0 Tonalock
// (calibrated) and 1 plain. Built from compiled-in definitions, then refined
// once from the built-in fixture profile file. Profiles are never freed, so
// pointers stay valid for the life of the process.
//
// Start-up: the database publishes itself to its creating thread before
// the refinement, which creates the profile catalogue, which asks for the
// database again; other threads wait until both are complete.
class ColorProfileDatabase
{
public:
    static constexpr int kTonalockVariant = 0;
    static constexpr int kPlainVariant = 1;
    static constexpr int kProfileCount = 55;

    static ColorProfileDatabase *instance();

    // Where the refinement reads the profile file; only before instance().
    static void setProfileFilePath(const QString &path);
    static QString profileFilePath();

    // Never null. The layout matters only for profile 0 (layouts 2, 5 and 3
    // give profiles 1, 2 and 3).
    ColorProfile *profile(int profileIndex, int layout, int variant);

    static int effectiveIndex(int profileIndex, int layout);

    // Reads a fixture profile file over the current profiles; false when it
    // cannot be opened or stops at an error. It changes profiles in place, so
    // it runs only while no other thread converts colours (start-up, tests).
    bool readProfileFile(const QString &path);

    // True once the creation of the database has begun on any thread.
    static bool creationStarted();

    // The lock that guards the creation of the database and the catalogue.
    static QRecursiveMutex &startupLock();

private:
    ColorProfileDatabase() = default;
    Q_DISABLE_COPY(ColorProfileDatabase)

    void refineFromProfileFile();
    void fillFromDefinition(ColorProfile *profile, int effective, int variant) const;

    QRecursiveMutex m_mapLock;
    QMap<int, ColorProfile *> m_variants[2];
};
