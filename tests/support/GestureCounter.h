/*
 * Registers itself as a listener on the processor's parameters for its own lifetime and adds up
 * gesture starts in one total, so the processor must outlive it.
 */
#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

/** Counts the change gestures of every parameter, one per change applied from the unit. */
class GestureCounter : private juce::AudioProcessorParameter::Listener
{
public:
    explicit GestureCounter (juce::AudioProcessor& p) : processor (p)
    {
        for (auto* parameter : processor.getParameters())
            parameter->addListener (this);
    }

    ~GestureCounter() override
    {
        for (auto* parameter : processor.getParameters())
            parameter->removeListener (this);
    }

    int gestures = 0;

private:
    void parameterValueChanged (int, float) override {}
    /* A gesture reports twice, at its start and its end; adding on the start alone counts it once. */
    void parameterGestureChanged (int, bool starting) override { gestures += starting ? 1 : 0; }

    juce::AudioProcessor& processor;
};
