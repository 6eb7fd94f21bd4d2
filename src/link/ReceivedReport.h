#pragma once

#include <juce_core/juce_core.h>

//==============================================================================
/** A control change the unit reported, kept for a while to recognise its echo. */
struct ReceivedReport
{
    /** After the stereo remapping. */
    juce::uint8 controlNumber = 0;
    juce::uint8 deviceValue = 0;
    /** Wall-clock milliseconds of arrival. */
    juce::int64 timeMs = 0;
};
