#include "SafeXmlParser.h"

namespace
{
    // Skips to just past the given terminator; false when it never comes.
    bool skipPast (juce::String::CharPointerType& p, const char* terminator)
    {
        const auto found = juce::CharacterFunctions::indexOf (p, juce::CharPointer_ASCII (terminator));

        if (found < 0)
            return false;

        p += found + (int) std::strlen (terminator);
        return true;
    }

    bool isNameCharacter (juce::juce_wchar c)
    {
        return juce::CharacterFunctions::isLetterOrDigit (c) || c == '_' || c == '-' || c == ':' || c == '.';
    }

    // Skips a start or end tag up to and including its '>', honouring quoted
    // attribute values (which may hold '>' or "/>"). Returns whether the tag
    // closed itself with "/>"; false also for a tag whose names the framework
    // would read but then assert on (a name starting with a digit, '-' or '.',
    // or holding a character beyond ASCII).
    bool skipTag (juce::String::CharPointerType& p, bool& selfClosing)
    {
        juce::juce_wchar quote = 0;
        juce::juce_wchar previous = 0;

        while (! p.isEmpty())
        {
            const auto c = p.getAndAdvance();

            if (quote != 0)
            {
                if (c == quote)
                    quote = 0;
            }
            else if (c == '"' || c == '\'')
            {
                quote = c;
            }
            else if (c > 0x7f
                     || ((juce::CharacterFunctions::isDigit (c) || c == '-' || c == '.') && ! isNameCharacter (previous)))
            {
                return false;
            }
            else if (c == '>')
            {
                selfClosing = (previous == '/');
                return true;
            }

            previous = c;
        }

        return false;
    }
}

bool SafeXmlParser::isAcceptable (const juce::String& text)
{
    if (text.getNumBytesAsUTF8() > (size_t) maximumBytes)
        return false;

    auto p = text.getCharPointer();
    int depth = 0;

    while (! p.isEmpty())
    {
        if (p.getAndAdvance() != '<')
            continue;

        if (p.compareUpTo (juce::CharPointer_ASCII ("!--"), 3) == 0)
        {
            if (! skipPast (p, "-->"))
                return false;
        }
        else if (p.compareUpTo (juce::CharPointer_ASCII ("![CDATA["), 8) == 0)
        {
            if (! skipPast (p, "]]>"))
                return false;
        }
        else if (*p == '!')
        {
            return false; // a document type or entity declaration
        }
        else if (*p == '?')
        {
            if (! skipPast (p, "?>"))
                return false;
        }
        else if (*p == '/')
        {
            bool ignored = false;

            if (! skipTag (p, ignored))
                return false;

            --depth;
        }
        else
        {
            bool selfClosing = false;

            if (! skipTag (p, selfClosing))
                return false;

            if (! selfClosing && ++depth > maximumDepth)
                return false;
        }
    }

    return true;
}

std::unique_ptr<juce::XmlElement> SafeXmlParser::parse (const juce::String& text)
{
    if (! isAcceptable (text))
        return nullptr;

    return juce::XmlDocument (text).getDocumentElement();
}

std::unique_ptr<juce::XmlElement> SafeXmlParser::parseFile (const juce::File& file)
{
    if (! file.existsAsFile() || file.getSize() > maximumBytes)
        return nullptr;

    return parse (file.loadFileAsString());
}
