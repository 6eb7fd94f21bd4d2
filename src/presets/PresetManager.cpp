#include "PresetManager.h"

#include "AudioPluginAudioProcessor.h"
#include "SafeXmlParser.h"
#include "StateReplacement.h"
#include "StateSanitiser.h"

#include <cerrno>
#include <cstring>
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
    // read, or a huge one, is refused like a malformed one. Without a document,
    // problem says why, as the end of a sentence for the user.
    std::unique_ptr<juce::XmlElement> readPresetDocument (const juce::File& file, juce::String& problem)
    {
        if (! isRegularFile (file))
        {
            problem = "it is not a plain file.";
            return nullptr;
        }

        juce::FileInputStream in (file);

        if (! in.openedOk())
        {
            problem = "it cannot be read (" + in.getStatus().getErrorMessage() + ").";
            return nullptr;
        }

        juce::MemoryBlock data;
        in.readIntoMemoryBlock (data, SafeXmlParser::maximumBytes + 1);
        auto document = PresetManager::parsePresetData (data);

        if (document == nullptr)
            problem = data.getSize() > (size_t) SafeXmlParser::maximumBytes ? "it is larger than a preset can be."
                                                                             : "it is damaged or not a preset.";

        return document;
    }

    // What a failed save or load says: the preset's file, or its name when it
    // has no file, what did not happen, and why.
    juce::Result presetFailure (const juce::String& name, const juce::File& file, const char* notDone,
                                const juce::String& reason)
    {
        const auto where = file == juce::File() ? "\"" + name + "\"" : file.getFullPathName();
        return juce::Result::fail ("The preset " + where + " was not " + notDone + ": " + reason);
    }

    const char* const nameOutsideFolder = "a preset name cannot name another folder.";

    // The system's own words for the last failed call, e.g. "Permission denied".
    juce::String lastSystemError()
    {
        return juce::String (std::strerror (errno));
    }

    // Written under a name that is never listed as a preset, then renamed over
    // the preset, so that the preset file is always either the old or the new one.
    juce::Result writeAtomically (const juce::XmlElement& xml, const juce::File& target)
    {
        const auto folder = target.getParentDirectory();

        if (! folder.isDirectory())
        {
            if (const auto created = folder.createDirectory(); created.failed())
                return created;
        }

        juce::TemporaryFile temporary (target, folder.getNonexistentChildFile ("." + target.getFileNameWithoutExtension(),
                                                                               ".saving", false));

        juce::MemoryOutputStream text;
        xml.writeTo (text);

        {
            juce::FileOutputStream out (temporary.getFile());

            if (! out.openedOk())
                return out.getStatus();

            out.write (text.getData(), text.getDataSize());
            out.flush();

            if (out.getStatus().failed())
                return out.getStatus();
        }

        // A write cut short by a full disk is not reported as an error by the
        // stream: only the size tells.
        if (temporary.getFile().getSize() != (juce::int64) text.getDataSize())
            return juce::Result::fail ("the disk is full (" + juce::String (temporary.getFile().getSize()) + " of "
                                       + juce::String (text.getDataSize()) + " bytes written)");

        if (! temporary.overwriteTargetFileWithTemporary())
            return juce::Result::fail (lastSystemError());

        return juce::Result::ok();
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
   #if JUCE_LINUX || JUCE_BSD
    // Here the common documents folder is /opt, which only root may write:
    // presets are the user's own data, where the desktop keeps such data.
    const auto dataHome = juce::SystemStats::getEnvironmentVariable ("XDG_DATA_HOME", {});
    const auto base = juce::File::isAbsolutePath (dataHome)
                          ? juce::File (dataHome)
                          : juce::File::getSpecialLocation (juce::File::userHomeDirectory).getChildFile (".local/share");
   #else
    const auto base = juce::File::getSpecialLocation (juce::File::commonDocumentsDirectory);
   #endif

    return base.getChildFile ("Tamberlyn_Audio").getChildFile ("Vostrel_TQ9_Control");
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

    // By name, ignoring case, as a Windows folder lists them, so that every
    // platform steps through them alike; names that differ only in case keep
    // one order too.
    std::sort (names.begin(), names.end(), [] (const juce::String& a, const juce::String& b)
    {
        const auto ignoringCase = a.compareIgnoreCase (b);
        return ignoringCase != 0 ? ignoringCase < 0 : a.compare (b) < 0;
    });

    return names;
}

