/*
 * Defines the logging category that uieffectslog.h declares.
 */
#include "uieffectslog.h"

Q_LOGGING_CATEGORY(lcUiEffects, "solvane.ui.effects")
