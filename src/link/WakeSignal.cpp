#include "WakeSignal.h"

#include <cerrno>
#include <ctime>

namespace
{
   #if JUCE_LINUX
    // A wall clock set back while waiting would stretch a wait on it.
    constexpr auto waitClock = CLOCK_MONOTONIC;

    int timedWait (sem_t* semaphore, const timespec& deadline) noexcept
    {
        return sem_clockwait (semaphore, waitClock, &deadline);
    }
   #else
    // MinGW's semaphores turn the deadline into a relative wait as they start.
    constexpr auto waitClock = CLOCK_REALTIME;

    int timedWait (sem_t* semaphore, const timespec& deadline) noexcept
    {
        return sem_timedwait (semaphore, &deadline);
    }
   #endif
}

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
    const auto deferring = deferringThread.load();

    if (deferring != nullptr && deferring == juce::Thread::getCurrentThreadId())
        owed = true;
    else
        postNow();
}

void WakeSignal::postNow() noexcept
{
    // One pending post is enough to wake the waiter; the count stays small.
    int value = 0;

    if (sem_getvalue (&semaphore, &value) != 0 || value <= 0)
        sem_post (&semaphore);
}

void WakeSignal::deferPostsFrom (juce::Thread::ThreadID thread) noexcept
{
    // A waiter asleep without a limit starts looking for owed wakes.
    if (deferringThread.exchange (thread) != thread)
        postNow();
}

void WakeSignal::postOwed() noexcept
{
    if (owed.exchange (false))
        postNow();
}

void WakeSignal::wait (int timeoutMs) noexcept
{
    const auto deadline = juce::Time::getMillisecondCounter() + (juce::uint32) juce::jmax (0, timeoutMs);

    while (! owed.exchange (false))
    {
        auto slice = -1;

        if (timeoutMs >= 0)
            slice = (int) juce::jmax ((juce::int64) 0, (juce::int64) deadline - (juce::int64) juce::Time::getMillisecondCounter());

        // A wake owed by a thread that starts no further block is found here.
        if (deferringThread.load() != nullptr)
            slice = slice < 0 ? owedWakeCheckMs : juce::jmin (slice, owedWakeCheckMs);

        if (waitOnce (slice) || (timeoutMs >= 0 && juce::Time::getMillisecondCounter() >= deadline))
            break;
    }

    // Posts that came while it was awake are answered by this one wake.
    while (sem_trywait (&semaphore) == 0) {}
}

bool WakeSignal::waitOnce (int timeoutMs) noexcept
{
    if (timeoutMs < 0)
    {
        while (sem_wait (&semaphore) != 0)
            if (errno != EINTR)
                return false;

        return true;
    }

    timespec deadline {};
    clock_gettime (waitClock, &deadline);
    deadline.tv_sec += timeoutMs / 1000;
    deadline.tv_nsec += (long) (timeoutMs % 1000) * 1000000L;

    if (deadline.tv_nsec >= 1000000000L)
    {
        deadline.tv_sec += 1;
        deadline.tv_nsec -= 1000000000L;
    }

    while (timedWait (&semaphore, deadline) != 0)
        if (errno != EINTR)
            return false;

    return true;
}
