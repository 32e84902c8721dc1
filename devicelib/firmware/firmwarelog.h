#pragma once

#include <QLoggingCategory>

// Diagnostics of firmware images and updates: category "solvane.firmware"
// (QT_LOGGING_RULES="solvane.firmware.debug=true" and the like; README, "Logging").
Q_DECLARE_LOGGING_CATEGORY(lcFirmware)
