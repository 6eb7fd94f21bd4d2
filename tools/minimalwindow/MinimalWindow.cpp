/*
 * Builds the window around an empty component and turns its close button into a request to quit.
 */
#include "MinimalWindow.h"

MinimalWindow::MinimalWindow (const juce::String& title)
    : DocumentWindow (title,
                      juce::LookAndFeel::getDefaultLookAndFeel().findColour (juce::ResizableWindow::backgroundColourId),
                      DocumentWindow::minimiseButton | DocumentWindow::closeButton,
                      true)
{
    setTitleBarButtonsRequired (DocumentWindow::minimiseButton | DocumentWindow::closeButton, false);

    auto content = std::make_unique<juce::Component>();
    content->setSize (contentWidth, contentHeight);
    // The window takes ownership and, because of true, fits its own size to the content, so the
    // centring has to come after this.
    setContentOwned (content.release(), true);
    centreWithSize (getWidth(), getHeight());
}

void MinimalWindow::closeButtonPressed()
{
    juce::JUCEApplicationBase::quit();
}
