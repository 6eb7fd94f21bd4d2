#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

//==============================================================================
/**
    A thin outline around whichever control inside the owner has the keyboard
    focus, so that Tab and the arrow keys show where they act. It lies over
    the owner's other children and never takes a click.
*/
class FocusOutline : public juce::Component,
                     private juce::FocusChangeListener
{
public:
    explicit FocusOutline (juce::Component& ownerToFollow);
    ~FocusOutline() override;

    void paint (juce::Graphics&) override;

    /** Follows the focus again, for example after the owner's layout changed. */
    void follow();

    /** The control outlined; nullptr while none inside the owner has the focus. */
    juce::Component* getOutlined() const noexcept { return outlined.getComponent(); }

private:
    void globalFocusChanged (juce::Component* focused) override;

    juce::Component& owner;
    juce::Component::SafePointer<juce::Component> outlined;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (FocusOutline)
};
