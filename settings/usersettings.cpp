#include "usersettings.h"

#include <QSettings>

bool UserSettings::getLimitedBroadcastMode() const
{
    return QSettings().value(kLimitedBroadcastModeKey, kLimitedBroadcastModeDefault).toBool();
}

void UserSettings::setLimitedBroadcastMode(bool limited)
{
    QSettings settings;
    settings.setValue(kLimitedBroadcastModeKey, limited);
    settings.sync();
}
