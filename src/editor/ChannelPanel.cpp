#include "ChannelPanel.h"

#include "BinaryData.h"
#include "ParameterSet.h"

#include <filesystem>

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
            juce::MessageManager::callAsync (action);
            return false;
        }

    private:
        std::function<void()> action;
    };

    // Far above any preset's item id.
    constexpr int firstActionId = 0x40000000;

    const juce::String ellipsis { juce::CharPointer_UTF8 ("\xe2\x80\xa6") };

    std::filesystem::path pathOf (const juce::File& file)
    {
        return std::filesystem::u8path (file.getFullPathName().toStdString());
    }
}

ChannelPanel::ChannelPanel (juce::AudioProcessorValueTreeState& parameterTree, const juce::String& channel,
                            const juce::File& presetFolder, const juce::File& logFolder)
    : knobs (parameterTree),
      parameters (&parameterTree),
      channelName (channel),
      presetManager (parameterTree, presetFolder, logFolder)
{
}

ChannelPanel::~ChannelPanel()
{
    knobs.clearLooks();

    for (auto* button : toggles)
        button->setLookAndFeel (nullptr);

    for (auto* button : { &divider, &previousPresetButton, &nextPresetButton, &savePresetButton, &reloadPresetButton })
        button->setLookAndFeel (nullptr);

    presetBox.setLookAndFeel (nullptr);
}

//==============================================================================
void ChannelPanel::setUp (juce::Button::Listener* buttonListener, juce::Slider::Listener* sliderListener,
                          juce::Component& parent, HidControlThread* thread, ArtworkCache& artwork)
{
    using namespace BinaryData;
    const Artwork none;

    controlThread = thread;

    setUpImageButton (divider, { filter_divider_svg, filter_divider_svgSize }, none, none, none,
                      dividerLook, false, nullptr, parent, artwork);
    // A drawing, not a control: Tab passes it by.
    divider.setWantsKeyboardFocus (false);

    knobs.setUp (this, sliderListener, parent);

    inButton.setButtonText ("IN");
    insButton.setButtonText ("INS");

    for (auto* button : { &inButton, &insButton })
    {
        setUpTextButton (*button, inInsLook, this, parent);

        if (buttonListener != nullptr)
            button->addListener (buttonListener);
    }

    struct SwitchArtwork
    {
        juce::DrawableButton& button;
        Artwork normal, over, on, overOn;
    };

    const SwitchArtwork switches[] {
        { loCutSwitch, { switch_deact_svg, switch_deact_svgSize }, { switch_deact_over_svg, switch_deact_over_svgSize },
                       { switch_act_svg, switch_act_svgSize }, { switch_act_over_svg, switch_act_over_svgSize } },
        { hiCutSwitch, { switch_deact_svg, switch_deact_svgSize }, { switch_deact_over_svg, switch_deact_over_svgSize },
                       { switch_act_svg, switch_act_svgSize }, { switch_act_over_svg, switch_act_over_svgSize } },
        { loSwitch, { switch_deact_red_svg, switch_deact_red_svgSize }, { switch_deact_red_over_svg, switch_deact_red_over_svgSize },
                    { switch_act_red_svg, switch_act_red_svgSize }, { switch_act_red_over_svg, switch_act_red_over_svgSize } },
        { midSwitch, { switch_deact_green_svg, switch_deact_green_svgSize }, { switch_deact_green_over_svg, switch_deact_green_over_svgSize },
                     { switch_act_green_svg, switch_act_green_svgSize }, { switch_act_green_over_svg, switch_act_green_over_svgSize } },
        { hiSwitch, { switch_deact_magenta_svg, switch_deact_magenta_svgSize }, { switch_deact_magenta_over_svg, switch_deact_magenta_over_svgSize },
                    { switch_act_magenta_svg, switch_act_magenta_svgSize }, { switch_act_magenta_over_svg, switch_act_magenta_over_svgSize } }
    };

    for (auto& s : switches)
    {
        setUpImageButton (s.button, s.normal, s.over, s.on, s.overOn, switchLook, true, this, parent, artwork);

        if (buttonListener != nullptr)
            s.button.addListener (buttonListener);
    }

    const Artwork left { dropdown_button_left_svg, dropdown_button_left_svgSize };
    setUpImageButton (previousPresetButton, left, none, left, none, presetButtonLook, false, this, parent, artwork);
    previousPresetButton.setConnectedEdges (juce::Button::ConnectedOnRight);

    const Artwork right { dropdown_button_right_svg, dropdown_button_right_svgSize };
    setUpImageButton (nextPresetButton, right, none, right, none, presetButtonLook, false, this, parent, artwork);
    nextPresetButton.setConnectedEdges (juce::Button::ConnectedOnLeft);

    const Artwork save { save_arrow_svg, save_arrow_svgSize };
    setUpImageButton (savePresetButton, save, none, save, none, presetButtonLook, false, buttonListener, parent, artwork);

    setUpImageButton (reloadPresetButton, { reset_arrow_svg, reset_arrow_svgSize }, none, none, none,
                      presetButtonLook, false, this, parent, artwork);

    parent.addAndMakeVisible (presetBox);
    setUpPresetBox();

    attachAll();
}

