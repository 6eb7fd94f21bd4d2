#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

//==============================================================================
/**
    A channel knob that the keyboard reaches: Tab stops on it, the arrow keys
    move it by one of the unit's steps (the next entry of a frequency table,
    one interval of a gain), each press one change, and Return opens its
    value box to type a value. Typed text is read as everywhere else
    (TypedValue): the nearest step, a number beyond the range its end. When
    Return or Escape closes the box, the knob has the keyboard focus again.
    Its component name is its control's prefix.
*/
class Knob : public juce::Slider,
             private juce::Label::Listener
{
public:
    Knob();

    bool keyPressed (const juce::KeyPress&) override;

    /** Text that gives no value keeps the knob's value and tells onTextRefused why. */
    double getValueFromText (const juce::String& text) override;

    /** Called with the reason, naming the control, when typed text gives no value. */
    std::function<void (const juce::String&)> onTextRefused;

    /** The value one step up (direction 1) or down (-1) from value, within the control's range. */
    static double stepFrom (const juce::String& prefix, double value, int direction);

private:
    void childrenChanged() override;
    void labelTextChanged (juce::Label*) override {}
    void editorHidden (juce::Label*, juce::TextEditor&) override;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (Knob)
};
