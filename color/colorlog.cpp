#include "colorlog.h"

Q_LOGGING_CATEGORY(lcColor, "solvane.color")
