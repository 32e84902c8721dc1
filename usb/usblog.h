#pragma once

#include <QLoggingCategory>

// Diagnostics of USB devices and their driver: category "solvane.usb"
// (QT_LOGGING_RULES="solvane.usb.debug=true" and the like; README, "Logging").
Q_DECLARE_LOGGING_CATEGORY(lcUsb)
