#pragma once

#include <QLoggingCategory>

// Diagnostics of the console program's commands and dispatcher: category "solvane.cli"
// (QT_LOGGING_RULES="solvane.cli.debug=true" and the like; README, "Logging").
Q_DECLARE_LOGGING_CATEGORY(lcCli)
