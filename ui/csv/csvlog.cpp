/*
 * Defines the lcCsv logging category that the header declares, named "solvane.csv".
 */
#include "csvlog.h"

Q_LOGGING_CATEGORY(lcCsv, "solvane.csv")
