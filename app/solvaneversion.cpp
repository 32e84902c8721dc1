/*
 * Builds the version strings from the SolvaneVersion constants; the splash and title lines pass
 * through translation, so a translation may reorder their %n fields.
 */
#include "solvaneversion.h"

#include <QCoreApplication>

QString SolvaneVersion::versionLine()
{
    return QCoreApplication::translate("SplashScreen", "Version: %1.%2.%3 %4-%5")
        .arg(kMajor)
        .arg(kMinor)
        .arg(kPatch)
        .arg(kBuildNumber)
        .arg(kRevision);
}

QString SolvaneVersion::noticeLine(int year)
{
    return QStringLiteral("\u00A9 %1 %2").arg(year).arg(kOrganisationName);
}

QString SolvaneVersion::windowTitle()
{
    return QCoreApplication::translate("Solvane", "%1 - Release %2.%3.%4 [Build %5-%6]")
        .arg(kProductName)
        .arg(kMajor)
        .arg(kMinor)
        .arg(kPatch)
        .arg(kBuildNumber)
        .arg(kRevision);
}

QString SolvaneVersion::logVersionText()
{
    // Not passed through translation, so the log header reads the same in every language.
    return QStringLiteral("v.%1.%2.%3 %4-%5").arg(kMajor).arg(kMinor).arg(kPatch).arg(kBuildNumber).arg(kRevision);
}
