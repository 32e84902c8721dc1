#pragma once

class QObject;

// Turns SIGTERM and SIGINT into a quit of the event loop on the main thread
// (through a socket pair, the only async-signal-safe way in), so the program
// stores its preferences, stops its threads and ends with 0. Installed once;
// the notifier is a child of `parent`. Does nothing on other platforms.
void installQuitOnSignals(QObject *parent);
