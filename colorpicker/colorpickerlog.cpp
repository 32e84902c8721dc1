/*
 * Defines lcColorPicker; its info messages and above are on by default.
 */
#include "colorpickerlog.h"

Q_LOGGING_CATEGORY(lcColorPicker, "solvane.colorpicker", QtInfoMsg)
