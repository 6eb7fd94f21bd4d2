#include "SafeXmlParser.h"

// The framework's parser is lenient: on text outside plain well-formed XML it
// can read past the end of its input (a truncated "&#x"), loop for ever (a
// processing instruction inside an element followed by text) or assert (a
// name starting with a digit). So a document is checked against the plain
// XML our programs write before the parser sees it: one root element; names
// of ASCII letters, digits, '_', ':', '-' and '.'; quoted attribute values;
// the five named references and numeric ones; comments anywhere, character
// data sections inside elements, processing instructions outside the root.
namespace
{
    using Cursor = juce::String::CharPointerType;

    bool startsWith (Cursor p, const char* text)
    {
        return p.compareUpTo (juce::CharPointer_ASCII (text), (int) std::strlen (text)) == 0;
    }

    // Skips to just past the given terminator; false when it never comes.
    bool skipPast (Cursor& p, const char* terminator)
    {
        const auto found = juce::CharacterFunctions::indexOf (p, juce::CharPointer_ASCII (terminator));

        if (found < 0)
            return false;

        p += found + (int) std::strlen (terminator);
        return true;
    }

    bool skipSpace (Cursor& p)
    {
        const auto start = p;

        while (*p == ' ' || *p == '\t' || *p == '\r' || *p == '\n')
            ++p;

        return p != start;
    }

    bool isNameStart (juce::juce_wchar c)
    {
        return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_' || c == ':';
    }

    bool skipName (Cursor& p)
    {
        if (! isNameStart (*p))
            return false;

        while (isNameStart (*p) || (*p >= '0' && *p <= '9') || *p == '-' || *p == '.')
            ++p;

        return true;
    }

    // A reference starting at '&': a named one of the five, or a character
    // number that is a valid code point other than 0.
    bool skipReference (Cursor& p)
    {
        ++p;

        for (auto* named : { "amp;", "lt;", "gt;", "quot;", "apos;" })
        {
            if (startsWith (p, named))
            {
                p += (int) std::strlen (named);
                return true;
            }
        }

        if (*p != '#')
            return false;

        ++p;
        const auto hex = (*p == 'x');

        if (hex)
            ++p;

        juce::int64 code = 0;
        int digits = 0;

        for (;; ++p, ++digits)
        {
            const auto value = hex ? juce::CharacterFunctions::getHexDigitValue (*p)
                                   : (*p >= '0' && *p <= '9' ? (int) (*p - '0') : -1);

            if (value < 0 || digits > 7)
                break;

            code = code * (hex ? 16 : 10) + value;
        }

        if (digits == 0 || *p != ';' || code == 0 || code > 0x10ffff || (code >= 0xd800 && code <= 0xdfff))
            return false;

        ++p;
        return true;
    }

    bool skipAttributeValue (Cursor& p)
    {
        const auto quote = *p;

        if (quote != '"' && quote != '\'')
            return false;

        ++p;

        for (;;)
        {
            const auto c = *p;

            if (c == quote)
            {
                ++p;
                return true;
            }

            if (c == 0 || c == '<')
                return false;

            if (c == '&')
            {
                if (! skipReference (p))
                    return false;
            }
            else
            {
                ++p;
            }
        }
    }

    // An element starting at '<', with its content and its end tag.
    bool skipElement (Cursor& p, int depth)
    {
        ++p;
        const auto nameStart = p;

        if (! skipName (p))
            return false;

        const juce::String name (nameStart, p);

        for (;;)
        {
            const auto spaced = skipSpace (p);

            if (startsWith (p, "/>"))
            {
                p += 2;
                return true;
            }

            if (*p == '>')
            {
                ++p;
                break;
            }

            if (! spaced || ! skipName (p))
                return false;

            skipSpace (p);

            if (*p != '=')
                return false;

            ++p;
            skipSpace (p);

            if (! skipAttributeValue (p))
                return false;
        }

        if (depth > SafeXmlParser::maximumDepth)
            return false;

        for (;;)
        {
            const auto c = *p;

            if (c == 0)
                return false;

            if (startsWith (p, "</"))
            {
                p += 2;
                const auto endStart = p;

                if (! skipName (p) || juce::String (endStart, p) != name)
                    return false;

                skipSpace (p);

                if (*p != '>')
                    return false;

                ++p;
                return true;
            }

            if (startsWith (p, "<!--"))
            {
                if (! skipPast (p, "-->"))
                    return false;
            }
            else if (startsWith (p, "<![CDATA["))
            {
                if (! skipPast (p, "]]>"))
                    return false;
            }
            else if (c == '<')
            {
                if (! skipElement (p, depth + 1))
                    return false;
            }
            else if (c == '&')
            {
                if (! skipReference (p))
                    return false;
            }
            else
            {
                ++p;
            }
        }
    }
}

bool SafeXmlParser::isAcceptable (const juce::String& text)
{
    if (text.getNumBytesAsUTF8() > (size_t) maximumBytes)
        return false;

    auto p = text.getCharPointer();
    bool hasRoot = false;

    for (;;)
    {
        skipSpace (p);

        if (p.isEmpty())
            return hasRoot;

        if (startsWith (p, "<?"))
        {
            if (! skipPast (p, "?>"))
                return false;
        }
        else if (startsWith (p, "<!--"))
        {
            if (! skipPast (p, "-->"))
                return false;
        }
        else if (*p == '<' && ! hasRoot)
        {
            if (! skipElement (p, 1))
                return false;

            hasRoot = true;
        }
        else
        {
            return false; // text, a second root or a document type declaration
        }
    }
}

namespace
{
    // A value tree has no text nodes and no nameless properties, and the
    // framework asserts when asked to make them. An attribute named "base64:"
    // and a name becomes binary data whose size the text states: a huge one
    // throws from the allocation. Our documents hold no binary data.
    void removeWhatTreesCannotHold (juce::XmlElement& element)
    {
        element.deleteAllTextElements();

        juce::StringArray binary;

        for (int i = 0; i < element.getNumAttributes(); ++i)
            if (element.getAttributeName (i).startsWith ("base64:"))
                binary.add (element.getAttributeName (i));

        for (auto& name : binary)
            element.removeAttribute (name);

        for (auto* child : element.getChildIterator())
            removeWhatTreesCannotHold (*child);
    }
}

std::unique_ptr<juce::XmlElement> SafeXmlParser::parse (const juce::String& text)
{
    if (! isAcceptable (text))
        return nullptr;

    auto xml = juce::XmlDocument (text).getDocumentElement();

    if (xml != nullptr)
        removeWhatTreesCannotHold (*xml);

    return xml;
}

std::unique_ptr<juce::XmlElement> SafeXmlParser::parseFile (const juce::File& file)
{
    if (! file.existsAsFile() || file.getSize() > maximumBytes)
        return nullptr;

    return parse (file.loadFileAsString());
}
