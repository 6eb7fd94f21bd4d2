#pragma once

#include <juce_core/juce_core.h>

//==============================================================================
/**
    A unit's serial number as a part of a name the system keeps (a named
    mutex, a socket file): ASCII letters, digits and '-' as they are, every
    other byte of its UTF-8 as '_' and two hex digits. The escape can be
    undone, so two serials never share a name.
*/
class SerialName
{
public:
    static juce::String escaped (const juce::String& serial);

private:
    SerialName() = delete;
};
