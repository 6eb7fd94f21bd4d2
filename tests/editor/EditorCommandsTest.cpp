/*
 * Checks the editor's commands through the places that present them: key mappings, the shortcut
 * list, menu items, tooltips and the editor's own key handling. A real processor and editor are
 * built on scratch folders, and the tests read one command table through references into that
 * editor. An edit passes from a parameter gesture through the message queue to the history, which
 * then decides whether undo and redo are enabled. Queued messages must therefore be flushed after
 * an edit and before the result is checked.
 */
#include "AudioPluginAudioProcessorEditor.h"

#include "MessagePump.h"
#include "ScratchFolders.h"

#include <gtest/gtest.h>

#include <map>

namespace
{
    // An editor without a unit, on a link the test never runs.
    class EditorCommandsTest : public ::testing::Test
    {
    protected:
        // Static, so that the initialiser of processor can call it without using a fixture that is
        // still being built.
        static HidControlThread::Options stepped()
        {
            HidControlThread::Options options;
            options.startThread = false;
            return options;
        }

        void TearDown() override
        {
            // The editor goes first, while the processor and folders it was given still exist; the
            // flush then runs what its destruction left queued. After the reset, commands and
            // manager refer to nothing and must not be used.
            editor.reset();
            MessagePump::flush();
        }

        void turnLowGain (float value)
        {
            auto* p = processor.parameters.getParameter ("gain_lo_left");
            // The gesture pair marks the change as one finished edit, as a knob turn would be. The
            // host call takes a normalised value, hence the conversion from the real gain.
            p->beginChangeGesture();
            p->setValueNotifyingHost (p->convertTo0to1 (value));
            p->endChangeGesture();
            MessagePump::flush();
        }

        // The order of these members matters: the editor is built from the folders and the
        // processor, and the two references below it are taken from the editor.
        ScratchFolders folders;
        AudioPluginAudioProcessor processor { stepped() };
        std::unique_ptr<AudioPluginAudioProcessorEditor> editor = std::make_unique<AudioPluginAudioProcessorEditor> (
            processor, processor.parameters, &processor.controlThread, folders.presets, folders.logs);
        EditorCommands& commands = editor->getCommands();
        juce::ApplicationCommandManager& manager = commands.getManager();
    };
}

TEST_F (EditorCommandsTest, everyCommandHasANameAndEveryKeyOneCommand)
{
    juce::Array<juce::CommandID> ids;
    commands.getAllCommands (ids);
    // Maps each key's description to the command that has it. A second emplace of the same text
    // reports false, which is how a key shared by two commands is caught.
    std::map<juce::String, juce::CommandID> owners;

    for (auto id : ids)
    {
        juce::ApplicationCommandInfo info (id);
        commands.getCommandInfo (id, info);
        EXPECT_TRUE (info.shortName.isNotEmpty()) << id;
        EXPECT_TRUE (info.description.isNotEmpty()) << id;
        EXPECT_EQ (manager.getCommandForID (id)->shortName, info.shortName) << "registered as declared";

        for (auto& key : manager.getKeyMappings()->getKeyPressesAssignedToCommand (id))
        {
            const auto text = EditorCommands::describeKey (key);
            EXPECT_TRUE (owners.emplace (text, id).second) << text << " serves two commands";
            EXPECT_EQ (manager.getKeyMappings()->findCommandForKeyPress (key), id) << text;
        }
    }

    // The plug-in leaves Ctrl+Q to its host.
    EXPECT_FALSE (ids.contains (EditorCommands::quit));
    // Undo, save, previous and next have one key each and redo has two: 4 + 2 = 6. A command key
    // added or removed changes this count.
    EXPECT_EQ (owners.size(), 6u);
}

