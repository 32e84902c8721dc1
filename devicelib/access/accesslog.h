#pragma once

#include <QLoggingCategory>

// Diagnostics of device access: read, write and light-data interfaces, network manager, scan: category "solvane.access"
// (QT_LOGGING_RULES="solvane.access.debug=true" and the like; README, "Logging").
Q_DECLARE_LOGGING_CATEGORY(lcAccess)
