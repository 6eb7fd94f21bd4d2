#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

//==============================================================================
/**
    Draws a rotary knob as a flat grey body inside a thin ring, with a pointer
    and a value arc in the knob's accent colour.
*/
class KnobLookAndFeel : public juce::LookAndFeel_V4
{
public:
    /** Where the value arc starts. Any value outside these draws no arc. */
    enum ArcMode
    {
        fromEnd = 0,
        fromStart = 1,
        fromCentre = 2,
        noArc = 3
    };

    KnobLookAndFeel (juce::Colour accentColour, int arcModeToUse);

    //==============================================================================
    void drawRotarySlider (juce::Graphics&, int x, int y, int width, int height,
                           float sliderPosProportional, float rotaryStartAngle,
                           float rotaryEndAngle, juce::Slider&) override;

    /** A plain label in the accent colour; the slider owns it. */
    juce::Label* createSliderTextBox (juce::Slider&) override;

    juce::Colour getAccentColour() const noexcept   { return colour; }
    int getArcMode() const noexcept                 { return arcMode; }

private:
    const juce::Colour colour;
    const int arcMode;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (KnobLookAndFeel)
};
