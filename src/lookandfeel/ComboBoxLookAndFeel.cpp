/*
 * Paints combo boxes and their pop-up menus when the framework asks for them. The box is painted
 * without its text, which belongs to a label that positionComboBoxText lays over it. In a menu
 * row, the icon column and the submenu arrow each cut their space off the row's rectangle, and the
 * text gets what remains, so the order of those cuts decides the layout. Nothing is kept between
 * calls.
 */
#include "ComboBoxLookAndFeel.h"

#include "Palette.h"

void ComboBoxLookAndFeel::drawPopupMenuBackground (juce::Graphics& g, int width, int height)
{
    g.fillAll (Palette::panelGrey);
    g.setColour (findColour (juce::PopupMenu::textColourId).withAlpha (0.6f));
    g.drawRect (juce::Rectangle<float> (0.0f, 0.0f, (float) width, (float) height), 1.0f);
}

void ComboBoxLookAndFeel::drawPopupMenuItem (juce::Graphics& g, const juce::Rectangle<int>& area,
                                             bool isSeparator, bool isActive, bool isHighlighted, bool isTicked,
                                             bool hasSubMenu, const juce::String& text,
                                             const juce::String& shortcutKeyText,
                                             const juce::Drawable* icon, const juce::Colour* textColour)
{
    // An item may bring its own colour; without one it takes the menu's text colour.
    const auto colour = textColour != nullptr ? *textColour : findColour (juce::PopupMenu::textColourId);

    if (isSeparator)
    {
        auto r = area.reduced (5, 0);
        // Leaves the one-pixel line in the middle of the row: a height of 9 removes 9 * 0.5 - 0.5
        // = 4 rows above it and leaves 4 below.
        r.removeFromTop (juce::roundToInt ((float) r.getHeight() * 0.5f - 0.5f));

        g.setColour (colour.withAlpha (0.3f));
        g.fillRect (r.removeFromTop (1));
        return;
    }

    auto r = area.reduced (1);

    if (isHighlighted && isActive)
    {
        g.setColour (findColour (juce::PopupMenu::highlightedBackgroundColourId));
        g.fillRect (r);
        // Filling the highlight changed the current colour, so it is set back for the tick, arrow
        // and text that follow.
        g.setColour (colour);
    }
    else
    {
        g.setColour (colour.withMultipliedAlpha (isActive ? 1.0f : 0.5f));
    }

    // The side margin is a twentieth of the width, at most 5 pixels: a row 60 wide gets 3, one 200
    // wide gets 5.
    r.reduce (juce::jmin (5, area.getWidth() / 20), 0);

    auto font = getPopupMenuFont();
    // Limits the font to the row: 26 pixels of height allow 26 / 1.3 = 20. The same figure sets
    // the width of the icon column.
    const auto maxFontHeight = (float) r.getHeight() / 1.3f;

    if (font.getHeight() > maxFontHeight)
        font.setHeight (maxFontHeight);

    g.setFont (font);

    // Taken off even when there is neither icon nor tick, so that the texts of ticked and unticked
    // items line up. An icon moves its text a further half column to the right.
    const auto iconArea = r.removeFromLeft (juce::roundToInt (maxFontHeight)).toFloat();

    if (icon != nullptr)
    {
        icon->drawWithin (g, iconArea, juce::RectanglePlacement::centred | juce::RectanglePlacement::onlyReduceInSize, 1.0f);
        r.removeFromLeft (juce::roundToInt (maxFontHeight * 0.5f));
    }
    else if (isTicked)
    {
        const auto tick = getTickShape (1.0f);
        g.fillPath (tick, tick.getTransformToScaleToFit (iconArea.reduced (iconArea.getWidth() / 5, 0), true));
    }

    if (hasSubMenu)
    {
        // Sized from the menu font before any shrinking. The arrow's space has to be removed
        // before the text is drawn, or the two would overlap.
        const auto arrowH = 0.6f * getPopupMenuFont().getAscent();
        const auto x = (float) r.removeFromRight ((int) arrowH).getX();
        const auto halfH = (float) r.getCentreY();

        juce::Path arrow;
        arrow.startNewSubPath (x, halfH - arrowH * 0.5f);
        arrow.lineTo (x + arrowH * 0.6f, halfH);
        arrow.lineTo (x, halfH + arrowH * 0.5f);

        g.strokePath (arrow, juce::PathStrokeType (2.0f));
    }

    r.removeFromRight (3);
    g.drawFittedText (text, r, juce::Justification::centredLeft, 1);

    if (shortcutKeyText.isNotEmpty())
    {
        auto shortcutFont = font;
        shortcutFont.setHeight (shortcutFont.getHeight() * 0.75f);
        shortcutFont.setHorizontalScale (0.95f);
        g.setFont (shortcutFont);

        g.drawText (shortcutKeyText, r, juce::Justification::centredRight, true);
    }
}

void ComboBoxLookAndFeel::drawComboBox (juce::Graphics& g, int width, int height, bool, int, int, int, int,
                                        juce::ComboBox&)
{
    g.setColour (Palette::panelGrey);
    g.fillRect (juce::Rectangle<float> (0.0f, 0.0f, (float) width, (float) height));

    g.setColour (juce::Colour (0xff000000));
    // The half-pixel offset centres the one-pixel stroke on whole pixels, which keeps it sharp.
    // The limit at 0 prevents a negative size when the box has no width or height.
    g.drawRoundedRectangle (juce::Rectangle<float> (0.5f, 0.5f,
                                                    (float) juce::jmax (width - 1, 0),
                                                    (float) juce::jmax (height - 1, 0)),
                            0.0f, 1.0f);
}

void ComboBoxLookAndFeel::positionComboBoxText (juce::ComboBox& box, juce::Label& label)
{
    // Starting at 1 and giving up 2 pixels of height keeps the label off the outline's top and
    // bottom rows.
    label.setBounds (1, 1, box.getWidth(), box.getHeight() - 2);
    label.setFont (getComboBoxFont (box));
    // A minimum scale of 1 stops the label from squeezing long text horizontally to make it fit.
    label.setMinimumHorizontalScale (1.0f);
}
