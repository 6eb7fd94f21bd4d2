#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

//==============================================================================
/**
    A channel knob that the keyboard reaches: Tab stops on it, the arrow keys
    move it by one of the unit's steps (the next entry of a frequency table,
    one interval of a gain), each press one change, and Return opens its
    value box to type a value. Its component name is its control's prefix.
*/
class Knob : public juce::Slider
{
public:
    Knob();

    bool keyPressed (const juce::KeyPress&) override;

    /** The value one step up (direction 1) or down (-1) from value, within the control's range. */
    static double stepFrom (const juce::String& prefix, double value, int direction);

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (Knob)
};