void ChannelPanel::setUpTextButton (juce::Button& button, juce::LookAndFeel& look,
                                    juce::Button::Listener* listener, juce::Component& parent)
{
    parent.addAndMakeVisible (button);
    button.setLookAndFeel (&look);
    button.setClickingTogglesState (true);
    button.addListener (listener);
}

void ChannelPanel::setUpImageButton (juce::DrawableButton& button, Artwork normal, Artwork over, Artwork on,
                                     Artwork overOn, juce::LookAndFeel& look, bool togglesOnClick,
                                     juce::Button::Listener* listener, juce::Component& parent,
                                     ArtworkCache& artwork)
{
    const auto drawable = [&artwork] (Artwork a) { return artwork.get (a.data, a.size); };

    parent.addAndMakeVisible (button);
    button.setLookAndFeel (&look);

    if (listener != nullptr)
        button.addListener (listener);

    button.setClickingTogglesState (togglesOnClick);

    // setImages copies the drawables.
    button.setImages (drawable (normal), drawable (over), nullptr, nullptr,
                      drawable (on), drawable (overOn), nullptr, nullptr);
}

//==============================================================================
void ChannelPanel::layOut (int xOffset)
{
    const auto a = xOffset;
    reloadPresetButton.setBounds (a + 135, 5, 25, 25);
    previousPresetButton.setBounds (a + 160, 5, 25, 25);
    presetBox.setBounds (a + 185, 5, 200, 25);
    nextPresetButton.setBounds (a + 385, 5, 25, 25);
    savePresetButton.setBounds (a + 410, 5, 25, 25);

    // Knob order: the three band frequencies, the three band gains, input, output, lo cut, hi cut.
    for (int band = 0; band < 3; ++band)
    {
        knobs.getKnob (band).setBounds (a + 130 + 100 * band, 148, 100, 100);
        knobs.getKnob (3 + band).setBounds (a + 130 + 100 * band, 283, 100, 100);
    }

    knobs.getKnob (6).setBounds (a + 30, 228, 100, 100);
    knobs.getKnob (7).setBounds (a + 430, 228, 100, 100);

    inButton.setBounds (a + 55, 348, 50, 50);
    insButton.setBounds (a + 455, 348, 50, 50);

    loSwitch.setBounds (a + 155, 388, 50, 25);
    midSwitch.setBounds (a + 255, 388, 50, 25);
    hiSwitch.setBounds (a + 355, 388, 50, 25);

    divider.setBounds (a + 30, 423, 500, 25);

    knobs.getKnob (8).setBounds (a + 155, 488, 100, 100);
    knobs.getKnob (9).setBounds (a + 315, 488, 100, 100);
    loCutSwitch.setBounds (a + 180, 593, 50, 25);
    hiCutSwitch.setBounds (a + 340, 593, 50, 25);
}

