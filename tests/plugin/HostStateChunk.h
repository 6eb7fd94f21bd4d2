#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

//==============================================================================
/**
    The plug-in's own state inside the state a host saves for it. A VST3 host
    keeps the plug-in's data in base 64 under "IComponent" in XML of its own;
    an LV2 host keeps it as the plug-in's "StateString" property in a Turtle
    document. Lets a test write a session a person could have saved, such as
    one connected to a unit, without the plug-in's editor.
*/
namespace HostStateChunk
{
    /** The plug-in's state XML in a host's saved state; nullptr when there is none. */
    std::unique_ptr<juce::XmlElement> read (const juce::MemoryBlock& hostState, bool lv2);

    /** The host's saved state with the plug-in's state XML replaced; empty on failure. */
    juce::MemoryBlock replace (const juce::MemoryBlock& hostState, bool lv2, const juce::XmlElement& pluginState);
}
