#pragma once

#include "RemoteCommand.h"

//==============================================================================
/**
    Hands a command to the instance that holds its unit, through the socket
    it listens on, and waits a bounded time for its reply.
*/
class CommandClient
{
public:
    struct Answer
    {
        enum class Status
        {
            /** Nobody listens on the socket: a file a crashed holder left, or none. */
            noHolder,
            /** The socket, or the process listening on it, is another user's: nothing was sent. */
            notOurs,
            /** Somebody took the request but gave no reply in time, or no reply at all. */
            noAnswer,
            answered
        };

        Status status = Status::noHolder;
        RemoteCommand::Reply reply;
    };

    /** Sends the words and reads the reply. A holder whose queue of
        connections is full is tried again until the timeout.
    */
    static Answer send (const juce::File& socket, const juce::StringArray& words,
                        int timeoutMs = RemoteCommand::replyTimeoutMs);

    /** Whether a holder of this user's listens on the socket now. Sends no
        command and never waits: a holder that is there accepts at once.
    */
    static bool hasHolder (const juce::File& socket);

private:
    CommandClient() = delete;
};