//==============================================================================
void ChannelPanel::setControlsEnabled (bool shouldBeEnabled)
{
    knobs.setEnabled (shouldBeEnabled);

    for (auto* button : toggles)
        button->setEnabled (shouldBeEnabled);

    for (auto* button : { &previousPresetButton, &nextPresetButton, &savePresetButton, &reloadPresetButton })
        button->setEnabled (shouldBeEnabled);

    presetBox.setEnabled (shouldBeEnabled);
    divider.setEnabled (shouldBeEnabled);
}

void ChannelPanel::disableControls()
{
    setControlsEnabled (false);
    detachAll();
}

void ChannelPanel::enableControls()
{
    setControlsEnabled (true);
    attachAll();
}

void ChannelPanel::attachAll()
{
    knobs.attachAll (channelName);

    for (size_t i = 0; i < toggles.size(); ++i)
    {
        const auto id = ParameterSet::channelId (toggles[i]->getName(), channelName);

        // Without the parameter there is nothing to link; the button keeps its state.
        if (parameters->getParameter (id) == nullptr)
            buttonAttachments[i].reset();
        else
            buttonAttachments[i] = std::make_unique<ButtonAttachment> (*parameters, id, *toggles[i]);
    }
}

void ChannelPanel::detachAll()
{
    knobs.detachAll();

    for (auto& attachment : buttonAttachments)
        attachment.reset();
}

void ChannelPanel::sendChannel()
{
    if (controlThread == nullptr)
        return;

    const auto delay = HidControlThread::bulkSendDelayMs;

    // The parameters, not the controls: a host's thread may have changed one
    // since the load, and the controls show that only later.
    const auto send = [this, delay] (const juce::String& name)
    {
        const auto id = ParameterSet::channelId (name, channelName);

        if (auto* value = parameters != nullptr ? parameters->getRawParameterValue (id) : nullptr)
            controlThread->sendParameter (id, value->load(), delay);
    };

    for (int i = 0; i < KnobGroup::numKnobs; ++i)
        send (knobs.getKnob (i).getName());

    for (auto* button : toggles)
        send (button->getName());
}

//==============================================================================
void ChannelPanel::setUpPresetBox()
{
    presetBox.setLookAndFeel (&presetBoxLook);
    presetBox.setJustificationType (juce::Justification::centred);
    fillPresetBox (presetBox, {});
    presetBox.addListener (this);
    presetBox.setTextWhenNothingSelected ("Preset");
}

void ChannelPanel::fillPresetBox (juce::ComboBox& box, const juce::String& nameToSelect)
{
    box.clear (juce::dontSendNotification);

    const auto names = presetManager.getPresetNames();
    box.addItemList (names, 1);

    // Id 0 selects nothing, so the box shows "Preset".
    box.setSelectedId (names.indexOf (nameToSelect) + 1, juce::dontSendNotification);
}

void ChannelPanel::savePresetWithDialog (juce::ComboBox& otherBox)
{
    saveDialog = std::make_unique<juce::FileChooser> ("Enter the name of the preset.",
                                                      presetManager.getPresetFolder(),
                                                      "*." + presetManager.getPresetExtension(),
                                                      true);

    // The keys go back where they were once the dialog is gone (Ctrl+S from a knob).
    const juce::Component::SafePointer<juce::Component> focused (juce::Component::getCurrentlyFocusedComponent());

    // The dialog lives in saveDialog, which this panel owns, so it cannot call back
    // into a panel that is gone; the other box belongs to the same editor.
    saveDialog->launchAsync (juce::FileBrowserComponent::saveMode | juce::FileBrowserComponent::canSelectFiles,
                             [this, &otherBox, focused] (const juce::FileChooser& chooser)
                             {
                                 if (const auto saved = saveChosenFile (chooser.getResult(), otherBox); saved.failed())
                                     onSaveFailure (saved);
                                 else if (focused != nullptr && focused->isShowing())
                                     focused->grabKeyboardFocus();
                             });
}

