// Abort of long USB jobs. A job (a discovery, a property read or write,
// address programming) runs synchronously in the thread that called the
// USB interface; that thread installs its abort flag with a Scope, and the
// USB layer checks it between exchanges, in every fixed wait and in each
// round of RDM discovery. Once the flag is set the job stops at the next
// check: the exchange under way finishes, nothing new is sent, and the
// job reports failure. Another thread only sets the flag; it never touches
// the devices.
#pragma once

#include <atomic>

namespace UsbAbort {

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

} // namespace UsbAbort
