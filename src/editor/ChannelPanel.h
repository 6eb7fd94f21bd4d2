#pragma once

#include "ArtworkCache.h"

#include "ButtonLookAndFeel.h"
#include "ComboBoxLookAndFeel.h"
#include "HidControlThread.h"
#include "KnobGroup.h"
#include "PresetManager.h"
#include "TextButtonLookAndFeel.h"

//==============================================================================
/**
    The on-screen controls of one channel. The panel is not a component: its
    controls are children of the editor, and the panel owns them, links each
    to the parameter named by its component name and the channel, enables and
    disables them together and sends the channel's values to the unit. Its
    preset row saves the channel as a named preset and loads presets into it;
    the preset box's drop-down list ends, below a separator, with the preset
    actions (a right-click on the box shows them alone): "Rename…", "Delete…",
    "Show Preset Folder", "Export…" and "Import…".
*/
class ChannelPanel : public juce::Button::Listener,
                     public juce::ComboBox::Listener,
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
    /** Fills the preset box with the stored presets, none selected. */
    void setUpPresetBox();

    /** Asks for a name and saves the channel under it; otherBox is the other
        channel's preset box, which is then refilled too.
    */
    void savePresetWithDialog (juce::ComboBox& otherBox);

    /** What the save dialog does with the file chosen (none when cancelled). Only
        the name counts, and only a file directly in the preset folder names a
        preset: a name typed with a slash arrives as a file in a sub-folder, and
        is refused as that name. A save that fails writes nothing, leaves both
        boxes as they were and says why.

        When a preset has the name already, in any case, showQuestion asks
        first, as an export asks before it replaces a file, and the result is
        ok: "Replace" saves under the name as typed and moves the old file to the
        trash, "Cancel" changes nothing; a failure then goes to onSaveFailure.
    */
    juce::Result saveChosenFile (const juce::File& chosen, juce::ComboBox& otherBox);

    /** Shows a question in a message box and calls back with the framework's
        answer: 1 for the first button, 0 for "Cancel". Tests answer for the user.
    */
    std::function<void (const juce::MessageBoxOptions&, std::function<void (int)>)> showQuestion { showQuestionBox };

    /** Called with the reason when a save from the dialog fails. */
    std::function<void (const juce::Result&)> onSaveFailure { showSaveFailure };

    /** The other channel's panel, whose preset box then follows every preset
        saved, renamed, deleted or imported here. The editor links both ways.
    */
    void setOtherPanel (ChannelPanel& other) noexcept  { otherPanel = &other; }

    //==============================================================================
    /** The preset selected in the box; empty when the box shows the placeholder. */
    juce::String getSelectedPresetName() const;

    /** The actions on the selected preset that the box offers; those that need
        a selected preset are greyed while there is none. Choosing one never
        changes the selection.
    */
    juce::PopupMenu createPresetActionsMenu();

    /** Renames the selected preset, which stays selected; a channel whose current
        preset it is keeps it current under the new name, in both boxes.
    */
    juce::Result renameSelectedPreset (const juce::String& newName);

    /** Moves the selected preset to the trash, without asking (the menu asks
        first). A box that showed it shows the placeholder "Preset".
    */
    juce::Result deleteSelectedPreset();

    /** Writes a copy of the selected preset to destination. */
    juce::Result exportSelectedPreset (const juce::File& destination);

    /** Adds preset files (full paths, as dropped on the window or chosen with
        "Import…") to the preset folder and refills both boxes. Each file is
        imported or refused on its own; the failure names each file refused and
        why, one a line.

        A readable file whose name a preset has already, in any case, is asked
        about afterwards, one file after another, with showQuestion: "Replace"
        moves the old preset to the trash, "Keep Both" imports it under the
        name with the lowest free number appended ("Warm 2"), "Cancel" leaves
        it out. A failure then goes to onImportFailure.
    */
    juce::Result importPresetFiles (const juce::StringArray& paths);

    /** Called with the reason when an import answered in a question fails. */
    std::function<void (const juce::Result&)> onImportFailure { showImportFailure };

    //==============================================================================
    /** Tells the user, in a message box, that a preset was not saved and why. */
    static void showSaveFailure (const juce::Result& failure);

    /** Shows a question in the framework's message box. */
    static void showQuestionBox (const juce::MessageBoxOptions& options, std::function<void (int)> answered);

    /** Tells the user, in a message box titled "Preset not imported", which
        presets were not imported and why.
    */
    static void showImportFailure (const juce::Result& failure);

    /** Tells the user, in a message box, that a preset was not loaded and why. */
    static void showLoadFailure (const juce::Result& failure);

    /** Called with the reason when a preset picked or stepped to cannot be loaded,
        after the box has gone back to the preset that is loaded.
    */
    std::function<void (const juce::Result&)> onLoadFailure { showLoadFailure };

    /** Refills a preset box from the folder, keeping the name it showed selected. */
    void refreshPresetBox (juce::ComboBox& box);

    //==============================================================================
    /** Previous, next and reload load a preset into the channel and send it,
        passing over presets that cannot be read; IN, INS and the switches act
        through their attachments.
    */
    void buttonClicked (juce::Button*) override;

    /** A preset picked in the box is loaded into the channel and sent. */
    void comboBoxChanged (juce::ComboBox*) override;

    void sliderValueChanged (juce::Slider*) override;

    //==============================================================================
    KnobGroup& getKnobs()                       { return knobs; }
    juce::Button& getSaveButton()               { return savePresetButton; }
    juce::ComboBox& getPresetBox()              { return presetBox; }
    juce::Button& getPreviousButton()           { return previousPresetButton; }
    juce::Button& getNextButton()               { return nextPresetButton; }
    juce::Button& getReloadButton()             { return reloadPresetButton; }
    PresetManager& getPresetManager()           { return presetManager; }
    const juce::String& getChannelName() const  { return channelName; }

    static constexpr int numToggles = 7;

    /** IN, INS, the three band switches, lo-cut and hi-cut switch: the order of linking and sending. */
    juce::Button& getToggle (int index)         { return *toggles[(size_t) index]; }
    bool isToggleAttached (int index) const     { return buttonAttachments[(size_t) index] != nullptr; }

