/*
 * Turns operations on a preset's name into checked changes to the preset folder and to one
 * channel's values. Names are resolved against a fresh listing that ignores case, and a store does
 * the file work once the checks have passed. Saving reads the channel's values out of the
 * parameter state and writes them as a file; loading reads a file, builds a safe whole state from
 * it and installs that. The current preset's name is shared by saving, renaming, deleting,
 * importing, loading and stepping, and changes only after the file or state work has succeeded, so
 * a refused operation leaves it alone.
 */
#include "PresetManager.h"

#include "PresetDocument.h"
#include "PresetNames.h"
#include "StateReplacement.h"

namespace
{
    // What a failed save, load, rename, deletion, export or import says: the
    // preset's file, or its name when it has no file, what did not happen, and why.
    juce::Result presetFailure (const juce::String& name, const juce::File& file, const char* notDone,
                                const juce::String& reason)
    {
        // An empty juce::File means the name led to no file, or the caller passed {} because the
        // name itself is the problem. The message then reads: The preset "Warm" was not saved: ...
        const auto where = file == juce::File() ? "\"" + name + "\"" : file.getFullPathName();
        return juce::Result::fail ("The preset " + where + " was not " + notDone + ": " + reason);
    }

    const char* const nameOutsideFolder = "a preset name cannot name another folder.";

    // The bytes of a preset to export: only a file in the folder that reads as a preset is copied.
    juce::Result readForExport (const juce::String& name, const juce::File& file, juce::MemoryBlock& data)
    {
        // Caught before reading, so that the user hears about the name and not about an unreadable
        // file.
        if (file == juce::File())
            return presetFailure (name, file, "exported", nameOutsideFolder);

        juce::String problem;

        // The parsed document serves as a check and is dropped; data keeps the file's own bytes,
        // which are what gets exported, unchanged.
        if (PresetDocument::read (file, problem, data) == nullptr)
            return presetFailure (name, file, "exported", problem);

        return juce::Result::ok();
    }

    // Why a name is refused when another preset has it already, in any case.
    juce::String nameTaken (const juce::String& existing)
    {
        return "a preset named \"" + existing + "\" is already in the preset folder.";
    }
}

//==============================================================================
PresetManager::PresetManager (juce::AudioProcessorValueTreeState& parameterState,
                              const juce::File& folder,
                              const juce::File& logFolder)
    : store (folder),
      parameters (&parameterState),
      logger (PresetLog::create (logFolder))
{
}

juce::Result PresetManager::checkPresetName (const juce::String& name) const
{
    return PresetNames::check (name);
}

//==============================================================================
juce::StringArray PresetManager::getPresetNames() const
{
    // Nothing is cached here: each call asks the store again, so a result held by a caller can be
    // out of date after a save, rename or deletion.
    auto names = store.listNames();
    PresetNames::sort (names);
    return names;
}

juce::String PresetManager::findPreset (const juce::String& name) const
{
    return PresetNames::find (getPresetNames(), name);
}

juce::File PresetManager::findPresetFile (const juce::String& name) const
{
    const auto listed = findPreset (name);
    // An unlisted name still gets the file it would have, so that callers can name its path when
    // they report it missing. An empty result means the name is outside the folder, and callers
    // test for that first.
    return store.getFile (listed.isNotEmpty() ? listed : name);
}

juce::Array<juce::File> PresetManager::findFilesOfName (const juce::String& name) const
{
    juce::Array<juce::File> files;

    // With "Warm" and "WARM" both listed, "warm" gives both files, where findPreset would give
    // one.
    for (const auto& listed : PresetNames::findAll (getPresetNames(), name))
        files.add (store.getFile (listed));

    return files;
}

