#pragma once

#include <QString>

// The device list's record of one network entry. A map file loaded under it
// gives each loaded supply the name as its network name, the subnet mask
// text as its network label and the address as its interface address.
struct NetworkInfo
{
    QString name;
    QString subnetMask;
    QString ipAddress;
};
