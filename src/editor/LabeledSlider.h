#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

//==============================================================================
/**
    A horizontal percentage slider, 1 to 100, with a caption on its left.
    Text typed into its box that holds no number keeps the value.
    The owner reads and compares the slider through the public member.
*/
class LabeledSlider : public juce::Component
{
public:
    /** The listener may be null; the initial value of 100 notifies nobody. */
    LabeledSlider (const juce::String& captionText, juce::Slider::Listener* listener);
    ~LabeledSlider() override;

    void resized() override;

    juce::Label captionLabel { {}, {} };
    juce::Slider slider;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (LabeledSlider)
};
