#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

class PresetRow;

//==============================================================================
/**
    The preset row's actions that ask the user first, in a file dialog or a
    message box, and the menu that offers them. Each dialog lives here, so it
    can never call back into a row that is gone.
*/
class PresetActions
{
public:
    explicit PresetActions (PresetRow& rowToAsk) : row (rowToAsk) {}

    /** Asks for a name and saves the channel under it; otherBox is the other
        channel's preset box, which is then refilled too.
    */
    void savePresetWithDialog (juce::ComboBox& otherBox);

    /** "Rename…", "Delete…", "Show Preset Folder", "Export…" and "Import…";
        those that need a selected preset are greyed while there is none.
    */
    juce::PopupMenu createMenu();

private:
    void askToRenameSelectedPreset();
    void askToDeleteSelectedPreset();
    void exportSelectedPresetWithDialog();
    void importPresetFilesWithDialog();
    void showPresetFolder();

    PresetRow& row;
    std::unique_ptr<juce::FileChooser> saveDialog;
    std::unique_ptr<juce::FileChooser> exportDialog;
    std::unique_ptr<juce::FileChooser> importDialog;
    std::unique_ptr<juce::AlertWindow> renameWindow;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (PresetActions)
};