juce::Result PresetManager::savePreset (const juce::String& name, const juce::String& channel)
{
    const auto file = getPresetFile (name);
    const auto refuse = [&] (const juce::String& reason) { return presetFailure (name, file, "saved", reason); };

    if (name.isEmpty())
        return refuse ("a preset needs a name.");

    if (file == juce::File())
        return refuse (nameOutsideFolder);

    // A folder of that name is left alone.
    if (file.isDirectory())
        return refuse ("a folder of that name is in the way.");

    auto preset = getMonoValueTree (channel);
    juce::ValueTree version (versionType);
    version.setProperty (valueProperty, presetVersion, nullptr);
    preset.appendChild (version, nullptr);

    const auto xml = preset.createXml();

    if (xml == nullptr)
        return refuse ("the values could not be written.");

    if (const auto written = writeAtomically (*xml, file); written.failed())
        return refuse (written.getErrorMessage() + ".");

    currentPresetName = name;
    return juce::Result::ok();
}

juce::Result PresetManager::loadPreset (const juce::String& name, const juce::String& channel)
{
    logger->logMessage ("loadPreset Loading preset: " + name);

    if (name.isEmpty())
        return juce::Result::ok();

    logger->logMessage ("loadPreset getChildFile");
    const auto file = getPresetFile (name);
    logger->logMessage ("loadPreset after getChildFile");
    const auto refuse = [&] (const juce::String& reason) { return presetFailure (name, file, "loaded", reason); };

    if (file == juce::File() || ! file.existsAsFile())
    {
        const auto path = file == juce::File() ? name : file.getFullPathName();
        logger->logMessage ("Preset file " + path + " does not exist");
        return refuse (file == juce::File() ? nameOutsideFolder : "the file does not exist.");
    }

    logger->logMessage ("loadPreset XmlDocument");
    juce::String problem;
    const auto xml = readPresetDocument (file, problem);
    logger->logMessage ("loadPreset XmlDocument after");

    if (xml == nullptr)
    {
        logger->logMessage ("Preset file " + file.getFullPathName() + " is not a readable preset");
        return refuse (problem);
    }

    applyPreset (*xml, channel);
    // The steps applying takes, in their order: lines carry no time, so the
    // log reads as if each were written when its step ended.
    logger->logMessage ("loadPreset XmlDocument after fromXml");
    logger->logMessage ("loadPreset XmlDocument after getStereoValueTree");
    logger->logMessage ("loadPreset XmlDocument after replaceState");

    currentPresetName = name;
    return juce::Result::ok();
}

std::unique_ptr<juce::XmlElement> PresetManager::parsePresetData (const juce::MemoryBlock& data)
{
    if (data.getSize() > (size_t) SafeXmlParser::maximumBytes)
        return nullptr;

    return SafeXmlParser::parse (decodeText (data));
}

void PresetManager::applyPreset (const juce::XmlElement& document, const juce::String& channel)
{
    auto state = getStereoValueTree (juce::ValueTree::fromXml (document), channel);
    StateSanitiser::makeSafe (state, *parameters);
    StateReplacement::replace (*parameters, state);
}

juce::Result PresetManager::loadPreviousPreset (const juce::String& channel)
{
    return loadStepped (Step::previous, channel);
}

juce::Result PresetManager::loadNextPreset (const juce::String& channel)
{
    return loadStepped (Step::next, channel);
}

juce::Result PresetManager::reloadCurrentPreset (const juce::String& channel)
{
    return loadStepped (Step::none, channel);
}

juce::Result PresetManager::loadStepped (Step step, const juce::String& channel)
{
    const auto names = getPresetNames();

    if (names.isEmpty())
        return juce::Result::ok();

    const auto current = names.indexOf (currentPresetName.toString(), false);

    // An unlisted current preset has the empty name: nothing is reloaded.
    if (step == Step::none)
        return loadPreset (names[current], channel);

    // One unreadable file must not stop the stepping, so it is passed over. The
    // loaded preset comes last, as a step from the only preset has always reloaded it.
    const auto offset = step == Step::next ? 1 : names.size() - 1;
    auto index = current >= 0 ? current : (step == Step::next ? names.size() - 1 : 0);
    juce::StringArray passedOver;

    for (auto candidates = names.size(); --candidates >= 0;)
    {
        index = (index + offset) % names.size();
        const auto loaded = loadPreset (names[index], channel);

        if (loaded.wasOk())
            break;

        passedOver.add (loaded.getErrorMessage());
    }

    return passedOver.isEmpty() ? juce::Result::ok() : juce::Result::fail (passedOver.joinIntoString ("\n"));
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
