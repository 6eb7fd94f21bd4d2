/*
 * Decides which message the single info label shows, and applies the display scale. Messages pass
 * through show, which replaces the text at once; hold then sets a deadline before which showState
 * is ignored. A choice in the scaling box goes the other way: its text becomes the global desktop
 * scale, and onScaleChanged then lets the owner react.
 */
#include "StatusBar.h"

#include "BinaryData.h"
#include "ProductInfo.h"

const juce::Colour StatusBar::infoColour { 0xff7f7f7f };
const juce::Colour StatusBar::warningColour { 0xfff3818f };

namespace
{
    const juce::StringArray scalingChoices { "70%", "80%", "90%", "100%", "110%", "120%", "130%", "140%", "150%" };
    constexpr int unscaledItemId = 4;
}

StatusBar::StatusBar (std::function<juce::uint32()> clockToUse)
    : clock (std::move (clockToUse))
{
    // The bar lets clicks through to what lies behind it, while its button and box still take
    // theirs.
    setInterceptsMouseClicks (false, true);

    addAndMakeVisible (infoLabel);
    infoLabel.setText ("Info: ", juce::dontSendNotification);
    infoLabel.setColour (juce::Label::textColourId, infoColour);
    infoLabel.setJustificationType (juce::Justification::left);
    infoLabel.setFont (juce::Font (16.0f));

    addAndMakeVisible (scalingBox);
    scalingBox.setLookAndFeel (&comboLook);
    scalingBox.setJustificationType (juce::Justification::centred);
    scalingBox.addListener (this);
    scalingBox.setSelectedId (1, juce::sendNotificationAsync);
    scalingBox.addItemList (scalingChoices, 1);
    // Ids count from 1, so 4 is "100%". The notification is asynchronous: comboBoxChanged runs
    // after construction, when the owner may already have set onScaleChanged.
    scalingBox.setSelectedId (unscaledItemId, juce::sendNotificationAsync);
    scalingBox.setTooltip ("Display scale");

    addAndMakeVisible (settingsButton);
    settingsButton.setLookAndFeel (&textButtonLook);
    settingsButton.setClickingTogglesState (false);
    const auto settingsImage = juce::Drawable::createFromImageData (BinaryData::settings_svg, (size_t) BinaryData::settings_svgSize);
    settingsButton.setImages (settingsImage.get(), settingsImage.get(), nullptr, nullptr,
                              settingsImage.get(), settingsImage.get());
    settingsButton.setConnectedEdges (juce::Button::ConnectedOnRight);
    settingsButton.setTooltip ("Settings: auto connect, brightness, undo and redo, keyboard shortcuts, about");

    addAndMakeVisible (versionLabel);
    versionLabel.setText ("V" + juce::String (ProductInfo::version) + " Beta", juce::dontSendNotification);
    versionLabel.setColour (juce::Label::textColourId, infoColour);
    versionLabel.setJustificationType (juce::Justification::right);
    versionLabel.setFont (juce::Font (juce::Font::getDefaultSansSerifFontName(), "Bold", 20.0f));
}

StatusBar::~StatusBar()
{
    // The controls let go of the looks here, before any member is destroyed.
    settingsButton.setLookAndFeel (nullptr);
    scalingBox.setLookAndFeel (nullptr);
}

void StatusBar::resized()
{
    // The editor's layout, from the rule above the bar.
    const auto w = getWidth();
    scalingBox.setBounds (w - 65, 5, 60, 25);
    settingsButton.setBounds (w - 90, 5, 25, 25);
    versionLabel.setBounds (w - 180, 2, 90, 30);
    infoLabel.setBounds (2, 2, 800, 30);
}

//==============================================================================
void StatusBar::showInfo (const juce::String& text)
{
    // No hold is set, but one already running is not cut short either: the connection state still
    // waits for it.
    show (text, false);
}

void StatusBar::showInfoForAWhile (const juce::String& text)
{
    show (text, false);
    hold();
}

void StatusBar::showWarning (const juce::String& text)
{
    show (text, true);
    hold();
}

void StatusBar::showState (const juce::String& text, bool isWarning)
{
    // With a hold set at 1000 ms the deadline is 6000: a state at 5999 is dropped, one at 6000 is
    // shown. A dropped state is not kept for later, so the caller has to report it again.
    if (clock() >= heldUntilMs)
        show (text, isWarning);
}

void StatusBar::show (const juce::String& text, bool isWarning)
{
    infoLabel.setColour (juce::Label::textColourId, isWarning ? warningColour : infoColour);
    infoLabel.setText ((isWarning ? "Warning: " : "Info: ") + text, juce::dontSendNotification);
}

void StatusBar::hold()
{
    // Read at leisure, before the connection state takes the line back.
    heldUntilMs = clock() + holdMs;
}

//==============================================================================
void StatusBar::comboBoxChanged (juce::ComboBox*)
{
    // "90%" gives 90 and so a scale of 0.9. Text without a number reads as 0 and leaves the scale
    // alone, though onScaleChanged is still called.
    const auto percent = (float) scalingBox.getText().upToFirstOccurrenceOf ("%", false, false).getDoubleValue();

    // A scale of zero would make the window vanish; the box only offers 70 to 150.
    if (percent > 0.0f)
        juce::Desktop::getInstance().setGlobalScaleFactor (percent / 100.0f);

    if (onScaleChanged != nullptr)
        onScaleChanged();
}
