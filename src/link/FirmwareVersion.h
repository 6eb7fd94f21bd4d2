#pragma once

#include <juce_core/juce_core.h>

//==============================================================================
/** The unit's firmware version; 0.0.0 while no unit is open or when it did not answer. */
struct FirmwareVersion
{
    int major = 0;
    int minor = 0;
    int patch = 0;

    /** The three numbers joined by dots, e.g. "0.3.1". */
    juce::String toString() const;

    /** This program speaks the protocol of firmware 0.3 and later 0.x releases. */
    bool isCompatible() const noexcept;

    bool operator== (const FirmwareVersion& other) const noexcept;
    bool operator!= (const FirmwareVersion& other) const noexcept;
};
