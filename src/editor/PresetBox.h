#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

//==============================================================================
/**
    A preset box whose drop-down list ends, below a separator, with the preset
    actions; a right-click shows them alone. The actions are never items of
    the box: it cannot select or step to them.
*/
class PresetBox : public juce::ComboBox
{
public:
    PresetBox() : juce::ComboBox ("preset") {}

    /** Refills the box from the preset folder, keeping what it shows; called
        before either list is shown.
    */
    std::function<void()> refresh;

    /** The actions on the preset the box shows. */
    std::function<juce::PopupMenu()> createActionsMenu;

    void showPopup() override;
    void mouseDown (const juce::MouseEvent&) override;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (PresetBox)
};
