#include "quitsignals.h"

#include <QCoreApplication>
#include <QObject>

namespace {

bool g_quitSignalReceived = false;

// Unlike QCoreApplication::quit(), exit() reaches the loops of open dialogs
// too and cannot be refused by a window's close event.
void endEveryEventLoop()
{
    g_quitSignalReceived = true;
    QCoreApplication::exit(0);
}

} // namespace

bool quitSignalReceived()
{
    return g_quitSignalReceived;
}

int runQuittableEventLoop()
{
    // exec() forgets an exit() that came before it, so a signal received
    // while starting ends the loop from inside.
    if (g_quitSignalReceived)
        QMetaObject::invokeMethod(qApp, [] { QCoreApplication::exit(0); }, Qt::QueuedConnection);
    const int result = QCoreApplication::exec();
    g_quitSignalReceived = false;
    return result;
}

#ifdef Q_OS_UNIX
#include <QSocketNotifier>

#include <csignal>
#include <sys/socket.h>
#include <unistd.h>

namespace {

int g_signalSockets[2] = {-1, -1};

void onQuitSignal(int)
{
    const char byte = 1;
    // Nothing can be done about a failed write inside a signal handler.
    [[maybe_unused]] const ssize_t written = ::write(g_signalSockets[0], &byte, sizeof byte);
}

} // namespace

void installQuitOnSignals(QObject *parent)
{
    if (g_signalSockets[0] >= 0)
        return;
    if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, g_signalSockets) != 0)
        return;
    auto *notifier = new QSocketNotifier(g_signalSockets[1], QSocketNotifier::Read, parent);
    QObject::connect(notifier, &QSocketNotifier::activated, parent, [] {
        char byte = 0;
        [[maybe_unused]] const ssize_t got = ::read(g_signalSockets[1], &byte, sizeof byte);
        endEveryEventLoop();
    });
    struct sigaction action = {};
    action.sa_handler = &onQuitSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    sigaction(SIGTERM, &action, nullptr);
    sigaction(SIGINT, &action, nullptr);
}

#else

void installQuitOnSignals(QObject *) {}

#endif
