#pragma once

#include <QLoggingCategory>

// Diagnostics of the CSV export and import: category "solvane.csv"
// (QT_LOGGING_RULES="solvane.csv.debug=true").
Q_DECLARE_LOGGING_CATEGORY(lcCsv)
