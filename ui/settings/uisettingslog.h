#pragma once

#include <QLoggingCategory>

// Diagnostics of the settings page and its property rows: category
// "solvane.ui.settings".
Q_DECLARE_LOGGING_CATEGORY(lcUiSettings)
