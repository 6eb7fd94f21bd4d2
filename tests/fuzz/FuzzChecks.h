#pragma once

// What every fuzz target checks after each input.
#include <juce_audio_processors/juce_audio_processors.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>

namespace juce
{
    bool dispatchNextMessageOnSystemQueue (bool returnIfNoPendingMessages);
}

namespace FuzzChecks
{
    [[noreturn]] inline void fail (const juce::String& what)
    {
        std::fprintf (stderr, "fuzz target: %s\n", what.toRawUTF8());
        std::abort();
    }

    /** Runs every call waiting in the message thread's queue. Nothing is
        posted to mark the end: with nothing waiting this costs one poll.
    */
    inline void runPendingMessages()
    {
        while (juce::dispatchNextMessageOnSystemQueue (true)) {}
    }

    /** Aborts when a parameter is NaN or outside its range. */
    inline void checkParameters (juce::AudioProcessor& processor)
    {
        for (auto* p : processor.getParameters())
        {
            auto* parameter = dynamic_cast<juce::RangedAudioParameter*> (p);
            const auto& range = parameter->getNormalisableRange();
            const auto normalised = parameter->getValue();
            const auto real = parameter->convertFrom0to1 (normalised);

            if (! (normalised >= 0.0f && normalised <= 1.0f) || std::isnan (real) || real < range.start || real > range.end)
                fail (parameter->getParameterID() + " left its range: " + juce::String (real));
        }
    }
}
