#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

//==============================================================================
/**
    Draws a button as a dark rounded box: a thin black outline while off, a
    white one while toggled on, a lighter face under the mouse and lighter
    still while pressed. Edges connected to a neighbour stay square.
*/
class TextButtonLookAndFeel : public juce::LookAndFeel_V4
{
public:
    TextButtonLookAndFeel() = default;

    /** The given background colour is not used: every button gets the same face. */
    void drawButtonBackground (juce::Graphics&, juce::Button&, const juce::Colour& backgroundColour,
                               bool shouldDrawButtonAsHighlighted, bool shouldDrawButtonAsDown) override;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (TextButtonLookAndFeel)
};
