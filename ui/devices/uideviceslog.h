#pragma once

#include <QLoggingCategory>

// Diagnostics of the device workspace's windows (header, banner, device
// tree, devices panel): category "solvane.ui.devices".
Q_DECLARE_LOGGING_CATEGORY(lcUiDevices)
