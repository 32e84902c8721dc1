/*
 * Defines the logging category that device workspace diagnostics write to.
 */
#include "uideviceslog.h"

Q_LOGGING_CATEGORY(lcUiDevices, "solvane.ui.devices")
