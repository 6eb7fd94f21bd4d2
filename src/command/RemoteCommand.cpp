#include "RemoteCommand.h"

#include "SerialName.h"

namespace
{
    // The longest path a local socket's address holds, its terminating zero left out.
    constexpr int maxSocketPathBytes = 107;

    /** Whether the JSON text can only be one flat list of strings: outside its
        strings nothing but brackets, commas and spaces. The framework's parser
        recurses, so a request of nothing but brackets must not take the stack
        with it, and it reads a number of any length into a 64-bit integer, so
        numbers never reach it either: a word is always a string.
    */
    bool isFlatListOfStrings (const char* text, size_t size)
    {
        auto depth = 0;
        auto inString = false;
        auto escaped = false;

        for (size_t i = 0; i < size; ++i)
        {
            const auto c = text[i];

            if (inString)
            {
                if (escaped)
                    escaped = false;
                else if (c == '\\')
                    escaped = true;
                else if (c == '"')
                    inString = false;
            }
            else if (c == '"')
            {
                inString = true;
            }
            else if (c == '[')
            {
                if (++depth > 1)
                    return false;
            }
            else if (c == ']')
            {
                --depth;
            }
            else if (c != ',' && c != ' ' && c != '\t' && c != '\r' && c != '\n')
            {
                return false;
            }
        }

        return true;
    }

    RemoteCommand::Request badRequest (const juce::String& problem)
    {
        return { std::nullopt, problem };
    }

    /** A JSON string holding the text's characters as they are. The framework's
        writer escapes a character beyond the first 65536 as its two UTF-16
        halves, which its own reader then keeps apart: a preset named with an
        emoji would arrive as something else.
    */
    juce::String quoted (const juce::String& text)
    {
        juce::String result ("\"");

        for (auto t = text.getCharPointer(); ! t.isEmpty();)
        {
            const auto c = t.getAndAdvance();

            if (c == '"' || c == '\\')
                result << "\\" << juce::String::charToString (c);
            else if (c < 32)
                result << "\\u" << juce::String::toHexString ((int) c).paddedLeft ('0', 4);
            else
                result << juce::String::charToString (c);
        }

        return result + "\"";
    }

    /** The text with each pair of UTF-16 halves the reader left apart made one
        character again; nothing when a half stands alone, since no character
        is made of it.
    */
    std::optional<juce::String> withHalvesJoined (const juce::String& text)
    {
        juce::String result;

        for (auto t = text.getCharPointer(); ! t.isEmpty();)
        {
            auto c = t.getAndAdvance();

            if (c >= 0xdc00 && c <= 0xdfff)
                return std::nullopt;

            if (c >= 0xd800 && c <= 0xdbff)
            {
                const auto low = *t;

                if (low < 0xdc00 || low > 0xdfff)
                    return std::nullopt;

                ++t;
                c = (juce::juce_wchar) (0x10000 + ((c - 0xd800) << 10) + (low - 0xdc00));
            }

            result << juce::String::charToString (c);
        }

        return result;
    }
}

juce::String RemoteCommand::encodeRequest (const juce::StringArray& words)
{
    juce::StringArray quotedWords;

    for (auto& word : words)
        quotedWords.add (quoted (word));

    return "[" + quotedWords.joinIntoString (",") + "]\n";
}

RemoteCommand::Request RemoteCommand::decodeRequest (const void* data, size_t size)
{
    if (size > (size_t) maxRequestBytes)
        return badRequest ("the request is longer than " + juce::String (maxRequestBytes) + " bytes");

    const auto* text = static_cast<const char*> (data);

    if (size > 0 && text[size - 1] == '\n')
        --size;

    if (size == 0 || ! juce::CharPointer_UTF8::isValidString (text, (int) size)
        || std::find (text, text + size, '\0') != text + size)
        return badRequest ("the request is no UTF-8 text");

    if (! isFlatListOfStrings (text, size))
        return badRequest ("the request is not a list of words");

    juce::var parsed;

    if (juce::JSON::parse (juce::String::fromUTF8 (text, (int) size), parsed).failed() || ! parsed.isArray())
        return badRequest ("the request is not a list of words");

    juce::StringArray words;

    for (auto& word : *parsed.getArray())
    {
        if (! word.isString())
            return badRequest ("the request is not a list of words");

        const auto joined = withHalvesJoined (word.toString());

        if (! joined.has_value())
            return badRequest ("the request is no UTF-8 text");

        words.add (*joined);
    }

    return { std::move (words), {} };
}

juce::String RemoteCommand::encodeReply (const Reply& reply)
{
    return "{\"exit\":" + juce::String (reply.exitCode) + ",\"out\":" + quoted (reply.out)
         + ",\"err\":" + quoted (reply.err) + "}\n";
}

std::optional<RemoteCommand::Reply> RemoteCommand::decodeReply (const juce::String& text)
{
    juce::var parsed;

    if (juce::JSON::parse (text, parsed).failed() || parsed.getDynamicObject() == nullptr)
        return std::nullopt;

    const auto& exitCode = parsed["exit"];

    if (! exitCode.isInt() || ! juce::isPositiveAndBelow ((int) exitCode, 256)
        || ! parsed["out"].isString() || ! parsed["err"].isString())
        return std::nullopt;

    const auto out = withHalvesJoined (parsed["out"].toString());
    const auto err = withHalvesJoined (parsed["err"].toString());

    if (! out.has_value() || ! err.has_value())
        return std::nullopt;

    return Reply { (int) exitCode, *out, *err };
}

RemoteCommand::Reply RemoteCommand::refusal (int exitCode, const juce::String& reason)
{
    return { exitCode, {}, reason + "\n" };
}

juce::File RemoteCommand::runtimeFolder()
{
    const auto path = juce::SystemStats::getEnvironmentVariable ("XDG_RUNTIME_DIR", {});
    return juce::File::isAbsolutePath (path) ? juce::File (path) : juce::File();
}

juce::File RemoteCommand::socketFor (const juce::String& serial)
{
    return socketFor (serial, runtimeFolder());
}

juce::File RemoteCommand::socketFor (const juce::String& serial, const juce::File& folder)
{
    if (folder == juce::File() || serial.isEmpty())
        return {};

    const auto socket = folder.getChildFile ("vostrel-tq9-" + SerialName::escaped (serial) + ".sock");
    return socket.getFullPathName().getNumBytesAsUTF8() <= (size_t) maxSocketPathBytes ? socket : juce::File();
}
