#pragma once

#include <QLoggingCategory>

// Diagnostics of the colour model, profiles and curves: category "solvane.color"
// (QT_LOGGING_RULES="solvane.color.debug=true" and the like; README, "Logging").
Q_DECLARE_LOGGING_CATEGORY(lcColor)
