#pragma once

// Runs the message thread's queue from a test, which is the message thread.
#include <juce_events/juce_events.h>

#include <atomic>
#include <memory>

namespace juce
{
    // The framework's own step of its message loop; runDispatchLoopUntil is
    // compiled only with modal loops, which this build leaves out.
    bool dispatchNextMessageOnSystemQueue (bool returnIfNoPendingMessages);
}

namespace MessagePump
{
    /** Delivers one posted message, or sleeps a millisecond when there is none. */
    inline void step()
    {
        if (! juce::dispatchNextMessageOnSystemQueue (true))
            juce::Thread::sleep (1);
    }

    /** Delivers every call posted to the message thread so far. */
    inline void flush()
    {
        auto delivered = std::make_shared<std::atomic<bool>> (false);
        juce::MessageManager::callAsync ([delivered] { delivered->store (true); });

        while (! delivered->load())
            step();
    }

    /** Delivers messages until the predicate holds; false when timeoutMs passed first. */
    template <typename Predicate>
    bool until (Predicate&& predicate, int timeoutMs = 5000)
    {
        const auto end = juce::Time::getMillisecondCounter() + (juce::uint32) timeoutMs;

        while (! predicate())
        {
            if (juce::Time::getMillisecondCounter() > end)
                return false;

            step();
        }

        return true;
    }

    /** Delivers messages for about ms milliseconds. */
    inline void runFor (int ms)
    {
        const auto end = juce::Time::getMillisecondCounter() + (juce::uint32) ms;

        while (juce::Time::getMillisecondCounter() < end)
            step();
    }
}
