#pragma once

#include "CommandRunner.h"
#include "CommandServer.h"
#include "LifetimeGuard.h"

//==============================================================================
/**
    Carries out the commands that reach this instance for the unit it holds,
    so that the unit keeps one writer and the screen and saved state follow
    the command.

    The server's thread parses each request with the command line's own
    parser and refuses what is not for this unit; the command then runs on
    the message thread, as an on-screen change would, while the server's
    thread waits (bounded) for it and for the link to write it out. The
    message thread, which in a plug-in is the host's, never waits here.
*/
class CommandService
{
public:
    CommandService (AudioPluginAudioProcessor& processor, CommandRunner::Folders folders, CommandServer::Options options);
    ~CommandService();

    /** The socket listened on now; File() while none is. */
    juce::File getSocketFile() const { return server.getSocketFile(); }

private:
    RemoteCommand::Reply carryOut (const juce::StringArray& words, const juce::String& serial, juce::uint32 deadline);
    /** Runs the call on the message thread and waits for it, bounded; false
        when it did not run by the deadline, or, having started, did not end
        soon after it. */
    bool onMessageThread (std::function<void()> call, juce::uint32 deadline);
    /** Waits until the link has written everything, including what the calls it posted queued. */
    bool writesFinished (juce::uint32 deadline);
    juce::String heldSerial() const;

    AudioPluginAudioProcessor& processor;
    CommandRunner runner;
    LifetimeGuard postedCalls;
    /** Last, so that it ends first: no request is carried out on a service being taken apart. */
    CommandServer server;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (CommandService)
};
