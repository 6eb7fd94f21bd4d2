/*
 * Turns one parsed command into calls on the processor and the preset store, and hands back an
 * Outcome holding the exit code, the output and the reasons for a failure. The verb picks the
 * handler in run. Setting values, loading a preset and applying a document may leave writes in the
 * link's queue, so their success asks the caller to wait; the other commands are complete on
 * return. Commands on presets share one store, and those that need an existing preset look it up
 * first, so that a wrong name is answered with the closest ones.
 */
#include "CommandRunner.h"

#include "ParameterGesture.h"
#include "PresetLog.h"
#include "PresetManager.h"
#include "SafeXmlParser.h"
#include "ValueText.h"

namespace
{
    using Verb = CliCommand::Verb;
    using Outcome = CommandRunner::Outcome;

    // Takes the reason without a line end and adds it here, since err holds one reason a line.
    // Nothing is awaited after a failure.
    Outcome failure (const juce::String& reason)
    {
        return { ExitCode::failed, {}, reason + "\n", false };
    }

    // The exit code is provisional: CommandService replaces this outcome with a refusal when the
    // queue does not empty by the deadline or the link is no longer connected.
    Outcome writesStarted()
    {
        return { ExitCode::done, {}, {}, true };
    }
}

CommandRunner::Folders CommandRunner::defaultFolders()
{
    return { PresetManager::getDefaultPresetFolder(), PresetLog::getDefaultFolder() };
}

CommandRunner::CommandRunner (AudioPluginAudioProcessor& processorToUse, Folders foldersToUse)
    : processor (processorToUse),
      folders (std::move (foldersToUse))
{
}

// Defined here, where PresetManager is a complete type; the header only declares it, and the
// unique_ptr holding it could not be destroyed there.
CommandRunner::~CommandRunner() = default;

// Text that does not parse and a document with another root tag both give nullptr. Only the root
// tag is compared; what lies below it is left to whoever applies the document.
std::unique_ptr<juce::XmlElement> CommandRunner::parseStateDocument (const juce::String& text)
{
    auto document = SafeXmlParser::parse (text);

    if (document == nullptr || ! document->hasTagName (AudioPluginAudioProcessor::stateType))
        return nullptr;

    return document;
}

CommandRunner::Outcome CommandRunner::run (const CliCommand& command)
{
    JUCE_ASSERT_MESSAGE_THREAD

    switch (command.verb)
    {
        case Verb::get:        return get (command);
        case Verb::set:        return set (command);
        case Verb::loadPreset: return loadPreset (command);
        case Verb::savePreset: return savePreset (command);
        case Verb::dump:       return dump();
        case Verb::apply:      return apply (command);
        case Verb::listPresets:  return listPresets (command.json);
        case Verb::importPreset: return importPresets (command);
        case Verb::exportPreset: return exportPreset (command);
        case Verb::renamePreset: return renamePreset (command);
        case Verb::deletePreset: return deletePreset (command);
        // Named one by one instead of under a default, so that a compiler can warn when a new verb
        // has no case. They leave the switch and end in the usage error below.
        case Verb::list:
        case Verb::help:
        case Verb::version:    break;
    }

    return { ExitCode::usage, {}, "that command works on no open unit\n", false };
}

//==============================================================================
CommandRunner::Outcome CommandRunner::get (const CliCommand& command)
{
    // No ids given means every parameter.
    const auto& ids = command.ids.isEmpty() ? ParameterSet::allIds() : command.ids;
    auto* values = new juce::DynamicObject();
    // The var shares ownership of the object by reference count, so the early return for an
    // unknown id frees it along with the entries made so far.
    const juce::var document (values);
    Outcome outcome;

    for (auto& id : ids)
    {
        auto* parameter = processor.parameters.getParameter (id);

        if (parameter == nullptr)
            return failure ("unknown parameter \"" + id + "\"");

        const auto text = ValueText::show (*parameter);
        auto* entry = new juce::DynamicObject();
        // A parameter holds its value as 0 to 1, and this turns it into the real one: on a linear
        // range of 0 to 10, 0.5 is reported as 5. JSON carries this number beside the text; the
        // plain output has the text alone.
        entry->setProperty ("value", parameter->convertFrom0to1 (parameter->getValue()));
        entry->setProperty ("text", text);
        values->setProperty (id, juce::var (entry));

        if (! command.json)
            outcome.out << id << "=" << text << "\n";
    }

    if (command.json)
        outcome.out << juce::JSON::toString (document, true) << "\n";

    return outcome;
}

