#pragma once

#include "AudioPluginAudioProcessor.h"
#include "CliCommand.h"

class PresetManager;

//==============================================================================
/**
    Carries a command out on a processor whose link has the unit open, so that
    it changes exactly what the same change on screen would: each value as a
    gesture, a preset through the preset manager onto its channel, a state
    document (its text: a runner opens no file) as one step of the history.
    get and dump read the live values.

    Message thread only. It starts the writes and leaves the wait for them to
    its caller: the command line's own processor pumps its message queue
    meanwhile, an instance answering for its unit waits on another thread.
*/
class CommandRunner
{
public:
    /** The preset folders are given so that tests never touch the real ones. */
    struct Folders
    {
        juce::File presets;
        juce::File logs;
    };

    /** The folders the window uses. */
    static Folders defaultFolders();

    struct Outcome
    {
        int exitCode = ExitCode::done;
        juce::String out;
        /** The reasons for a failure, one a line. */
        juce::String err;
        /** Whether the command is done only once the link's queue is empty. */
        bool awaitsWrites = false;
    };

    CommandRunner (AudioPluginAudioProcessor& processor, Folders folders);
    ~CommandRunner();

    /** Carries out get, set, load-preset, save-preset, dump or apply, and the
        commands on preset files alone (presets, import-preset, export-preset,
        rename-preset, delete-preset); refuses the others. */
    Outcome run (const CliCommand& command);

    /** The state document in the text; nullptr when it is none of this program's. */
    static std::unique_ptr<juce::XmlElement> parseStateDocument (const juce::String& text);

    /** What a command says when its writes did not all reach the unit. */
    static constexpr const char* writesLateText = "the unit did not take the changes in time";
    static constexpr const char* unitGoneText = "the unit stopped answering";

private:
    Outcome get (const CliCommand& command);
    Outcome set (const CliCommand& command);
    Outcome loadPreset (const CliCommand& command);
    Outcome savePreset (const CliCommand& command);
    Outcome dump();
    Outcome apply (const CliCommand& command);
    Outcome listPresets (bool json);
    Outcome importPresets (const CliCommand& command);
    Outcome exportPreset (const CliCommand& command);
    Outcome renamePreset (const CliCommand& command);
    Outcome deletePreset (const CliCommand& command);
    /** Why a command naming a preset that is not there fails, naming the
        closest presets; empty when a preset has the name, in any case. */
    juce::String describeMissingPreset (const juce::String& name);
    /** The preset store every preset command uses, made at the first. */
    PresetManager& presetStore();

    AudioPluginAudioProcessor& processor;
    const Folders folders;
    /** One store for the runner's life, as a channel panel keeps one: one log file, however many commands. */
    std::unique_ptr<PresetManager> presets;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (CommandRunner)
};
