#pragma once

#include <QLoggingCategory>

// Diagnostics of the installation model and its map file: category "solvane.model"
// (QT_LOGGING_RULES="solvane.model.debug=true" and the like; README, "Logging").
Q_DECLARE_LOGGING_CATEGORY(lcModel)
