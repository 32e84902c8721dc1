#pragma once

#include <QString>
#include <QtGlobal>

#include <functional>

// Test seams of the keypad subsystem: the ports the keypad is reached on and
// the HTTP client's time budgets. Production code never changes them; tests
// point them at a scripted peer and shorten the budgets. Values are read
// when a transaction starts, so a change applies to the next one.
namespace KeypadSeams {

quint16 httpPort();
void setHttpPort(quint16 port);

int httpConnectTimeoutMs();
int httpReadTimeoutMs();
void setHttpTimeouts(int connectMs, int readMs);

quint16 queryPort();
quint16 heartbeatPort();
void setUdpPorts(quint16 queryPort, quint16 heartbeatPort);

// The fixed waits of the keypad communication and documents (after replies,
// between posts) are multiplied by this factor; 1 by default, 0 in tests.
void setWaitScale(double scale);
int scaledWaitMs(int milliseconds);

// Waits a fixed time (scaled) while processing events; returns early when
// `until` becomes true (it is checked every few milliseconds).
void wait(int milliseconds, const std::function<bool()> &until = {});

// What happens when a keypad UDP port cannot be bound: by default the text
// is logged as critical and the process exits with code 1; the desktop
// program installs its message box, tests a recorder.
using BindFailureHandler = std::function<void(const QString &text)>;
void setBindFailureHandler(BindFailureHandler handler);
void reportBindFailure(const QString &text);

// Warning boxes of the keypad documents (title, text): by default logged;
// the desktop program installs its message box, tests a recorder.
using WarningHandler = std::function<void(const QString &title, const QString &text)>;
void setWarningHandler(WarningHandler handler);
void warn(const QString &title, const QString &text);

// Back to the keypad's own ports, the real budgets and waits and the
// default handlers.
void reset();

} // namespace KeypadSeams
