/*
 * Renders button backgrounds into a small transparent image and reads single pixels back to pin
 * down what two look-and-feel classes draw. One must leave the image untouched; the other must
 * paint a face and an outline that follow the toggle, hover, pressed, enabled and connected-edge
 * state. Tests set state on a juce::TextButton, draw it through renderBackground and compare
 * pixels with colours worked out from Palette. The empty-button case calls drawButtonBackground
 * itself, because renderBackground would give the button its fixed size.
 */
#include "ButtonLookAndFeel.h"
#include "Palette.h"
#include "PixelChecks.h"
#include "TextButtonLookAndFeel.h"

using namespace PixelChecks;

namespace
{
    constexpr int buttonWidth = 60;
    constexpr int buttonHeight = 40;

    // Replaces whatever size the button had, but keeps its toggle, enabled and connected-edge
    // state. Hover and pressed come from the two flags, not from the button. No test expects the
    // red background colour, so a look that painted with it would fail the colour checks.
    juce::Image renderBackground (juce::LookAndFeel_V4& look, juce::Button& button, bool over, bool down)
    {
        button.setSize (buttonWidth, buttonHeight);
        auto image = blankImage (buttonWidth, buttonHeight);
        juce::Graphics g (image);
        look.drawButtonBackground (g, button, juce::Colours::red, over, down);
        return image;
    }
}

//==============================================================================
TEST (ButtonLookAndFeel, drawsNoBackgroundAtAll)
{
    ButtonLookAndFeel look;
    juce::TextButton button;
    button.setToggleState (true, juce::dontSendNotification);

    const auto image = renderBackground (look, button, true, true);

    // Steps of 3 visit x = 0..57 and y = 0..39, so the top, left and bottom edges are sampled as
    // well as the middle. ASSERT stops at the first painted pixel instead of reporting hundreds.
    for (int y = 0; y < buttonHeight; y += 3)
        for (int x = 0; x < buttonWidth; x += 3)
            ASSERT_TRUE (isClear (image, x, y));
}

TEST (TextButtonLookAndFeel, toggleStateChoosesTheOutline)
{
    TextButtonLookAndFeel look;
    juce::TextButton button;

    // Off: one black pixel on the edge, the face right inside it.
    const auto off = renderBackground (look, button, false, false);
    // x = 30 and y = 20 are the middles of the 60 x 40 button, so these samples stay clear of the
    // rounded corners.
    EXPECT_TRUE (pixelIs (off, 30, 0, juce::Colours::black));
    EXPECT_TRUE (pixelIs (off, 30, 1, Palette::panelGrey));
    EXPECT_TRUE (pixelIs (off, 0, 20, juce::Colours::black));

    // On: two pixels of white, the inner one half covered over the face.
    button.setToggleState (true, juce::dontSendNotification);
    const auto on = renderBackground (look, button, false, false);
    EXPECT_TRUE (pixelIs (on, 30, 0, juce::Colours::white));
    EXPECT_TRUE (pixelIs (on, 30, 1, Palette::panelGrey.interpolatedWith (juce::Colours::white, 0.5f), 3));
    EXPECT_TRUE (pixelIs (on, 30, 2, Palette::panelGrey));
    EXPECT_TRUE (pixelIs (on, 59, 20, juce::Colours::white));
}

TEST (TextButtonLookAndFeel, faceLightensWhenOverAndMoreWhenDown)
{
    TextButtonLookAndFeel look;
    juce::TextButton button;

    const auto normal = renderBackground (look, button, false, false).getPixelAt (30, 20);
    const auto over = renderBackground (look, button, true, false).getPixelAt (30, 20);
    const auto down = renderBackground (look, button, false, true).getPixelAt (30, 20);
    // Pressed wins over hover: with both flags set the face must equal the pressed one, not the
    // sum of both changes.
    const auto overAndDown = renderBackground (look, button, true, true).getPixelAt (30, 20);

    EXPECT_TRUE (near (normal, Palette::panelGrey));
    EXPECT_TRUE (near (over, Palette::panelGrey.contrasting (0.05f)));
    EXPECT_TRUE (near (down, Palette::panelGrey.contrasting (0.2f)));
    EXPECT_TRUE (near (overAndDown, down));
    // contrasting() darkens a light colour and lightens a dark one, so these two checks fail if
    // panelGrey ever becomes light enough to turn the effect round.
    EXPECT_LT (normal.getPerceivedBrightness(), over.getPerceivedBrightness());
    EXPECT_LT (over.getPerceivedBrightness(), down.getPerceivedBrightness());
}

