#pragma once

#include "ChannelValues.h"
#include "SafeXmlParser.h"

#include <juce_audio_processors/juce_audio_processors.h>

//==============================================================================
/**
    What a preset document holds: one channel's 17 values as text, each a
    "PARAM" child with the control's base id, and the document's version.

    A preset file comes from a folder every user can write to, so its bytes
    are parsed only within the limits of SafeXmlParser, and its values are
    made finite and limited to their ranges before they reach a state that
    is installed.
*/
class PresetDocument
{
public:
    static constexpr const char* paramType = "PARAM";
    static constexpr const char* versionType = "VERSION";

    /** The most bytes a preset file can have. */
    static constexpr size_t maximumBytes = (size_t) SafeXmlParser::maximumBytes;

    /** The document held by a preset file's bytes: UTF-8, with or without a
        byte-order mark, or UTF-16 with its mark. nullptr when there are too
        many bytes, they are not text or not a preset document we can read. */
    static std::unique_ptr<juce::XmlElement> parse (const juce::MemoryBlock& data);

    /** The document in a preset file, read as the store reads a file. Without
        one, problem says why, as the end of a sentence for the user; data
        holds the bytes read. */
    static std::unique_ptr<juce::XmlElement> read (const juce::File& file, juce::String& problem, juce::MemoryBlock& data);

    //==============================================================================
    /** A channel's 17 values in a whole state, as text. */
    static ChannelValues getValues (const juce::ValueTree& state, const juce::String& channel);

    /** A preset tree of a channel's values, without its version. */
    static juce::ValueTree createTree (const ChannelValues& values);

    /** A preset file's bytes: the values and the version; empty when no
        document could be made of them. */
    static juce::MemoryBlock createFile (const ChannelValues& values);

    /** The state with the channel's 17 values replaced by the preset tree's
        texts; a value the preset lacks becomes empty, and everything else
        keeps its contents. */
    static juce::ValueTree withPresetValues (juce::ValueTree state, const juce::ValueTree& preset, const juce::String& channel);

    /** The parameters' whole state with the document's values on the channel,
        made safe to install. */
    static juce::ValueTree createSafeState (const juce::XmlElement& document, const juce::String& channel,
                                            juce::AudioProcessorValueTreeState& parameters);
};
