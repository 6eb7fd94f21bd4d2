#include "ProgramLookAndFeel.h"

#include "BinaryData.h"

namespace
{
    juce::Typeface::Ptr loadTypeface (const char* data, int size)
    {
        juce::MemoryInputStream stream (data, (size_t) size, false);
        return new juce::CustomTypeface (stream);
    }
}

ProgramLookAndFeel::ProgramLookAndFeel()
{
    // Read here, on the message thread: a thread of their own saved no
    // start-up time, and its malloc arena kept some 450 kB resident.
    regular = loadTypeface (BinaryData::DejaVuSans_typeface, BinaryData::DejaVuSans_typefaceSize);
    bold = loadTypeface (BinaryData::DejaVuSansBold_typeface, BinaryData::DejaVuSansBold_typefaceSize);

    juce::Font::setFallbackFontName (systemSansName);
    juce::LookAndFeel::setDefaultLookAndFeel (this);
    // Fonts looked up before now keep the system's typeface otherwise.
    juce::Typeface::clearTypefaceCache();
}

ProgramLookAndFeel::~ProgramLookAndFeel()
{
    if (&juce::LookAndFeel::getDefaultLookAndFeel() == this)
        juce::LookAndFeel::setDefaultLookAndFeel (nullptr);

    juce::Font::setFallbackFontName ({});
    juce::Typeface::clearTypefaceCache();
}

juce::Typeface::Ptr ProgramLookAndFeel::getTypefaceForFont (const juce::Font& font)
{
    const auto& name = font.getTypefaceName();

    if (name == juce::Font::getDefaultSansSerifFontName())
        return font.isBold() ? bold : regular;

    if (name == systemSansName)
    {
        juce::Font system (font);
        system.setTypefaceName (juce::Font::getDefaultSansSerifFontName());
        return juce::Font::getDefaultTypefaceForFont (system);
    }

    return LookAndFeel_V4::getTypefaceForFont (font);
}
