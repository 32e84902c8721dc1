#pragma once

#include <QLoggingCategory>

// Diagnostics of the task widgets (activity monitor, firmware-update dialog):
// category "solvane.tasks.ui" (README, "Logging").
Q_DECLARE_LOGGING_CATEGORY(lcTasksUi)
