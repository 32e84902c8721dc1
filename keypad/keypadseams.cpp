#include "keypadseams.h"

#include "keypadconstants.h"

#include <atomic>

namespace {
std::atomic<quint16> g_httpPort{KeypadConstants::kHttpPort};
std::atomic<int> g_connectMs{KeypadConstants::kHttpConnectTimeoutMs};
std::atomic<int> g_readMs{KeypadConstants::kHttpReadTimeoutMs};
} // namespace

namespace KeypadSeams {

quint16 httpPort() { return g_httpPort.load(); }
void setHttpPort(quint16 port) { g_httpPort.store(port); }

int httpConnectTimeoutMs() { return g_connectMs.load(); }
int httpReadTimeoutMs() { return g_readMs.load(); }

void setHttpTimeouts(int connectMs, int readMs)
{
    g_connectMs.store(connectMs);
    g_readMs.store(readMs);
}

void reset()
{
    g_httpPort.store(KeypadConstants::kHttpPort);
    setHttpTimeouts(KeypadConstants::kHttpConnectTimeoutMs, KeypadConstants::kHttpReadTimeoutMs);
}

} // namespace KeypadSeams
