/*
 * Declares, describes and carries out the editor's commands through a command manager of its own.
 * getAllCommands lists the ids, getCommandInfo gives each its text, default keys and present
 * state, and perform does the work. Keys enter through keyPressed and menu items come from
 * createMenuItem; both ask getCommandInfo afresh, so greying and ticks reflect the moment of the
 * call. The preset commands look up the channel with the keyboard focus each time, and saving
 * falls back on a menu when there is none.
 */
#include "EditorCommands.h"

#include "AboutBox.h"

namespace
{
    /** Keys the controls answer themselves: listed with the commands' keys, never mapped. */
    const std::pair<const char*, const char*> controlKeys[] {
        { "Next control, previous control", "Tab, Shift+Tab" },
        { "Turn the focused knob by one step", "Arrow keys" },
        { "Type a value into the focused knob, or switch the focused button", "Return" }
    };

    // A command counts as active unless it was explicitly disabled, so those that never call
    // setActive, such as copyAToB, can be invoked at any time.
    bool isActive (const juce::ApplicationCommandInfo& info)
    {
        return (info.flags & juce::ApplicationCommandInfo::isDisabled) == 0;
    }
}

//==============================================================================
EditorCommands::EditorCommands (AudioPluginAudioProcessor& p, HidControlThread* thread,
                                ChannelPanel& left, ChannelPanel& right, juce::Component& saveTarget)
    : processor (p),
      controlThread (thread),
      leftPanel (left),
      rightPanel (right),
      saveMenuTarget (saveTarget)
{
    // Registering calls getAllCommands and getCommandInfo at once and takes the default keys from
    // them. getCommandInfo reads the processor and the panels, so those references must be set
    // before this line.
    manager.registerAllCommandsForTarget (this);
    // Never the framework's guess from the focus: in a host that could be another window's target.
    manager.setFirstCommandTarget (this);
}

EditorCommands::~EditorCommands()
{
    // The manager is a member and is destroyed after this body, so it must not keep pointing at a
    // target that is being taken apart.
    manager.setFirstCommandTarget (nullptr);
}

void EditorCommands::getAllCommands (juce::Array<juce::CommandID>& commands)
{
    // The order here is also the order of the list that getShortcuts returns.
    commands.addArray ({ undo, redo, savePreset, previousPreset, nextPreset, showA, showB, copyAToB, copyBToA,
                         about, autoConnect, restoreHardwareState });

    // A plug-in leaves its host alone.
    if (juce::JUCEApplicationBase::isStandaloneApp())
        commands.add (quit);
}

void EditorCommands::getCommandInfo (juce::CommandID id, juce::ApplicationCommandInfo& info)
{
    using juce::ModifierKeys;
    // The command modifier is Cmd on macOS and Ctrl on other systems.
    const auto ctrl = ModifierKeys::commandModifier;

    switch (id)
    {
        case undo:
            info.setInfo (juce::translate ("Undo"), "Undo", "Editing", 0);
            info.addDefaultKeypress ('z', ctrl);
            info.setActive (processor.history.canUndo());
            break;

        case redo:
            info.setInfo (juce::translate ("Redo"), "Redo", "Editing", 0);
            // The order of the two keys matters: menus and tooltips show only the first, while
            // describeKeys lists both.
            info.addDefaultKeypress ('z', ctrl | ModifierKeys::shiftModifier);
            info.addDefaultKeypress ('y', ctrl);
            info.setActive (processor.history.canRedo());
            break;

        case savePreset:
            // Stays active without a focused channel, unlike the two stepping commands below,
            // because perform can then ask which channel is meant.
            info.setInfo ("Save Preset", "Save the focused channel as a preset", "Presets", 0);
            info.addDefaultKeypress ('s', ctrl);
            break;

        case previousPreset:
            info.setInfo ("Previous Preset", "Previous preset of the focused channel", "Presets", 0);
            info.addDefaultKeypress (juce::KeyPress::pageUpKey, {});
            // Tests the focus only; whether the channel is enabled is checked later, in
            // stepPreset.
            info.setActive (getChannelWithFocus() != nullptr);
            break;

        case nextPreset:
            info.setInfo ("Next Preset", "Next preset of the focused channel", "Presets", 0);
            info.addDefaultKeypress (juce::KeyPress::pageDownKey, {});
            info.setActive (getChannelWithFocus() != nullptr);
            break;

        case showA:
            info.setInfo ("A", "Show setting A", "Compare", 0);
            info.setTicked (! processor.history.isShowingB());
            break;

        case showB:
            info.setInfo ("B", "Show setting B", "Compare", 0);
            info.setTicked (processor.history.isShowingB());
            break;

        case copyAToB:
            info.setInfo ("copy A to B", "Copy setting A to B", "Compare", 0);
            break;

        case copyBToA:
            info.setInfo ("copy B to A", "Copy setting B to A", "Compare", 0);
            break;

        case about:
            info.setInfo (juce::translate ("About Vostrel TQ9 Control"), "About this program", "Program", 0);
            break;

        case autoConnect:
            info.setInfo (juce::translate ("Auto Connect"), "Connect to the chosen unit at the next start", "Unit", 0);
            info.setTicked (processor.autoConnect);
            break;

        case restoreHardwareState:
            info.setInfo (juce::translate ("Restore Hardware State"), "Send every value to the unit again", "Unit", 0);
            break;

        case quit:
            info.setInfo ("Quit", "Quit", "Program", 0);
            info.addDefaultKeypress ('q', ctrl);
            break;

        default:
            break;
    }
}

