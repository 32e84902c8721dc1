// bench_logfile [lines per thread]: lines per second that 4 threads log
// through the run log's message handler, beside 4 threads writing the same
// lines with a bare mutex-guarded QFile::write and flush.
#include "logfile.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QMutex>
#include <QTemporaryDir>
#include <QTextStream>
#include <QThread>

#include <memory>
#include <vector>

namespace {

constexpr int kThreads = 4;

// Replaces Qt's default handler so messages are not printed to the console.
void quiet(QtMsgType, const QMessageLogContext &, const QString &) {}

template <typename Work>
double linesPerSecond(int linesPerThread, Work work)
{
    QElapsedTimer timer;
    timer.start();
    std::vector<std::unique_ptr<QThread>> threads;
    for (int t = 0; t < kThreads; ++t) {
        // Captures by value, so each thread has its own index `t` and its own copy of `work`.
        threads.emplace_back(QThread::create([=] {
            for (int i = 0; i < linesPerThread; ++i)
                work(t, i);
        }));
        threads.back()->start();
    }
    for (auto &thread : threads)
        thread->wait();
    // The time includes creating and starting the threads: 4 threads of 50,000 lines done in 2 s
    // give 200,000 / 2 = 100,000 lines per second.
    return kThreads * linesPerThread / (timer.nsecsElapsed() / 1e9);
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    // A count that is not a number reads as 0 and is raised to 1.
    const int lines = argc > 1 ? qMax(1, QByteArray(argv[1]).toInt()) : 50000;
    QTemporaryDir dir;
    qInstallMessageHandler(&quiet);
    LogFile::open(dir.path(), 1, true);
    const double handler = linesPerSecond(lines, [](int t, int i) {
        qInfo("[INFO][APP-TASK] thread %d line %d \"Read\" of 192.168.0.10 ended", t, i);
    });

    QFile file(dir.filePath(QStringLiteral("bare.txt")));
    file.open(QIODevice::WriteOnly);
    QMutex lock;
    const double bare = linesPerSecond(lines, [&](int t, int i) {
        QString line = QStringLiteral("[INFO][APP-TASK] thread %1 line %2 \"Read\" of 192.168.0.10 ended").arg(t).arg(i);
        line.remove(QLatin1Char('"'));
        line.append(QLatin1Char('\n'));
        const QByteArray bytes = line.toUtf8();
        // Only the write and flush are under the lock, so formatting runs in parallel; flushing
        // each line pushes it to the file before the next.
        QMutexLocker locker(&lock);
        file.write(bytes);
        file.flush();
    });
    QTextStream out(stdout);
    out << kThreads << " threads x " << lines << " lines\n";
    out << "  log handler:           " << qRound(handler) << " lines/s\n";
    out << "  bare locked write+flush: " << qRound(bare) << " lines/s\n";
    // Above 1 means the bare write is faster: 300,000 against 100,000 lines per second gives 3.
    out << "  bare / handler:        " << bare / handler << "\n";
    return 0;
}
