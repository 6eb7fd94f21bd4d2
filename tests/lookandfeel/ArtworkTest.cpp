/*
 * Checks the SVG drawings compiled into BinaryData, first as files and then as a button shows
 * them. One table holds what is expected of each drawing, and three of the tests walk it: they
 * parse and measure the content, search the source text, or render the drawing and collect its
 * solid colours. The last test pairs off and on switch drawings itself, shows each in a real
 * button and probes single pixels. The tests share only constant data, so they can run in any
 * order.
 */
#include "BinaryData.h"
#include "ButtonLookAndFeel.h"
#include "PixelChecks.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <set>
#include <vector>

using namespace PixelChecks;

namespace
{
    // The first three fields are filled by TQ9_DRAWING, so their order must match the macro's.
    // Width and height are those of the drawn content, in the drawing's own units.
    struct Drawing
    {
        const char* name;
        const char* data;
        int size;
        float width;
        float height;
        std::vector<juce::uint32> colours; // each must show as an opaque pixel
    };

    // ARGB with full alpha, so a value can be compared directly with an opaque pixel's getARGB().
    // The comparison is exact: one step in one channel counts as another colour.
    constexpr juce::uint32 white = 0xffffffff;
    constexpr juce::uint32 body = 0xff40403f;
    constexpr juce::uint32 bodyOver = 0xff494a4a;
    constexpr juce::uint32 rim = 0xff262626;
    constexpr juce::uint32 magenta = 0xffd3b8d9;
    constexpr juce::uint32 green = 0xff5cc0b1;
    constexpr juce::uint32 red = 0xfff37b8a;

// Gives name, data and size from one identifier: switch_act_svg becomes "switch_act_svg",
// BinaryData::switch_act_svg and BinaryData::switch_act_svgSize.
#define TQ9_DRAWING(id) #id, BinaryData::id, BinaryData::id##Size

    const std::vector<Drawing>& drawings()
    {
        // Built on the first call and kept for the whole run, so the returned reference stays
        // valid. The switch_act drawings measure 4.0 more each way than the switch_deact ones,
        // 39.2 against 35.2 and 23.6 against 19.6, which leaves 2.0 on each side for the halo.
        // That halo is why the tinted switch_act rows expect white as well, while the tinted
        // switch_deact rows don't.
        static const std::vector<Drawing> all {
            { TQ9_DRAWING (switch_act_svg),                39.2f, 23.6f, { white, body, rim } },
            { TQ9_DRAWING (switch_act_over_svg),           39.2f, 23.6f, { white, bodyOver, rim } },
            { TQ9_DRAWING (switch_act_magenta_svg),        39.2f, 23.6f, { white, body, rim, magenta } },
            { TQ9_DRAWING (switch_act_magenta_over_svg),   39.2f, 23.6f, { white, bodyOver, rim, magenta } },
            { TQ9_DRAWING (switch_act_green_svg),          39.2f, 23.6f, { white, body, rim, green } },
            { TQ9_DRAWING (switch_act_green_over_svg),     39.2f, 23.6f, { white, bodyOver, rim, green } },
            { TQ9_DRAWING (switch_act_red_svg),            39.2f, 23.6f, { white, body, rim, red } },
            { TQ9_DRAWING (switch_act_red_over_svg),       39.2f, 23.6f, { white, bodyOver, rim, red } },
            { TQ9_DRAWING (switch_deact_svg),              35.2f, 19.6f, { white, body, rim } },
            { TQ9_DRAWING (switch_deact_over_svg),         35.2f, 19.6f, { white, bodyOver, rim } },
            { TQ9_DRAWING (switch_deact_magenta_svg),      35.2f, 19.6f, { magenta, body, rim } },
            { TQ9_DRAWING (switch_deact_magenta_over_svg), 35.2f, 19.6f, { magenta, bodyOver, rim } },
            { TQ9_DRAWING (switch_deact_green_svg),        35.2f, 19.6f, { green, body, rim } },
            { TQ9_DRAWING (switch_deact_green_over_svg),   35.2f, 19.6f, { green, bodyOver, rim } },
            { TQ9_DRAWING (switch_deact_red_svg),          35.2f, 19.6f, { red, body, rim } },
            { TQ9_DRAWING (switch_deact_red_over_svg),     35.2f, 19.6f, { red, bodyOver, rim } },
            { TQ9_DRAWING (filter_divider_svg),            561.9f, 22.5f, { white, 0xff231f20 } },
            { TQ9_DRAWING (title_svg),                     561.9f, 71.7f, { white, 0xff2b2b2b, 0xfff87c8a, 0xff5ac0b1, 0xffd7b9eb } },
            { TQ9_DRAWING (title_right_svg),               563.3f, 71.7f, { white, 0xff2b2b2b, 0xfff87c8a, 0xff5ac0b1, 0xffd7b9eb } },
            { TQ9_DRAWING (stereo_button_svg),             20.5f, 13.6f, { white } },
            { TQ9_DRAWING (dual_mono_button_svg),          29.0f, 13.6f, { white } },
            { TQ9_DRAWING (mid_button_svg),                25.5f, 13.6f, { white } },
            { TQ9_DRAWING (dropdown_button_right_svg),     6.7f, 9.2f, { white } },
            { TQ9_DRAWING (dropdown_button_left_svg),      6.7f, 9.2f, { white } },
            { TQ9_DRAWING (save_arrow_svg),                11.9f, 9.0f, { white } },
            { TQ9_DRAWING (reset_arrow_svg),               13.0f, 14.2f, { white } },
            { TQ9_DRAWING (settings_svg),                  16.5f, 16.5f, { white } },
        };

        return all;
    }

#undef TQ9_DRAWING

