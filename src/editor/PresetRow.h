#pragma once

#include "ArtworkCache.h"
#include "PresetActions.h"
#include "PresetBox.h"
#include "PresetImport.h"
#include "PresetMessages.h"

#include "ComboBoxLookAndFeel.h"
#include "PresetManager.h"
#include "TextButtonLookAndFeel.h"

//==============================================================================
/**
    One channel's preset row: reload, previous, the preset box, next and save.
    It saves the channel as a named preset and loads presets into it; the
    preset box's drop-down list ends, below a separator, with the preset
    actions (a right-click on the box shows them alone): "Rename…",
    "Delete…", "Show Preset Folder", "Export…" and "Import…".
*/
class PresetRow : public juce::Component,
                  public juce::Button::Listener,
                  private juce::ComboBox::Listener
{
public:
    /** The folders are arguments so that tests never touch the real ones. */
    PresetRow (juce::AudioProcessorValueTreeState& parameterTree, const juce::String& channel,
               const juce::File& presetFolder, const juce::File& logFolder);
    ~PresetRow() override;

    /** Styles the controls and fills the box, none selected. The save button is
        heard by saveListener alone. The drawings come from artwork.
    */
    void setUp (juce::Button::Listener* saveListener, ArtworkCache& artwork);

    /** The other channel's row, whose preset box then follows every preset
        saved, renamed, deleted or imported here. The editor links both ways.
    */
    void setOtherRow (PresetRow& other) noexcept  { otherRow = &other; }

    //==============================================================================
    /** Called before a preset is loaded into the channel, and after it, loaded or not. */
    std::function<void()> onLoadStarting, onLoadFinished;

    /** Called with the reason when a preset picked or stepped to cannot be loaded,
        after the box has gone back to the preset that is loaded.
    */
    std::function<void (const juce::Result&)> onLoadFailure { PresetMessages::showLoadFailure };

    /** Shows a question in a message box and calls back with the framework's
        answer: 1 for the first button, 0 for "Cancel". Tests answer for the user.
    */
    std::function<void (const juce::MessageBoxOptions&, std::function<void (int)>)> showQuestion { PresetMessages::showQuestionBox };

    /** Called with the reason when a save from the dialog fails. */
    std::function<void (const juce::Result&)> onSaveFailure { PresetMessages::showSaveFailure };

    /** Called with the reason when an import answered in a question fails. */
    std::function<void (const juce::Result&)> onImportFailure { PresetMessages::showImportFailure };

    //==============================================================================
    /** Asks for a name and saves the channel under it; otherBox is the other
        channel's preset box, which is then refilled too.
    */
    void savePresetWithDialog (juce::ComboBox& otherBox)  { actions.savePresetWithDialog (otherBox); }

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

    /** The preset selected in the box; empty when the box shows the placeholder. */
    juce::String getSelectedPresetName() const;

    /** The actions on the selected preset that the box offers; those that need
        a selected preset are greyed while there is none. Choosing one never
        changes the selection.
    */
    juce::PopupMenu createPresetActionsMenu()  { return actions.createMenu(); }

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
    juce::Result importPresetFiles (const juce::StringArray& paths)  { return import.importFiles (paths); }

    /** Refills a preset box from the folder, keeping the name it showed selected. */
    void refreshPresetBox (juce::ComboBox& box);

    /** Refills this row's box and, once linked, the other row's. */
    void refreshBothBoxes();

    //==============================================================================
    /** Previous, next and reload load a preset into the channel, passing over
        presets that cannot be read.
    */
    void buttonClicked (juce::Button*) override;

    void resized() override;

    //==============================================================================
    juce::Button& getSaveButton()               { return savePresetButton; }
    juce::ComboBox& getPresetBox()              { return presetBox; }
    juce::Button& getPreviousButton()           { return previousPresetButton; }
    juce::Button& getNextButton()               { return nextPresetButton; }
    juce::Button& getReloadButton()             { return reloadPresetButton; }
    PresetManager& getPresetManager()           { return presetManager; }

    /** A preset loaded onto the channel elsewhere (by a command) becomes the
        row's current one: the box shows it, and reload, previous, next and
        save go from it.
    */
    void showPresetLoadedElsewhere (const juce::String& name);

private:
    /** A preset picked in the box is loaded into the channel. */
    void comboBoxChanged (juce::ComboBox*) override;

    void fillPresetBox (juce::ComboBox& box, const juce::String& nameToSelect);

    /** Selects the loaded preset in the box; the placeholder when the box does not list it. */
    void showLoadedPreset();

    /** Runs a load between onLoadStarting and onLoadFinished, shows the preset
        loaded and reports a failure.
    */
    void loadAndShow (const std::function<juce::Result()>& load);

    /** The name typed into the save dialog, from the preset folder on; none when
        the file chosen is outside the folder.
    */
    juce::String getTypedName (const juce::File& chosen) const;

    /** Saves the channel under the name typed and refills both boxes. */
    juce::Result saveTypedName (const juce::String& name, PresetManager::Existing existing, juce::ComboBox& otherBox);

    /** This row and, once linked, the other. */
    juce::Array<PresetRow*> getBothRows();

    void followRename (const juce::String& name, const juce::String& newName);
    void followDelete (const juce::String& name);

    //==============================================================================
    // The looks outlive every control that uses them.
    TextButtonLookAndFeel presetButtonLook;
    ComboBoxLookAndFeel presetBoxLook;

    PresetBox presetBox;
    juce::DrawableButton previousPresetButton { "presetButtonLeft", juce::DrawableButton::ImageOnButtonBackgroundOriginalSize };
    juce::DrawableButton nextPresetButton { "presetButtonRight", juce::DrawableButton::ImageOnButtonBackgroundOriginalSize };
    juce::DrawableButton savePresetButton { "savePreset", juce::DrawableButton::ImageOnButtonBackgroundOriginalSize };
    juce::DrawableButton reloadPresetButton { "link", juce::DrawableButton::ImageOnButtonBackgroundOriginalSize };

    juce::String channelName;
    PresetManager presetManager;
    PresetRow* otherRow = nullptr;

    PresetActions actions { *this };
    PresetImport import { *this };

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (PresetRow)
};
