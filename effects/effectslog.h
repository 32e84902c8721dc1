#pragma once

#include <QLoggingCategory>

// Diagnostics of the effect engine and effects: category "solvane.effects"
// (QT_LOGGING_RULES="solvane.effects.debug=true" and the like; README, "Logging").
Q_DECLARE_LOGGING_CATEGORY(lcEffects)