juce::Result ChannelPanel::saveChosenFile (const juce::File& chosen, juce::ComboBox& otherBox)
{
    // Cancelled.
    if (chosen == juce::File())
        return juce::Result::ok();

    const auto name = getTypedName (chosen);
    const auto existing = presetManager.findPreset (name);

    if (existing.isEmpty())
        return saveTypedName (name, PresetManager::Existing::refuse, otherBox);

    // The boxes go with the panels.
    const juce::Component::SafePointer<juce::Component> box (&presetBox);
    const juce::Component::SafePointer<juce::ComboBox> other (&otherBox);

    showQuestion (createReplaceQuestion (existing, name), [this, box, other, name] (int result)
    {
        if (box == nullptr || other == nullptr || result != 1)
            return;

        if (const auto saved = saveTypedName (name, PresetManager::Existing::replace, *other); saved.failed())
            onSaveFailure (saved);
    });

    return juce::Result::ok();
}

juce::Result ChannelPanel::saveTypedName (const juce::String& name, PresetManager::Existing existing, juce::ComboBox& otherBox)
{
    const auto replaced = presetManager.findPreset (name);
    const auto saved = presetManager.savePreset (name, channelName, existing);

    if (saved.failed())
        return saved;

    fillPresetBox (presetBox, presetManager.getCurrentPresetName().toString());

    // A preset replaced under its name in another case is the same preset:
    // the other channel keeps it under the new one, as after a rename.
    if (otherPanel != nullptr && replaced.isNotEmpty() && replaced != name)
        otherPanel->followRename (replaced, name);

    refreshPresetBox (otherBox);

    if (otherPanel != nullptr)
        otherPanel->refreshPresetBox (otherPanel->presetBox);

    return saved;
}

juce::MessageBoxOptions ChannelPanel::createReplaceQuestion (const juce::String& existing, const juce::String& name)
{
    // Worded as the framework's own question before an export replaces a file.
    auto message = juce::translate ("There's already a preset called: NAME").replace ("NAME", existing) + "\n\n"
                   + juce::translate ("Are you sure you want to replace it? The old preset goes to the trash.");

    if (name != existing)
        message << " " << juce::translate ("The new one is called: NAME").replace ("NAME", name);

    return juce::MessageBoxOptions()
        .withIconType (juce::MessageBoxIconType::WarningIcon)
        .withTitle (juce::translate ("Preset already exists"))
        .withMessage (message)
        .withButton (juce::translate ("Replace"))
        .withButton (juce::translate ("Cancel"))
        .withAssociatedComponent (&presetBox);
}

void ChannelPanel::showQuestionBox (const juce::MessageBoxOptions& options, std::function<void (int)> answered)
{
    juce::AlertWindow::showAsync (options, std::move (answered));
}

juce::String ChannelPanel::getTypedName (const juce::File& chosen) const
{
    const auto& folder = presetManager.getPresetFolder();
    const auto parent = chosen.getParentDirectory();
    std::error_code error;

    // The dialog may reach the folder by another path, through a link.
    if (parent == folder || std::filesystem::equivalent (pathOf (parent), pathOf (folder), error))
        return PresetManager::getPresetName (chosen);

    // The dialog makes "live/kick/snare" typed in the folder its sub-folder's
    // file "snare": the path from the folder on is what was typed.
    if (chosen.isAChildOf (folder))
        return parent.getRelativePathFrom (folder) + juce::File::getSeparatorString() + PresetManager::getPresetName (chosen);

    // Chosen in another folder: only the name counts, and the preset goes into the preset folder.
    return PresetManager::getPresetName (chosen);
}

juce::Array<ChannelPanel*> ChannelPanel::getBothPanels()
{
    juce::Array<ChannelPanel*> panels { this };

    if (otherPanel != nullptr && otherPanel != this)
        panels.add (otherPanel);

    return panels;
}

//==============================================================================
juce::String ChannelPanel::getSelectedPresetName() const
{
    return presetBox.getSelectedId() != 0 ? presetBox.getText() : juce::String();
}

