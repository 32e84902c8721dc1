#pragma once

class QObject;

// Turns SIGTERM and SIGINT into the end of the program at any moment
// (through a socket pair, the only async-signal-safe way in): every event
// loop, a dialog's included, is told to exit with 0, without the window's
// close question. Start-up dialogs run inside the main window's constructor,
// before the main event loop: a signal then is remembered, and
// runQuittableEventLoop() ends at once. Either way the application's
// aboutToQuit runs, so the program stores its preferences and stops its
// threads. Installed once; the notifier is a child of `parent`. Does nothing
// on other platforms.
void installQuitOnSignals(QObject *parent);

// Whether SIGTERM or SIGINT has asked the program to end since the last
// event loop run by runQuittableEventLoop().
bool quitSignalReceived();

// The application's event loop; ends with 0 at once (after aboutToQuit)
// when a quit signal came while the program was still starting.
int runQuittableEventLoop();
