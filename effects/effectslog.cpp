/*
 * Defines the category lcEffects that the engine and effects log to.
 */
#include "effectslog.h"

Q_LOGGING_CATEGORY(lcEffects, "solvane.effects")
