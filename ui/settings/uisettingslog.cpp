/*
 * Defines the logging category that the header declares for use by other files.
 */
#include "uisettingslog.h"

Q_LOGGING_CATEGORY(lcUiSettings, "solvane.ui.settings")
