#pragma once

#include "ChannelValues.h"
#include "PresetLog.h"
#include "PresetStore.h"

#include <juce_audio_processors/juce_audio_processors.h>

//==============================================================================
/**
    The presets of one channel panel: named presets of one channel's 17
    values, kept as files in a folder shared by every user of the machine
    (a PresetStore), their names as PresetNames allows and their documents as
    PresetDocument reads them. This class saves the channel's values, installs
    a preset's values on the channel and keeps the current preset, logging
    each load.

    A preset file is untrusted input: a file that cannot be read as a preset
    leaves the state unchanged, and the values of one that can are made finite
    and limited to their ranges before they are installed.

    A channel is named by its text, "left" or "right". Everything runs on the
    message thread.
*/
class PresetManager
{
public:
    /** The folders are arguments so that tests never touch the real ones. */
    explicit PresetManager (juce::AudioProcessorValueTreeState& parameterState,
                            const juce::File& folder = getDefaultPresetFolder(),
                            const juce::File& logFolder = PresetLog::getDefaultFolder());

    /** The folder presets are kept in: PresetStore::getDefaultFolder(). */
    static juce::File getDefaultPresetFolder() { return PresetStore::getDefaultFolder(); }

    /** A file's name without its last extension: PresetStore::getName(). */
    static juce::String getPresetName (const juce::File& file) { return PresetStore::getName (file); }

    /** Whether a name can be a preset's, as PresetNames::check decides; the
        failure's message is the reason, as the end of a sentence. */
    juce::Result checkPresetName (const juce::String& name) const;

    //==============================================================================
    /** The presets directly in the folder, by name ignoring case; every step
        operation walks this order. Names that differ only in case, which earlier
        versions could save side by side, are each listed and each load their
        own file, the capitals first. */
    juce::StringArray getPresetNames() const;

    /** The listed preset that a name names: names that differ only in case are
        one preset, as they are one file on Windows and macOS. When a folder from
        an earlier version holds several such names, the exact one is meant, and
        otherwise the first listed. Empty when no preset has the name. */
    juce::String findPreset (const juce::String& name) const;

    /** What savePreset does when a preset of the name, in any case, is listed. */
    enum class Existing
    {
        refuse,
        replace
    };

    /** Writes the channel's values as the preset of that name. A preset of that
        name in any case is refused, unless existing says to replace it: then the
        new file is written in full first, the old file (every one of the name,
        when an earlier version left several) goes to the desktop's trash, and
        the preset takes the name as given, case and all, as a rename would give
        it. Without a trash to move it to, the old file stays and nothing is
        written. A name that checkPresetName refuses writes nothing. A failure
        names the file (or the name) and the reason, and leaves the folder as it
        was. */
    juce::Result savePreset (const juce::String& name, const juce::String& channel,
                             Existing existing = Existing::refuse);

    /** Gives a preset, named in any case, a new name that checkPresetName
        accepts and that no other preset has, ignoring case; a change of case
        alone is allowed. The current preset keeps being current under its new
        name. */
    juce::Result renamePreset (const juce::String& name, const juce::String& newName);

    /** Moves a preset's file, the preset named in any case, to the desktop's
        trash; when there is no trash to move it to, nothing is deleted and the
        result says so. A current preset deleted leaves no preset current. */
    juce::Result deletePreset (const juce::String& name);

    /** Writes a copy of a preset's file, the preset named in any case, to
        destination, replacing it whole or not at all; a preset that cannot be
        read is not copied. */
    juce::Result exportPreset (const juce::String& name, const juce::File& destination);

    /** Writes a copy of a preset's file, the preset named in any case, to a
        stream (standard output, for one); a preset that cannot be read writes nothing. */
    juce::Result exportPreset (const juce::String& name, juce::OutputStream& destination);

