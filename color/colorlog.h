#pragma once

#include <QLoggingCategory>

// Diagnostics of the colour model, profiles and curves: category "solvane.color"
// (QT_LOGGING_RULES="solvane.color.debug=true" and the like; README, "Logging").
Q_DECLARE_LOGGING_CATEGORY(lcColor)

// lcColor for a refused value: each use also counts one refusal on the
// calling thread (whether or not the message is shown), so a cache of
// computed colours can keep only results computed without a refusal, and a
// repeated bad input logs every time.
const QLoggingCategory &lcColorRefusal();
quint64 colorRefusalsOnThisThread();
