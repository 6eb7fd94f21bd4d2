#pragma once

#include "AudioPluginAudioProcessor.h"
#include "CliCommand.h"
#include "PresetLog.h"
#include "PresetManager.h"

#include <iosfwd>

//==============================================================================
/**
    Carries a parsed command out on a processor without an editor, through its
    link, so that it changes exactly what the same change on screen would: the
    unit's own settings are read on connecting, only the controls named are
    written, with the link's pacing and echo rules, and the command ends once
    the writes have reached the unit.

    Runs on the message thread, whose queue it delivers while it waits.
*/
class CommandExecutor
{
public:
    /** The preset folders are arguments so that tests never touch the real ones. */
    struct Folders
    {
        juce::File presets;
        juce::File logs;
    };

    /** The folders the window uses. */
    static Folders defaultFolders();

    CommandExecutor (AudioPluginAudioProcessor& processor, std::ostream& out, std::ostream& err, Folders folders);

    /** Carries the command out; returns the exit code, with the reason for a failure on err. */
    int execute (const CliCommand& command);

    /** The longest wait for the unit to open, answer, or take the writes. */
    static constexpr int unitTimeoutMs = 10000;

private:
    int list (bool json);
    int get (const CliCommand& command);
    int set (const CliCommand& command);
    int loadPreset (const CliCommand& command);
    int savePreset (const CliCommand& command);
    int dump();
    int apply (const CliCommand& command);

    /** Opens the unit the command names and takes its settings; false (with the reason on err) when it cannot. */
    bool connect (const CliCommand& command);
    /** Opens the unit with the link's settings going nowhere, and makes them the unit's. */
    bool openAndRead (const juce::String& deviceName);
    /** Waits for the link's queue to empty and for what it posted to be delivered; false on timeout. */
    bool settle();
    /** Settles, then checks that the unit is still there; false (with the reason on err) when not. */
    bool finishWrites();
    /** Says why on err; the exit code of a failure. */
    int fail (const juce::String& reason);
    /** Says why on err; false. */
    bool refuse (const juce::String& reason);

    AudioPluginAudioProcessor& processor;
    HidControlThread& link;
    std::ostream& out;
    std::ostream& err;
    const Folders folders;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (CommandExecutor)
};
