/*
 * Defines the category the task widgets log their diagnostics under.
 */
#include "tasksuilog.h"

Q_LOGGING_CATEGORY(lcTasksUi, "solvane.tasks.ui")