CommandRunner::Outcome CommandRunner::set (const CliCommand& command)
{
    // Each value as one gesture, as a knob's move: the processor sends it,
    // and a new mode has the right channel follow the left.
    for (auto& setting : command.settings)
    {
        auto* parameter = processor.parameters.getParameter (setting.id);

        if (parameter == nullptr)
            return failure ("unknown parameter \"" + setting.id + "\"");

        // The reverse of the conversion in get: the command carries the real value, the gesture
        // takes 0 to 1. Settings are made in the order given, so the last one wins if an id comes
        // twice.
        ParameterGesture::make (*parameter, parameter->convertTo0to1 (setting.value));
    }

    return writesStarted();
}

PresetManager& CommandRunner::presetStore()
{
    if (presets == nullptr)
        presets = std::make_unique<PresetManager> (processor.parameters, folders.presets, folders.logs);

    return *presets;
}

CommandRunner::Outcome CommandRunner::loadPreset (const CliCommand& command)
{
    if (const auto missing = describeMissingPreset (command.presetName); missing.isNotEmpty())
        return failure (missing);

    auto& link = processor.controlThread;

    // As the channel's preset box does: the preset goes in whole, then the
    // channel goes to the unit, paced.
    link.holdSendingOnThisThread();
    // The channel is sent by the loop further down, so sending from this thread is held while the
    // preset goes in. It resumes before the result is looked at, so that a failed load does not
    // leave it held.
    const auto loaded = presetStore().loadPreset (command.presetName, command.channel);
    link.resumeSending();

    if (loaded.failed())
        return failure (loaded.getErrorMessage());

    // The callback is empty unless someone has set it, and calling an empty std::function throws.
    // The name is taken from the store, not the command, because a preset is found in any case
    // while the box needs the name as listed.
    if (processor.onPresetLoadedByCommand != nullptr)
        processor.onPresetLoadedByCommand (command.channel, presetStore().getCurrentPresetName().toString());

    for (auto& control : ParameterSet::channelControls())
    {
        // Each control is sent whether or not the preset changed it. The raw value is the real
        // one, not 0 to 1, and its pointer is null for an unknown id, so channelId must yield the
        // id of an existing parameter.
        const auto id = ParameterSet::channelId (control.prefix, command.channel);
        link.sendParameter (id, processor.parameters.getRawParameterValue (id)->load(), HidControlThread::bulkSendDelayMs);
    }

    return writesStarted();
}

CommandRunner::Outcome CommandRunner::savePreset (const CliCommand& command)
{
    // This reference hides the member of the same name, which is null until presetStore has run
    // once.
    auto& presets = presetStore();

    // Where the window would ask, a script must say so: a name taken, in any
    // case, is replaced only with --force.
    if (! command.force)
        if (const auto existing = presets.findPreset (command.presetName); existing.isNotEmpty())
            return failure ("the preset \"" + existing + "\" exists already; --force replaces it, and the old file goes to the trash");

    // The store gets the same rule as the check above, which is there to give a reason that
    // mentions --force.
    const auto saved = presets.savePreset (command.presetName, command.channel,
                                           command.force ? PresetManager::Existing::replace : PresetManager::Existing::refuse);
    return saved.wasOk() ? Outcome() : failure (saved.getErrorMessage());
}

CommandRunner::Outcome CommandRunner::dump()
{
    juce::MemoryBlock data;
    // The settings pass through the same bytes a host would save and are read back as XML, so the
    // output shows what a saved state holds.
    processor.getStateInformation (data);
    const auto document = AudioPluginAudioProcessor::readStateXml (data.getData(), (int) data.getSize());

    if (document == nullptr)
        return failure ("the settings could not be written out");

    return { ExitCode::done, document->toString(), {}, false };
}

CommandRunner::Outcome CommandRunner::apply (const CliCommand& command)
{
    // Parsed before anything is touched, so a bad document leaves the settings as they were. The
    // command's file serves only to name the document in the message.
    auto document = parseStateDocument (command.document);

    if (document == nullptr)
        return failure ((command.file != juce::File() ? command.file.getFullPathName() : juce::String ("the document"))
                        + " is not a state document of this program");

    // One step of the history, as a change on screen: undo takes it back, and
    // it changes the settings alone, never the unit this instance works on
    // nor whether it reconnects at its next start.
    processor.applyState (*document);

    return writesStarted();
}

