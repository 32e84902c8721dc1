/*
 * Defines the "solvane.access" logging category behind lcAccess.
 */
#include "accesslog.h"

Q_LOGGING_CATEGORY(lcAccess, "solvane.access")
