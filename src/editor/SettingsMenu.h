#pragma once

#include "EditorCommands.h"
#include "LabeledSlider.h"

//==============================================================================
/**
    The settings menu, built afresh from the command table for every opening:
    about, auto connect, the unit's brightness, restoring the unit's state,
    undo and redo, and the list of keyboard shortcuts. Its commands carry
    themselves out; the brightness slider sends the unit its brightness.
*/
class SettingsMenu : private juce::Slider::Listener
{
public:
    SettingsMenu (EditorCommands& commands, HidControlThread* controlThread);
    ~SettingsMenu() override;

    /** The brightness slider's item id; choosing it does nothing. */
    static constexpr int brightnessItem = 5;

    /** The menu as it is now. */
    juce::PopupMenu create();

    /** Opens the menu at the mouse; it closes unanswered when owner goes. */
    void show (juce::Component& owner);

    /** The unit's brightness, 2 to 255, for a slider value of 1 to 100. */
    static int brightnessForSliderValue (double sliderValue);

    LabeledSlider& getBrightnessSlider() noexcept  { return brightnessSlider; }

private:
    void sliderValueChanged (juce::Slider*) override;

    EditorCommands& commands;
    HidControlThread* controlThread = nullptr;
    LabeledSlider brightnessSlider { "Brightness", this };

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (SettingsMenu)
};
