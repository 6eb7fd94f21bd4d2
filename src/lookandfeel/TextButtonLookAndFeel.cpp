/*
 * Paints a button's face and outline from its toggle, mouse and enabled states. The colours are
 * settled first, and only then is the shape chosen: a plain rounded box for a button standing
 * alone, or a path with some square corners for one joined to neighbours.
 */
#include "TextButtonLookAndFeel.h"

#include "Palette.h"

void TextButtonLookAndFeel::drawButtonBackground (juce::Graphics& g, juce::Button& button, const juce::Colour&,
                                                  bool shouldDrawButtonAsHighlighted, bool shouldDrawButtonAsDown)
{
    constexpr float cornerSize = 6.0f;

    // Inset by half a pixel so that a one-pixel outline falls on whole pixels; the limit at 0
    // keeps an empty button from getting a negative size.
    const juce::Rectangle<float> bounds (0.5f, 0.5f,
                                         (float) juce::jmax (button.getWidth() - 1, 0),
                                         (float) juce::jmax (button.getHeight() - 1, 0));

    const auto on = button.getToggleState();
    auto outline = on ? juce::Colour (0xffffffff) : juce::Colour (0xff000000);
    const auto thickness = on ? 2.0f : 1.0f;

    auto face = Palette::panelGrey;

    // Pressed is tested first, since a pressed button is usually under the mouse as well.
    if (shouldDrawButtonAsDown)
        face = Palette::panelGrey.contrasting (0.2f);
    else if (shouldDrawButtonAsHighlighted)
        face = Palette::panelGrey.contrasting (0.05f);

    // Comes after the choices above, so a disabled button still shows whether it is on, only
    // fainter.
    if (! button.isEnabled())
    {
        face = Palette::halfAlpha (face);
        outline = Palette::halfAlpha (outline);
    }

    const auto left = button.isConnectedOnLeft();
    const auto right = button.isConnectedOnRight();
    const auto top = button.isConnectedOnTop();
    const auto bottom = button.isConnectedOnBottom();

    if (! (left || right || top || bottom))
    {
        g.setColour (face);
        g.fillRoundedRectangle (bounds, cornerSize);
        g.setColour (outline);
        g.drawRoundedRectangle (bounds, cornerSize, thickness);
        return;
    }

    juce::Path path;
    // A corner is rounded only if neither edge meeting there is connected. With a neighbour on the
    // left alone, both left corners are square and both right ones round.
    path.addRoundedRectangle (bounds.getX(), bounds.getY(), bounds.getWidth(), bounds.getHeight(),
                              cornerSize, cornerSize,
                              ! (left || top), ! (right || top),
                              ! (left || bottom), ! (right || bottom));

    g.setColour (face);
    g.fillPath (path);
    g.setColour (outline);
    g.strokePath (path, juce::PathStrokeType (thickness));
}
