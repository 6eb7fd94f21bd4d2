#pragma once

#include "AudioPluginAudioProcessor.h"
#include "ChannelPanel.h"

//==============================================================================
/**
    The program's commands, declared once: each one's name, keys, whether it can
    act now, whether it is ticked, and what it does. The keys, the settings and
    copy menus, the list of shortcuts and the tooltips' key hints all come from
    here. The command manager belongs to the editor, so that a plug-in's
    commands never meet a host's.
*/
class EditorCommands : public juce::ApplicationCommandTarget
{
public:
    /** The commands; the settings menu's items keep their ids. */
    enum CommandIDs
    {
        about = 1,
        autoConnect = 2,
        restoreHardwareState = 6,
        undo = 7,
        redo = 8,
        savePreset = 9,
        previousPreset,
        nextPreset,
        showA,
        showB,
        copyAToB,
        copyBToA,
        quit
    };

    /** The menu asking which channel Ctrl+S saves when neither has the focus
        opens at saveMenuTarget.
    */
    EditorCommands (AudioPluginAudioProcessor& processor, HidControlThread* controlThread,
                    ChannelPanel& leftPanel, ChannelPanel& rightPanel, juce::Component& saveMenuTarget);
    ~EditorCommands() override;

    //==============================================================================
    ApplicationCommandTarget* getNextCommandTarget() override { return nullptr; }
    void getAllCommands (juce::Array<juce::CommandID>&) override;
    void getCommandInfo (juce::CommandID, juce::ApplicationCommandInfo&) override;
    bool perform (const InvocationInfo&) override;

    //==============================================================================
    /** Carries out the command of a key that no control took. A key with Ctrl is
        taken even when its command has nothing to do, so that a host does not
        act on it too; Page Up and Page Down go on while no channel has the keyboard.
    */
    bool keyPressed (const juce::KeyPress&);

    /** Carries out a command now, as a menu choice does; false when it cannot act. */
    bool invoke (juce::CommandID);

    /** A menu item for the command: its name, greyed and ticked as the command is,
        with its first key. The menu carries the command out itself.
    */
    juce::PopupMenu::Item createMenuItem (juce::CommandID);

    /** The command's keys as the program writes them: "Ctrl+Shift+Z, Ctrl+Y". */
    juce::String describeKeys (juce::CommandID) const;

    /** A tooltip that ends with the command's first key: "Previous preset (Page Up)". */
    juce::String withKeyHint (const juce::String& text, juce::CommandID) const;

    /** What each key does and the keys, in the settings menu's order: the
        commands' keys and those the controls answer themselves.
    */
    std::vector<std::pair<juce::String, juce::String>> getShortcuts();

    /** A key as the program writes it: "Ctrl+Shift+Z", "Page Up". */
    static juce::String describeKey (const juce::KeyPress&);

    /** The channel whose control has the keyboard focus; nullptr when no channel's has. */
    ChannelPanel* getChannelWithFocus();

    juce::ApplicationCommandManager& getManager() noexcept  { return manager; }

    /** The menu that asks which channel Ctrl+S saves when neither has the focus. */
    enum SaveMenuResult
    {
        saveLeftItem = 1,
        saveRightItem = 2
    };

private:
    void saveWithDialog (ChannelPanel&);
    void askWhichChannelToSave();
    void stepPreset (bool forward);
    juce::Array<juce::KeyPress> getKeys (juce::CommandID) const;

    AudioPluginAudioProcessor& processor;
    HidControlThread* controlThread = nullptr;
    ChannelPanel& leftPanel;
    ChannelPanel& rightPanel;
    juce::Component& saveMenuTarget;

    juce::ApplicationCommandManager manager;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (EditorCommands)
};
