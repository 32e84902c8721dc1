#pragma once

#include <QDateTime>
#include <QString>
#include <QtGlobal>

// The run's log file: "<log directory>/Solvane_logs/yyyyMMdd_HHmmss_log.txt",
// a two-line header, then one bare line per info, warning, critical or fatal
// message with every double quote removed (debug messages are not written).
// Process-wide: one file per run, one lock around it, kept open and flushed
// after every line so that lines from several threads never interleave and a
// crash loses nothing already logged.
namespace LogFile {

inline const QString kFolderName = QStringLiteral("Solvane_logs");
inline const QString kNameSuffix = QStringLiteral("_log.txt");
// Only names of this form are the program's own logs: pruning never touches
// anything else.
inline const QString kNamePattern = QStringLiteral("^\\d{8}_\\d{6}_log\\.txt$");
// How many seconds past the start a name is looked for when the start
// second's name is taken (a second start within the same second).
constexpr int kNameSearchSeconds = 3600;

// The run's log file name and absolute path; empty until `open`.
QString currentLogFileName();
QString currentLogFilePath();

// "yyyyMMdd_HHmmss_log.txt" for a time.
QString fileNameFor(const QDateTime &time);
// "Solvane v.2.2.0 20260122-a604c2d \nStarted: <time as text>"
QString headerText(const QDateTime &started);

// Sets the run's log up once: makes "Solvane_logs" below `logDirectory`
// (the log directory itself when that fails, and then nothing is pruned),
// prunes unless `keepAll`, creates a new file named after `now` (a later
// second when that name exists), writes the header and installs the message
// handler. Returns the file's path (empty when it could not be created; the
// handler is installed anyway and keeps trying to open the path). A second
// call does nothing and returns the current path.
QString open(const QString &logDirectory, int maxLogFiles, bool keepAll,
             const QDateTime &now = QDateTime::currentDateTime());

// Deletes the oldest of the program's logs in `folder` while `maximum` or
// more remain, so that the new log makes `maximum`. A maximum below 1 counts
// as 1. Returns how many files were deleted.
int pruneLogFiles(const QString &folder, int maximum);

// Copies the running log into "Solvane_logs" below `newDirectory` (the
// folder itself when the subfolder cannot be made) and writes there from
// now on. On failure the log stays where it is and false is returned.
bool moveTo(const QString &newDirectory);

// The installed message handler (any thread).
void logMessageHandler(QtMsgType type, const QMessageLogContext &context, const QString &text);

// Closes the file, uninstalls the handler and forgets the path (tests).
void resetForTest();

} // namespace LogFile
