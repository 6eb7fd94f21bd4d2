#include "KnobLookAndFeel.h"
#include "Palette.h"
#include "PixelChecks.h"

#include <cmath>

using namespace PixelChecks;

namespace
{
    constexpr float startAngle = juce::MathConstants<float>::pi * 1.25f;
    constexpr float endAngle = juce::MathConstants<float>::pi * 2.75f;

    const juce::Colour accent { 0xfff3818f };

    juce::Image renderKnob (KnobLookAndFeel& look, int width, int height, float position, bool enabled = true)
    {
        juce::Slider slider;
        slider.setEnabled (enabled);

        auto image = blankImage (width, height);
        juce::Graphics g (image);
        look.drawRotarySlider (g, 0, 0, width, height, position, startAngle, endAngle, slider);
        return image;
    }

    // The middle of a knob's ring: its centre and the radius half way across it.
    struct Ring
    {
        float centreX, centreY, radius;
    };

    // A 400 x 400 knob has r = 170; its ring is drawn in the box (30, 30, 341, 341),
    // so it runs between radii 162 and 170.5 around (200.5, 200.5).
    constexpr int bigKnob = 400;
    constexpr Ring bigKnobRing { 200.5f, 200.5f, 166.0f };

    juce::Colour ringPixel (const juce::Image& image, float fractionOfTravel, Ring ring = bigKnobRing)
    {
        const auto angle = startAngle + fractionOfTravel * (endAngle - startAngle);
        const auto x = ring.centreX + ring.radius * std::sin (angle);
        const auto y = ring.centreY - ring.radius * std::cos (angle);
        return image.getPixelAt ((int) std::floor (x), (int) std::floor (y));
    }

    constexpr float samples[] = { 0.05f, 0.3f, 0.45f, 0.55f, 0.7f, 0.95f };
}

//==============================================================================
TEST (KnobLookAndFeel, radiusAndCentreFollowTheIntegerHalvesOfTheSize)
{
    KnobLookAndFeel look (accent, KnobLookAndFeel::noArc);

    // 101 x 60: r = min (50, 30) * 0.85 = 25.5 about (50.5, 30); the body has
    // radius 21.7, the ring spans x 25..26.3 on the left and 75.7..77 on the right.
    const auto image = renderKnob (look, 101, 60, 0.5f);

    EXPECT_TRUE (pixelIs (image, 50, 30, Palette::panelGrey));
    EXPECT_TRUE (isClear (image, 23, 30));
    EXPECT_TRUE (isOpaque (image, 25, 30));
    EXPECT_TRUE (isClear (image, 27, 30));
    EXPECT_TRUE (isOpaque (image, 29, 30));
    EXPECT_TRUE (isOpaque (image, 71, 30));
    EXPECT_TRUE (isClear (image, 73, 30));
    EXPECT_TRUE (isOpaque (image, 76, 30));
    EXPECT_TRUE (isClear (image, 78, 30));

    // 101 x 61 loses the odd half pixel: r stays 25.5 and the ring's top edge
    // is at y = 30.5 + 0.5 - 26 = 5, not 4.6 as r = 30.5 * 0.85 would give.
    const auto odd = renderKnob (look, 101, 61, 0.5f);

    EXPECT_TRUE (isClear (odd, 51, 4));
    EXPECT_TRUE (alphaIn (odd, 51, 5, 150, 255));
}

TEST (KnobLookAndFeel, arcRunsFromItsModesAnchorToTheCurrentPosition)
{
    struct Case
    {
        int arcMode;
        float position;
        float anchor; // fraction of travel where the arc starts; negative for none
    };

    const Case cases[] = {
        { KnobLookAndFeel::fromStart,  0.0f,  0.0f },
        { KnobLookAndFeel::fromStart,  0.5f,  0.0f },
        { KnobLookAndFeel::fromStart,  1.0f,  0.0f },
        { KnobLookAndFeel::fromEnd,    0.0f,  1.0f },
        { KnobLookAndFeel::fromEnd,    0.5f,  1.0f },
        { KnobLookAndFeel::fromEnd,    1.0f,  1.0f },
        { KnobLookAndFeel::fromCentre, 0.0f,  0.5f },
        { KnobLookAndFeel::fromCentre, 0.5f,  0.5f },
        { KnobLookAndFeel::fromCentre, 1.0f,  0.5f },
        { KnobLookAndFeel::noArc,      0.0f, -1.0f },
        { KnobLookAndFeel::noArc,      1.0f, -1.0f },
        { 4,                           1.0f, -1.0f },
        { -1,                          1.0f, -1.0f },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String ("arc mode ") + juce::String (c.arcMode) + ", position " + juce::String (c.position));

        KnobLookAndFeel look (accent, c.arcMode);
        const auto image = renderKnob (look, bigKnob, bigKnob, c.position);

        for (const auto fraction : samples)
        {
            const auto lit = c.anchor >= 0.0f
                          && fraction > juce::jmin (c.anchor, c.position)
                          && fraction < juce::jmax (c.anchor, c.position);

            EXPECT_TRUE (near (ringPixel (image, fraction), lit ? accent : Palette::panelGrey))
                << "at " << fraction << " of the travel";
        }
    }
}