// The settings menu's list, the menus' keys and the tooltips' hints all come
// from the table and read as they always have.
TEST_F (EditorCommandsTest, theKeysReadTheSameInTheListTheMenusAndTheTooltips)
{
    // Compared whole, so order and wording both count. The last three rows describe keys that are
    // not among the six mapped to commands.
    const std::vector<std::pair<juce::String, juce::String>> expected {
        { "Undo", "Ctrl+Z" },
        { "Redo", "Ctrl+Shift+Z, Ctrl+Y" },
        { "Save the focused channel as a preset", "Ctrl+S" },
        { "Previous preset of the focused channel", "Page Up" },
        { "Next preset of the focused channel", "Page Down" },
        { "Next control, previous control", "Tab, Shift+Tab" },
        { "Turn the focused knob by one step", "Arrow keys" },
        { "Type a value into the focused knob, or switch the focused button", "Return" },
    };
    EXPECT_EQ (commands.getShortcuts(), expected);

    struct Case { juce::CommandID id; const char* text; const char* key; };
    // Redo has two keys, but a menu item shows just the first. A command without a key gives an
    // empty description.
    const Case items[] {
        { EditorCommands::undo, "Undo", "Ctrl+Z" },
        { EditorCommands::redo, "Redo", "Ctrl+Shift+Z" },
        { EditorCommands::copyAToB, "copy A to B", "" },
        { EditorCommands::about, "About Vostrel TQ9 Control", "" },
    };

    for (auto& c : items)
    {
        const auto item = commands.createMenuItem (c.id);
        EXPECT_EQ (item.text, c.text);
        EXPECT_EQ (item.shortcutKeyDescription, c.key) << c.text;
        EXPECT_EQ (item.commandManager, &manager) << "the menu carries " << c.text << " out";
    }

    auto& left = editor->getLeftPanel();
    EXPECT_EQ (left.getPreviousButton().getTooltip(), "Previous preset (Page Up)");
    EXPECT_EQ (left.getNextButton().getTooltip(), "Next preset (Page Down)");
    EXPECT_EQ (left.getSaveButton().getTooltip(), "Save this channel as a preset (Ctrl+S)");
    EXPECT_EQ (commands.withKeyHint ("Undo", EditorCommands::undo), "Undo (Ctrl+Z)");
}

// Greying follows the history, yet a Ctrl key is the program's even with
// nothing to do, so that a host does not act on it as well; the preset keys
// are a channel's, and go on while no channel has the keyboard.
TEST_F (EditorCommandsTest, theMenuGreysWhatCannotActWhileTheKeysStayTaken)
{
    // Builds a new item on each call, so the answer reflects the history at that moment.
    const auto enabled = [this] (juce::CommandID id) { return commands.createMenuItem (id).isEnabled; };
    const auto ctrl = juce::ModifierKeys::commandModifier;
    const auto gain = [this] { return processor.parameters.getRawParameterValue ("gain_lo_left")->load(); };

    EXPECT_FALSE (enabled (EditorCommands::undo));
    EXPECT_FALSE (enabled (EditorCommands::redo));
    EXPECT_TRUE (editor->keyPressed (juce::KeyPress ('z', ctrl, 0)));
    EXPECT_TRUE (editor->keyPressed (juce::KeyPress ('y', ctrl, 0)));

    // This puts a single edit into the history, so one undo takes the gain from 3 back to 0,
    // empties the undo side and fills the redo side.
    turnLowGain (3.0f);
    EXPECT_TRUE (enabled (EditorCommands::undo));
    EXPECT_TRUE (editor->keyPressed (juce::KeyPress ('z', ctrl, 0)));
    EXPECT_EQ (gain(), 0.0f);
    EXPECT_FALSE (enabled (EditorCommands::undo));
    EXPECT_TRUE (enabled (EditorCommands::redo));

    struct Case { juce::KeyPress key; bool taken; };
    // The page keys have no focused channel to act on, a plain S lacks the Ctrl that saving needs,
    // and Ctrl+X belongs to no command. All must come back untaken so that the host can have them.
    const Case keys[] {
        { juce::KeyPress (juce::KeyPress::pageDownKey), false },
        { juce::KeyPress (juce::KeyPress::pageUpKey), false },
        { juce::KeyPress ('q', ctrl, 0), false },
        { juce::KeyPress ('s'), false },
        { juce::KeyPress ('x', ctrl, 0), false },
    };

    for (auto& c : keys)
        EXPECT_EQ (editor->keyPressed (c.key), c.taken) << EditorCommands::describeKey (c.key);

    EXPECT_FALSE (enabled (EditorCommands::previousPreset));
}