    // Null when the data can't be parsed, so callers assert on the result before using it.
    std::unique_ptr<juce::Drawable> parse (const Drawing& d)
    {
        return juce::Drawable::createFromImageData (d.data, (size_t) d.size);
    }

    /** Renders the drawing's content, scaled up so that its fills have solid pixels. */
    juce::Image render (const juce::Drawable& drawable, float scale)
    {
        const auto bounds = drawable.getDrawableBounds();
        // Rounded up so that a partly covered last row or column is kept: 39.2 x 23.6 at scale 4
        // is 156.8 x 94.4 and gives an image of 157 x 95.
        auto image = blankImage ((int) std::ceil (bounds.getWidth() * scale), (int) std::ceil (bounds.getHeight() * scale));
        juce::Graphics g (image);
        // The content's top left corner is moved to the origin before scaling; the other way
        // round, the offset would be in the wrong units and content could fall outside the image.
        drawable.draw (g, 1.0f, juce::AffineTransform::translation (-bounds.getX(), -bounds.getY()).scaled (scale));
        return image;
    }
}

//==============================================================================
TEST (Artwork, everyDrawingParsesWithItsContentSize)
{
    // Adding or removing a table row means changing this number too.
    EXPECT_EQ (drawings().size(), 27u);

    for (const auto& d : drawings())
    {
        SCOPED_TRACE (d.name);

        const auto drawable = parse (d);
        // Ends the whole test, not just this round, because the lines below dereference the
        // pointer.
        ASSERT_NE (drawable, nullptr);

        const auto bounds = drawable->getDrawableBounds();
        // The table has one decimal, so 39.2 accepts about 39.0 to 39.4.
        EXPECT_NEAR (bounds.getWidth(), d.width, 0.2f);
        EXPECT_NEAR (bounds.getHeight(), d.height, 0.2f);
    }
}

// A plain, case-sensitive search of the SVG source: "font" also matches attributes such as
// font-family, and would match inside an id or a comment.
TEST (Artwork, drawingsNeedNoFontAndNoImage)
{
    for (const auto& d : drawings())
    {
        SCOPED_TRACE (d.name);

        const auto text = juce::String::fromUTF8 (d.data, d.size);
        EXPECT_FALSE (text.contains ("<text"));
        EXPECT_FALSE (text.contains ("<image"));
        EXPECT_FALSE (text.contains ("font"));
    }
}

TEST (Artwork, drawingsShowTheirColours)
{
    for (const auto& d : drawings())
    {
        SCOPED_TRACE (d.name);

        const auto drawable = parse (d);
        ASSERT_NE (drawable, nullptr);
        // At scale 4 a rim one unit wide covers about four pixels, so some lie wholly inside it
        // and keep its exact colour instead of an edge blend.
        const auto image = render (*drawable, 4.0f);

        // Blended edge colours may land in here too; that does no harm, as only a missing colour
        // fails.
        std::set<juce::uint32> shown;

        for (int y = 0; y < image.getHeight(); ++y)
            for (int x = 0; x < image.getWidth(); ++x)
                if (const auto pixel = image.getPixelAt (x, y); pixel.getAlpha() == 0xff)
                    shown.insert (pixel.getARGB());

        for (const auto colour : d.colours)
            EXPECT_EQ (shown.count (colour), 1u) << "missing #" << juce::String::toHexString ((int) colour);
    }
}

