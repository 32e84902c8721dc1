#pragma once

#include <QLoggingCategory>

// Diagnostics of the desktop program's window and start-up: category
// "solvane.app" (README, "Logging"). What reaches the run log is decided by
// the message's level, not its category.
Q_DECLARE_LOGGING_CATEGORY(lcApp)
