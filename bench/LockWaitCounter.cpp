#include "LockWaitCounter.h"

#include <dlfcn.h>
#include <execinfo.h>
#include <pthread.h>
#include <unistd.h>

#include <atomic>

namespace
{
    std::atomic<long> waits { 0 };
    std::atomic<long> locks { 0 };
    thread_local bool isMarkedThread = false;
    thread_local bool insideStackPrint = false;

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
    if (! isMarkedThread || insideStackPrint)
        return systemLock() (mutex);

    // Whether the lock was free shows in a try; only a held one costs a wait.
    ++locks;

    if (pthread_mutex_trylock (mutex) == 0)
        return 0;

    // A wait is rare and the question is always where it came from.
    ++waits;
    insideStackPrint = true;
    void* frames[48];
    const auto depth = backtrace (frames, 48);
    static constexpr char heading[] = "--- the audio thread waited for a held mutex:\n";
    [[maybe_unused]] const auto written = write (STDERR_FILENO, heading, sizeof (heading) - 1);
    backtrace_symbols_fd (frames + 1, depth - 1, STDERR_FILENO);
    insideStackPrint = false;
    return systemLock() (mutex);
}
