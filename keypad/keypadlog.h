#pragma once

#include <QLoggingCategory>

// Diagnostics of the wall keypad client and control panel: category "solvane.keypad"
// (QT_LOGGING_RULES="solvane.keypad.debug=true" and the like; README, "Logging").
Q_DECLARE_LOGGING_CATEGORY(lcKeypad)