    /** Adds a preset file from elsewhere to the folder, under name, by default
        its file's name without the extension. The file is checked as a load
        checks it and its values are made safe before they are written; a name
        that checkPresetName refuses is refused. A name that a preset in the
        folder has already, ignoring case, is refused unless existing says to
        replace it: then, as savePreset does, the new file is written in full
        before the old one goes to the trash. The current preset stays. */
    juce::Result importPreset (const juce::File& file, Existing existing = Existing::refuse,
                               const juce::String& name = {});

    /** Whether importPreset could read the file as a preset; the failure names
        the file and the reason, as importPreset's would. */
    juce::Result checkPresetFile (const juce::File& file) const;

    /** A name for a preset that keeps both it and the one listed as name: the
        name with the lowest number from 2 on appended ("Warm 2"), which no
        preset has in any case. Empty when no such name is allowed. */
    juce::String getFreeName (const juce::String& name) const;

    /** The listed presets closest to a name that names none, the closest first,
        at most maximum: names that start with it, ignoring case, or that are
        a few edits of it (or of their own beginning) away. */
    juce::StringArray findClosestNames (const juce::String& name, int maximum = 3) const;

    /** Installs the values of the preset, named in any case, on the channel and
        makes it the current preset under its listed name; logs each step. A preset that cannot be read changes nothing, and the
        result names its file and the reason. An empty name loads nothing. */
    juce::Result loadPreset (const juce::String& name, const juce::String& channel);

    /** The document held by a preset file's bytes: PresetDocument::parse(). */
    static std::unique_ptr<juce::XmlElement> parsePresetData (const juce::MemoryBlock& data);

    /** Installs the values of a preset document on the channel, made safe
        first; the current preset's name is left as it is. */
    void applyPreset (const juce::XmlElement& document, const juce::String& channel);

    /** Loads the preset before the current one (the last when the current one
        is not listed). Presets that cannot be read are passed over, as far round
        as the current one; when none can be read nothing changes. The result names
        each preset passed over and why, even when one loaded; an empty folder
        loads nothing and is no failure. */
    juce::Result loadPreviousPreset (const juce::String& channel);

    /** Loads the preset after the current one (the first when the current one
        is not listed), passing over those that cannot be read as
        loadPreviousPreset does. */
    juce::Result loadNextPreset (const juce::String& channel);

    /** Loads the current preset again; nothing when it is not listed or there
        is no preset. A current preset that can no longer be read changes
        nothing, and the result says why. */
    juce::Result reloadCurrentPreset (const juce::String& channel);

    //==============================================================================
    /** The channel's current values. */
    ChannelValues getChannelValues (const juce::String& channel) const;

    /** A preset tree of the channel's current values, without its version. */
    juce::ValueTree getMonoValueTree (const juce::String& channel) const;

    /** A copy of the whole state in which the channel's 17 values are the
        preset's, as text; everything else keeps its current contents. */
    juce::ValueTree getStereoValueTree (const juce::ValueTree& preset, const juce::String& channel) const;

    //==============================================================================
    const juce::File& getPresetFolder() const noexcept { return store.getFolder(); }
    const juce::String& getPresetExtension() const noexcept { return store.getExtension(); }

    /** The name of the preset last saved or loaded on this channel. */
    juce::Value& getCurrentPresetName() noexcept { return currentPresetName; }

    /** The file this manager logs to. */
    juce::File getLogFile() const { return logger->getLogFile(); }

private:
    enum class Step
    {
        previous,
        next,
        none
    };

    juce::Result loadStepped (Step step, const juce::String& channel);

    /** The file of the preset a name names in any case; the name's own file when none is listed. */
    juce::File findPresetFile (const juce::String& name) const;

    /** Every listed file of the name in any case: one on Windows and macOS, and
        as many as earlier versions left here. */
    juce::Array<juce::File> findFilesOfName (const juce::String& name) const;

    PresetStore store;
    juce::Value currentPresetName;
    juce::AudioProcessorValueTreeState* parameters = nullptr;
    std::unique_ptr<juce::FileLogger> logger;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (PresetManager)
};
