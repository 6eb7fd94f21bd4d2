/*
 * Offers the preset actions as a menu and carries them out through the row. Apart from showing the
 * folder, an action only opens a dialog and returns; its callback later calls the row, and a
 * failed Result becomes a message. The file choosers and the rename window are kept as members so
 * that they outlive the call that opened them. Callbacks that could run after the row is gone
 * check a SafePointer first.
 */
#include "PresetActions.h"

#include "PresetRow.h"

namespace
{
    // Runs a preset action once the menu has closed, and tells the menu that
    // nothing was chosen, so that the box keeps its selection.
    class ActionCallback : public juce::PopupMenu::CustomCallback
    {
    public:
        explicit ActionCallback (std::function<void()> actionToRun) : action (std::move (actionToRun)) {}

        bool menuItemTriggered() override
        {
            // callAsync takes its own copy of the action, so it can still run after the menu has
            // deleted this callback.
            juce::MessageManager::callAsync (action);
            return false;
        }

    private:
        std::function<void()> action;
    };

    // Far above any preset's item id.
    constexpr int firstActionId = 0x40000000;

    // The bytes are UTF-8 and must be marked as such, because String's plain char constructor
    // expects ASCII.
    const juce::String ellipsis { juce::CharPointer_UTF8 ("\xe2\x80\xa6") };
}

void PresetActions::savePresetWithDialog (juce::ComboBox& otherBox)
{
    const auto& presetManager = row.getPresetManager();
    // Replacing the chooser drops an earlier one still open, and its callback with it.
    saveDialog = std::make_unique<juce::FileChooser> ("Enter the name of the preset.",
                                                      presetManager.getPresetFolder(),
                                                      "*." + presetManager.getPresetExtension(),
                                                      true);

    // The keys go back where they were once the dialog is gone (Ctrl+S from a knob).
    const juce::Component::SafePointer<juce::Component> focused (juce::Component::getCurrentlyFocusedComponent());

    // The dialog lives in saveDialog, which the row owns, so it cannot call back
    // into a row that is gone; the other box belongs to the same editor.
    saveDialog->launchAsync (juce::FileBrowserComponent::saveMode | juce::FileBrowserComponent::canSelectFiles,
                             [this, &otherBox, focused] (const juce::FileChooser& chooser)
                             {
                                 // A cancelled dialog gives an empty File, which is passed on as
                                 // it is, so saveChosenFile() decides what a cancel means. The
                                 // focus goes back only when the result is no failure.
                                 if (const auto saved = row.saveChosenFile (chooser.getResult(), otherBox); saved.failed())
                                     row.onSaveFailure (saved);
                                 else if (focused != nullptr && focused->isShowing())
                                     focused->grabKeyboardFocus();
                             });
}

juce::PopupMenu PresetActions::createMenu()
{
    // Read once for the whole menu. The actions run later, so those that need a selection ask the
    // row for it again.
    const auto hasSelection = row.getSelectedPresetName().isNotEmpty();

    // The box goes with the row: an action posted after it is gone does nothing.
    const juce::Component::SafePointer<juce::Component> box (&row.getPresetBox());
    juce::PopupMenu menu;
    // The ids count up in the order of the add() calls: Rename gets 0x40000000 and Import, the
    // fifth, 0x40000004. None may be 0, which a popup menu returns when nothing was chosen.
    auto itemId = firstActionId;

    const auto add = [&] (const juce::String& text, bool enabled, void (PresetActions::*action)())
    {
        juce::PopupMenu::Item item (text);
        item.itemID = itemId++;
        item.isEnabled = enabled;
        // The item holds the callback by reference count and deletes it. The inner lambda captures
        // by value because it outlives this function, while add itself may use references as it is
        // called only here.
        item.customCallback = new ActionCallback ([this, box, action]
        {
            if (box != nullptr)
                (this->*action)();
        });
        menu.addItem (std::move (item));
    };

    add ("Rename" + ellipsis, hasSelection, &PresetActions::askToRenameSelectedPreset);
    add ("Delete" + ellipsis, hasSelection, &PresetActions::askToDeleteSelectedPreset);
    add ("Show Preset Folder", true, &PresetActions::showPresetFolder);
    add ("Export" + ellipsis, hasSelection, &PresetActions::exportSelectedPresetWithDialog);
    add ("Import" + ellipsis, true, &PresetActions::importPresetFilesWithDialog);
    return menu;
}

void PresetActions::askToRenameSelectedPreset()
{
    // The selection may have changed between the making of the menu and this posted call.
    const auto name = row.getSelectedPresetName();

    if (name.isEmpty())
        return;

    // The window is owned here and not by the modal manager, hence the false passed as the last
    // argument of enterModalState().
    renameWindow = std::make_unique<juce::AlertWindow> ("Rename Preset", "The new name of the preset \"" + name + "\":",
                                                        juce::MessageBoxIconType::NoIcon, &row.getPresetBox());
    renameWindow->addTextEditor ("name", name);
    renameWindow->addButton ("Rename", 1, juce::KeyPress (juce::KeyPress::returnKey));
    renameWindow->addButton ("Cancel", 0, juce::KeyPress (juce::KeyPress::escapeKey));

    // The window is the row's: while it is there, so is the row.
    const juce::Component::SafePointer<juce::AlertWindow> window (renameWindow.get());

    // If the window is destroyed while open, the callback can still arrive, so it must test window
    // before it touches this object.
    renameWindow->enterModalState (true, juce::ModalCallbackFunction::create ([this, window] (int result)
    {
        if (window == nullptr)
            return;

        // The text has to be read before the reset, which destroys the window and its editor. The
        // reset comes before the renaming, so the window is gone by the time a warning appears.
        const auto newName = window->getTextEditorContents ("name");
        renameWindow.reset();

        if (result == 0)
            return;

        if (const auto renamed = row.renameSelectedPreset (newName); renamed.failed())
            PresetMessages::showWarning (juce::translate ("Preset not renamed"), renamed);
    }), false);
}

