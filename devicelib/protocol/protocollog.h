#pragma once

#include <QLoggingCategory>

// Diagnostics of the protocol layer: sockets, messages, packets: category "solvane.protocol"
// (QT_LOGGING_RULES="solvane.protocol.debug=true" and the like; README, "Logging").
Q_DECLARE_LOGGING_CATEGORY(lcProtocol)
