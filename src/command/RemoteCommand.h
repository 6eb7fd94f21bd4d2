#pragma once

#include "CliCommand.h"

#include <optional>

//==============================================================================
/**
    How a command reaches the instance that holds its unit: over a local
    socket named after the unit, one request per connection. The request is
    one line, a JSON array of the command's words, read by the same parser as
    the command line; the reply one JSON object, {"exit": n, "out": "...",
    "err": "..."}. Both are bounded, and anything else is refused unread.
*/
class RemoteCommand
{
public:
    /** The longest state document apply takes: a dump is a few kilobytes. */
    static constexpr int maxDocumentBytes = 16 * 1024;
    /** The longest request the holder reads; a longer one is refused. It
        holds a document of the longest made only of characters a request
        escapes (six bytes each, a newline as \u000a), and the other words.
    */
    static constexpr int maxRequestBytes = 6 * maxDocumentBytes + 4096;
    /** The longest reply a command reads: a dump is a few kilobytes. */
    static constexpr int maxReplyBytes = 4 * 1024 * 1024;
    /** The longest the holder takes over a command, its writes to the unit included. */
    static constexpr int commandTimeoutMs = 10000;
    /** The longest a command waits for the holder's reply. */
    static constexpr int replyTimeoutMs = commandTimeoutMs + 5000;

    struct Reply
    {
        int exitCode = ExitCode::failed;
        /** What the command prints on stdout. */
        juce::String out;
        /** Its reasons for a failure, one a line, without the program's name. */
        juce::String err;
    };

    struct Request
    {
        /** The command's words; nothing when the request is not a list of words. */
        std::optional<juce::StringArray> words;
        juce::String problem;
    };

    /** The request for these words: one line, ending in a newline. */
    static juce::String encodeRequest (const juce::StringArray& words);

    /** Reads a request as it arrived, its newline included or not; any bytes at all. */
    static Request decodeRequest (const void* data, size_t size);

    static juce::String encodeReply (const Reply& reply);

    /** Nothing when the text is not a reply. */
    static std::optional<Reply> decodeReply (const juce::String& text);

    /** A reply that says why nothing was done. */
    static Reply refusal (int exitCode, const juce::String& reason);

    /** Where the holder of the unit with this serial listens: in the user's
        runtime folder ($XDG_RUNTIME_DIR), named after the serial as SerialName
        escapes it, so that two units never share a socket. File() without a
        runtime folder, for an empty serial, or when the path would be too
        long for a socket.
    */
    static juce::File socketFor (const juce::String& serial);
    static juce::File socketFor (const juce::String& serial, const juce::File& runtimeFolder);

    /** $XDG_RUNTIME_DIR, or File() when it is not set to an absolute path. */
    static juce::File runtimeFolder();

private:
    RemoteCommand() = delete;
};
