#pragma once

#include <QtGlobal>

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

// Back to the keypad's own ports and the real budgets.
void reset();

} // namespace KeypadSeams
