#include "PresetManager.h"

#include "AudioPluginAudioProcessor.h"
#include "SafeXmlParser.h"
#include "StateReplacement.h"
#include "StateSanitiser.h"

#include <filesystem>

namespace
{
    const juce::Identifier idProperty ("id");
    const juce::Identifier valueProperty ("value");

    // Only a plain file is read: a named pipe would block the open and a
    // device would never end.
    bool isRegularFile (const juce::File& file)
    {
        std::error_code error;
        return std::filesystem::is_regular_file (std::filesystem::u8path (file.getFullPathName().toStdString()), error);
    }

    // UTF-8 (with or without a byte-order mark), or UTF-16 with its mark;
    // empty when the bytes are not valid UTF-8.
    juce::String decodeText (const juce::MemoryBlock& data)
    {
        const auto* bytes = static_cast<const char*> (data.getData());
        auto size = (int) data.getSize();

        if (size >= 2 && (juce::CharPointer_UTF16::isByteOrderMarkBigEndian (bytes)
                          || juce::CharPointer_UTF16::isByteOrderMarkLittleEndian (bytes)))
            return juce::String::createStringFromData (bytes, size);

        if (size >= 3 && juce::CharPointer_UTF8::isByteOrderMark (bytes))
        {
            bytes += 3;
            size -= 3;
        }

        if (size == 0 || ! juce::CharPointer_UTF8::isValidString (bytes, size))
            return {};

        return juce::String::fromUTF8 (bytes, size);
    }

    // Never reads more than a preset can be: a file that grows while it is
    // read, or a huge one, is refused like a malformed one.
    std::unique_ptr<juce::XmlElement> readPresetDocument (const juce::File& file)
    {
        if (! isRegularFile (file))
            return nullptr;

        juce::FileInputStream in (file);

        if (! in.openedOk())
            return nullptr;

        juce::MemoryBlock data;
        in.readIntoMemoryBlock (data, SafeXmlParser::maximumBytes + 1);

        if (data.getSize() > (size_t) SafeXmlParser::maximumBytes)
            return nullptr;

        return SafeXmlParser::parse (decodeText (data));
    }

    // Written under a name that is never listed as a preset, then renamed over
    // the preset, so that the preset file is always either the old or the new one.
    void writeAtomically (const juce::XmlElement& xml, const juce::File& target)
    {
        const auto folder = target.getParentDirectory();
        juce::TemporaryFile temporary (target, folder.getNonexistentChildFile ("." + target.getFileNameWithoutExtension(),
                                                                               ".saving", false));

        {
            juce::FileOutputStream out (temporary.getFile());

            if (! out.openedOk())
                return;

            xml.writeTo (out);
            out.flush();

            if (out.getStatus().failed())
                return;
        }

        temporary.overwriteTargetFileWithTemporary();
    }
}

//==============================================================================
PresetManager::PresetManager (juce::AudioProcessorValueTreeState& parameterState,
                              const juce::File& folder,
                              const juce::File& logFolder)
    : presetFolder (folder),
      parameters (&parameterState)
{
    if (! presetFolder.isDirectory())
        presetFolder.createDirectory();

    logger = PresetLog::create (logFolder);
}

juce::File PresetManager::getDefaultPresetFolder()
{
    return juce::File::getSpecialLocation (juce::File::commonDocumentsDirectory)
        .getChildFile ("Tamberlyn_Audio")
        .getChildFile ("Vostrel_TQ9_Control");
}

juce::String PresetManager::getPresetName (const juce::File& file)
{
    const auto fileName = file.getFileName();

    if (! fileName.containsChar ('.'))
        return fileName;

    return fileName.upToLastOccurrenceOf (".", false, false);
}

juce::File PresetManager::getPresetFile (const juce::String& name) const
{
    const auto fileName = name + "." + presetExtension;
    const auto file = presetFolder.getChildFile (fileName);

    // A name that is a path ("../x", "/tmp/x", "~/x") would reach outside the
    // folder: it names no preset.
    if (file.getParentDirectory() != presetFolder || file.getFileName() != fileName)
        return {};

    return file;
}