void PresetActions::askToDeleteSelectedPreset()
{
    const auto name = row.getSelectedPresetName();

    if (name.isEmpty())
        return;

    // No member holds this window, unlike the rename window, so it can outlast the row. The box
    // tells the callback whether this object may still be used.
    const juce::Component::SafePointer<juce::Component> box (&row.getPresetBox());

    juce::AlertWindow::showAsync (juce::MessageBoxOptions()
                                      .withIconType (juce::MessageBoxIconType::QuestionIcon)
                                      .withTitle ("Delete Preset")
                                      .withMessage ("Move the preset \"" + name + "\" to the trash?")
                                      .withButton ("Move to Trash")
                                      .withButton ("Cancel")
                                      .withAssociatedComponent (box),
                                  [this, box] (int result)
                                  {
                                      // The box goes with the row.
                                      if (box == nullptr || result != 1)
                                          return;

                                      // Reached only with the result 1, from the "Move to Trash"
                                      // button; any other way of closing the window leaves the
                                      // preset alone.
                                      if (const auto deleted = row.deleteSelectedPreset(); deleted.failed())
                                          PresetMessages::showWarning (juce::translate ("Preset not deleted"), deleted);
                                  });
}

void PresetActions::exportSelectedPresetWithDialog()
{
    const auto name = row.getSelectedPresetName();

    if (name.isEmpty())
        return;

    // Includes the dot, as the suggested file name, the filter and the check of the chosen name
    // all need it.
    const auto extension = "." + row.getPresetManager().getPresetExtension();
    exportDialog = std::make_unique<juce::FileChooser> ("Export the preset \"" + name + "\" as",
                                                        juce::File::getSpecialLocation (juce::File::userDocumentsDirectory)
                                                            .getChildFile (name + extension),
                                                        "*" + extension,
                                                        true);

    // The dialog lives in exportDialog, which the row owns.
    exportDialog->launchAsync (juce::FileBrowserComponent::saveMode | juce::FileBrowserComponent::canSelectFiles
                                   | juce::FileBrowserComponent::warnAboutOverwriting,
                               [this, extension] (const juce::FileChooser& chooser)
                               {
                                   // Not const, since the extension may be added below. It is
                                   // appended and replaces nothing: "Bass 1.5" keeps its ".5" and
                                   // gets the extension after it.
                                   auto chosen = chooser.getResult();

                                   // A cancelled dialog gives an empty File.
                                   if (chosen == juce::File())
                                       return;

                                   // A copy imported again gets the name it was exported under.
                                   if (! chosen.hasFileExtension (extension))
                                       chosen = chosen.getSiblingFile (chosen.getFileName() + extension);

                                   if (const auto exported = row.exportSelectedPreset (chosen); exported.failed())
                                       PresetMessages::showWarning (juce::translate ("Preset not exported"), exported);
                               });
}

void PresetActions::importPresetFilesWithDialog()
{
    const auto extension = "." + row.getPresetManager().getPresetExtension();
    importDialog = std::make_unique<juce::FileChooser> ("Import presets",
                                                        juce::File::getSpecialLocation (juce::File::userDocumentsDirectory),
                                                        "*" + extension,
                                                        true);

    // The dialog lives in importDialog, which the row owns. The files
    // chosen go the way of files dropped on the window.
    importDialog->launchAsync (juce::FileBrowserComponent::openMode | juce::FileBrowserComponent::canSelectFiles
                                   | juce::FileBrowserComponent::canSelectMultipleItems,
                               [this] (const juce::FileChooser& chooser)
                               {
                                   // The row takes full paths as strings, the form in which
                                   // dropped files arrive. After a cancel the list is empty and is
                                   // still handed over.
                                   juce::StringArray paths;

                                   for (const auto& file : chooser.getResults())
                                       paths.add (file.getFullPathName());

                                   if (const auto imported = row.importPresetFiles (paths); imported.failed())
                                       PresetMessages::showImportFailure (imported);
                               });
}

void PresetActions::showPresetFolder()
{
    const auto& folder = row.getPresetManager().getPresetFolder();

    // A missing folder is created first, so that the system's file manager has something to open.
    if (! folder.isDirectory())
        folder.createDirectory();

    if (! folder.startAsProcess())
        PresetMessages::showWarning (juce::translate ("Preset folder not shown"),
                                     juce::Result::fail ("The preset folder " + folder.getFullPathName() + " could not be opened."));
}
