// bench_startup [runs]: the time from starting a process to the first paint
// of its main window, for Solvane (the program's own start-up function) and
// for a bare 1181 x 710 QMainWindow started the same way; the median of
// `runs` (default 5) each. Run it inside the lab:
//   sudo tests/lab/labrun.sh --nets 1 -- build-bench/bench/app/bench_startup
// Each run is a fresh process of this program (a child mode), offscreen,
// with fresh preferences that do not ask the start-up question.
#include "deviceclock.h"
#include "solvane.h"
#include "splashscreen.h"
#include "startup.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QEvent>
#include <QMainWindow>
#include <QProcess>
#include <QTemporaryDir>
#include <QTextStream>

#include <algorithm>
#include <cstdio>
#include <ctime>

namespace {

qint64 monotonicNs()
{
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    return qint64(now.tv_sec) * 1000000000 + now.tv_nsec;
}

// Prints the monotonic time of the watched window's first paint and ends
// the event loop.
class FirstPaint : public QObject
{
public:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::Paint && !m_done) {
            m_done = true;
            std::printf("%lld\n", static_cast<long long>(monotonicNs()));
            std::fflush(stdout);
            QMetaObject::invokeMethod(qApp, [] { QCoreApplication::exit(0); }, Qt::QueuedConnection);
        }
        return QObject::eventFilter(watched, event);
    }

private:
    bool m_done = false;
};

int runChild(int argc, char **argv, bool solvane)
{
    QApplication app(argc, argv);
    FirstPaint watcher;
    if (!solvane) {
        QMainWindow window;
        window.resize(1181, 710);
        window.installEventFilter(&watcher);
        window.show();
        return app.exec();
    }
    // The window paints after its construction returns; the filter is set
    // on every widget named like the main window as soon as it exists.
    struct Installer : QObject
    {
        QObject *watcher;
        bool eventFilter(QObject *watched, QEvent *event) override
        {
            if (event->type() == QEvent::Paint && qobject_cast<Solvane *>(watched))
                return watcher->eventFilter(watched, event);
            return false;
        }
    } installer;
    installer.watcher = &watcher;
    app.installEventFilter(&installer);
    SolvaneStartup started = startSolvane(app, DeviceClock::system());
    const int result = app.exec();
    started.window.reset();
    started.splash.reset();
    return result;
}

double runOnce(const QString &mode)
{
    QTemporaryDir home;
    QDir().mkpath(home.filePath(QStringLiteral("config/Kestrune")));
    QFile conf(home.filePath(QStringLiteral("config/Kestrune/Solvane.conf")));
    if (conf.open(QIODevice::WriteOnly))
        conf.write("[startup_behavior]\nquery_startup_behavor=false\n");
    conf.close();
    QProcess child;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("HOME"), home.path());
    env.insert(QStringLiteral("XDG_CONFIG_HOME"), home.filePath(QStringLiteral("config")));
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    child.setProcessEnvironment(env);
    const qint64 start = monotonicNs();
    child.start(QCoreApplication::applicationFilePath(), {mode});
    if (!child.waitForFinished(60000) || child.exitCode() != 0)
        return -1;
    const qint64 painted = child.readAllStandardOutput().trimmed().split('\n').last().toLongLong();
    return double(painted - start) / 1e6;
}

double median(QList<double> values)
{
    std::sort(values.begin(), values.end());
    return values.isEmpty() ? -1 : values.at(values.size() / 2);
}

} // namespace

int main(int argc, char **argv)
{
    if (argc > 1 && qstrcmp(argv[1], "--child-solvane") == 0)
        return runChild(argc, argv, true);
    if (argc > 1 && qstrcmp(argv[1], "--child-bare") == 0)
        return runChild(argc, argv, false);
    QCoreApplication app(argc, argv);
    const int runs = argc > 1 ? qMax(1, QByteArray(argv[1]).toInt()) : 5;
    QList<double> solvane;
    QList<double> bare;
    for (int i = 0; i < runs; ++i) {
        bare << runOnce(QStringLiteral("--child-bare"));
        solvane << runOnce(QStringLiteral("--child-solvane"));
    }
    QTextStream out(stdout);
    auto list = [](const QList<double> &values) {
        QStringList texts;
        for (double v : values)
            texts << QString::number(v, 'f', 1);
        return texts.join(QStringLiteral(", "));
    };
    out << "process start to first paint, ms (median of " << runs << ")\n";
    out << "  bare QMainWindow: " << median(bare) << "   [" << list(bare) << "]\n";
    out << "  Solvane:          " << median(solvane) << "   [" << list(solvane) << "]\n";
    out << "  ratio:            " << median(solvane) / median(bare) << "\n";
    return (bare.contains(-1) || solvane.contains(-1)) ? 2 : 0;
}
