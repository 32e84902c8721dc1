#pragma once

#include <QString>

// The program's preferences, kept by QSettings under the application's
// organisation and application names. Each object opens the store when it is
// used; create one where a preference is needed.
class UserSettings
{
public:
    static inline const QString kLimitedBroadcastModeKey = QStringLiteral("network/limited_broadcast_mode");
    static constexpr bool kLimitedBroadcastModeDefault = true;

    // Discoveries and address changes go to 255.255.255.255 when set, to
    // the interface's directed broadcast otherwise. True when not stored.
    bool getLimitedBroadcastMode() const;
    void setLimitedBroadcastMode(bool limited);
};