//==============================================================================
juce::String CommandRunner::describeMissingPreset (const juce::String& name)
{
    // Callers use the result as a guard: empty means go on, anything else is the reason to fail
    // with.
    auto& presets = presetStore();

    if (presets.findPreset (name).isNotEmpty())
        return {};

    const auto closest = presets.findClosestNames (name);
    juce::String text ("no preset \"" + name + "\"");

    // The separator closes one quote and opens the next, so the outer quotes are added here. Asked
    // for Warm, with Warmth and Swarm as the closest, the text reads: no preset "Warm": the
    // closest are "Warmth", "Swarm".
    if (! closest.isEmpty())
        text << (closest.size() == 1 ? ": the closest is \"" : ": the closest are \"")
             << closest.joinIntoString ("\", \"") << "\"";

    return text;
}

CommandRunner::Outcome CommandRunner::listPresets (bool json)
{
    auto& presets = presetStore();
    juce::Array<juce::var> entries;
    Outcome outcome;

    for (const auto& name : presets.getPresetNames())
    {
        // The file's last change, in UTC, as a file manager sorts by it.
        const auto file = presets.getPresetFolder().getChildFile (name + "." + presets.getPresetExtension());
        auto* entry = new juce::DynamicObject();
        entry->setProperty ("name", name);
        entry->setProperty ("modified", file.getLastModificationTime().toISO8601 (true));
        entries.add (juce::var (entry));

        if (! json)
            outcome.out << name << "\n";
    }

    // Without presets this still prints an empty array, so a script gets valid JSON; the plain
    // list prints nothing.
    if (json)
        outcome.out << juce::JSON::toString (entries, true) << "\n";

    return outcome;
}

CommandRunner::Outcome CommandRunner::importPresets (const CliCommand& command)
{
    auto& presets = presetStore();
    Outcome outcome;

    // Each file on its own, as a drop on the window: those that are fine are imported.
    for (const auto& file : command.presetFiles)
    {
        const auto name = PresetManager::getPresetName (file);
        auto imported = juce::Result::ok();

        if (const auto existing = presets.findPreset (name); existing.isNotEmpty() && ! command.force)
            imported = juce::Result::fail (file.getFullPathName() + " was not imported: the preset \"" + existing
                                           + "\" exists already; --force replaces it, and the old file goes to the trash");
        else
            imported = presets.importPreset (file, command.force ? PresetManager::Existing::replace
                                                                 : PresetManager::Existing::refuse);

        // One failure sets the exit code for the whole command, but the loop goes on. With three
        // files and only the second one's name taken, the first and third are still tried, err
        // gets one line and the command fails.
        if (imported.failed())
        {
            outcome.exitCode = ExitCode::failed;
            outcome.err << imported.getErrorMessage() << "\n";
        }
    }

    return outcome;
}

CommandRunner::Outcome CommandRunner::exportPreset (const CliCommand& command)
{
    auto& presets = presetStore();

    if (const auto missing = describeMissingPreset (command.presetName); missing.isNotEmpty())
        return failure (missing);

    if (command.presetOnStdout)
    {
        // Collected in memory first, so that an export failing midway returns its reason and no
        // partial text.
        juce::MemoryOutputStream copy;

        if (const auto exported = presets.exportPreset (command.presetName, copy); exported.failed())
            return failure (exported.getErrorMessage());

        // Text as the file holds it, in whichever encoding its mark says.
        return { ExitCode::done, juce::String::createStringFromData (copy.getData(), (int) copy.getDataSize()), {}, false };
    }

    // Only an export to a file can replace something, so --force matters here and not for standard
    // output.
    if (command.file.exists() && ! command.force)
        return failure (command.file.getFullPathName() + " exists already; --force replaces it");

    const auto exported = presets.exportPreset (command.presetName, command.file);
    return exported.wasOk() ? Outcome() : failure (exported.getErrorMessage());
}

CommandRunner::Outcome CommandRunner::renamePreset (const CliCommand& command)
{
    if (const auto missing = describeMissingPreset (command.presetName); missing.isNotEmpty())
        return failure (missing);

    // As the window renames: a name another preset has, in any case, is refused.
    const auto renamed = presetStore().renamePreset (command.presetName, command.newPresetName);
    return renamed.wasOk() ? Outcome() : failure (renamed.getErrorMessage());
}

// Neither this nor renaming consults --force.
CommandRunner::Outcome CommandRunner::deletePreset (const CliCommand& command)
{
    if (const auto missing = describeMissingPreset (command.presetName); missing.isNotEmpty())
        return failure (missing);

    // To the trash, as the window's Delete does; without a trash, nothing is deleted.
    const auto deleted = presetStore().deletePreset (command.presetName);
    return deleted.wasOk() ? Outcome() : failure (deleted.getErrorMessage());
}
