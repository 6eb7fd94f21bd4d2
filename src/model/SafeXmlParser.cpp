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

    // Skips a start tag up to and including its '>', honouring quoted
    // attribute values (which may hold '>' or "/>"). Returns whether the tag
    // closed itself with "/>".
    //
    // False also for a tag the framework's parser would read differently from
    // this scan, so that markup hidden from it would reach the parser (a quote
    // that does not follow '=', a '<' inside the tag), and for names the
    // parser reads but then asserts on (starting with a digit, '-' or '.', or
    // holding a character beyond ASCII).
    bool skipStartTag (juce::String::CharPointerType& p, bool& selfClosing)
    {
        juce::juce_wchar quote = 0;
        juce::juce_wchar previous = 0;
        juce::juce_wchar lastOutsideSpace = 0;

        while (! p.isEmpty())
        {
            const auto c = p.getAndAdvance();

            if (quote != 0)
            {
                if (c == quote)
                    quote = 0;
            }
            else if ((c == '"' || c == '\'') && lastOutsideSpace == '=')
            {
                quote = c;
            }
            else if (c == '"' || c == '\'' || c == '<' || c > 0x7f
                     || ((juce::CharacterFunctions::isDigit (c) || c == '-' || c == '.') && ! isNameCharacter (previous)))
            {
                return false;
            }
            else if (c == '>')
            {
                selfClosing = (previous == '/');
                return true;
            }

            if (quote == 0 && ! juce::CharacterFunctions::isWhitespace (c))
                lastOutsideSpace = c;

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
            // Inside an element, the framework's parser loops for ever on a
            // processing instruction followed by text.
            if (depth > 0 || ! skipPast (p, "?>"))
                return false;
        }
        else if (*p == '/')
        {
            // The parser, too, takes the first '>' as the end of a closing tag.
            if (! skipPast (p, ">"))
                return false;

            --depth;
        }
        else
        {
            bool selfClosing = false;

            if (! skipStartTag (p, selfClosing))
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
