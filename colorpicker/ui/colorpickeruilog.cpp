/*
 * Defines the picker widgets' logging category, enabled from info level up.
 */
#include "colorpickeruilog.h"

Q_LOGGING_CATEGORY(lcColorPickerUi, "solvane.colorpicker.ui", QtInfoMsg)
