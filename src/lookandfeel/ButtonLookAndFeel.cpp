/*
 * Paints nothing for any colour or button state, in place of the framework's own background.
 */
#include "ButtonLookAndFeel.h"

void ButtonLookAndFeel::drawButtonBackground (juce::Graphics&, juce::Button&, const juce::Colour&, bool, bool)
{
}