private:
    using ButtonAttachment = juce::AudioProcessorValueTreeState::ButtonAttachment;

    struct Artwork
    {
        const char* data = nullptr;
        int size = 0;
    };

    void setUpTextButton (juce::Button&, juce::LookAndFeel&, juce::Button::Listener*, juce::Component& parent);
    void setUpImageButton (juce::DrawableButton&, Artwork normal, Artwork over, Artwork on, Artwork overOn,
                           juce::LookAndFeel&, bool togglesOnClick, juce::Button::Listener*,
                           juce::Component& parent, ArtworkCache&);
    void setControlsEnabled (bool shouldBeEnabled);
    void fillPresetBox (juce::ComboBox& box, const juce::String& nameToSelect);
    static void showWarning (const juce::String& title, const juce::Result& failure);

    /** The name typed into the save dialog, from the preset folder on; none when
        the file chosen is outside the folder.
    */
    juce::String getTypedName (const juce::File& chosen) const;

    /** Saves the channel under the name typed and refills both boxes. */
    juce::Result saveTypedName (const juce::String& name, PresetManager::Existing existing, juce::ComboBox& otherBox);

    /** Whether to replace the preset existing with one called name. */
    juce::MessageBoxOptions createReplaceQuestion (const juce::String& existing, const juce::String& name);

    /** This panel and, once linked, the other. */
    juce::Array<ChannelPanel*> getBothPanels();

    void followRename (const juce::String& name, const juce::String& newName);
    void followDelete (const juce::String& name);

    void askToRenameSelectedPreset();
    void askToDeleteSelectedPreset();
    void exportSelectedPresetWithDialog();
    void importPresetFilesWithDialog();

    /** Asks about the first of the files whose names are taken, imports it as
        answered, then asks about the rest. */
    void askAboutTakenNames (juce::Array<juce::File> files);

    /** Whether to replace the preset existing with the file, keep both or leave the file out. */
    juce::MessageBoxOptions createImportQuestion (const juce::String& existing, const juce::File& file,
                                                  const juce::String& freeName);
    void showPresetFolder();

    //==============================================================================
    /** A preset box whose drop-down list ends with the preset actions, which
        are never items of the box: it cannot select or step to them.
    */
    class PresetBox : public juce::ComboBox
    {
    public:
        explicit PresetBox (ChannelPanel& panelToAsk) : juce::ComboBox ("preset"), panel (panelToAsk) {}

        void showPopup() override;

        /** A right-click shows the actions alone. */
        void mouseDown (const juce::MouseEvent&) override;

    private:
        ChannelPanel& panel;

        JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (PresetBox)
    };

    /** Selects the loaded preset in the box; the placeholder when the box does not list it. */
    void showLoadedPreset();

    // A load's parameter changes are held back from the unit and the whole
    // channel is sent afterwards, a bulk-send pause apart.
    void holdSending();
    void resumeSendingAndSendChannel();

    //==============================================================================
    // The looks outlive every control that uses them.
    TextButtonLookAndFeel inInsLook;
    ButtonLookAndFeel switchLook;
    TextButtonLookAndFeel presetButtonLook;
    ButtonLookAndFeel dividerLook;
    ComboBoxLookAndFeel presetBoxLook;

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
    PresetBox presetBox { *this };
    juce::DrawableButton previousPresetButton { "presetButtonLeft", juce::DrawableButton::ImageOnButtonBackgroundOriginalSize };
    juce::DrawableButton nextPresetButton { "presetButtonRight", juce::DrawableButton::ImageOnButtonBackgroundOriginalSize };
    juce::DrawableButton savePresetButton { "savePreset", juce::DrawableButton::ImageOnButtonBackgroundOriginalSize };
    juce::DrawableButton reloadPresetButton { "link", juce::DrawableButton::ImageOnButtonBackgroundOriginalSize };

    juce::AudioProcessorValueTreeState* parameters = nullptr;
    juce::String channelName;
    PresetManager presetManager;
    std::unique_ptr<juce::FileChooser> saveDialog;
    std::unique_ptr<juce::FileChooser> exportDialog;
    std::unique_ptr<juce::FileChooser> importDialog;
    std::unique_ptr<juce::AlertWindow> renameWindow;
    HidControlThread* controlThread = nullptr;
    ChannelPanel* otherPanel = nullptr;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ChannelPanel)
};
