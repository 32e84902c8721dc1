/*
 * Keeps one process-wide log state in a function-local static: the file's name and path, the open
 * QFile, and the message handler that was installed before this one. open makes the folder, prunes
 * old logs, creates a fresh file with a header and installs logMessageHandler. That handler
 * appends each non-debug message and then forwards it to the previous handler. moveTo copies the
 * file to another folder and goes on writing there. Write paths take the single mutex through
 * LogLock, which also marks the thread, so a message raised while the lock is held is only
 * forwarded and never written.
 */
#include "logfile.h"

#include "solvaneversion.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMutex>
#include <QMutexLocker>
#include <QRegularExpression>

#include <cstdlib>

namespace {

struct LogState
{
    QMutex lock;
    QString name;
    QString path;
    QFile file;
    QtMessageHandler previous = nullptr;
    bool installed = false;
};

LogState &state()
{
    // As a function-local static it is built on first use, so every caller sees the same state
    // whatever the order of static initialisation.
    static LogState s;
    return s;
}

// Set while this thread holds the log's lock: a message that the file code
// raises meanwhile goes to the previous handler only, never back into the
// lock.
thread_local bool t_holdingLock = false;

// Scoped guard used on every path that may write: it holds the mutex and sets the thread flag for
// the same span.
class LogLock
{
public:
    explicit LogLock(LogState &s)
        : m_locker(&s.lock)
    {
        // The flag is set only after the mutex is taken. The destructor body clears it before the
        // locker member releases the mutex.
        t_holdingLock = true;
    }
    ~LogLock() { t_holdingLock = false; }

private:
    QMutexLocker<QMutex> m_locker;
};

// Opens the file for appending when it is not open; called with the lock.
bool ensureOpen(LogState &s)
{
    if (s.file.isOpen())
        return true;
    // An empty path (before open, or after resetForTest) leaves nothing to write to.
    if (s.path.isEmpty())
        return false;
    // Opened in append mode so the header and earlier lines stay; moveTo relies on this after it
    // switches the path.
    s.file.setFileName(s.path);
    return s.file.open(QIODevice::WriteOnly | QIODevice::Append);
}

void writeLine(LogState &s, const QString &text)
{
    if (!ensureOpen(s))
        return;
    QString line = text;
    // Every double quote is removed, so the text He said "no" is written as He said no.
    line.remove(QLatin1Char('"'));
    line.append(QLatin1Char('\n'));
    s.file.write(line.toUtf8());
    // Flushed after each line so that a later abort keeps everything already written.
    s.file.flush();
}

// The log folder below `directory`, or `directory` itself when it cannot be
// made. `inLogFolder` tells which.
QString logFolderBelow(const QString &directory, bool *inLogFolder)
{
    QDir dir(directory);
    *inLogFolder = dir.mkpath(LogFile::kFolderName) && dir.cd(LogFile::kFolderName);
    return dir.absolutePath();
}

} // namespace

QString LogFile::currentLogFileName()
{
    // Reads under the same mutex, so an open or moveTo running on another thread is never seen
    // half done.
    QMutexLocker locker(&state().lock);
    return state().name;
}

QString LogFile::currentLogFilePath()
{
    QMutexLocker locker(&state().lock);
    return state().path;
}

QString LogFile::fileNameFor(const QDateTime &time)
{
    // The time part is HHmmss; for example, seven seconds past 9:05 gives 090507. The yyyyMMdd
    // date part comes before it and the suffix after it.
    return QStringLiteral("%1_%2%3")
        .arg(time.date().toString(QStringLiteral("yyyyMMdd")), time.time().toString(QStringLiteral("HHmmss")),
             kNameSuffix);
}

QString LogFile::headerText(const QDateTime &started)
{
    // Two lines: the product name and version text, then the start time in Qt's text date form.
    return QStringLiteral("%1 %2 \nStarted: %3")
        .arg(SolvaneVersion::kProductName, SolvaneVersion::logVersionText(), started.toString(Qt::TextDate));
}

int LogFile::pruneLogFiles(const QString &folder, int maximum)
{
    // keep is at least 1, so a maximum of 0 or below behaves like 1 and removes every matching
    // log.
    const int keep = qMax(1, maximum);
    QDir dir(folder);
    if (!dir.exists())
        return 0;
    static const QRegularExpression ownName(kNamePattern);
    QStringList logs;
    // The name filter narrows the list to files ending in the suffix. The pattern then drops
    // anything that is not exactly eight digits, underscore, six digits and the suffix. The list
    // is sorted by name.
    const QStringList entries = dir.entryList({QStringLiteral("*") + kNameSuffix}, QDir::Files, QDir::Name);
    for (const QString &entry : entries) {
        if (ownName.match(entry).hasMatch())
            logs.append(entry);
    }
    // Example: a maximum of 5 with 7 matching logs removes the three oldest and leaves 4, so the
    // new file makes 5. A file that fails to delete is still taken off the list, so the loop
    // always ends.
    int removed = 0;
    // Oldest first: the names begin with the date and time.
    while (logs.size() >= keep) {
        if (dir.remove(logs.takeFirst()))
            ++removed;
    }
    return removed;
}

