#pragma once

#include <QLoggingCategory>

// Diagnostics of controller and driver discovery of the console program: category "solvane.cli.discovery"
// (QT_LOGGING_RULES="solvane.cli.discovery.debug=true" and the like; README, "Logging").
Q_DECLARE_LOGGING_CATEGORY(lcDiscovery)
