// Turns a font file into the framework's own typeface format, with the outline,
// width and kerning of every character the program's texts and preset names
// commonly use (printable ASCII and Latin-1). Loading such a typeface takes no
// font scanning and no per-glyph kerning search, which the system's font
// library spends most of a cold start on.
//
//     tq9_typeface_maker FONT.ttf OUTPUT.typeface
#include <juce_gui_basics/juce_gui_basics.h>

#include <iostream>
#include <utility>
#include <vector>

namespace
{
    std::vector<juce::juce_wchar> coveredCharacters()
    {
        std::vector<juce::juce_wchar> characters;

        for (juce::juce_wchar c = 0x20; c < 0x7f; ++c)
            characters.push_back (c);

        for (juce::juce_wchar c = 0xa0; c <= 0xff; ++c)
            characters.push_back (c);

        return characters;
    }

    /** The advance of the first character of text, kerning against the second included. */
    float firstAdvance (juce::Typeface& source, const juce::String& text)
    {
        juce::Array<int> glyphs;
        juce::Array<float> offsets;
        source.getGlyphPositions (text, glyphs, offsets);
        return offsets.size() > 1 ? offsets[1] : 0.0f;
    }
}

int main (int argc, char** argv)
{
    if (argc != 3)
    {
        std::cerr << "usage: tq9_typeface_maker FONT.ttf OUTPUT.typeface\n";
        return 2;
    }

    // Shuts the font library's caches down before the leak checks run.
    const juce::ScopedJuceInitialiser_GUI juce;
    const auto folder = juce::File::getCurrentWorkingDirectory();
    juce::MemoryBlock fontData;

    if (! folder.getChildFile (juce::String (argv[1])).loadFileAsData (fontData) || fontData.isEmpty())
    {
        std::cerr << "cannot read " << argv[1] << "\n";
        return 1;
    }

    auto source = juce::Typeface::createSystemTypefaceFor (fontData.getData(), fontData.getSize());

    if (source == nullptr)
    {
        std::cerr << argv[1] << " is not a font\n";
        return 1;
    }

    juce::CustomTypeface typeface;
    typeface.setCharacteristics (source->getName(), source->getStyle(), source->getAscent(), L' ');
    std::vector<std::pair<juce::juce_wchar, float>> added;

    for (auto c : coveredCharacters())
    {
        juce::Array<int> glyphs;
        juce::Array<float> offsets;
        source->getGlyphPositions (juce::String::charToString (c), glyphs, offsets);

        if (glyphs.isEmpty() || glyphs[0] < 0 || offsets.size() < 2)
            continue;

        juce::Path outline;
        source->getOutlineForGlyph (glyphs[0], outline);
        typeface.addGlyph (c, outline, offsets[1]);
        added.emplace_back (c, offsets[1]);
    }

    // Both orders of every pair, as the font library would kern them.
    for (auto [first, width] : added)
    {
        for (auto& other : added)
        {
            const auto second = other.first;
            const auto kerning = firstAdvance (*source, juce::String::charToString (first) + juce::String::charToString (second)) - width;

            if (kerning != 0.0f)
                typeface.addKerningPair (first, second, kerning);
        }
    }

    const auto output = folder.getChildFile (juce::String (argv[2]));
    output.deleteFile();
    juce::FileOutputStream stream (output);

    if (! stream.openedOk() || ! typeface.writeToStream (stream))
    {
        std::cerr << "cannot write " << argv[2] << "\n";
        return 1;
    }

    std::cout << source->getName() << " " << source->getStyle() << ": " << added.size() << " characters\n";
    return 0;
}
