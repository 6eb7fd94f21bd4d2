#pragma once

#include "AudioPluginAudioProcessor.h"
#include "CliCommand.h"
#include "CommandRunner.h"
#include "RemoteCommand.h"

#include <iosfwd>

//==============================================================================
/**
    Carries a parsed command out for the command line. When the instance that
    holds the unit answers commands, the command goes to it, so that the unit
    keeps one writer and that instance's screen follows. Otherwise it opens
    the unit on a processor without an editor, through its link, and changes
    exactly what the same change on screen would: the unit's own settings are
    read on connecting, only the controls named are written, with the link's
    pacing and echo rules, and the command ends once the writes have reached
    the unit.

    Runs on the message thread, whose queue it delivers while it waits.
*/
class CommandExecutor
{
public:
    using Folders = CommandRunner::Folders;

    /** The folders the window uses. */
    static Folders defaultFolders() { return CommandRunner::defaultFolders(); }

    /** The socket's folder is an argument so that tests use a scratch one;
        by default it is the user's runtime folder.
    */
    CommandExecutor (AudioPluginAudioProcessor& processor, std::ostream& out, std::ostream& err, Folders folders,
                     juce::File runtimeFolder = RemoteCommand::runtimeFolder());

    /** Carries the command out; returns the exit code, with the reason for a failure on err. */
    int execute (const CliCommand& command);

    /** The longest wait for the unit to open, answer, or take the writes. */
    static constexpr int unitTimeoutMs = 10000;

    /** What list says of the demo's unit, in the column that says whether a unit is in use. */
    static constexpr const char* demoHolderText = "in use by the demo window";

private:
    int list (bool json);

    /** The serial of the unit the command names, among those on the HID bus
        and the demo's; empty (with the reason on err) when none. */
    juce::String chooseUnit (const CliCommand& command);
    /** Whether a demo's window holds the demo's unit, which is on no HID bus. */
    bool demoIsRunning (const std::vector<DeviceInfo>& hidUnits) const;
    /** Hands the command to the unit's holder; its exit code, or nothing when nobody listens for the unit. */
    std::optional<int> handToHolder (const CliCommand& command, const juce::String& serial);
    /** Opens the unit with the link's settings going nowhere, and makes them the unit's. */
    bool openAndRead (const juce::String& deviceName);
    /** Waits for the link's queue to empty and for what it posted to be delivered; false on timeout. */
    bool settle();
    /** Says why on err; the exit code of a failure. */
    int fail (const juce::String& reason);

    HidControlThread& link;
    CommandRunner runner;
    std::ostream& out;
    std::ostream& err;
    const juce::File runtimeFolder;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (CommandExecutor)
};
