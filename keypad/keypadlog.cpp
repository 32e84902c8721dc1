/*
 * Defines the keypad logging category that the header declares.
 */
#include "keypadlog.h"

Q_LOGGING_CATEGORY(lcKeypad, "solvane.keypad")
