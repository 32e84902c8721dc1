/*
 * A thread-local pointer holds each thread's abort flag; Scope installs one and restores the
 * previous flag on exit, so scopes nest.
 */
#include "jobabort.h"

namespace {

thread_local const std::atomic<bool> *t_abortFlag = nullptr;

} // namespace

namespace JobAbort {

Scope::Scope(const std::atomic<bool> *flag)
    : m_previous(t_abortFlag)
{
    t_abortFlag = flag;
}

Scope::~Scope()
{
    t_abortFlag = m_previous;
}

bool requested()
{
    return t_abortFlag && t_abortFlag->load(std::memory_order_acquire);
}

} // namespace JobAbort
