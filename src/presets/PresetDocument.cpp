/*
 * Carries one channel's values between preset files and the parameter state. Going in, read loads
 * the bytes, parse decodes them and has SafeXmlParser check the text, and createSafeState lays the
 * values over a copy of the current state, which the caller still has to install. Going out,
 * getValues collects the texts from a state and createFile writes them as XML. Both directions
 * walk ChannelValues::presetOrder().
 */
#include "PresetDocument.h"

#include "AudioPluginAudioProcessor.h"
#include "PresetStore.h"
#include "StateSanitiser.h"

namespace
{
    const juce::Identifier idProperty ("id");
    const juce::Identifier valueProperty ("value");
    const juce::String documentVersion ("1");

    // UTF-8 (with or without a byte-order mark), or UTF-16 with its mark;
    // empty when the bytes are not valid UTF-8.
    juce::String decodeText (const juce::MemoryBlock& data)
    {
        const auto* bytes = static_cast<const char*> (data.getData());
        // The cast relies on parse having refused data over maximumBytes.
        auto size = (int) data.getSize();

        if (size >= 2 && (juce::CharPointer_UTF16::isByteOrderMarkBigEndian (bytes)
                          || juce::CharPointer_UTF16::isByteOrderMarkLittleEndian (bytes)))
            return juce::String::createStringFromData (bytes, size);

        if (size >= 3 && juce::CharPointer_UTF8::isByteOrderMark (bytes))
        {
            bytes += 3;
            size -= 3;
        }

        // A file holding nothing but the mark has a size of 0 by now and counts as empty.
        if (size == 0 || ! juce::CharPointer_UTF8::isValidString (bytes, size))
            return {};

        return juce::String::fromUTF8 (bytes, size);
    }
}

//==============================================================================
std::unique_ptr<juce::XmlElement> PresetDocument::parse (const juce::MemoryBlock& data)
{
    if (data.getSize() > maximumBytes)
        return nullptr;

    return SafeXmlParser::parse (decodeText (data));
}

std::unique_ptr<juce::XmlElement> PresetDocument::read (const juce::File& file, juce::String& problem, juce::MemoryBlock& data)
{
    // One byte more than a preset can be tells a file too large from one that fits.
    if (const auto read = PresetStore::read (file, data, maximumBytes + 1); read.failed())
    {
        problem = read.getErrorMessage();
        return nullptr;
    }

    auto document = parse (data);

    // parse returns nullptr for either cause, so the size is tested again to choose the message.
    if (document == nullptr)
        problem = data.getSize() > maximumBytes ? "it is larger than a preset can be."
                                                : "it is damaged or not a preset.";

    return document;
}

//==============================================================================
ChannelValues PresetDocument::getValues (const juce::ValueTree& state, const juce::String& channel)
{
    ChannelValues values;

    for (size_t i = 0; i < ChannelValues::presetOrder().size(); ++i)
    {
        // A parameter missing from the state gives an invalid child, whose value reads as empty
        // text.
        const auto child = state.getChildWithProperty (idProperty, ParameterSet::channelId (ChannelValues::presetOrder()[i], channel));
        values.texts[i] = child.getProperty (valueProperty).toString();
    }

    return values;
}

juce::ValueTree PresetDocument::createTree (const ChannelValues& values)
{
    juce::ValueTree preset (AudioPluginAudioProcessor::stateType);

    for (size_t i = 0; i < ChannelValues::presetOrder().size(); ++i)
    {
        juce::ValueTree param (paramType);
        param.setProperty (idProperty, juce::String (ChannelValues::presetOrder()[i]), nullptr);
        param.setProperty (valueProperty, values.texts[i], nullptr);
        preset.appendChild (param, nullptr);
    }

    return preset;
}

juce::MemoryBlock PresetDocument::createFile (const ChannelValues& values)
{
    auto preset = createTree (values);
    juce::ValueTree version (versionType);
    version.setProperty (valueProperty, documentVersion, nullptr);
    // The version entry has no id, so the lookups by id pass over it.
    preset.appendChild (version, nullptr);

    const auto xml = preset.createXml();

    if (xml == nullptr)
        return {};

    juce::MemoryOutputStream text;
    xml->writeTo (text);
    return text.getMemoryBlock();
}

// A ValueTree refers to shared data, so although state is passed by value, the caller's own tree
// is changed. Pass a copy where the original must stay as it is.
juce::ValueTree PresetDocument::withPresetValues (juce::ValueTree state, const juce::ValueTree& preset, const juce::String& channel)
{
    for (const auto* baseId : ChannelValues::presetOrder())
    {
        const auto text = preset.getChildWithProperty (idProperty, juce::String (baseId)).getProperty (valueProperty).toString();
        auto target = state.getChildWithProperty (idProperty, ParameterSet::channelId (baseId, channel));

        if (target.isValid())
            target.setProperty (valueProperty, text, nullptr);
    }

    return state;
}

juce::ValueTree PresetDocument::createSafeState (const juce::XmlElement& document, const juce::String& channel,
                                                 juce::AudioProcessorValueTreeState& parameters)
{
    // copyState gives a separate tree, so the live parameters are untouched and the other channel
    // keeps its values. The preset's texts go in unchecked, so makeSafe has to run after them.
    auto state = withPresetValues (parameters.copyState(), juce::ValueTree::fromXml (document), channel);
    StateSanitiser::makeSafe (state, parameters);
    return state;
}