juce::Result PresetManager::savePreset (const juce::String& name, const juce::String& channel, Existing existing)
{
    if (const auto checked = checkPresetName (name); checked.failed())
        return presetFailure (name, {}, "saved", checked.getErrorMessage());

    // The file comes from the name as typed, not as listed: saving "warm" over "Warm" writes to
    // warm's file, and Warm's is among those replaced.
    const auto file = store.getFile (name);
    const auto refuse = [&] (const juce::String& reason) { return presetFailure (name, file, "saved", reason); };

    if (file == juce::File())
        return refuse (nameOutsideFolder);

    // A folder of that name is left alone.
    if (file.isDirectory())
        return refuse ("a folder of that name is in the way.");

    const auto replaced = findFilesOfName (name);

    // The message shows the listed spelling, which can differ in case from the one asked for.
    if (! replaced.isEmpty() && existing == Existing::refuse)
        return presetFailure (name, {}, "saved", nameTaken (findPreset (name)));

    // The bytes are complete before the store touches a file, so values that cannot be written
    // cost no existing preset.
    const auto bytes = PresetDocument::createFile (getChannelValues (channel));

    if (bytes.isEmpty())
        return refuse ("the values could not be written.");

    // The new file takes the name as given.
    if (const auto written = PresetStore::writeReplacing (bytes, file, replaced); written.failed())
        return refuse (written.getErrorMessage());

    currentPresetName = name;
    return juce::Result::ok();
}

juce::Result PresetManager::renamePreset (const juce::String& nameInAnyCase, const juce::String& newName)
{
    const auto file = findPresetFile (nameInAnyCase);
    // From here on name is the spelling of the file found, which the exact comparisons below, with
    // listed names and with the current preset, depend on.
    const auto name = file == juce::File() ? nameInAnyCase : getPresetName (file);
    const auto refuse = [&] (const juce::String& reason) { return presetFailure (name, file, "renamed", reason); };

    if (file == juce::File() || ! file.existsAsFile())
        return refuse (file == juce::File() ? nameOutsideFolder : "the file does not exist.");

    if (const auto checked = checkPresetName (newName); checked.failed())
        return refuse (checked.getErrorMessage());

    // Only an exact match ends here; a change of case goes on to a real rename.
    if (newName == name)
        return juce::Result::ok();

    // Names that differ only in case are one file on Windows and macOS, so
    // another preset's name in any case is taken; this preset's own is not.
    const auto target = store.getFile (newName);

    // The comparison with name is exact on purpose. Renaming "Warm" to "WARM" finds "Warm" itself
    // and goes on, but a separate "warm" beside it is another preset and refuses the rename.
    for (const auto& existing : PresetNames::findAll (getPresetNames(), newName))
        if (existing != name)
            return refuse (nameTaken (existing));

    // Catches something at the target that the listing did not give. A change of case is exempt,
    // because where file names ignore case the target is the preset's own file and so exists
    // already.
    if (target.exists() && PresetNames::compare (newName, name) != 0)
        return refuse ("\"" + target.getFileName() + "\" is already in the preset folder.");

    if (const auto renamed = PresetStore::rename (file, target); renamed.failed())
        return refuse (renamed.getErrorMessage());

    // currentPresetName is a juce::Value, so assigning a different name also notifies its
    // listeners.
    if (currentPresetName.toString() == name)
        currentPresetName = newName;

    return juce::Result::ok();
}

juce::Result PresetManager::deletePreset (const juce::String& nameInAnyCase)
{
    const auto file = findPresetFile (nameInAnyCase);
    const auto name = file == juce::File() ? nameInAnyCase : getPresetName (file);
    const auto refuse = [&] (const juce::String& reason) { return presetFailure (name, file, "deleted", reason); };

    if (file == juce::File() || ! file.existsAsFile())
        return refuse (file == juce::File() ? nameOutsideFolder : "the file does not exist.");

    // The trash's message comes without a full stop, since the sentence goes on after it.
    if (const auto trashed = PresetStore::moveToTrash (file); trashed.failed())
        return refuse (trashed.getErrorMessage() + ", so nothing was deleted.");

    // An empty name is how "no current preset" is stored; a later reload then does nothing, and a
    // step starts from an end of the list.
    if (currentPresetName.toString() == name)
        currentPresetName = juce::String();

    return juce::Result::ok();
}

juce::Result PresetManager::exportPreset (const juce::String& name, const juce::File& destination)
{
    const auto file = findPresetFile (name);
    const auto refuse = [&] (const juce::String& reason) { return presetFailure (name, file, "exported", reason); };
    juce::MemoryBlock data;

    // The failure is already a whole sentence, so it is returned as it is; passing it to refuse
    // would wrap it a second time.
    if (const auto read = readForExport (name, file, data); read.failed())
        return read;

    if (destination.isDirectory())
        return refuse ("a folder is in the way at " + destination.getFullPathName() + ".");

    // A copy goes into a folder that is there: a mistyped path makes none.
    if (! destination.getParentDirectory().isDirectory())
        return refuse ("there is no folder " + destination.getParentDirectory().getFullPathName() + ".");

    if (const auto written = PresetStore::write (data, destination); written.failed())
        return refuse ("it could not be written to " + destination.getFullPathName() + " (" + written.getErrorMessage() + ").");

    return juce::Result::ok();
}

