/*
 * Builds the popup menu and turns moves of its brightness slider into commands for the control
 * thread. The menu's own items invoke the editor's commands without passing through this class.
 * The slider is a member that each menu only borrows, so this object has to outlive an open menu.
 */
#include "SettingsMenu.h"

SettingsMenu::SettingsMenu (EditorCommands& c, HidControlThread* thread)
    : commands (c),
      controlThread (thread)
{
}

SettingsMenu::~SettingsMenu() = default;

juce::PopupMenu SettingsMenu::create()
{
    juce::PopupMenu menu;
    menu.addItem (commands.createMenuItem (EditorCommands::about));
    menu.addItem (commands.createMenuItem (EditorCommands::autoConnect));
    menu.addCustomItem (brightnessItem, brightnessSlider, 100, 20, false, nullptr, "Brightness");
    menu.addItem (commands.createMenuItem (EditorCommands::restoreHardwareState));
    menu.addSeparator();
    menu.addItem (commands.createMenuItem (EditorCommands::undo));
    menu.addItem (commands.createMenuItem (EditorCommands::redo));

    juce::PopupMenu keys;

    for (auto& [what, shortcut] : commands.getShortcuts())
    {
        juce::PopupMenu::Item item (what);
        // Disabled, so that the entry can be read but not chosen.
        item.isEnabled = false;
        item.shortcutKeyDescription = shortcut;
        keys.addItem (std::move (item));
    }

    menu.addSubMenu (juce::translate ("Keyboard Shortcuts"), keys);
    return menu;
}

void SettingsMenu::show (juce::Component& owner)
{
    // The chosen command goes to the command manager, which goes with the owner.
    create().showMenuAsync (juce::PopupMenu::Options().withDeletionCheck (owner));
}

void SettingsMenu::sliderValueChanged (juce::Slider* slider)
{
    if (controlThread == nullptr)
        return;

    ControlCommand command;
    command.kind = CommandKind::setBrightness;
    command.control = ControlMap::brightnessControl;
    command.value = (float) brightnessForSliderValue (slider->getValue());
    controlThread->queueCommand (command);
}

// The cast to int drops the fraction: 1 gives 2.55 and so 2, 50 gives 127.5 and so 127.
int SettingsMenu::brightnessForSliderValue (double sliderValue)
{
    // Through single precision, so that 100 gives 255 and not 254.
    return (int) (float) (sliderValue * 2.55);
}