QString LogFile::open(const QString &logDirectory, int maxLogFiles, bool keepAll, const QDateTime &now)
{
    LogState &s = state();
    {
        LogLock locked(s);
        // A second call changes nothing and returns the first path, whatever arguments it is
        // given.
        if (!s.path.isEmpty())
            return s.path;
        bool inLogFolder = false;
        const QString folder = logFolderBelow(logDirectory, &inLogFolder);
        // Pruning runs only inside the program's own folder, never in the fallback directory.
        if (inLogFolder && !keepAll)
            pruneLogFiles(folder, maxLogFiles);

        // A file of this program already named after this second belongs to
        // another run: take the next free second instead of truncating it.
        QString name = fileNameFor(now);
        bool created = false;
        for (int offset = 0; offset <= kNameSearchSeconds; ++offset) {
            name = fileNameFor(now.addSecs(offset));
            s.file.setFileName(QDir(folder).absoluteFilePath(name));
            // NewOnly fails on an existing file instead of truncating it. While the name exists,
            // the next second is tried, up to kNameSearchSeconds past now.
            if (s.file.open(QIODevice::WriteOnly | QIODevice::NewOnly)) {
                created = true;
                break;
            }
            if (!QFileInfo::exists(s.file.fileName()))
                break; // not a name clash: the folder is not writable
        }
        // The path is stored even when no file was created, so ensureOpen in the handler keeps
        // trying it. It is the last name that was tried.
        s.name = name;
        s.path = QDir(folder).absoluteFilePath(name);
        if (created) {
            // The header always shows `now`, even when a later second was used for the name.
            s.file.write((headerText(now) + QLatin1Char('\n')).toUtf8());
            s.file.flush();
        }
        // Installed once. The handler it replaces is kept and every message is forwarded to it.
        if (!s.installed) {
            s.previous = qInstallMessageHandler(&LogFile::logMessageHandler);
            s.installed = true;
        }
    }
    return s.path;
}

bool LogFile::moveTo(const QString &newDirectory)
{
    LogState &s = state();
    LogLock locked(s);
    if (s.path.isEmpty())
        return false;
    bool inLogFolder = false;
    const QString folder = logFolderBelow(newDirectory, &inLogFolder);
    const QString target = QDir(folder).absoluteFilePath(s.name);
    // Both paths resolve to the same file, so there is nothing to copy.
    if (QFileInfo(target).absoluteFilePath() == QFileInfo(s.path).absoluteFilePath())
        return true;
    // Flushed first so that the copy contains every line written so far.
    if (s.file.isOpen())
        s.file.flush();
    // A copy, not a rename: the old file stays where it was. QFile::copy does not overwrite an
    // existing target, and on failure the log keeps its old path.
    if (!QFile::copy(s.path, target))
        return false;
    s.file.close();
    s.path = target;
    // By this point the path has already switched. A false result leaves the file closed, and
    // later lines retry opening it.
    return ensureOpen(s);
}

void LogFile::logMessageHandler(QtMsgType type, const QMessageLogContext &context, const QString &text)
{
    LogState &s = state();
    // This thread already holds the lock (a message raised by the file code), so the message is
    // only forwarded. Locking again here would block on the non-recursive mutex.
    if (t_holdingLock) {
        if (s.previous)
            s.previous(type, context, text);
        return;
    }
    QtMessageHandler previous = nullptr;
    {
        LogLock locked(s);
        // Copied under the lock and called after the lock is released, so the previous handler
        // never runs while the lock is held.
        previous = s.previous;
        if (type != QtDebugMsg)
            writeLine(s, text);
        // For a fatal message the line is written and flushed, the file closed and the process
        // aborted here, so the previous handler never sees fatal messages.
        if (type == QtFatalMsg) {
            s.file.close();
            std::abort();
        }
    }
    if (previous)
        previous(type, context, text);
}

void LogFile::resetForTest()
{
    LogState &s = state();
    LogLock locked(s);
    // Puts back the handler that was there before open.
    if (s.installed)
        qInstallMessageHandler(s.previous);
    s.installed = false;
    s.previous = nullptr;
    s.file.close();
    s.path.clear();
    s.name.clear();
}