juce::PopupMenu ChannelPanel::createPresetActionsMenu()
{
    const auto hasSelection = getSelectedPresetName().isNotEmpty();

    // The box goes with the panel: an action posted after it is gone does nothing.
    const juce::Component::SafePointer<juce::Component> box (&presetBox);
    juce::PopupMenu menu;
    auto itemId = firstActionId;

    const auto add = [&] (const juce::String& text, bool enabled, void (ChannelPanel::*action)())
    {
        juce::PopupMenu::Item item (text);
        item.itemID = itemId++;
        item.isEnabled = enabled;
        item.customCallback = new ActionCallback ([this, box, action]
        {
            if (box != nullptr)
                (this->*action)();
        });
        menu.addItem (std::move (item));
    };

    add ("Rename" + ellipsis, hasSelection, &ChannelPanel::askToRenameSelectedPreset);
    add ("Delete" + ellipsis, hasSelection, &ChannelPanel::askToDeleteSelectedPreset);
    add ("Show Preset Folder", true, &ChannelPanel::showPresetFolder);
    add ("Export" + ellipsis, hasSelection, &ChannelPanel::exportSelectedPresetWithDialog);
    add ("Import" + ellipsis, true, &ChannelPanel::importPresetFilesWithDialog);
    return menu;
}

juce::Result ChannelPanel::renameSelectedPreset (const juce::String& newName)
{
    const auto name = getSelectedPresetName();

    if (name.isEmpty())
        return juce::Result::fail ("No preset was renamed: none is selected.");

    const auto renamed = presetManager.renamePreset (name, newName);

    if (renamed.wasOk())
        for (auto* panel : getBothPanels())
            panel->followRename (name, newName);

    return renamed;
}

juce::Result ChannelPanel::deleteSelectedPreset()
{
    const auto name = getSelectedPresetName();

    if (name.isEmpty())
        return juce::Result::fail ("No preset was deleted: none is selected.");

    const auto deleted = presetManager.deletePreset (name);

    if (deleted.wasOk())
        for (auto* panel : getBothPanels())
            panel->followDelete (name);

    return deleted;
}

juce::Result ChannelPanel::exportSelectedPreset (const juce::File& destination)
{
    const auto name = getSelectedPresetName();

    if (name.isEmpty())
        return juce::Result::fail ("No preset was exported: none is selected.");

    return presetManager.exportPreset (name, destination);
}

juce::Result ChannelPanel::importPresetFiles (const juce::StringArray& paths)
{
    juce::StringArray refused;
    juce::Array<juce::File> taken;

    for (const auto& path : paths)
    {
        // A file is made only from a full path.
        if (! juce::File::isAbsolutePath (path))
        {
            refused.add ("The preset \"" + path + "\" was not imported: its path is not a full one.");
            continue;
        }

        const juce::File file (path);

        // Only a file that could be imported is asked about, once the others are in.
        auto imported = presetManager.checkPresetFile (file);

        if (imported.wasOk() && presetManager.findPreset (PresetManager::getPresetName (file)).isNotEmpty()
            && presetManager.checkPresetName (PresetManager::getPresetName (file)).wasOk())
            taken.add (file);
        else if (imported.wasOk())
            imported = presetManager.importPreset (file);

        if (imported.failed())
            refused.add (imported.getErrorMessage());
    }

    for (auto* panel : getBothPanels())
        panel->refreshPresetBox (panel->presetBox);

    askAboutTakenNames (std::move (taken));
    return refused.isEmpty() ? juce::Result::ok() : juce::Result::fail (refused.joinIntoString ("\n"));
}

