/*
 * Defines the logging category that the protocol files' qCDebug, qCWarning and qCCritical calls
 * write to.
 */
#include "protocollog.h"

Q_LOGGING_CATEGORY(lcProtocol, "solvane.protocol")
