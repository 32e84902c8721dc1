/*
 * Each getter reads its header key through QSettings::value() and falls back to the header's
 * default, or to the home folder for the two folder preferences; each setter stores the value with
 * setValue().
 */
#include "usersettings.h"

#include <QDir>

UserSettings::UserSettings(QObject *parent)
    : QSettings(parent)
{
}

QString UserSettings::getDefaultFolder() const
{
    // QDir::homePath() is evaluated on each call and nothing is written back, so an unset folder
    // follows the current home folder.
    return value(kDefaultFolderKey, QDir::homePath()).toString();
}

void UserSettings::setDefaultFolder(const QString &folder)
{
    setValue(kDefaultFolderKey, folder);
}

bool UserSettings::getLimitedBroadcastMode() const
{
    return value(kLimitedBroadcastModeKey, kLimitedBroadcastModeDefault).toBool();
}

void UserSettings::setLimitedBroadcastMode(bool limited)
{
    setValue(kLimitedBroadcastModeKey, limited);
    // Only this setter calls sync(), so this change reaches permanent storage here rather than at
    // QSettings' next deferred write; sync() also reloads changes that other QSettings objects
    // made meanwhile.
    sync();
}

bool UserSettings::getDiscoverReadAtStartup() const
{
    return value(kDiscoverReadAtStartupKey, kDiscoverReadAtStartupDefault).toBool();
}

void UserSettings::setDiscoverReadAtStartup(bool discover)
{
    setValue(kDiscoverReadAtStartupKey, discover);
}

bool UserSettings::getQueryStartupBehavior() const
{
    return value(kQueryStartupBehaviorKey, kQueryStartupBehaviorDefault).toBool();
}

void UserSettings::setQueryStartupBehavior(bool query)
{
    setValue(kQueryStartupBehaviorKey, query);
}

QString UserSettings::getLogDirectoryPath() const
{
    return value(kLogDirectoryPathKey, QDir::homePath()).toString();
}

void UserSettings::setLogDirectoryPath(const QString &path)
{
    setValue(kLogDirectoryPathKey, path);
}

int UserSettings::getMaxLogFiles() const
{
    // toInt() gives 0 when the stored value is not a number, so a damaged entry reads as 0 rather
    // than the default of 1.
    return value(kMaxLogFilesKey, kMaxLogFilesDefault).toInt();
}

void UserSettings::setMaxLogFiles(int count)
{
    setValue(kMaxLogFilesKey, count);
}

bool UserSettings::getKeepAllLogFiles() const
{
    return value(kKeepAllLogFilesKey, kKeepAllLogFilesDefault).toBool();
}

void UserSettings::setKeepAllLogFiles(bool keepAll)
{
    setValue(kKeepAllLogFilesKey, keepAll);
}

int UserSettings::getEthernetSortRole() const
{
    return value(kEthernetSortRoleKey, kEthernetSortRoleDefault).toInt();
}

void UserSettings::setEthernetSortRole(int role)
{
    setValue(kEthernetSortRoleKey, role);
}

int UserSettings::getFixtureSortRole() const
{
    return value(kFixtureSortRoleKey, kFixtureSortRoleDefault).toInt();
}

void UserSettings::setFixtureSortRole(int role)
{
    setValue(kFixtureSortRoleKey, role);
}

bool UserSettings::getSortAscending() const
{
    // A stored string reads as false only when it is empty, "0" or "false" (any case); any other
    // string reads as true.
    return value(kSortAscendingKey, kSortAscendingDefault).toBool();
}

void UserSettings::setSortAscending(bool ascending)
{
    setValue(kSortAscendingKey, ascending);
}
