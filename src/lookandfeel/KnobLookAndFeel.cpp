/*
 * Paints a knob from back to front: ring, body, pointer, then value arc. The slider's position
 * becomes a single angle, used by both the pointer and the end of the arc, so the two agree.
 * Accent colour and arc mode are fixed at construction, so knobs that differ in either need
 * separate instances.
 */
#include "KnobLookAndFeel.h"

#include "Palette.h"

#include <cmath>
#include <optional>

namespace
{
    // Gives the angle at which the value arc begins, or nothing when no arc is wanted. The mode is
    // a plain int, so values outside the enum also reach the default case.
    std::optional<float> arcStartAngle (int arcMode, float startAngle, float endAngle)
    {
        switch (arcMode)
        {
            case KnobLookAndFeel::fromEnd:    return endAngle;
            case KnobLookAndFeel::fromStart:  return startAngle;
            case KnobLookAndFeel::fromCentre: return startAngle + (endAngle - startAngle) * 0.5f;
            default:                          return std::nullopt;
        }
    }

    constexpr float ringProportion = 0.95f;
}

//==============================================================================
KnobLookAndFeel::KnobLookAndFeel (juce::Colour accentColour, int arcModeToUse)
    : colour (accentColour),
      arcMode (arcModeToUse)
{
}

void KnobLookAndFeel::drawRotarySlider (juce::Graphics& g, int x, int y, int width, int height,
                                        float sliderPosProportional, float rotaryStartAngle,
                                        float rotaryEndAngle, juce::Slider& slider)
{
    // A position outside 0..1 would draw the arc past the ring's ends.
    const auto position = std::isfinite (sliderPosProportional) ? juce::jlimit (0.0f, 1.0f, sliderPosProportional)
                                                                : 0.0f;

    // The smaller side decides, so the knob stays round: 80 by 60 gives min (40, 30) * 0.85 =
    // 25.5.
    const auto radius = (float) juce::jmin (width / 2, height / 2) * 0.85f;
    const auto centreX = (float) x + (float) width * 0.5f;
    const auto centreY = (float) y + (float) height * 0.5f;
    const auto angle = rotaryStartAngle + position * (rotaryEndAngle - rotaryStartAngle);

    const auto enabled = slider.isEnabled();
    // Disabling fades the ring, pointer and arc, while the body below stays opaque.
    const auto forState = [enabled] (juce::Colour c) { return enabled ? c : Palette::halfAlpha (c); };

    const juce::Rectangle<float> ringBounds (centreX - radius, centreY - radius,
                                             2.0f * radius + 1.0f, 2.0f * radius + 1.0f);

    juce::Path track;
    track.addPieSegment (ringBounds, rotaryStartAngle, rotaryEndAngle, ringProportion);
    g.setColour (forState (Palette::panelGrey));
    g.fillPath (track);

    g.setColour (Palette::panelGrey);
    // The body ends at 0.85 of the radius and the ring begins at 0.95, which leaves a gap between
    // them.
    g.fillEllipse (centreX - 0.85f * radius, centreY - 0.85f * radius, 1.7f * radius, 1.7f * radius);

    juce::Path pointer;
    // Built pointing straight up around the origin, from 0.35 to 0.75 of the radius. It must be
    // rotated before it is moved to the centre, because the rotation turns about the origin.
    pointer.addRectangle (-0.035f * radius, -0.75f * radius, 0.07f * radius, 0.4f * radius);
    pointer.applyTransform (juce::AffineTransform::rotation (angle).translated (centreX, centreY));
    g.setColour (forState (colour));
    g.fillPath (pointer);

    if (const auto from = arcStartAngle (arcMode, rotaryStartAngle, rotaryEndAngle))
    {
        juce::Path arc;
        // Filled in the colour still set for the pointer. In fromCentre mode a position of 0.5
        // makes both angles equal, so the arc has no length.
        arc.addPieSegment (ringBounds, *from, angle, ringProportion);
        g.fillPath (arc);
    }
}

juce::Label* KnobLookAndFeel::createSliderTextBox (juce::Slider&)
{
    auto label = std::make_unique<juce::Label> ("slider", "slider");
    label->setColour (juce::Label::textColourId, colour);
    return label.release();
}
