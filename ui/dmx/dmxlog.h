#pragma once

#include <QLoggingCategory>

// Diagnostics of the DMX map and the channel test page: category
// "solvane.dmx" (QT_LOGGING_RULES="solvane.dmx.debug=true").
Q_DECLARE_LOGGING_CATEGORY(lcDmx)
