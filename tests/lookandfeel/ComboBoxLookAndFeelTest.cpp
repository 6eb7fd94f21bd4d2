/*
 * Draws combo boxes, menu backgrounds and menu items straight into images and checks the pixels,
 * while one test lets a real juce::ComboBox lay out its label. Expected colours come from Palette
 * or from the look's own colour ids, which some tests set before drawing. Menu items get empty
 * text, so the checks rest on the tick, icon, arrow, highlight and separator and not on glyphs.
 * Where a shape's exact outline does not matter, pixels of its colour are counted.
 */
#include "ComboBoxLookAndFeel.h"
#include "Palette.h"
#include "PixelChecks.h"

using namespace PixelChecks;

//==============================================================================
TEST (ComboBoxLookAndFeel, boxIsAGreyRectangleWithABlackOutline)
{
    ComboBoxLookAndFeel look;
    juce::ComboBox box;

    auto image = blankImage (40, 20);
    juce::Graphics g (image);
    // The button area passed here covers x = 20..39, so the sample at (34, 10) lies inside it and
    // would catch an arrow drawn there.
    look.drawComboBox (g, 40, 20, true, 20, 0, 20, 20, box);

    // Black at all four extreme pixels means the corners are square, and grey at (1, 1) means the
    // outline is one pixel thick.
    for (const auto& corner : { juce::Point<int> (0, 0), { 39, 0 }, { 0, 19 }, { 39, 19 } })
        EXPECT_TRUE (pixelIs (image, corner.x, corner.y, juce::Colours::black));

    EXPECT_TRUE (pixelIs (image, 1, 1, Palette::panelGrey));
    EXPECT_TRUE (pixelIs (image, 34, 10, Palette::panelGrey)); // no arrow
}

TEST (ComboBoxLookAndFeel, boxOfNoWidthDrawsOnlyItsOutlineColumn)
{
    ComboBoxLookAndFeel look;
    juce::ComboBox box;

    auto image = blankImage (4, 25);
    juce::Graphics g (image);
    // A width of 0 must neither suppress the outline nor let the face spill sideways: column 0 is
    // black and column 2 stays clear.
    look.drawComboBox (g, 0, 25, false, 0, 0, 0, 25, box);

    EXPECT_TRUE (pixelIs (image, 0, 12, juce::Colours::black));
    EXPECT_TRUE (isClear (image, 2, 12));
}

TEST (ComboBoxLookAndFeel, textTakesTheFullWidthOfTheBox)
{
    ComboBoxLookAndFeel look;
    juce::ComboBox box;
    box.setLookAndFeel (&look);
    box.setBounds (0, 0, 200, 25);

    juce::Label* label = nullptr;

    // ComboBox keeps its label private, so the test finds it among the child components.
    for (auto* child : box.getChildren())
        if (auto* l = dynamic_cast<juce::Label*> (child))
            label = l;

    ASSERT_NE (label, nullptr);
    // The label starts one pixel in but keeps the full width of 200, so it runs one pixel past the
    // right edge. Its height is 25 - 2 = 23.
    EXPECT_EQ (label->getBounds(), juce::Rectangle<int> (1, 1, 200, 23));
    // A minimum scale of 1 means the text is never squeezed horizontally to fit.
    EXPECT_EQ (label->getMinimumHorizontalScale(), 1.0f);
    EXPECT_EQ (label->getFont(), look.getComboBoxFont (box));

    // The box itself skips a box this small; called anyway, the label gets no height.
    box.setSize (0, 1);
    // Taking 2 from a height of 1 gives -1, which must end up as 0.
    look.positionComboBoxText (box, *label);
    EXPECT_EQ (label->getBounds(), juce::Rectangle<int> (1, 1, 0, 0));

    box.setLookAndFeel (nullptr);
}

TEST (ComboBoxLookAndFeel, menuBackgroundIsGreyWithAFaintFrame)
{
    ComboBoxLookAndFeel look;

    auto image = blankImage (30, 30);
    juce::Graphics g (image);
    look.drawPopupMenuBackground (g, 30, 30);

    // The frame colour lies 60% of the way from the panel grey to the text colour, and is read
    // from the look so that it follows a change of that colour.
    const auto frame = Palette::panelGrey.interpolatedWith (look.findColour (juce::PopupMenu::textColourId), 0.6f);
    EXPECT_TRUE (pixelIs (image, 0, 15, frame, 3));
    EXPECT_TRUE (pixelIs (image, 29, 29, frame, 3));
    EXPECT_TRUE (pixelIs (image, 1, 15, Palette::panelGrey));
}

