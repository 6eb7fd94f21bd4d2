#include "WakeSignal.h"

#include <cerrno>
#include <ctime>

WakeSignal::WakeSignal()
{
    sem_init (&semaphore, 0, 0);
}

WakeSignal::~WakeSignal()
{
    sem_destroy (&semaphore);
}

void WakeSignal::post() noexcept
{
    // One pending post is enough to wake the waiter; the count stays small.
    int value = 0;

    if (sem_getvalue (&semaphore, &value) != 0 || value <= 0)
        sem_post (&semaphore);
}

void WakeSignal::wait (int timeoutMs) noexcept
{
    if (timeoutMs < 0)
    {
        while (sem_wait (&semaphore) != 0 && errno == EINTR) {}
    }
    else
    {
        timespec deadline {};
        clock_gettime (CLOCK_REALTIME, &deadline);
        deadline.tv_sec += timeoutMs / 1000;
        deadline.tv_nsec += (long) (timeoutMs % 1000) * 1000000L;

        if (deadline.tv_nsec >= 1000000000L)
        {
            deadline.tv_sec += 1;
            deadline.tv_nsec -= 1000000000L;
        }

        while (sem_timedwait (&semaphore, &deadline) != 0 && errno == EINTR) {}
    }

    // Posts that came while it was awake are answered by this one wake.
    while (sem_trywait (&semaphore) == 0) {}
}