bool EditorCommands::perform (const InvocationInfo& info)
{
    auto& history = processor.history;

    switch (info.commandID)
    {
        case undo:                  history.undo(); break;
        case redo:                  history.redo(); break;
        case previousPreset:        stepPreset (false); break;
        case nextPreset:            stepPreset (true); break;
        case showA:                 history.showSetting (false); break;
        case showB:                 history.showSetting (true); break;
        case copyAToB:              history.copyAToB(); break;
        case copyBToA:              history.copyBToA(); break;
        case about:                 AboutBox::show(); break;

        case savePreset:
            if (auto* channel = getChannelWithFocus())
                saveWithDialog (*channel);
            else
                askWhichChannelToSave();
            break;

        case autoConnect:
            // Saved with the state; it decides whether the next start connects.
            processor.autoConnect = ! processor.autoConnect;
            break;

        case restoreHardwareState:
            // Without a control thread there is nothing to queue to, and the command still counts
            // as carried out.
            if (controlThread != nullptr)
            {
                ControlCommand command;
                command.kind = CommandKind::restoreHardwareState;
                controlThread->queueCommand (command);
            }
            break;

        case quit:
            // As the window's close button: the session is saved on the way out.
            if (auto* app = juce::JUCEApplicationBase::getInstance())
                app->systemRequestedQuit();
            break;

        default:
            // An id not handled here is reported as such; with getNextCommandTarget returning
            // null, no other target is tried.
            return false;
    }

    return true;
}

//==============================================================================
bool EditorCommands::keyPressed (const juce::KeyPress& key)
{
    // Zero means that no command has this key, and the key is then left for others to use.
    const auto id = manager.getKeyMappings()->findCommandForKeyPress (key);

    if (id == 0)
        return false;

    juce::ApplicationCommandInfo info (id);
    getCommandInfo (id, info);

    if (isActive (info))
    {
        invoke (id);
        return true;
    }

    return key.getModifiers().isCommandDown();
}

bool EditorCommands::invoke (juce::CommandID id)
{
    // The false asks for a direct call instead of a posted message, so the command has run by the
    // time this returns.
    return manager.invokeDirectly (id, false);
}

juce::PopupMenu::Item EditorCommands::createMenuItem (juce::CommandID id)
{
    juce::ApplicationCommandInfo info (id);
    getCommandInfo (id, info);

    // As the framework's addCommandItem, but with the key written as the tooltips write it.
    juce::PopupMenu::Item item (info.shortName);
    item.itemID = (int) id;
    item.commandManager = &manager;
    item.isEnabled = isActive (info);
    item.isTicked = (info.flags & juce::ApplicationCommandInfo::isTicked) != 0;
    // A command without keys has an empty list, and JUCE's array then returns a default key press
    // for index 0. That one is not valid, so describeKey turns it into an empty text.
    item.shortcutKeyDescription = describeKey (getKeys (id)[0]);
    return item;
}

juce::Array<juce::KeyPress> EditorCommands::getKeys (juce::CommandID id) const
{
    return manager.getKeyMappings()->getKeyPressesAssignedToCommand (id);
}

juce::String EditorCommands::describeKeys (juce::CommandID id) const
{
    juce::StringArray keys;

    for (auto& key : getKeys (id))
        keys.add (describeKey (key));

    return keys.joinIntoString (", ");
}

juce::String EditorCommands::withKeyHint (const juce::String& text, juce::CommandID id) const
{
    const auto keys = getKeys (id);
    return keys.isEmpty() ? text : text + " (" + describeKey (keys[0]) + ")";
}

