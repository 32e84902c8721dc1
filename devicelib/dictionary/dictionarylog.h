#pragma once

#include <QLoggingCategory>

// Diagnostics of the device dictionary and property maps: category "solvane.dictionary"
// (QT_LOGGING_RULES="solvane.dictionary.debug=true" and the like; README, "Logging").
Q_DECLARE_LOGGING_CATEGORY(lcDictionary)
