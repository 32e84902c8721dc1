/*
 * Defines the logging category that DMX map diagnostics are written to.
 */
#include "dmxlog.h"

Q_LOGGING_CATEGORY(lcDmx, "solvane.dmx")
