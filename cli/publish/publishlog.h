#pragma once

#include <QLoggingCategory>

// Diagnostics of publishing to the asset service: category "solvane.cli.publish"
// (QT_LOGGING_RULES="solvane.cli.publish.debug=true" and the like; README, "Logging").
Q_DECLARE_LOGGING_CATEGORY(lcPublish)
