#pragma once

#include "RemoteCommand.h"

#include <functional>

//==============================================================================
/**
    Answers the commands for the unit this instance holds, so that the unit
    keeps one writer and the instance's screen follows the command.

    It listens on the local socket RemoteCommand names after the unit, on a
    thread of its own, while a unit is held: the socket is made when the unit
    is claimed and removed when it is given up or the server ends, and a
    socket file a crashed holder left is replaced; one that another process
    answers on is left alone, and then this one makes none. It is the user's
    alone (mode 0600, in their own runtime folder), and a peer of another
    user is closed unanswered. One request per connection, each read and
    written within a bounded time. Connections that come at once are answered
    side by side, a few at a time, so that one slow to send its request holds
    up nobody; the command's time counts from its connection's acceptance,
    which keeps it within the time its client waits, and a request whose
    client has gone is not carried out. Without a runtime folder, or off
    Linux, it makes no socket and commands find the unit in use as before.
*/
class CommandServer : private juce::Thread
{
public:
    /** Carries out one request's words for the held unit with this serial, by
        the deadline (a millisecond counter); called on one of the server's threads.
    */
    using Handler = std::function<RemoteCommand::Reply (const juce::StringArray& words, const juce::String& serial,
                                                        juce::uint32 deadline)>;

    struct Options
    {
        /** The socket's folder; the user's runtime folder in the program. */
        juce::File runtimeFolder = RemoteCommand::runtimeFolder();
        /** The user whose processes are answered; -1 for this process's own. */
        int allowedUserId = -1;
        /** How long a request may take to arrive, and its reply to leave. */
        int transferTimeoutMs = 2000;
        /** How often the unit held is looked at. */
        int lookIntervalMs = 250;
        /** How many connections are read and answered at once; more wait their turn. */
        int connectionsAtOnce = 8;
    };

    /** Starts at once. heldSerial says, on the server's thread, which unit
        is held now (empty for none).
    */
    CommandServer (std::function<juce::String()> heldSerial, Handler handler, Options options);
    ~CommandServer() override;

    /** The socket listened on now; File() while there is none. From any thread. */
    juce::File getSocketFile() const;

    /** Whether the server is ending: a handler waiting for something gives up then. */
    bool isEnding() const { return threadShouldExit(); }

private:
    void run() override;
    void listenFor (const juce::String& serial);
    void stopListening();
    /** Whether something other than a socket a crashed holder left has the socket's name. */
    static bool isTakenByAnother (const juce::File& socket);
    void answer (int connection, const juce::String& serial, juce::uint32 acceptedAt);
    bool waitFor (int descriptor, short events, juce::uint32 deadline) const;
    void sendReply (int connection, const RemoteCommand::Reply& reply);

    const std::function<juce::String()> heldSerial;
    const Handler handler;
    const Options options;

    /** The unit listened for, also when no socket could be made for it. */
    juce::String listeningSerial;
    int listener = -1;
    /** Written to wake the thread when it is to end. */
    int wakeReader = -1;
    int wakeWriter = -1;
    /** The inode of the socket made, so that only our own file is removed. */
    juce::uint64 socketInode = 0;

    mutable juce::CriticalSection socketLock;
    juce::File socketFile;

    /** Answers the connections accepted; ended before the handler's owner goes. */
    juce::ThreadPool connections { juce::jmax (1, options.connectionsAtOnce) };

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (CommandServer)
};