//==============================================================================
juce::StringArray PresetManager::getPresetNames() const
{
    juce::StringArray names;

    for (const auto& file : presetFolder.findChildFiles (juce::File::findFiles, false, "*." + presetExtension))
        names.add (getPresetName (file));

    return names;
}

void PresetManager::savePreset (const juce::String& name, const juce::String& channel)
{
    if (name.isEmpty())
        return;

    currentPresetName = name;

    const auto file = getPresetFile (name);

    // A folder of that name is left alone.
    if (file == juce::File() || file.isDirectory())
        return;

    auto preset = getMonoValueTree (channel);
    juce::ValueTree version (versionType);
    version.setProperty (valueProperty, presetVersion, nullptr);
    preset.appendChild (version, nullptr);

    if (const auto xml = preset.createXml())
        writeAtomically (*xml, file);
}

void PresetManager::loadPreset (const juce::String& name, const juce::String& channel)
{
    logger->logMessage ("loadPreset Loading preset: " + name);

    if (name.isEmpty())
        return;

    logger->logMessage ("loadPreset getChildFile");
    const auto file = getPresetFile (name);
    logger->logMessage ("loadPreset after getChildFile");

    if (file == juce::File() || ! file.existsAsFile())
    {
        const auto path = file == juce::File() ? name : file.getFullPathName();
        logger->logMessage ("Preset file " + path + " does not exist");
        return;
    }

    logger->logMessage ("loadPreset XmlDocument");
    const auto xml = readPresetDocument (file);
    logger->logMessage ("loadPreset XmlDocument after");

    if (xml == nullptr)
    {
        logger->logMessage ("Preset file " + file.getFullPathName() + " is not a readable preset");
        return;
    }

    const auto preset = juce::ValueTree::fromXml (*xml);
    logger->logMessage ("loadPreset XmlDocument after fromXml");

    auto state = getStereoValueTree (preset, channel);
    logger->logMessage ("loadPreset XmlDocument after getStereoValueTree");

    StateSanitiser::makeSafe (state, *parameters);
    StateReplacement::replace (*parameters, state);
    logger->logMessage ("loadPreset XmlDocument after replaceState");

    currentPresetName = name;
}

int PresetManager::loadPreviousPreset (const juce::String& channel)
{
    return loadStepped (Step::previous, channel);
}

int PresetManager::loadNextPreset (const juce::String& channel)
{
    return loadStepped (Step::next, channel);
}

int PresetManager::reloadCurrentPreset (const juce::String& channel)
{
    return loadStepped (Step::none, channel);
}

int PresetManager::loadStepped (Step step, const juce::String& channel)
{
    const auto names = getPresetNames();

    if (names.isEmpty())
        return -1;

    auto index = names.indexOf (currentPresetName.toString(), false);

    if (step == Step::previous && --index < 0)
        index = names.size() - 1;
    else if (step == Step::next && ++index > names.size() - 1)
        index = 0;

    loadPreset (names[index], channel);
    return index;
}

//==============================================================================
ChannelValues PresetManager::getChannelValues (const juce::String& channel) const
{
    const auto state = parameters->copyState();
    ChannelValues values;

    for (size_t i = 0; i < ChannelValues::presetOrder().size(); ++i)
    {
        const auto child = state.getChildWithProperty (idProperty, ParameterSet::channelId (ChannelValues::presetOrder()[i], channel));
        values.texts[i] = child.getProperty (valueProperty).toString();
    }

    return values;
}

juce::ValueTree PresetManager::getMonoValueTree (const juce::String& channel) const
{
    const auto values = getChannelValues (channel);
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

juce::ValueTree PresetManager::getStereoValueTree (const juce::ValueTree& preset, const juce::String& channel) const
{
    auto state = parameters->copyState();

    for (const auto* baseId : ChannelValues::presetOrder())
    {
        const auto text = preset.getChildWithProperty (idProperty, juce::String (baseId)).getProperty (valueProperty).toString();
        auto target = state.getChildWithProperty (idProperty, ParameterSet::channelId (baseId, channel));

        if (target.isValid())
            target.setProperty (valueProperty, text, nullptr);
    }

    return state;
}
