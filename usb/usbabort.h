// Abort of long USB jobs: the thread's job abort flag (jobabort.h), checked
// by the USB layer between exchanges, in every fixed wait and in each round
// of RDM discovery.
#pragma once

#include "jobabort.h"

namespace UsbAbort {

using Scope = JobAbort::Scope;

inline bool requested()
{
    return JobAbort::requested();
}

} // namespace UsbAbort
