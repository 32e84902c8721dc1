/*
 * Tests the run log that LogFile::open starts: its file name and two header lines, which message
 * levels it writes, how it strips quotes, how it prunes old logs, and how it moves to another
 * folder. init gives each test a new temporary folder and installs quietHandler before any log is
 * opened. cleanup calls LogFile::resetForTest and only then restores the previous handler, so the
 * next test starts with no log open. The fatal test runs this same program again as a child
 * process, and main sends that child down a separate branch chosen by an environment variable.
 */
#include "logfile.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>

#include <memory>
#include <vector>

namespace {

// Messages still reach the handler the log replaces; this one keeps the test
// output short.
void quietHandler(QtMsgType, const QMessageLogContext &, const QString &) {}

// Returns the file's lines without the empty element that split leaves after the final newline, so
// a header plus one message counts as 3. Returns an empty list if the file cannot be opened.
QStringList linesOf(const QString &path)
{
    // The file is read all at once, so only lines already flushed to disk are seen.
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    QStringList lines = QString::fromUtf8(file.readAll()).split(QLatin1Char('\n'));
    if (!lines.isEmpty() && lines.last().isEmpty())
        lines.removeLast();
    return lines;
}

// Creates the file, or truncates it if it exists, with one line of text. A QVERIFY failure here
// returns from touch only, but it still marks the running test as failed.
void touch(const QString &path)
{
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write("old run\n");
}

// The fixed start time passed to every open, so file names and the "Started:" header line can be
// compared exactly.
const QDateTime kStart(QDate(2026, 1, 22), QTime(9, 30, 15));

} // namespace

class TestLogFile : public QObject
{
    Q_OBJECT

private:
    // Recreated in init, so each test gets an empty folder that is removed when the pointer is
    // replaced or destroyed.
    std::unique_ptr<QTemporaryDir> m_dir;
    // The handler that was installed before init, put back in cleanup.
    QtMessageHandler m_original = nullptr;

    // The subfolder under the chosen folder where open is expected to put logs and prune them.
    QString logFolder() const { return m_dir->filePath(LogFile::kFolderName); }

private Q_SLOTS:
    void init()
    {
        m_dir = std::make_unique<QTemporaryDir>();
        QVERIFY(m_dir->isValid());
        // Installed before open, so the handler that the log chains to is the silent one.
        m_original = qInstallMessageHandler(&quietHandler);
    }

    void cleanup()
    {
        // Runs before the handler is restored, so the log stops handling messages before the
        // original handler is back.
        LogFile::resetForTest();
        qInstallMessageHandler(m_original);
    }

    void nameAndHeader()
    {
        // With maximum 1 and an empty folder there is nothing to prune, so only the new file
        // exists afterwards.
        const QString path = LogFile::open(m_dir->path(), 1, false, kStart);
        QCOMPARE(path, QDir(logFolder()).absoluteFilePath(QStringLiteral("20260122_093015_log.txt")));
        QCOMPARE(LogFile::currentLogFileName(), QStringLiteral("20260122_093015_log.txt"));
        const QStringList lines = linesOf(path);
        QCOMPARE(lines.size(), 2);
        // The first header line holds the product name, version and build text, ending with a
        // trailing space.
        QCOMPARE(lines.at(0), QStringLiteral("Solvane v.2.2.0 20260122-a604c2d "));
        QCOMPARE(lines.at(1), QStringLiteral("Started: ") + kStart.toString(Qt::TextDate));
    }

    void levelsAndQuotes_data()
    {
        QTest::addColumn<int>("type");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("written");
        // Both quote characters are removed and the rest of the text is kept as it is.
        QTest::newRow("info, two quotes") << int(QtInfoMsg) << "[INFO] Name \"Hall A\" stored" << "[INFO] Name Hall A stored";
        QTest::newRow("warning") << int(QtWarningMsg) << "[WARNING] no \"reply\"" << "[WARNING] no reply";
        // A text that is only quotes leaves "[ERROR] " with its trailing space.
        QTest::newRow("critical") << int(QtCriticalMsg) << "[ERROR] \"\"" << "[ERROR] ";
        // A null QString marks the row where nothing beyond the two header lines may appear.
        QTest::newRow("debug is not written") << int(QtDebugMsg) << "[DEBUG] packet" << QString();
    }
    void levelsAndQuotes()
    {
        QFETCH(int, type);
        QFETCH(QString, text);
        QFETCH(QString, written);
        const QString path = LogFile::open(m_dir->path(), 1, false, kStart);
        switch (type) {
        // noquote keeps qInfo from putting its own quotes around the QString, so only the quotes
        // inside the text reach the log.
        case QtInfoMsg: qInfo().noquote() << text; break;
        case QtWarningMsg: qWarning().noquote() << text; break;
        case QtCriticalMsg: qCritical().noquote() << text; break;
        default: qDebug().noquote() << text; break;
        }
        const QStringList lines = linesOf(path);
        // isNull rather than isEmpty tells the debug row apart from an expected empty line.
        if (written.isNull()) {
            QCOMPARE(lines.size(), 2);
        } else {
            QCOMPARE(lines.size(), 3);
            QCOMPARE(lines.at(2), written);
        }
    }

