/*
 * Defines the discovery logging category that the header declares.
 */
#include "discoverylog.h"

Q_LOGGING_CATEGORY(lcDiscovery, "solvane.cli.discovery")
