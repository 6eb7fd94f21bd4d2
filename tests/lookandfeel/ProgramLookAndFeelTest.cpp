/*
 * Checks that fonts made while a ProgramLookAndFeel is held measure and draw with its typefaces,
 * and that it is JUCE's default look for just that time. Each test holds it through
 * juce::SharedResourcePointer, which creates the object for the first holder and deletes it with
 * the last. Reference widths come from font files installed on the system.
 */
#include "ProgramLookAndFeel.h"

#include <gtest/gtest.h>

namespace
{
    const juce::File systemFolder { "/usr/share/fonts/truetype/dejavu" };

    juce::Typeface::Ptr systemTypeface (const char* fileName)
    {
        juce::MemoryBlock data;

        // An unreadable file gives null, which the caller must test for before building a font
        // from it.
        if (! systemFolder.getChildFile (fileName).loadFileAsData (data))
            return nullptr;

        return juce::Typeface::createSystemTypefaceFor (data.getData(), data.getSize());
    }

    /** Pixels of text drawn in white that came out lit. */
    int litPixels (const juce::String& text, const juce::Font& font)
    {
        // The image starts transparent, so whatever is lit came from the text. Faint glyph edges,
        // at alpha 128 or less, are not counted.
        juce::Image image (juce::Image::ARGB, 200, 40, true);
        juce::Graphics g (image);
        g.setColour (juce::Colours::white);
        g.setFont (font);
        g.drawText (text, image.getBounds(), juce::Justification::centred);

        auto lit = 0;

        for (int y = 0; y < image.getHeight(); ++y)
            for (int x = 0; x < image.getWidth(); ++x)
                lit += image.getPixelAt (x, y).getAlpha() > 128 ? 1 : 0;

        return lit;
    }
}

// The committed typefaces are the system's DejaVu Sans: every glyph's advance
// and the kerning of pairs in both orders must come out as the font library
// gives them, so that text looks the same as before they were committed.
TEST (ProgramLookAndFeel, measuresTextAsTheSystemsDejaVuSans)
{
    // Must stay in scope although it is not used by name: the default fonts below find their
    // typefaces through it.
    const juce::SharedResourcePointer<ProgramLookAndFeel> look;
    const auto regular = systemTypeface ("DejaVuSans.ttf");
    const auto bold = systemTypeface ("DejaVuSans-Bold.ttf");

    if (regular == nullptr || bold == nullptr)
        GTEST_SKIP() << "DejaVu Sans is not installed (package fonts-dejavu-core)";

    // "AVA" holds the pairs AV and VA, so kerning is measured in both orders. The last literal is
    // split before "e" because the hex escape \x9f would otherwise take in that letter as another
    // digit.
    const juce::StringArray texts { "Vostrel TQ9 Control", "AVA To Wa LT", "12.0 kHz -2.5 dB",
                                    juce::String::fromUTF8 ("R\xc3\xa9glage Gr\xc3\xb6\xc3\x9f" "e \xc2\xbd \xc2\xb0") };

    for (auto& text : texts)
    {
        EXPECT_FLOAT_EQ (juce::Font (16.0f).getStringWidthFloat (text),
                         juce::Font (regular).withHeight (16.0f).getStringWidthFloat (text)) << text;
        EXPECT_FLOAT_EQ (juce::Font (juce::Font::getDefaultSansSerifFontName(), "Bold", 20.0f).getStringWidthFloat (text),
                         juce::Font (bold).withHeight (20.0f).getStringWidthFloat (text)) << text;
    }
}

TEST (ProgramLookAndFeel, charactersItLacksComeFromTheSystemsTypeface)
{
    const juce::SharedResourcePointer<ProgramLookAndFeel> look;
    const juce::Font font (16.0f);

    // Makes sure the font starts from the committed typeface; otherwise the checks below would say
    // nothing about falling back.
    ASSERT_EQ (font.getTypefacePtr()->getName(), "DejaVu Sans");
    // Cyrillic and an arrow are not among the committed characters.
    EXPECT_GT (font.getStringWidthFloat (juce::String::fromUTF8 ("\xd0\x96\xd1\x83\xd0\xba \xe2\x86\x92")), font.getStringWidthFloat ("  "));
    // Width alone could come from blank glyphs, so this also asks for visible pixels.
    EXPECT_GT (litPixels (juce::String::fromUTF8 ("\xd0\x96\xd1\x83\xd0\xba"), font), 20);
}

TEST (ProgramLookAndFeel, isTheDefaultOnlyWhileItExists)
{
    auto* before = &juce::LookAndFeel::getDefaultLookAndFeel();

    {
        const juce::SharedResourcePointer<ProgramLookAndFeel> look;
        EXPECT_EQ (&juce::LookAndFeel::getDefaultLookAndFeel(), &look.get());

        {
            // A second holder shares the first one's object. When it goes, the object must live on
            // and stay the default, because look still holds it.
            const juce::SharedResourcePointer<ProgramLookAndFeel> second;
            EXPECT_EQ (&second.get(), &look.get());
        }

        EXPECT_EQ (&juce::LookAndFeel::getDefaultLookAndFeel(), &look.get());
    }

    // With the last holder gone, the earlier default must be back, and text must still be
    // measurable without the look's typefaces.
    EXPECT_EQ (&juce::LookAndFeel::getDefaultLookAndFeel(), before);
    EXPECT_GT (juce::Font (16.0f).getStringWidthFloat ("TQ9"), 0.0f);
}