    // A fatal message ends the process after it is written: run it in a
    // child (this program, asked to do so by its environment).
    void fatalIsTheLastLine()
    {
        QProcess child;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        // The child reads this variable in main and logs into the same temporary folder, so the
        // parent can inspect the result.
        env.insert(QStringLiteral("LOGFILE_FATAL_CHILD"), m_dir->path());
        // Keeps AddressSanitizer, when it is in use, from reporting leaks or handling the abort,
        // so the child ends through the abort that qFatal raises.
        env.insert(QStringLiteral("ASAN_OPTIONS"), QStringLiteral("detect_leaks=0:handle_abort=0"));
        child.setProcessEnvironment(env);
        child.start(QCoreApplication::applicationFilePath(), {});
        QVERIFY(child.waitForFinished(60000));
        // qFatal aborts, so a normal exit here would mean the fatal path did not end the process.
        QCOMPARE(child.exitStatus(), QProcess::CrashExit);
        const QStringList logs = QDir(logFolder()).entryList({QStringLiteral("*_log.txt")}, QDir::Files);
        QCOMPARE(logs.size(), 1);
        const QStringList lines = linesOf(QDir(logFolder()).filePath(logs.first()));
        // The two header lines, the info line, and the fatal line last, which shows the fatal text
        // was written before the abort.
        QCOMPARE(lines.size(), 4);
        QCOMPARE(lines.at(2), QStringLiteral("[INFO] before the end"));
        QCOMPARE(lines.last(), QStringLiteral("[FATAL] the end"));
    }

    // Lines from several threads never interleave or get lost.
    void fourThreadsWriteWholeLines()
    {
        constexpr int kThreads = 4;
        constexpr int kLines = 10000;
        // 40000 message lines plus 2 header lines are expected.
        const QString path = LogFile::open(m_dir->path(), 1, false, kStart);
        std::vector<std::unique_ptr<QThread>> threads;
        for (int t = 0; t < kThreads; ++t) {
            // Each thread captures its own index t by value, so its lines can be told apart in the
            // file.
            threads.emplace_back(QThread::create([t] {
                for (int i = 0; i < kLines; ++i)
                    qInfo("[INFO] thread %d line %d \"quoted\" with some text to widen the line", t, i);
            }));
            threads.back()->start();
        }
        for (auto &thread : threads)
            QVERIFY(thread->wait(120000));
        const QStringList lines = linesOf(path);
        QCOMPARE(lines.size(), 2 + kThreads * kLines);
        // Anchored at both ends, so a line that contains parts of two messages, or a cut-off
        // message, fails to match. The quotes in the message are expected to be stripped.
        static const QRegularExpression whole(
            QStringLiteral("^\\[INFO\\] thread (\\d) line (\\d+) quoted with some text to widen the line$"));
        // next[t] is the line number expected next from thread t. Threads may interleave with each
        // other, but each thread's own numbers must rise by exactly one.
        QList<int> next(kThreads, 0);
        for (int i = 2; i < lines.size(); ++i) {
            const auto match = whole.match(lines.at(i));
            QVERIFY2(match.hasMatch(), qPrintable(lines.at(i)));
            const int t = match.captured(1).toInt();
            // Each thread's lines keep their order.
            QCOMPARE(match.captured(2).toInt(), next[t]);
            ++next[t];
        }
    }

    void pruning_data()
    {
        QTest::addColumn<int>("maximum");
        QTest::addColumn<bool>("keepAll");
        QTest::addColumn<QStringList>("survivors");
        const QStringList old = {"20250101_080000_log.txt", "20250102_080000_log.txt", "20250103_080000_log.txt"};
        // With maximum 1 only the new log is kept, so all three old logs are deleted.
        QTest::newRow("max 1 deletes every old log") << 1 << false << QStringList();
        // Zero and negative maximums behave like 1.
        QTest::newRow("max 0 acts as 1") << 0 << false << QStringList();
        QTest::newRow("max -5 acts as 1") << -5 << false << QStringList();
        QTest::newRow("max 2 keeps the newest") << 2 << false << QStringList{old.at(2)};
        // Maximum 3 leaves room for two old logs beside the new one, and the two newest names
        // survive.
        QTest::newRow("max 3 keeps two") << 3 << false << QStringList{old.at(1), old.at(2)};
        QTest::newRow("max 10 keeps all") << 10 << false << old;
        // With keepAll set, the maximum is ignored and nothing is deleted.
        QTest::newRow("keep all deletes none") << 1 << true << old;
    }
    void pruning()
    {
        QFETCH(int, maximum);
        QFETCH(bool, keepAll);
        QFETCH(QStringList, survivors);
        QVERIFY(QDir().mkpath(logFolder()));
        const QStringList old = {"20250101_080000_log.txt", "20250102_080000_log.txt", "20250103_080000_log.txt"};
        for (const QString &name : old)
            touch(QDir(logFolder()).filePath(name));
        // Not the program's: a foreign log in the log folder and a log in
        // the folder above it.
        touch(QDir(logFolder()).filePath(QStringLiteral("notes_log.txt")));
        // This name fits the pattern but sits one folder up, outside the log folder, so pruning
        // must not touch it.
        touch(m_dir->filePath(QStringLiteral("20240101_080000_log.txt")));

        const QString path = LogFile::open(m_dir->path(), maximum, keepAll, kStart);
        QStringList expected = survivors;
        // notes_log.txt ends in _log.txt but does not fit the date and time pattern, so it is
        // never pruned.
        expected << QStringLiteral("20260122_093015_log.txt") << QStringLiteral("notes_log.txt");
        expected.sort();
        QStringList present = QDir(logFolder()).entryList(QDir::Files, QDir::Name);
        QCOMPARE(present, expected);
        QVERIFY(QFile::exists(m_dir->filePath(QStringLiteral("20240101_080000_log.txt"))));
        QVERIFY(QFile::exists(path));
    }

