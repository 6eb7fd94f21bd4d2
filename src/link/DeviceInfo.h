#pragma once

#include <juce_core/juce_core.h>

//==============================================================================
/** One unit found by enumeration. */
struct DeviceInfo
{
    juce::String manufacturer;
    juce::String product;
    juce::String serial;
    juce::uint16 vendorId = 0;
    juce::uint16 productId = 0;
    /** The system's path to the unit, e.g. /dev/hidraw3 on Linux. */
    juce::String path;
};
