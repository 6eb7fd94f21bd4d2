#pragma once

#include <juce_core/juce_core.h>

//==============================================================================
/**
    Parses XML that comes from outside the program (saved states, preset
    files in a folder every user can write to).

    The framework's parser recurses once per nesting level and expands
    entities declared in a document type definition, so a hostile text could
    exhaust the stack or memory. Our own documents are small, two levels deep
    and never declare a document type: anything larger, deeper, with a
    document type declaration or otherwise outside plain well-formed XML is
    refused before the framework sees it.
*/
class SafeXmlParser
{
public:
    static constexpr int maximumBytes = 1024 * 1024;
    static constexpr int maximumDepth = 16;

    /** The document element with its elements and attributes, or nullptr when
        the text is refused or is not well-formed XML. Text content is dropped:
        our documents hold none, and a value tree cannot hold it. */
    static std::unique_ptr<juce::XmlElement> parse (const juce::String& text);

    /** Reads and parses a file; nullptr when it is missing, too large or refused. */
    static std::unique_ptr<juce::XmlElement> parseFile (const juce::File& file);

    /** True when the text is plain well-formed XML within the limits above. */
    static bool isAcceptable (const juce::String& text);
};
