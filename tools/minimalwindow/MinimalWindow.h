#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

//==============================================================================
/**
    A window like the program's main window, with the same title-bar buttons
    and an empty content component of the editor's size, centred on the
    screen. Closing it quits.
*/
class MinimalWindow : public juce::DocumentWindow
{
public:
    static constexpr int contentWidth = 1110;
    static constexpr int contentHeight = 660;

    explicit MinimalWindow (const juce::String& title);

    void closeButtonPressed() override;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (MinimalWindow)
};
