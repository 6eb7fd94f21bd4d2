#pragma once

//==============================================================================
/**
    Counts the mutex locks that the one thread marked for it finds held by
    another thread and so has to wait for. The program that links
    LockWaitCounter.cpp takes the place of pthread_mutex_lock, which the
    framework's locks, std::mutex and its condition variables come down to;
    each wait's stack goes to stderr.
*/
class LockWaitCounter
{
public:
    /** Makes the calling thread the one whose waits are counted. */
    static void markThisThread() noexcept;

    /** The waits counted since the last reset. */
    static long count() noexcept;

    /** The locks the marked thread took since the last reset, held or not. */
    static long locksTaken() noexcept;
    static void reset() noexcept;
};
