#pragma once

#include <QLoggingCategory>

// Diagnostics of the offline-mapping windows (add-devices window, network
// panel): category "solvane.ui.offline".
Q_DECLARE_LOGGING_CATEGORY(lcUiOffline)