TEST (ComboBoxLookAndFeel, menuItemColoursFollowHighlightAndActiveState)
{
    // The tick is drawn in the item's text colour, so it shows that colour
    // without depending on any font.
    const juce::Colour text { 0xff00ff00 };
    // Text, highlighted text, highlight and given colour are green, red, blue and yellow, far
    // enough apart for a pixel to be matched to one of them.
    const juce::Colour highlightedText { 0xffff0000 };
    const juce::Colour highlight { 0xff0000ff };
    const juce::Colour given { 0xffffff00 };

    struct Case
    {
        const char* name;
        bool active, highlighted;
        // Null means no colour is given and the look's own text colour applies.
        const juce::Colour* textColour;
        juce::Colour tick;
        bool filled;
    };

    // Highlighting fills the background but leaves the tick's colour alone. An inactive item
    // halves the tick's alpha and shows no highlight even when flagged as highlighted. A given
    // colour replaces the look's text colour and is halved in the same way.
    const Case cases[] = {
        { "plain",                    true,  false, nullptr, text,                         false },
        { "highlighted",              true,  true,  nullptr, text,                         true  },
        { "inactive",                 false, false, nullptr, text.withMultipliedAlpha (0.5f), false },
        { "inactive and highlighted", false, true,  nullptr, text.withMultipliedAlpha (0.5f), false },
        { "given colour",             true,  true,  &given,  given,                        true  },
        { "given colour, inactive",   false, false, &given,  given.withMultipliedAlpha (0.5f), false },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);

        ComboBoxLookAndFeel look;
        look.setColour (juce::PopupMenu::textColourId, text);
        look.setColour (juce::PopupMenu::highlightedTextColourId, highlightedText);
        look.setColour (juce::PopupMenu::highlightedBackgroundColourId, highlight);

        auto image = blankImage (200, 26);
        {
            juce::Graphics g (image);
            look.drawPopupMenuItem (g, { 0, 0, 200, 26 }, false, c.active, c.highlighted, true, false,
                                    {}, {}, nullptr, c.textColour);
        }

        // The highlight fills the item less one pixel all round.
        EXPECT_TRUE (c.filled ? pixelIs (image, 100, 13, highlight) : isClear (image, 100, 13));
        EXPECT_TRUE (isClear (image, 100, 0));

        // The tick sits in the icon area, which starts 5 pixels in and is
        // as wide as the largest font height, 24 / 1.3.
        auto tickPixels = 0;
        auto highlightedTextPixels = 0;

        // The icon area ends at 5 + 18.46 = 23.46, so x = 6..23 covers it, and y = 1..24 leaves
        // out the item's outer rows.
        for (int y = 1; y < 25; ++y)
        {
            for (int x = 6; x < 24; ++x)
            {
                const auto pixel = image.getPixelAt (x, y);

                // Blended edges of the tick fall in neither count. Yellow over blue, for example,
                // keeps red and green equal, so it cannot pass as the red of the highlighted text.
                if (near (pixel, c.tick, 3))
                    ++tickPixels;
                else if (pixel.getRed() > 128 && pixel.getGreen() < 64)
                    ++highlightedTextPixels;
            }
        }

        EXPECT_GT (tickPixels, 5);
        EXPECT_EQ (highlightedTextPixels, 0);
    }
}

TEST (ComboBoxLookAndFeel, separatorIsAFaintLineHalfWayDown)
{
    ComboBoxLookAndFeel look;
    const auto text = look.findColour (juce::PopupMenu::textColourId);

    auto image = blankImage (200, 10);
    juce::Graphics g (image);
    look.drawPopupMenuItem (g, { 0, 0, 200, 10 }, true, true, false, false, false, {}, {}, nullptr, nullptr);

    // The line fills only row 4 of the 10 and starts at x = 5. Its alpha of 0x4c is 76 of 255,
    // about 30%.
    EXPECT_TRUE (pixelIs (image, 100, 4, text.withAlpha ((juce::uint8) 0x4c)));
    EXPECT_TRUE (isClear (image, 100, 3));
    EXPECT_TRUE (isClear (image, 100, 5));
    EXPECT_TRUE (isClear (image, 4, 4));
    EXPECT_TRUE (pixelIs (image, 5, 4, text.withAlpha ((juce::uint8) 0x4c)));
}

TEST (ComboBoxLookAndFeel, menuItemShowsItsIconAndSubMenuArrow)
{
    const juce::Colour text { 0xff00ff00 };
    const juce::Colour highlight { 0xff0000ff };
    const juce::Colour iconColour { 0xffff0000 };

    ComboBoxLookAndFeel look;
    look.setColour (juce::PopupMenu::textColourId, text);
    look.setColour (juce::PopupMenu::highlightedBackgroundColourId, highlight);

    // An icon larger than the icon area is shrunk into it.
    juce::DrawableRectangle icon;
    // At 40 x 40 the icon exceeds both the 18.46 pixel icon area and the 26 pixel item height.
    icon.setRectangle (juce::Parallelogram<float> (juce::Rectangle<float> (0.0f, 0.0f, 40.0f, 40.0f)));
    icon.setFill (iconColour);

    for (const auto hasSubMenu : { true, false })
    {
        SCOPED_TRACE (hasSubMenu ? "with a sub-menu" : "without a sub-menu");

        auto image = blankImage (200, 26);
        {
            juce::Graphics g (image);
            look.drawPopupMenuItem (g, { 0, 0, 200, 26 }, false, true, true, false, hasSubMenu, {}, {}, &icon, nullptr);
        }

        // The icon area starts 5 pixels in and is 24 / 1.3 wide; the arrow, in the
        // text colour, ends 5 pixels before the right edge of the highlight.
        EXPECT_TRUE (pixelIs (image, 15, 13, iconColour));
        EXPECT_TRUE (pixelIs (image, 100, 13, highlight));
        // The highlight's right edge is at x = 199, so the arrow ends at 194 and 196 falls in the
        // gap after it.
        EXPECT_TRUE (pixelIs (image, 196, 13, highlight));

        auto arrowPixels = 0;

        // With empty text and the icon far to the left, only the arrow can put the text colour at
        // x >= 150.
        for (int y = 1; y < 25; ++y)
            for (int x = 150; x < 199; ++x)
                arrowPixels += near (image.getPixelAt (x, y), text, 3) ? 1 : 0;

        // Comparing two bools checks both runs: more than 5 pixels with a sub-menu, at most 5
        // without.
        EXPECT_EQ (arrowPixels > 5, hasSubMenu) << arrowPixels << " pixels in the text colour";
    }
}
