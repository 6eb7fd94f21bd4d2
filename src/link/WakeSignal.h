#pragma once

#include <juce_core/juce_core.h>

#include <semaphore.h>

//==============================================================================
/**
    Wakes one waiting thread. Posting takes no lock and allocates nothing, so
    a host's audio thread may post; the framework's own event holds a mutex
    that a thread going to sleep on it may have at that moment.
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

private:
    sem_t semaphore;

    JUCE_DECLARE_NON_COPYABLE (WakeSignal)
};
