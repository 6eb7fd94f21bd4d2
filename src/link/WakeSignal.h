#pragma once

#include <juce_core/juce_core.h>

#include <semaphore.h>

#include <atomic>

//==============================================================================
/**
    Wakes one waiting thread. Posting takes no lock and allocates nothing, so
    a host's audio thread may post; the framework's own event holds a mutex
    that a thread going to sleep on it may have at that moment.

    Waking a sleeping thread is a system call, which can take tens of
    microseconds; a host's audio thread should make at most one per block.
    Posts from the thread named by deferPostsFrom therefore only mark a wake
    as owed: postOwed sends it, as that thread starts its block, and a waiter
    looks for it every few milliseconds in case no block follows.
*/
class WakeSignal
{
public:
    WakeSignal();
    ~WakeSignal();

    /** Wakes the waiter, or the next wait if none is waiting. */
    void post() noexcept;

    /** Returns once posted, or after timeoutMs (-1: no limit). Posts made
        meanwhile wake it once.
    */
    void wait (int timeoutMs) noexcept;

    /** From now on posts made on this thread are owed rather than sent;
        nullptr sends every post at once again.
    */
    void deferPostsFrom (juce::Thread::ThreadID thread) noexcept;

    /** Sends the wake owed, if any. */
    void postOwed() noexcept;

    /** How long an owed wake may wait for postOwed. */
    static constexpr int owedWakeCheckMs = 20;

private:
    void postNow() noexcept;
    /** True when a post ended the wait; -1 waits without a limit. */
    bool waitOnce (int timeoutMs) noexcept;

    sem_t semaphore;
    std::atomic<juce::Thread::ThreadID> deferringThread { nullptr };
    std::atomic<bool> owed { false };

    JUCE_DECLARE_NON_COPYABLE (WakeSignal)
};