juce::String EditorCommands::describeKey (const juce::KeyPress& key)
{
    if (! key.isValid())
        return {};

    juce::String text;
    const auto modifiers = key.getModifiers();

    if (modifiers.isCommandDown())  text << "Ctrl+";
    if (modifiers.isShiftDown())    text << "Shift+";
    if (modifiers.isAltDown())      text << "Alt+";

    // The page keys have codes that are not characters, so they are handled before the conversion
    // at the end. Any new command key of that kind, such as a function key, needs a branch of its
    // own here.
    const auto code = key.getKeyCode();

    if (code == juce::KeyPress::pageUpKey)
        return text + "Page Up";

    if (code == juce::KeyPress::pageDownKey)
        return text + "Page Down";

    // A key made from 'z' with Ctrl and Shift has collected "Ctrl+Shift+" by now and becomes
    // "Ctrl+Shift+Z".
    return text + juce::String::charToString ((juce::juce_wchar) code).toUpperCase();
}

std::vector<std::pair<juce::String, juce::String>> EditorCommands::getShortcuts()
{
    std::vector<std::pair<juce::String, juce::String>> shortcuts;
    juce::Array<juce::CommandID> commands;
    getAllCommands (commands);

    // The controls' own keys follow the commands', and Quit ends the list.
    for (auto id : commands)
    {
        // Commands without a key, such as showA or about, do not belong in a list of shortcuts.
        // Quit is held back here and added after the controls' keys.
        if (id == quit || getKeys (id).isEmpty())
            continue;

        juce::ApplicationCommandInfo info (id);
        getCommandInfo (id, info);
        shortcuts.emplace_back (info.description, describeKeys (id));
    }

    for (auto& [what, keys] : controlKeys)
        shortcuts.emplace_back (what, keys);

    // Quit is among the commands only in the standalone program, so a plug-in's list ends with the
    // controls' keys.
    if (commands.contains (quit))
        shortcuts.emplace_back ("Quit", describeKeys (quit));

    return shortcuts;
}

//==============================================================================
ChannelPanel* EditorCommands::getChannelWithFocus()
{
    // This is the focus of the whole process, which may lie in another window or another instance
    // of the plug-in. Comparing it with the controls of these two panels rules those out.
    auto* focused = juce::Component::getCurrentlyFocusedComponent();

    if (focused == nullptr)
        return nullptr;

    for (auto* panel : { &leftPanel, &rightPanel })
    {
        // The panel is not a component, so it cannot be asked whether it contains the focus; its
        // controls are gathered and tested one by one. A control added to the panel must be added
        // here too, or the preset commands will not see its focus.
        std::vector<juce::Component*> controls { &panel->getPresetBox(), &panel->getPreviousButton(), &panel->getNextButton(),
                                                 &panel->getSaveButton(), &panel->getReloadButton() };

        for (int i = 0; i < KnobGroup::numKnobs; ++i)
            controls.push_back (&panel->getKnobs().getKnob (i));

        for (int i = 0; i < ChannelPanel::numToggles; ++i)
            controls.push_back (&panel->getToggle (i));

        // The focus may sit on a child, such as the text editor opened inside a knob, so parents
        // count as well.
        for (auto* control : controls)
            if (control == focused || control->isParentOf (focused))
                return panel;
    }

    return nullptr;
}

void EditorCommands::saveWithDialog (ChannelPanel& panel)
{
    // The command itself is never greyed, so a channel whose save button is disabled is turned
    // away here.
    if (! panel.getSaveButton().isEnabled())
        return;

    auto& other = &panel == &leftPanel ? rightPanel : leftPanel;
    panel.savePresetWithDialog (other.getPresetBox());
}

void EditorCommands::askWhichChannelToSave()
{
    juce::PopupMenu menu;
    menu.addSectionHeader ("Save which channel as a preset?");
    menu.addItem (saveLeftItem, "Left Channel", leftPanel.getSaveButton().isEnabled());
    menu.addItem (saveRightItem, "Right Channel", rightPanel.getSaveButton().isEnabled());

    // The menu answers later, when this object may already be gone. The weak reference becomes
    // null in that case, and it is tested before anything reached through the captured pointer is
    // used.
    juce::WeakReference<ApplicationCommandTarget> alive (this);
    menu.showMenuAsync (juce::PopupMenu::Options().withTargetComponent (saveMenuTarget),
                        [this, alive] (int result)
                        {
                            // A result of 0 means the menu was closed without a choice.
                            if (alive != nullptr && result != 0)
                                saveWithDialog (result == saveLeftItem ? leftPanel : rightPanel);
                        });
}

void EditorCommands::stepPreset (bool forward)
{
    auto* channel = getChannelWithFocus();

    // Calls the panel's handler directly instead of clicking the button, so the button's other
    // listeners hear nothing. The preset box stands for the whole channel: while it is disabled,
    // no preset is loaded.
    if (channel != nullptr && channel->getPresetBox().isEnabled())
        channel->buttonClicked (forward ? &channel->getNextButton() : &channel->getPreviousButton());
}