void ChannelPanel::askAboutTakenNames (juce::Array<juce::File> files)
{
    if (files.isEmpty())
        return;

    const auto file = files.removeAndReturn (0);
    const auto name = PresetManager::getPresetName (file);
    const auto existing = presetManager.findPreset (name);

    // Taken by none any more: imported as it is.
    if (existing.isEmpty())
    {
        if (const auto imported = presetManager.importPreset (file); imported.failed() && onImportFailure != nullptr)
            onImportFailure (imported);

        for (auto* panel : getBothPanels())
            panel->refreshPresetBox (panel->presetBox);

        return askAboutTakenNames (std::move (files));
    }

    const auto freeName = presetManager.getFreeName (name);

    // The box goes with the panel: an answer after it is gone does nothing.
    const juce::Component::SafePointer<juce::Component> box (&presetBox);

    showQuestion (createImportQuestion (existing, file, freeName), [this, box, file, freeName, files] (int answer)
    {
        if (box == nullptr)
            return;

        auto imported = juce::Result::ok();

        if (answer == 1)
            imported = presetManager.importPreset (file, PresetManager::Existing::replace);
        else if (answer == 2)
            imported = freeName.isNotEmpty()
                           ? presetManager.importPreset (file, PresetManager::Existing::refuse, freeName)
                           : juce::Result::fail ("The preset " + file.getFullPathName()
                                                 + " was not imported: no free name is left beside it.");

        for (auto* panel : getBothPanels())
            panel->refreshPresetBox (panel->presetBox);

        if (imported.failed() && onImportFailure != nullptr)
            onImportFailure (imported);

        askAboutTakenNames (files);
    });
}

juce::MessageBoxOptions ChannelPanel::createImportQuestion (const juce::String& existing, const juce::File& file,
                                                            const juce::String& freeName)
{
    auto message = juce::translate ("There's already a preset called: NAME").replace ("NAME", existing) + "\n\n"
                   + juce::translate ("Replace it with the file FILE? The old preset goes to the trash.")
                         .replace ("FILE", file.getFullPathName());

    if (freeName.isNotEmpty())
        message << " " << juce::translate ("Keeping both imports the file as: NAME").replace ("NAME", freeName);

    return juce::MessageBoxOptions()
        .withIconType (juce::MessageBoxIconType::WarningIcon)
        .withTitle (juce::translate ("Preset already exists"))
        .withMessage (message)
        .withButton (juce::translate ("Replace"))
        .withButton (juce::translate ("Keep Both"))
        .withButton (juce::translate ("Cancel"))
        .withAssociatedComponent (&presetBox);
}

void ChannelPanel::followRename (const juce::String& name, const juce::String& newName)
{
    auto& current = presetManager.getCurrentPresetName();

    if (current.toString() == name)
        current = newName;

    const auto shown = getSelectedPresetName();
    fillPresetBox (presetBox, shown == name ? newName : shown);
}

void ChannelPanel::followDelete (const juce::String& name)
{
    auto& current = presetManager.getCurrentPresetName();

    if (current.toString() == name)
        current = juce::String();

    const auto shown = getSelectedPresetName();
    fillPresetBox (presetBox, shown == name ? juce::String() : shown);
}

void ChannelPanel::askToRenameSelectedPreset()
{
    const auto name = getSelectedPresetName();

    if (name.isEmpty())
        return;

    renameWindow = std::make_unique<juce::AlertWindow> ("Rename Preset", "The new name of the preset \"" + name + "\":",
                                                        juce::MessageBoxIconType::NoIcon, &presetBox);
    renameWindow->addTextEditor ("name", name);
    renameWindow->addButton ("Rename", 1, juce::KeyPress (juce::KeyPress::returnKey));
    renameWindow->addButton ("Cancel", 0, juce::KeyPress (juce::KeyPress::escapeKey));

    // The window is this panel's: while it is there, so is the panel.
    const juce::Component::SafePointer<juce::AlertWindow> window (renameWindow.get());

    renameWindow->enterModalState (true, juce::ModalCallbackFunction::create ([this, window] (int result)
    {
        if (window == nullptr)
            return;

        const auto newName = window->getTextEditorContents ("name");
        renameWindow.reset();

        if (result == 0)
            return;

        if (const auto renamed = renameSelectedPreset (newName); renamed.failed())
            showWarning (juce::translate ("Preset not renamed"), renamed);
    }), false);
}

