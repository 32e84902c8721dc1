/*
 * Defines the lcPublish logging category for asset-service publishing diagnostics.
 */
#include "publishlog.h"

Q_LOGGING_CATEGORY(lcPublish, "solvane.cli.publish")
