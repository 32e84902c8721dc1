// Preloaded (LD_PRELOAD) into a program under test: every thread that ends
// before the process exits holds back its thread-exit clean-up (the
// destructors of its thread-specific data) until the process is exiting, and
// runs it there after the exit handlers installed after this library's (the
// libraries the program loaded later) and before those installed earlier
// (the sanitizers' leak check). So the race in which a thread that has been
// waited for is still ending while the process exits always goes the same
// way, the way a loaded machine makes it go now and then.
#include <dlfcn.h>
#include <pthread.h>
#include <semaphore.h>
#include <unistd.h>

#include <cstdlib>
#include <ctime>

namespace {

// How long a thread's clean-up waits for the exit at most, and how long the
// exit waits for the held clean-ups to run.
constexpr int kHoldSeconds = 10;
constexpr useconds_t kReleaseMicroseconds = 300000;
constexpr int kReleasedThreads = 1024;

pthread_key_t g_key;
sem_t g_exiting;

void holdUntilExit(void *)
{
    timespec until{};
    clock_gettime(CLOCK_REALTIME, &until);
    until.tv_sec += kHoldSeconds;
    sem_timedwait(&g_exiting, &until);
}

void releaseHeldThreads()
{
    for (int i = 0; i < kReleasedThreads; ++i)
        sem_post(&g_exiting);
    usleep(kReleaseMicroseconds);
}

__attribute__((constructor)) void install()
{
    sem_init(&g_exiting, 0, 0);
    // Created before any library the program loads later, so its destructor
    // runs first among a thread's and holds back all the others.
    pthread_key_create(&g_key, holdUntilExit);
    std::atexit(releaseHeldThreads);
}

struct Start
{
    void *(*routine)(void *);
    void *argument;
};

void *startHeld(void *start)
{
    const Start copy = *static_cast<Start *>(start);
    delete static_cast<Start *>(start);
    pthread_setspecific(g_key, &g_key);
    return copy.routine(copy.argument);
}

} // namespace

extern "C" int pthread_create(pthread_t *thread, const pthread_attr_t *attributes, void *(*routine)(void *),
                              void *argument)
{
    using Create = int (*)(pthread_t *, const pthread_attr_t *, void *(*)(void *), void *);
    static const auto next = reinterpret_cast<Create>(dlsym(RTLD_NEXT, "pthread_create"));
    return next(thread, attributes, startHeld, new Start{routine, argument});
}