void ChannelPanel::askToDeleteSelectedPreset()
{
    const auto name = getSelectedPresetName();

    if (name.isEmpty())
        return;

    const juce::Component::SafePointer<juce::Component> box (&presetBox);

    juce::AlertWindow::showAsync (juce::MessageBoxOptions()
                                      .withIconType (juce::MessageBoxIconType::QuestionIcon)
                                      .withTitle ("Delete Preset")
                                      .withMessage ("Move the preset \"" + name + "\" to the trash?")
                                      .withButton ("Move to Trash")
                                      .withButton ("Cancel")
                                      .withAssociatedComponent (&presetBox),
                                  [this, box] (int result)
                                  {
                                      // The box goes with the panel.
                                      if (box == nullptr || result != 1)
                                          return;

                                      if (const auto deleted = deleteSelectedPreset(); deleted.failed())
                                          showWarning (juce::translate ("Preset not deleted"), deleted);
                                  });
}

void ChannelPanel::exportSelectedPresetWithDialog()
{
    const auto name = getSelectedPresetName();

    if (name.isEmpty())
        return;

    const auto extension = "." + presetManager.getPresetExtension();
    exportDialog = std::make_unique<juce::FileChooser> ("Export the preset \"" + name + "\" as",
                                                        juce::File::getSpecialLocation (juce::File::userDocumentsDirectory)
                                                            .getChildFile (name + extension),
                                                        "*" + extension,
                                                        true);

    // The dialog lives in exportDialog, which this panel owns.
    exportDialog->launchAsync (juce::FileBrowserComponent::saveMode | juce::FileBrowserComponent::canSelectFiles
                                   | juce::FileBrowserComponent::warnAboutOverwriting,
                               [this, extension] (const juce::FileChooser& chooser)
                               {
                                   auto chosen = chooser.getResult();

                                   if (chosen == juce::File())
                                       return;

                                   // A copy imported again gets the name it was exported under.
                                   if (! chosen.hasFileExtension (extension))
                                       chosen = chosen.getSiblingFile (chosen.getFileName() + extension);

                                   if (const auto exported = exportSelectedPreset (chosen); exported.failed())
                                       showWarning (juce::translate ("Preset not exported"), exported);
                               });
}

void ChannelPanel::importPresetFilesWithDialog()
{
    const auto extension = "." + presetManager.getPresetExtension();
    importDialog = std::make_unique<juce::FileChooser> ("Import presets",
                                                        juce::File::getSpecialLocation (juce::File::userDocumentsDirectory),
                                                        "*" + extension,
                                                        true);

    // The dialog lives in importDialog, which this panel owns. The files
    // chosen go the way of files dropped on the window.
    importDialog->launchAsync (juce::FileBrowserComponent::openMode | juce::FileBrowserComponent::canSelectFiles
                                   | juce::FileBrowserComponent::canSelectMultipleItems,
                               [this] (const juce::FileChooser& chooser)
                               {
                                   juce::StringArray paths;

                                   for (const auto& file : chooser.getResults())
                                       paths.add (file.getFullPathName());

                                   if (const auto imported = importPresetFiles (paths); imported.failed())
                                       showImportFailure (imported);
                               });
}

void ChannelPanel::showPresetFolder()
{
    const auto& folder = presetManager.getPresetFolder();

    if (! folder.isDirectory())
        folder.createDirectory();

    if (! folder.startAsProcess())
        showWarning (juce::translate ("Preset folder not shown"),
                     juce::Result::fail ("The preset folder " + folder.getFullPathName() + " could not be opened."));
}

//==============================================================================
void ChannelPanel::PresetBox::showPopup()
{
    // Presets may have come and gone meanwhile, from the command line or a
    // file manager: the list shows the folder as it is now.
    panel.refreshPresetBox (*this);

    // The actions are in the list only while the framework copies it to show
    // it, so they never become items of the box.
    const auto presets = *getRootMenu();
    const auto actions = panel.createPresetActionsMenu();

    if (getNumItems() > 0)
        getRootMenu()->addSeparator();

    for (juce::PopupMenu::MenuItemIterator item (actions); item.next();)
        getRootMenu()->addItem (item.getItem());

    juce::ComboBox::showPopup();
    *getRootMenu() = presets;
}

