/*
 * Defines the logging category that every debug message of the dictionary goes to.
 */
#include "dictionarylog.h"

Q_LOGGING_CATEGORY(lcDictionary, "solvane.dictionary")
