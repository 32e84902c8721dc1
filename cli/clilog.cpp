/*
 * Defines the "solvane.cli" logging category that the header declares.
 */
#include "clilog.h"

Q_LOGGING_CATEGORY(lcCli, "solvane.cli")