TEST (TextButtonLookAndFeel, disabledButtonDrawsFaceAndOutlineAtHalfAlpha)
{
    TextButtonLookAndFeel look;
    juce::TextButton button;
    button.setEnabled (false);

    // On the top row the face covers half the pixel and the outline all of it.
    const auto edgeOfFace = [] (juce::Colour face) { return face.withAlpha ((juce::uint8) 0x40); };

    const auto off = renderBackground (look, button, false, false);
    EXPECT_TRUE (pixelIs (off, 30, 20, Palette::halfAlpha (Palette::panelGrey)));
    // Half alpha is about 0x80, and half coverage of that leaves the face 0x40. The outline is
    // then blended over it, which is why the expected colour is built in the same order.
    EXPECT_TRUE (pixelIs (off, 30, 0, edgeOfFace (Palette::panelGrey).overlaidWith (Palette::halfAlpha (juce::Colours::black)), 3));

    button.setToggleState (true, juce::dontSendNotification);
    // Toggled and pressed together: the pressed shade of the face must survive disabling, only at
    // half alpha.
    const auto on = renderBackground (look, button, false, true);
    EXPECT_TRUE (pixelIs (on, 30, 20, Palette::halfAlpha (Palette::panelGrey.contrasting (0.2f))));
    EXPECT_TRUE (pixelIs (on, 30, 0, edgeOfFace (Palette::panelGrey.contrasting (0.2f)).overlaidWith (Palette::halfAlpha (juce::Colours::white)), 5));
}

TEST (TextButtonLookAndFeel, connectedEdgesHaveSquareCorners)
{
    using Flags = juce::Button::ConnectedEdgeFlags;

    struct Case
    {
        int edges;
        bool topLeft, topRight, bottomLeft, bottomRight; // true: square corner
    };

    // A corner is square when either of the two edges that meet there is connected.
    // ConnectedOnRight alone squares the top right and bottom right; left and right together
    // square all four.
    const Case cases[] = {
        { 0,                                       false, false, false, false },
        { Flags::ConnectedOnRight,                 false, true,  false, true  },
        { Flags::ConnectedOnLeft,                  true,  false, true,  false },
        { Flags::ConnectedOnTop,                   true,  true,  false, false },
        { Flags::ConnectedOnBottom,                false, false, true,  true  },
        { Flags::ConnectedOnLeft | Flags::ConnectedOnRight, true, true, true, true },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String ("connected edges ") + juce::String (c.edges));

        for (const auto toggled : { false, true })
        {
            TextButtonLookAndFeel look;
            juce::TextButton button;
            button.setConnectedEdges (c.edges);
            button.setToggleState (toggled, juce::dontSendNotification);

            const auto image = renderBackground (look, button, false, false);
            // A rounded corner leaves its outermost pixel clear and a square one fills it. A
            // half-covered pixel passes neither check.
            const auto corner = [&image] (bool square, int x, int y)
            {
                return square ? isOpaque (image, x, y) : isClear (image, x, y);
            };

            EXPECT_TRUE (corner (c.topLeft, 0, 0));
            EXPECT_TRUE (corner (c.topRight, buttonWidth - 1, 0));
            EXPECT_TRUE (corner (c.bottomLeft, 0, buttonHeight - 1));
            EXPECT_TRUE (corner (c.bottomRight, buttonWidth - 1, buttonHeight - 1));
            // Without this check, a button that drew nothing would pass the case where all four
            // corners are expected to be clear.
            EXPECT_TRUE (pixelIs (image, 30, 20, Palette::panelGrey));
        }
    }
}

TEST (TextButtonLookAndFeel, emptyButtonDrawsNothing)
{
    TextButtonLookAndFeel look;
    juce::TextButton button;

    // The cast gives both values the type int, which the braced list needs for its element type to
    // be deduced.
    for (const auto connected : { 0, (int) juce::Button::ConnectedOnRight })
    {
        SCOPED_TRACE (juce::String ("connected edges ") + juce::String (connected));

        button.setConnectedEdges (connected);
        button.setSize (0, 0);

        auto image = blankImage (4, 4);
        {
            // The Graphics ends with this inner block, before the pixels are read. The 4 x 4 image
            // leaves room for stray drawing around the empty button to show up.
            juce::Graphics g (image);
            look.drawButtonBackground (g, button, {}, true, true);
        }

        for (int y = 0; y < image.getHeight(); ++y)
            for (int x = 0; x < image.getWidth(); ++x)
                EXPECT_TRUE (isClear (image, x, y));
    }
}
