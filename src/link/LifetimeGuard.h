#pragma once

#include <juce_core/juce_core.h>

#include <functional>
#include <memory>

//==============================================================================
/**
    Calls an object posts to another thread may run after it is gone: a host
    can destroy a plug-in instance on a thread of its own while the message
    thread is about to run them. A guarded call runs only while its owner
    lives, and ending the guard waits for a call that is running, so the
    owner is never destroyed under one.
*/
class LifetimeGuard
{
public:
    LifetimeGuard();
    ~LifetimeGuard();

    /** From now on no guarded call runs; returns once a running one has
        finished. The owner calls it first thing in its destructor.
    */
    void end();

    /** The call, made to run only while the owner lives. */
    std::function<void()> guard (std::function<void()> call) const;

private:
    struct State
    {
        juce::CriticalSection lock;
        bool alive = true;
    };

    std::shared_ptr<State> state;

    JUCE_DECLARE_NON_COPYABLE (LifetimeGuard)
};
