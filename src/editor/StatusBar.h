#pragma once

#include "ComboBoxLookAndFeel.h"
#include "TextButtonLookAndFeel.h"

#include <juce_gui_basics/juce_gui_basics.h>

//==============================================================================
/**
    The bar along the bottom: the status line, the version, the settings button
    and the display scale. A message of the user's, such as a warning, stays on
    the status line a few seconds before the link's state takes it back.
*/
class StatusBar : public juce::Component,
                  private juce::ComboBox::Listener
{
public:
    /** The clock, in milliseconds, is an argument so that tests can step it. */
    explicit StatusBar (std::function<juce::uint32()> clock = [] { return juce::Time::getMillisecondCounter(); });
    ~StatusBar() override;

    void resized() override;

    /** Shows text in grey on the status line, after "Info: ". */
    void showInfo (const juce::String& text);

    /** Shows text in grey and keeps it there a few seconds: an import says what came in. */
    void showInfoForAWhile (const juce::String& text);

    /** Shows text in the warning colour on the status line, after "Warning: ",
        and keeps it there a few seconds: a value typed and refused says why.
    */
    void showWarning (const juce::String& text);

    /** Shows the link's state, unless a message of the user's is still there. */
    void showState (const juce::String& text, bool isWarning);

    /** Called after the display scale changed. */
    std::function<void()> onScaleChanged;

    static const juce::Colour infoColour;
    static const juce::Colour warningColour;

    juce::Label& getInfoLabel() noexcept        { return infoLabel; }
    juce::Label& getVersionLabel() noexcept     { return versionLabel; }
    juce::Button& getSettingsButton() noexcept  { return settingsButton; }
    juce::ComboBox& getScalingBox() noexcept    { return scalingBox; }

private:
    void comboBoxChanged (juce::ComboBox*) override;
    void show (const juce::String& text, bool isWarning);
    void hold();

    std::function<juce::uint32()> clock;

    /** Until then the status line keeps a message of the user's. */
    juce::uint32 heldUntilMs = 0;
    static constexpr juce::uint32 holdMs = 5000;

    // The looks outlive the controls that use them.
    TextButtonLookAndFeel textButtonLook;
    ComboBoxLookAndFeel comboLook;

    juce::Label infoLabel { "info", {} };
    juce::Label versionLabel { "version", {} };
    juce::DrawableButton settingsButton { "settingsButton", juce::DrawableButton::ImageOnButtonBackgroundOriginalSize };
    juce::ComboBox scalingBox { "scaling" };

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (StatusBar)
};