TEST (Artwork, switchKnobMovesToTheRightEndWhenOnAroundTheSameCentre)
{
    struct Pair
    {
        const char* off;
        int offSize;
        const char* on;
        int onSize;
        juce::uint32 knob;
        // Hides the constant of the same name only inside the struct; the initialisers below still
        // mean the constant.
        juce::uint32 body;
    };

    const Pair pairs[] = {
        { BinaryData::switch_deact_svg, BinaryData::switch_deact_svgSize, BinaryData::switch_act_svg, BinaryData::switch_act_svgSize, white, body },
        { BinaryData::switch_deact_over_svg, BinaryData::switch_deact_over_svgSize, BinaryData::switch_act_over_svg, BinaryData::switch_act_over_svgSize, white, bodyOver },
        { BinaryData::switch_deact_red_svg, BinaryData::switch_deact_red_svgSize, BinaryData::switch_act_red_svg, BinaryData::switch_act_red_svgSize, red, body },
        { BinaryData::switch_deact_red_over_svg, BinaryData::switch_deact_red_over_svgSize, BinaryData::switch_act_red_over_svg, BinaryData::switch_act_red_over_svgSize, red, bodyOver },
        { BinaryData::switch_deact_green_svg, BinaryData::switch_deact_green_svgSize, BinaryData::switch_act_green_svg, BinaryData::switch_act_green_svgSize, green, body },
        { BinaryData::switch_deact_green_over_svg, BinaryData::switch_deact_green_over_svgSize, BinaryData::switch_act_green_over_svg, BinaryData::switch_act_green_over_svgSize, green, bodyOver },
        { BinaryData::switch_deact_magenta_svg, BinaryData::switch_deact_magenta_svgSize, BinaryData::switch_act_magenta_svg, BinaryData::switch_act_magenta_svgSize, magenta, body },
        { BinaryData::switch_deact_magenta_over_svg, BinaryData::switch_deact_magenta_over_svgSize, BinaryData::switch_act_magenta_over_svg, BinaryData::switch_act_magenta_over_svgSize, magenta, bodyOver },
    };

    // A 50 x 25 switch button as the channel panel sets it up: no face,
    // each drawing unscaled and centred.
    ButtonLookAndFeel look;

    // Makes a fresh button for each picture, so no state carries over from one to the next. The
    // look is only referenced and must outlive the button.
    const auto showInButton = [&look] (const Pair& p, bool on)
    {
        juce::DrawableButton button ("switch", juce::DrawableButton::ImageOnButtonBackgroundOriginalSize);
        button.setLookAndFeel (&look);
        button.setClickingTogglesState (true);
        // The button copies the drawables, so these temporaries may go at the end of the
        // statement. The fifth argument is the picture for the toggled-on state.
        button.setImages (juce::Drawable::createFromImageData (p.off, (size_t) p.offSize).get(), nullptr, nullptr, nullptr,
                          juce::Drawable::createFromImageData (p.on, (size_t) p.onSize).get());
        button.setBounds (0, 0, 50, 25);
        button.setToggleState (on, juce::dontSendNotification);

        auto image = button.createComponentSnapshot (button.getLocalBounds());
        // The snapshot is already taken, so letting go of the look can't change it.
        button.setLookAndFeel (nullptr);
        return image;
    };

    for (const auto& p : pairs)
    {
        const auto off = showInButton (p, false);
        const auto on = showInButton (p, true);

        // The rim starts at x 7.4 and the body spans 8.4..41.6 in both; the
        // knob (radius 7.8) sits 8.8 in from one end of the body.
        EXPECT_TRUE (pixelIs (off, 17, 12, juce::Colour (p.knob)));
        // The knob's centre is at 8.4 + 8.8 = 17.2 when off and 41.6 - 8.8 = 32.8 when on, hence
        // columns 17 and 32; row 12 is the middle of 25.
        EXPECT_TRUE (pixelIs (on, 32, 12, juce::Colour (p.knob)));
        // The opposite end must show plain body, so a knob that stayed put or appeared at both
        // ends fails.
        EXPECT_TRUE (pixelIs (off, 32, 12, juce::Colour (p.body)));
        EXPECT_TRUE (pixelIs (on, 17, 12, juce::Colour (p.body)));
        // The on drawing starts at (50 - 39.2) / 2 = 5.4 and the rim at 7.4, so column 6 lies
        // wholly in the halo.
        EXPECT_TRUE (pixelIs (on, 6, 12, juce::Colours::white)); // the halo
        // The off drawing starts only at (50 - 35.2) / 2 = 7.4, so the same pixel stays empty.
        // This also shows that the button paints no background of its own there.
        EXPECT_TRUE (isClear (off, 6, 12));
    }
}
