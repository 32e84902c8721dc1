#pragma once

#include <QString>

// The version record of Solvane, shown by the window title, the splash
// screen, the about box and the log file header.
namespace SolvaneVersion {

constexpr int kMajor = 2;
constexpr int kMinor = 2;
constexpr int kPatch = 0;
constexpr int kBuildNumber = 20260122;
inline const QString kRevision = QStringLiteral("a604c2d");

inline const QString kProductName = QStringLiteral("Solvane");
inline const QString kOrganisationName = QStringLiteral("Kestrune");
// The maker's web domain is ours to choose: a reserved name that never
// resolves.
inline const QString kOrganisationDomain = QStringLiteral("kestrune.invalid");

// "2.2.0"
inline QString applicationVersion()
{
    return QStringLiteral("%1.%2.%3").arg(kMajor).arg(kMinor).arg(kPatch);
}

// The splash and about-box line: "Version: 2.2.0 20260122-a604c2d".
QString versionLine();
// The rights notice under it, with the year given.
QString noticeLine(int year);
// "Solvane - Release 2.2.0 [Build 20260122-a604c2d]"
QString windowTitle();
// The log header's version text: "v.2.2.0 20260122-a604c2d".
QString logVersionText();

} // namespace SolvaneVersion
