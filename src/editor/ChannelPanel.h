#pragma once

#include "ArtworkCache.h"
#include "PresetRow.h"

#include "ButtonLookAndFeel.h"
#include "HidControlThread.h"
#include "KnobGroup.h"
#include "PresetLog.h"
#include "TextButtonLookAndFeel.h"

//==============================================================================
/**
    The on-screen controls of one channel. The panel is not a component: its
    controls are children of the editor, and the panel owns them, links each
    to the parameter named by its component name and the channel, enables and
    disables them together and sends the channel's values to the unit. Its
    preset row, a child of the editor too, saves the channel as a named preset
    and loads presets into it; the panel sends each preset loaded.
*/
class ChannelPanel : public juce::Button::Listener,
                     public juce::Slider::Listener
{
public:
    /** Builds the controls; nothing is visible or linked before setUp. The folders
        are arguments so that tests never touch the real ones.
    */
    ChannelPanel (juce::AudioProcessorValueTreeState& parameterTree, const juce::String& channel,
                  const juce::File& presetFolder = PresetManager::getDefaultPresetFolder(),
                  const juce::File& logFolder = PresetLog::getDefaultFolder());
    ~ChannelPanel() override;

    /** Styles the controls, adds them to parent and links them to their parameters.
        The two listeners hear the knobs, buttonListener the IN, INS and switch
        buttons and the save button as well. The drawings come from artwork.
    */
    void setUp (juce::Button::Listener* buttonListener, juce::Slider::Listener* sliderListener,
                juce::Component& parent, HidControlThread* thread, ArtworkCache& artwork);

    /** Places every control, shifted right by xOffset, in the parent's coordinates. */
    void layOut (int xOffset);

    /** Greys the controls and unlinks them, so the processor's changes to this channel
        no longer move them. The three unnamed gain captions stay as they are.
    */
    void disableControls();

    /** Enables the controls again and relinks them; they jump to their parameters' values. */
    void enableControls();

    void attachAll();
    void detachAll();

    /** Queues the channel's 17 values for the unit, a bulk-send pause apart; nothing before setUp. */
    void sendChannel();

    //==============================================================================
    /** The channel's preset row, a child of the parent given to setUp. */
    PresetRow& getPresetRow()                   { return presetRow; }

    /** Asks for a name and saves the channel under it; otherBox is the other
        channel's preset box, which is then refilled too.
    */
    void savePresetWithDialog (juce::ComboBox& otherBox)  { presetRow.savePresetWithDialog (otherBox); }

    /** The other channel's panel, whose preset box then follows every preset
        saved, renamed, deleted or imported here. The editor links both ways.
    */
    void setOtherPanel (ChannelPanel& other) noexcept  { presetRow.setOtherRow (other.presetRow); }

    /** Adds preset files to the preset folder as PresetRow::importPresetFiles does. */
    juce::Result importPresetFiles (const juce::StringArray& paths)  { return presetRow.importPresetFiles (paths); }

    /** Tells the user, in a message box titled "Preset not imported", which
        presets were not imported and why.
    */
    static void showImportFailure (const juce::Result& failure)  { PresetMessages::showImportFailure (failure); }

    //==============================================================================
    /** Previous, next and reload load a preset into the channel and send it,
        passing over presets that cannot be read; IN, INS and the switches act
        through their attachments.
    */
    void buttonClicked (juce::Button* button) override  { presetRow.buttonClicked (button); }

    void sliderValueChanged (juce::Slider*) override;

    //==============================================================================
    KnobGroup& getKnobs()                       { return knobs; }
    juce::Button& getSaveButton()               { return presetRow.getSaveButton(); }
    juce::ComboBox& getPresetBox()              { return presetRow.getPresetBox(); }
    juce::Button& getPreviousButton()           { return presetRow.getPreviousButton(); }
    juce::Button& getNextButton()               { return presetRow.getNextButton(); }
    juce::Button& getReloadButton()             { return presetRow.getReloadButton(); }
    PresetManager& getPresetManager()           { return presetRow.getPresetManager(); }
    const juce::String& getChannelName() const  { return channelName; }

    static constexpr int numToggles = 7;

    /** IN, INS, the three band switches, lo-cut and hi-cut switch: the order of linking and sending. */
    juce::Button& getToggle (int index)         { return *toggles[(size_t) index]; }
    bool isToggleAttached (int index) const     { return buttonAttachments[(size_t) index] != nullptr; }

private:
    using ButtonAttachment = juce::AudioProcessorValueTreeState::ButtonAttachment;
    using Artwork = ArtworkCache::Artwork;

    void setUpTextButton (juce::Button&, juce::LookAndFeel&, juce::Button::Listener*, juce::Component& parent);
    void setUpImageButton (juce::DrawableButton&, Artwork normal, Artwork over, Artwork on, Artwork overOn,
                           juce::LookAndFeel&, bool togglesOnClick, juce::Button::Listener*,
                           juce::Component& parent, ArtworkCache&);
    void setControlsEnabled (bool shouldBeEnabled);

    // A load's parameter changes are held back from the unit and the whole
    // channel is sent afterwards, a bulk-send pause apart.
    void holdSending();
    void resumeSendingAndSendChannel();

    //==============================================================================
    // The looks outlive every control that uses them.
    TextButtonLookAndFeel inInsLook;
    ButtonLookAndFeel switchLook;
    ButtonLookAndFeel dividerLook;

    KnobGroup knobs;

    juce::TextButton inButton { "in_button" };
    juce::TextButton insButton { "ins_button" };
    juce::DrawableButton loSwitch { "lo_switch", juce::DrawableButton::ImageOnButtonBackgroundOriginalSize };
    juce::DrawableButton midSwitch { "mid_switch", juce::DrawableButton::ImageOnButtonBackgroundOriginalSize };
    juce::DrawableButton hiSwitch { "hi_switch", juce::DrawableButton::ImageOnButtonBackgroundOriginalSize };
    juce::DrawableButton loCutSwitch { "lo_cut_switch", juce::DrawableButton::ImageOnButtonBackgroundOriginalSize };
    juce::DrawableButton hiCutSwitch { "hi_cut_switch", juce::DrawableButton::ImageOnButtonBackgroundOriginalSize };
    std::array<juce::Button*, numToggles> toggles { &inButton, &insButton, &loSwitch, &midSwitch,
                                                    &hiSwitch, &loCutSwitch, &hiCutSwitch };
    std::array<std::unique_ptr<ButtonAttachment>, numToggles> buttonAttachments;

    juce::DrawableButton divider { "divider", juce::DrawableButton::ImageOnButtonBackgroundOriginalSize };

    juce::AudioProcessorValueTreeState* parameters = nullptr;
    juce::String channelName;
    PresetRow presetRow;
    HidControlThread* controlThread = nullptr;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ChannelPanel)
};
