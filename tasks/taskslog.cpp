/*
 * Defines the logging category that device-control task diagnostics write to.
 */
#include "taskslog.h"

Q_LOGGING_CATEGORY(lcTasks, "solvane.tasks")