juce::Result PresetManager::exportPreset (const juce::String& name, juce::OutputStream& destination)
{
    const auto file = findPresetFile (name);
    juce::MemoryBlock data;

    if (const auto read = readForExport (name, file, data); read.failed())
        return read;

    // The whole file has been read and checked by now, so an unreadable preset has put no bytes in
    // the stream.
    if (! destination.write (data.getData(), data.getSize()))
        return presetFailure (name, file, "exported", "it could not be written out.");

    // Pushes out what the stream may still be buffering before success is reported.
    destination.flush();
    return juce::Result::ok();
}

juce::Result PresetManager::importPreset (const juce::File& file, Existing existing, const juce::String& asName)
{
    // The name is settled first because the checks and messages below all use it, while the
    // messages give the path of the file being imported.
    const auto name = asName.isNotEmpty() ? asName : getPresetName (file);
    const auto refuse = [&] (const juce::String& reason) { return presetFailure (name, file, "imported", reason); };

    if (const auto checked = checkPresetName (name); checked.failed())
        return refuse (checked.getErrorMessage());

    // Ignoring case, as renaming does: on Windows and macOS the two would be one file.
    const auto replaced = findFilesOfName (name);

    if (! replaced.isEmpty() && existing == Existing::refuse)
        return refuse (nameTaken (findPreset (name)));

    const auto target = store.getFile (name);

    if (target == juce::File())
        return refuse (nameOutsideFolder);

    // What stands at the target may go only if it is one of the presets being replaced. juce::File
    // ignores case in comparisons on Windows and macOS, so there "Warm" in the list covers a
    // target of "warm".
    if (target.exists() && ! replaced.contains (target))
        return refuse ("\"" + target.getFileName() + "\" is already in the preset folder.");

    juce::String problem;
    juce::MemoryBlock data;
    // Unlike an export, an import does not pass on the bytes in data: the file is written anew
    // from the values below.
    const auto document = PresetDocument::read (file, problem, data);

    if (document == nullptr)
        return refuse (problem);

    // What a load would install is what is written: values that are no numbers
    // or out of range never reach the folder. Both channels have the same
    // ranges, so either serves.
    const juce::String channel (ParameterSet::sideName (ParameterSet::Side::left));
    // This only builds a tree from the parameters; nothing is installed, so importing does not
    // change the sound.
    const auto safeState = PresetDocument::createSafeState (*document, channel, *parameters);
    const auto bytes = PresetDocument::createFile (PresetDocument::getValues (safeState, channel));

    if (bytes.isEmpty())
        return refuse ("the values could not be written.");

    if (const auto written = PresetStore::writeReplacing (bytes, target, replaced); written.failed())
        return refuse ("it could not be written to " + target.getFullPathName() + ": " + written.getErrorMessage());

    // A current preset replaced keeps being current under the name it has now.
    if (! replaced.isEmpty() && PresetNames::compare (currentPresetName.toString(), name) == 0)
        currentPresetName = name;

    return juce::Result::ok();
}

// Looks at the contents alone: whether the name is allowed or taken is left to importPreset. The
// failure says "imported" so that both word it alike.
juce::Result PresetManager::checkPresetFile (const juce::File& file) const
{
    juce::String problem;
    juce::MemoryBlock data;

    if (PresetDocument::read (file, problem, data) == nullptr)
        return presetFailure (getPresetName (file), file, "imported", problem);

    return juce::Result::ok();
}

juce::String PresetManager::getFreeName (const juce::String& name) const
{
    // One listing serves every candidate, which saves reading the folder again for each number
    // tried.
    const auto listed = getPresetNames();

    return PresetNames::findFreeName (name, [&] (const juce::String& candidate)
    {
        // The listing finds a candidate in any case, and exists() also finds something in the
        // folder that is not listed. With "warm 2" listed, "Warm" gives "Warm 3".
        return PresetNames::find (listed, candidate).isNotEmpty() || store.getFile (candidate).exists();
    });
}