TEST (KnobLookAndFeel, positionsOutsideTheTravelAreHeldAtItsEnds)
{
    KnobLookAndFeel look (accent, KnobLookAndFeel::fromStart);

    const auto beyond = renderKnob (look, bigKnob, bigKnob, 7.0f);
    const auto below = renderKnob (look, bigKnob, bigKnob, -3.0f);
    const auto notANumber = renderKnob (look, bigKnob, bigKnob, std::nanf (""));

    EXPECT_TRUE (near (ringPixel (beyond, 0.95f), accent));
    EXPECT_TRUE (isClear (beyond, 200, 390)); // the gap at the bottom stays open

    for (const auto* image : { &below, &notANumber })
        for (const auto fraction : samples)
            EXPECT_TRUE (near (ringPixel (*image, fraction), Palette::panelGrey));
}

TEST (KnobLookAndFeel, knobsTooSmallForARingDrawNothingOutsideTheirBox)
{
    for (const auto arcMode : { KnobLookAndFeel::fromEnd, KnobLookAndFeel::fromCentre })
    {
        KnobLookAndFeel look (accent, arcMode);
        juce::Slider slider;

        for (const auto size : { 0, 1, 2, 3 })
        {
            SCOPED_TRACE (juce::String ("arc mode ") + juce::String (arcMode) + ", size " + juce::String (size));

            auto image = blankImage (10, 10);
            {
                juce::Graphics g (image);
                look.drawRotarySlider (g, 3, 3, size, size, 0.25f, startAngle, endAngle, slider);
            }

            // The ring's box is one pixel wider and taller than the knob's.
            const juce::Rectangle<int> box (3, 3, size + 1, size + 1);

            for (int y = 0; y < image.getHeight(); ++y)
            {
                for (int x = 0; x < image.getWidth(); ++x)
                {
                    if (! box.contains (x, y))
                    {
                        EXPECT_TRUE (isClear (image, x, y));
                    }
                }
            }

            // Three pixels are enough for the body to fill the middle one.
            if (size == 3)
            {
                EXPECT_TRUE (pixelIs (image, 4, 4, Palette::panelGrey, 3));
            }
        }
    }
}

TEST (KnobLookAndFeel, disabledKnobDrawsTrackPointerAndArcAtHalfAlphaOnAnOpaqueBody)
{
    KnobLookAndFeel look (accent, KnobLookAndFeel::fromCentre);

    // At 0.75 the arc covers the travel from 0.5 to 0.75; the pointer points
    // straight up at 0.5, so a knob at 0.5 shows it at (200, 100).
    const auto disabled = renderKnob (look, bigKnob, bigKnob, 0.75f, false);
    EXPECT_TRUE (near (ringPixel (disabled, 0.7f),
                       Palette::halfAlpha (Palette::panelGrey).overlaidWith (Palette::halfAlpha (accent)), 3));
    EXPECT_TRUE (near (ringPixel (disabled, 0.3f), Palette::halfAlpha (Palette::panelGrey)));
    EXPECT_TRUE (pixelIs (disabled, 200, 200, Palette::panelGrey));

    const auto disabledPointer = renderKnob (look, bigKnob, bigKnob, 0.5f, false);
    EXPECT_TRUE (pixelIs (disabledPointer, 199, 100, Palette::panelGrey.interpolatedWith (accent, 0.5f), 3));

    const auto enabledPointer = renderKnob (look, bigKnob, bigKnob, 0.5f, true);
    EXPECT_TRUE (pixelIs (enabledPointer, 199, 100, accent));
    EXPECT_TRUE (near (ringPixel (enabledPointer, 0.3f), Palette::panelGrey));
}

TEST (KnobLookAndFeel, sliderTextBoxIsALabelInTheAccentColour)
{
    KnobLookAndFeel look (Palette::midBand, KnobLookAndFeel::fromCentre);
    juce::Slider slider;

    std::unique_ptr<juce::Label> label (look.createSliderTextBox (slider));

    ASSERT_NE (label, nullptr);
    EXPECT_EQ (label->getName(), "slider");
    EXPECT_EQ (label->getText(), "slider");
    EXPECT_EQ (label->findColour (juce::Label::textColourId), Palette::midBand);
}

TEST (KnobLookAndFeel, sliderWithATextBoxDrawsItsValueArcAboveTheBox)
{
    // A 300 x 300 slider keeps 300 x 280 above its 20 pixel text box: r = 119
    // about (150, 140), so its ring runs between radii 113.5 and 119.5 around
    // (150.5, 140.5). At 6 of -12..12 the knob is at 0.75 of its travel.
    constexpr Ring sliderRing { 150.5f, 140.5f, 116.5f };

    for (const auto arcMode : { KnobLookAndFeel::fromCentre, KnobLookAndFeel::noArc })
    {
        SCOPED_TRACE (juce::String ("arc mode ") + juce::String (arcMode));

        KnobLookAndFeel look (Palette::highBand, arcMode);
        juce::Slider slider (juce::Slider::RotaryVerticalDrag, juce::Slider::TextBoxBelow);
        slider.setLookAndFeel (&look);
        slider.setRotaryParameters (startAngle, endAngle, true);
        slider.setRange (-12.0, 12.0);
        slider.setValue (6.0);
        slider.setBounds (0, 0, 300, 300);

        const auto snapshot = slider.createComponentSnapshot (slider.getLocalBounds());
        slider.setLookAndFeel (nullptr);

        EXPECT_TRUE (pixelIs (snapshot, 150, 140, Palette::panelGrey)); // the body
        EXPECT_TRUE (near (ringPixel (snapshot, 0.7f, sliderRing),
                           arcMode == KnobLookAndFeel::fromCentre ? Palette::highBand : Palette::panelGrey));
        EXPECT_TRUE (near (ringPixel (snapshot, 0.3f, sliderRing), Palette::panelGrey));
        EXPECT_TRUE (near (ringPixel (snapshot, 0.8f, sliderRing), Palette::panelGrey));
    }
}
