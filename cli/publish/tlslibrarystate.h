#pragma once

// The TLS library's process-wide state and the program's exit.
//
// Qt's TLS back end loads OpenSSL on first use (the asset service's requests
// build their TLS configuration on the command's worker thread; Qt's HTTP
// thread makes the handshakes). OpenSSL keeps some state per thread (its
// error queue, its random generators) and frees it when that thread ends.
// By default it also installs an exit handler that frees its process-wide
// state and with it the keys of that per-thread state. A thread that used
// TLS may still be ending when the process exits: QThread::wait() returns
// before the thread has run its thread-local clean-up. When OpenSSL's exit
// handler runs first, the ending thread's OpenSSL state is never freed and
// the leak check at exit reports it (exit code 1 under the sanitizers).
//
// keepTlsLibraryStateUntilExit(), called at the start of main before any TLS
// use, tells OpenSSL not to install that handler: every ending thread then
// frees its own state, and the process-wide state goes with the process.
void keepTlsLibraryStateUntilExit();