void ChannelPanel::PresetBox::mouseDown (const juce::MouseEvent& e)
{
    if (! e.mods.isPopupMenu())
    {
        juce::ComboBox::mouseDown (e);
        return;
    }

    if (! isEnabled())
        return;

    // A preset deleted meanwhile is no longer the selection the actions work on.
    panel.refreshPresetBox (*this);
    auto actions = panel.createPresetActionsMenu();
    actions.setLookAndFeel (&getLookAndFeel());
    actions.showMenuAsync (juce::PopupMenu::Options().withTargetComponent (this).withMinimumWidth (getWidth()));
}

void ChannelPanel::showSaveFailure (const juce::Result& failure)
{
    showWarning (juce::translate ("Preset not saved"), failure);
}

void ChannelPanel::showLoadFailure (const juce::Result& failure)
{
    showWarning (juce::translate ("Preset not loaded"), failure);
}

void ChannelPanel::showImportFailure (const juce::Result& failure)
{
    showWarning (juce::translate ("Preset not imported"), failure);
}

void ChannelPanel::showWarning (const juce::String& title, const juce::Result& failure)
{
    juce::AlertWindow::showAsync (juce::MessageBoxOptions()
                                      .withIconType (juce::MessageBoxIconType::WarningIcon)
                                      .withTitle (title)
                                      .withMessage (failure.getErrorMessage())
                                      .withButton (juce::translate ("OK")),
                                  nullptr);
}

void ChannelPanel::refreshPresetBox (juce::ComboBox& box)
{
    fillPresetBox (box, box.getText());
}

void ChannelPanel::showLoadedPreset()
{
    const auto loaded = presetManager.getCurrentPresetName().toString();
    auto id = 0;

    for (int i = 0; i < presetBox.getNumItems() && id == 0; ++i)
        if (presetBox.getItemText (i) == loaded)
            id = presetBox.getItemId (i);

    // Id 0 selects nothing, so the box shows "Preset".
    presetBox.setSelectedId (id, juce::dontSendNotification);
}

void ChannelPanel::holdSending()
{
    // Only this thread's changes are held: automation and state loads on the
    // host's threads meanwhile still reach the unit.
    if (controlThread != nullptr)
        controlThread->holdSendingOnThisThread();
}

void ChannelPanel::resumeSendingAndSendChannel()
{
    if (controlThread != nullptr)
        controlThread->resumeSending();

    sendChannel();
}

//==============================================================================
void ChannelPanel::buttonClicked (juce::Button* button)
{
    using Load = juce::Result (PresetManager::*) (const juce::String&);
    Load load = nullptr;

    if (button == &previousPresetButton)
        load = &PresetManager::loadPreviousPreset;
    else if (button == &nextPresetButton)
        load = &PresetManager::loadNextPreset;
    else if (button == &reloadPresetButton)
        load = &PresetManager::reloadCurrentPreset;
    else
        return;

    holdSending();
    const auto loaded = (presetManager.*load) (channelName);
    showLoadedPreset();
    resumeSendingAndSendChannel();

    if (loaded.failed() && onLoadFailure != nullptr)
        onLoadFailure (loaded);
}

void ChannelPanel::comboBoxChanged (juce::ComboBox* box)
{
    if (box != &presetBox)
        return;

    holdSending();
    const auto loaded = presetManager.loadPreset (presetBox.getItemText (presetBox.getSelectedItemIndex()), channelName);
    // A preset that did not load must not look loaded.
    showLoadedPreset();
    resumeSendingAndSendChannel();

    if (loaded.failed() && onLoadFailure != nullptr)
        onLoadFailure (loaded);
}

void ChannelPanel::sliderValueChanged (juce::Slider*)
{
}