    // When the log folder cannot be made, the log goes into the chosen
    // folder itself and nothing there is pruned.
    void noLogFolderMeansNoPruning()
    {
        // A plain file with the folder's name makes creating the log folder fail.
        touch(m_dir->filePath(LogFile::kFolderName)); // a file where the folder would be
        touch(m_dir->filePath(QStringLiteral("20250101_080000_log.txt")));
        const QString path = LogFile::open(m_dir->path(), 1, false, kStart);
        // The log falls back to the chosen folder itself.
        QCOMPARE(QFileInfo(path).absolutePath(), QDir(m_dir->path()).absolutePath());
        // The old-looking log beside it survives even though maximum is 1.
        QVERIFY(QFile::exists(m_dir->filePath(QStringLiteral("20250101_080000_log.txt"))));
    }

    void secondStartInTheSameSecondKeepsTheFirstFile()
    {
        const QString first = LogFile::open(m_dir->path(), 10, false, kStart);
        qInfo("[INFO] first run");
        LogFile::resetForTest();
        // Installs the quiet handler again, so the second open chains to it, as init arranged for
        // the first.
        qInstallMessageHandler(&quietHandler);
        const QString second = LogFile::open(m_dir->path(), 10, false, kStart);
        QVERIFY(first != second);
        // The name for kStart is already taken, so the second open uses the name one second later
        // instead of overwriting the first file.
        QCOMPARE(QFileInfo(second).fileName(), QStringLiteral("20260122_093016_log.txt"));
        QCOMPARE(linesOf(first).last(), QStringLiteral("[INFO] first run"));
        // The second file holds only its header, and the first file keeps its own last line.
        QCOMPARE(linesOf(second).size(), 2);
    }

    void moveCopiesTheRunningLog()
    {
        const QString first = LogFile::open(m_dir->path(), 1, false, kStart);
        qInfo("[INFO] before the move");
        QTemporaryDir other;
        QVERIFY(LogFile::moveTo(other.path()));
        // The copy keeps the same file name and goes into a log folder made under the new folder.
        const QString copy = QDir(other.filePath(LogFile::kFolderName)).absoluteFilePath(LogFile::currentLogFileName());
        QCOMPARE(LogFile::currentLogFilePath(), copy);
        qInfo("[INFO] after the move");
        // The copy holds the lines written before the move, and the lines written after it go to
        // the copy.
        QCOMPARE(linesOf(copy).mid(2), QStringList({"[INFO] before the move", "[INFO] after the move"}));
        // The original file stays in place and ends at the last line before the move.
        QCOMPARE(linesOf(first).last(), QStringLiteral("[INFO] before the move"));
    }

    void failedMoveKeepsTheOldPath()
    {
        const QString first = LogFile::open(m_dir->path(), 1, false, kStart);
        QTemporaryDir other;
        // The copy's name is taken: the copy fails.
        QVERIFY(QDir().mkpath(other.filePath(LogFile::kFolderName)));
        touch(QDir(other.filePath(LogFile::kFolderName)).filePath(LogFile::currentLogFileName()));
        // moveTo returns false when a file already exists at the copy's path.
        QVERIFY(!LogFile::moveTo(other.path()));
        // After a failed move, the path and the writing both stay on the first file.
        QCOMPARE(LogFile::currentLogFilePath(), first);
        qInfo("[INFO] still here");
        QCOMPARE(linesOf(first).last(), QStringLiteral("[INFO] still here"));
    }
};

int main(int argc, char **argv)
{
    // Set only in the child started by fatalIsTheLastLine.
    const QByteArray fatalFolder = qgetenv("LOGFILE_FATAL_CHILD");
    if (!fatalFolder.isEmpty()) {
        // qFatal below never returns, so the child never reaches the second QCoreApplication or
        // the test run.
        QCoreApplication app(argc, argv);
        qInstallMessageHandler(&quietHandler);
        LogFile::open(QString::fromLocal8Bit(fatalFolder), 1, false, kStart);
        qInfo("[INFO] before the end");
        qFatal("[FATAL] the end");
    }
    QCoreApplication app(argc, argv);
    TestLogFile test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_logfile.moc"
