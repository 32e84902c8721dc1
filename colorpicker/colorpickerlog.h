#pragma once

#include <QLoggingCategory>

// Diagnostics of the colour library and its files: category "solvane.colorpicker"
// (QT_LOGGING_RULES="solvane.colorpicker.debug=true" and the like; README, "Logging").
// Its debug lines (paths, whole documents) are off unless switched on.
Q_DECLARE_LOGGING_CATEGORY(lcColorPicker)
