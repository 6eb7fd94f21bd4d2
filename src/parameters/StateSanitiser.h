#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

//==============================================================================
/**
    Makes a state tree safe to install with replaceState.

    The parameter tree turns each "PARAM" child's "value" into a number and
    limits it to the parameter's range, but a value that is not finite (a
    hand-edited "nan", or "1e999") would pass through as NaN or reach the
    framework's range checks. Such a value is replaced by the parameter's
    current value, so nothing changes for it. Every value is read here and
    written back as a number, because the framework's own reading of a text
    overflows on a long exponent.
*/
class StateSanitiser
{
public:
    static void makeSafe (juce::ValueTree& state, juce::AudioProcessorValueTreeState& parameters);
};
