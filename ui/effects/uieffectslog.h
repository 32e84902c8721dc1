#pragma once

#include <QLoggingCategory>

// Diagnostics of the effect editing windows (duration field, colour list,
// standard effect editors and their page): category "solvane.ui.effects".
Q_DECLARE_LOGGING_CATEGORY(lcUiEffects)
