#include "LockWaitCounter.h"

#include <dlfcn.h>
#include <pthread.h>

#include <atomic>

namespace
{
    std::atomic<long> waits { 0 };
    std::atomic<long> locks { 0 };
    thread_local bool isMarkedThread = false;

    using LockFunction = int (*) (pthread_mutex_t*);

    LockFunction systemLock()
    {
        static const auto function = reinterpret_cast<LockFunction> (dlsym (RTLD_NEXT, "pthread_mutex_lock"));
        return function;
    }
}

void LockWaitCounter::markThisThread() noexcept { isMarkedThread = true; }
long LockWaitCounter::count() noexcept { return waits.load(); }
long LockWaitCounter::locksTaken() noexcept { return locks.load(); }

void LockWaitCounter::reset() noexcept
{
    waits = 0;
    locks = 0;
}

extern "C" int pthread_mutex_lock (pthread_mutex_t* mutex) noexcept
{
    if (! isMarkedThread)
        return systemLock() (mutex);

    // Whether the lock was free shows in a try; only a held one costs a wait.
    ++locks;

    if (pthread_mutex_trylock (mutex) == 0)
        return 0;

    ++waits;
    return systemLock() (mutex);
}
