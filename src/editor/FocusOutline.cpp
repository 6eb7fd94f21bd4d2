/*
 * Keeps a frame around the owner's focused control: each focus change anywhere runs follow(),
 * which moves or hides the frame. It has to be a direct child of the owner, whose coordinates its
 * bounds use.
 */
#include "FocusOutline.h"

FocusOutline::FocusOutline (juce::Component& ownerToFollow)
    : owner (ownerToFollow)
{
    setInterceptsMouseClicks (false, false);
    setAlwaysOnTop (true);
    juce::Desktop::getInstance().addFocusChangeListener (this);
}

FocusOutline::~FocusOutline()
{
    juce::Desktop::getInstance().removeFocusChangeListener (this);
}

void FocusOutline::paint (juce::Graphics& g)
{
    g.setColour (juce::Colours::white.withAlpha (0.55f));
    g.drawRoundedRectangle (getLocalBounds().toFloat().reduced (1.0f), 4.0f, 1.5f);
}

void FocusOutline::globalFocusChanged (juce::Component*)
{
    follow();
}

void FocusOutline::follow()
{
    auto* focused = juce::Component::getCurrentlyFocusedComponent();

    // The owner itself holds the focus when no control does: nothing to outline.
    if (focused == nullptr || focused == &owner || ! owner.isParentOf (focused))
    {
        outlined = nullptr;
        setVisible (false);
        return;
    }

    outlined = focused;
    // A control at 10, 10 sized 30 x 20 gives 8, 8 and 34 x 24.
    setBounds (owner.getLocalArea (focused, focused->getLocalBounds()).expanded (2));
    setVisible (true);
    toFront (false);
}
