// Abort of long jobs that run synchronously in their caller's thread (a USB
// discovery, a property read or write over USB or the network, address
// programming). The thread installs its abort flag with a Scope; the code
// below checks it between exchanges and in every fixed wait. Once the flag
// is set the job stops at the next check: the exchange under way finishes,
// nothing new is sent, and the job reports failure. Another thread only sets
// the flag; it never touches the job's devices.
#pragma once

#include <atomic>

namespace JobAbort {

// our choice: a fixed wait is cut into slices this long (milliseconds), and
// the flag is checked after each one.
inline constexpr int kPollMs = 10;

// Installs flag as the calling thread's abort flag for the scope's life
// (the previous one comes back afterwards).
class Scope
{
public:
    explicit Scope(const std::atomic<bool> *flag);
    ~Scope();
    Scope(const Scope &) = delete;
    Scope &operator=(const Scope &) = delete;

private:
    const std::atomic<bool> *m_previous;
};

// True when the calling thread's abort flag is installed and set.
bool requested();

} // namespace JobAbort
