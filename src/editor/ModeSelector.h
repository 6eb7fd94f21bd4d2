#pragma once

#include "TextButtonLookAndFeel.h"

#include <juce_audio_processors/juce_audio_processors.h>

//==============================================================================
/**
    The three mode buttons and the way a click on one reaches the "mode"
    parameter. The editor places the buttons and listens to them.
*/
class ModeSelector
{
public:
    explicit ModeSelector (juce::AudioProcessorValueTreeState& parameterTree);
    ~ModeSelector();

    /** Posts a change of "mode" to the given value (0 Dual Mono, 1 Stereo, 2 Mid Side)
        to the message thread, as one gesture.
    */
    void setMode (float value);

    // The look outlives the buttons that use it.
    TextButtonLookAndFeel look;

    juce::DrawableButton dualMonoButton { "dual_mono_button", juce::DrawableButton::ImageOnButtonBackground };
    juce::DrawableButton stereoButton { "stereo_button", juce::DrawableButton::ImageOnButtonBackground };
    juce::DrawableButton midSideButton { "mid_side_button", juce::DrawableButton::ImageOnButtonBackground };

    /** The buttons in mode order. */
    std::array<juce::DrawableButton*, 3> getButtons() { return { &dualMonoButton, &stereoButton, &midSideButton }; }

private:
    juce::AudioProcessorValueTreeState* parameters = nullptr;
    std::shared_ptr<bool> alive = std::make_shared<bool> (true);

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ModeSelector)
};
