/*
 * Defines the logging category that the offline-mapping windows write their diagnostics to.
 */
#include "uiofflinelog.h"

Q_LOGGING_CATEGORY(lcUiOffline, "solvane.ui.offline")
