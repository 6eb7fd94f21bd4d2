#include "SafeXmlParser.h"

#include <gtest/gtest.h>

#include <string>

namespace
{
    juce::String nested (int depth, const char* open = "<a>", const char* close = "</a>")
    {
        std::string text;
        for (int i = 0; i < depth; ++i)
            text += open;
        for (int i = 0; i < depth; ++i)
            text += close;
        return juce::String (text);
    }
}

TEST (SafeXmlParser, acceptsOrdinaryDocuments)
{
    const char* accepted[] {
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n\r\n<Lyrasene>\r\n  <PARAM id=\"lo\" value=\"100\"/>\r\n</Lyrasene>\r\n",
        "<a x=\"&lt;&amp;\"><!-- a comment with <b> inside --><b><![CDATA[<c><d>]]></b></a>",
        "<a x='/>' y=\">\"><b/><b></b></a>",
        "<a b-c.d=\"1\" e1=\"2\" f=\"-3\"><_x/></a>",
        "<!-- before --><?pi?>\n<a b = '&#x41;&#65;&quot;'>text &gt; &apos;<b\n/></a >\n<!-- after -->",
    };

    for (auto* text : accepted)
        EXPECT_NE (SafeXmlParser::parse (text), nullptr) << text;

    EXPECT_NE (SafeXmlParser::parse (nested (SafeXmlParser::maximumDepth)), nullptr);
}

TEST (SafeXmlParser, refusesWhatCouldExhaustTheParser)
{
    const juce::String refused[] {
        nested (SafeXmlParser::maximumDepth + 1),
        nested (100000),
        // A quoted "/>" must not hide the real depth.
        nested (100000, "<a x=\"/>\">", "</a>"),
        "<!DOCTYPE a [<!ENTITY x \"xxxxxxxxxx\"><!ENTITY y \"&x;&x;&x;&x;&x;&x;&x;&x;&x;&x;\">]><a>&y;</a>",
        "<a><!-- never closed",
        "<a x=\"never closed><b/></a>",
        "<a>" + juce::String::repeatedString ("x", SafeXmlParser::maximumBytes) + "</a>",
        // Names the framework reads and then asserts on.
        "<1a/>",
        "< -a/>",
        "<a .b=\"x\"/>",
        "<a b=\"x\"1c=\"y\"/>",
        juce::String::fromUTF8 ("<\xc3\xa9/>"),
        // A processing instruction inside an element, which hangs the framework's parser.
        "<r><?p?>x</r>",
        // Markup the parser would read although this scan saw it as quoted or as part of a tag.
        "<r><a \"b><1c/>\"/></r>",
        "<r><a b=\"1\"></a x=\"><1c/>\"></r>",
        "<r><a <!-- > --> 1b=\"1\"/></r>",
        // References the parser would read past the end of its input, or that name no character.
        "<r>&#x",
        "<r>&#x</r>",
        "<r a=\"&#0;\"/>",
        "<r>&#x110000;</r>",
        "<r>&#xd800;</r>",
        "<r>&#123456789;</r>",
        "<r>&nothing;</r>",
        "<r>&amp</r>",
        // Not one well-formed root.
        "<a></b>",
        "<a/><b/>",
        "text<a/>",
        "<a b=\"1\"c=\"2\"/>",
        "<a b=1/>",
    };

    for (auto& text : refused)
        EXPECT_EQ (SafeXmlParser::parse (text), nullptr) << text.substring (0, 60);
}

TEST (SafeXmlParser, malformedTextGivesNothing)
{
    for (auto* text : { "", "not xml", "<a>", "<a><b></a>", "\xff\xfe<a>" })
        EXPECT_EQ (SafeXmlParser::parse (juce::String::fromUTF8 (text)), nullptr) << text;
}

TEST (SafeXmlParser, filesAreReadWithinTheSizeLimit)
{
    const juce::TemporaryFile small, large;
    ASSERT_TRUE (small.getFile().replaceWithText ("<a><b/></a>"));
    juce::MemoryBlock block ((size_t) SafeXmlParser::maximumBytes + 1, true);
    ASSERT_TRUE (large.getFile().replaceWithData (block.getData(), block.getSize()));

    EXPECT_NE (SafeXmlParser::parseFile (small.getFile()), nullptr);
    EXPECT_EQ (SafeXmlParser::parseFile (large.getFile()), nullptr);
    EXPECT_EQ (SafeXmlParser::parseFile (small.getFile().getSiblingFile ("missing.xml")), nullptr);
    EXPECT_EQ (SafeXmlParser::parseFile (small.getFile().getParentDirectory()), nullptr);
}
