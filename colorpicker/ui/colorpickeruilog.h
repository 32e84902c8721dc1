#pragma once

#include <QLoggingCategory>

// Diagnostics of the colour picker's widgets: category "solvane.colorpicker.ui"
// (QT_LOGGING_RULES="solvane.colorpicker.ui.debug=true"). Debug lines (dropped
// uids, exported documents) are off unless switched on.
Q_DECLARE_LOGGING_CATEGORY(lcColorPickerUi)
