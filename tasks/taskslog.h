#pragma once

#include <QLoggingCategory>

// Diagnostics of the device-control tasks: category "solvane.tasks"
// (QT_LOGGING_RULES="solvane.tasks.debug=true" and the like; README, "Logging").
Q_DECLARE_LOGGING_CATEGORY(lcTasks)