juce::StringArray PresetManager::findClosestNames (const juce::String& name, int maximum) const
{
    return PresetNames::findClosest (getPresetNames(), name, maximum);
}

juce::Result PresetManager::loadPreset (const juce::String& name, const juce::String& channel)
{
    logger->logMessage ("loadPreset Loading preset: " + name);

    // Counts as success, which reloading relies on when the current preset is not listed.
    if (name.isEmpty())
        return juce::Result::ok();

    logger->logMessage ("loadPreset getChildFile");
    const auto file = findPresetFile (name);
    logger->logMessage ("loadPreset after getChildFile");
    const auto refuse = [&] (const juce::String& reason) { return presetFailure (name, file, "loaded", reason); };

    // The empty file is tested first because it has no path to log or to report.
    if (file == juce::File() || ! file.existsAsFile())
    {
        const auto path = file == juce::File() ? name : file.getFullPathName();
        logger->logMessage ("Preset file " + path + " does not exist");
        return refuse (file == juce::File() ? nameOutsideFolder : "the file does not exist.");
    }

    logger->logMessage ("loadPreset XmlDocument");
    juce::String problem;
    juce::MemoryBlock data;
    // Reading ends before anything is applied, so each refusal up to here leaves both the
    // parameters and the current name untouched.
    const auto xml = PresetDocument::read (file, problem, data);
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

    // As listed, whatever the case asked for.
    currentPresetName = getPresetName (file);
    return juce::Result::ok();
}

std::unique_ptr<juce::XmlElement> PresetManager::parsePresetData (const juce::MemoryBlock& data)
{
    return PresetDocument::parse (data);
}

void PresetManager::applyPreset (const juce::XmlElement& document, const juce::String& channel)
{
    // The safe state is a whole one, built from the present parameters with only this channel's
    // values exchanged, so replacing everything keeps the other channel as it is.
    StateReplacement::replace (*parameters, PresetDocument::createSafeState (document, channel, *parameters));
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

    // Also keeps the remainders below from dividing by zero.
    if (names.isEmpty())
        return juce::Result::ok();

    // The search is case-sensitive (false means case is not ignored), so of "Warm" and "warm" the
    // right one is found. It gives -1 when the current preset is not listed, and names[-1] is then
    // an empty string.
    const auto current = names.indexOf (currentPresetName.toString(), false);

    // An unlisted current preset has the empty name: nothing is reloaded.
    if (step == Step::none)
        return loadPreset (names[current], channel);

    // One unreadable file must not stop the stepping, so it is passed over. The
    // loaded preset comes last, as a step from the only preset has always reloaded it.
    const auto offset = step == Step::next ? 1 : names.size() - 1;
    // Adding size - 1 and taking the remainder steps back by one without going negative. With four
    // names and current 1, next tries 2, 3, 0, 1 and previous 0, 3, 2, 1. Unlisted, next starts
    // from 3 and so tries 0 first, and previous starts from 0 and tries 3 first.
    auto index = current >= 0 ? current : (step == Step::next ? names.size() - 1 : 0);
    juce::StringArray passedOver;

    // As many tries as there are names, so each is tried once at most and the loop ends even if
    // none loads.
    for (auto candidates = names.size(); --candidates >= 0;)
    {
        index = (index + offset) % names.size();
        // A failed load leaves the current name alone, so the position is kept in index and not
        // looked up again.
        const auto loaded = loadPreset (names[index], channel);

        if (loaded.wasOk())
            break;

        passedOver.add (loaded.getErrorMessage());
    }

    // A failure here does not mean that nothing was loaded: one preset passed over is enough for
    // it, even if the next one was installed.
    return passedOver.isEmpty() ? juce::Result::ok() : juce::Result::fail (passedOver.joinIntoString ("\n"));
}

//==============================================================================
ChannelValues PresetManager::getChannelValues (const juce::String& channel) const
{
    return PresetDocument::getValues (parameters->copyState(), channel);
}

juce::ValueTree PresetManager::getMonoValueTree (const juce::String& channel) const
{
    return PresetDocument::createTree (getChannelValues (channel));
}

juce::ValueTree PresetManager::getStereoValueTree (const juce::ValueTree& preset, const juce::String& channel) const
{
    // Copies of a juce::ValueTree share their contents, so the preset's values go into
    // copyState()'s separate tree and not into the live one.
    return PresetDocument::withPresetValues (parameters->copyState(), preset, channel);
}
