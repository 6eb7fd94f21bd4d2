#include "AudioPluginAudioProcessorEditor.h"

#include "MessagePump.h"
#include "ScopedEnvironmentVariable.h"
#include "ScratchFolders.h"

#include <gtest/gtest.h>

namespace
{
    // Both channels' preset rows inside an editor, on scratch folders, with a
    // link that only queues, in Dual Mono so that both channels are the unit's own.
    class PresetRowTest : public ::testing::Test
    {
    protected:
        static HidControlThread::Options stepped()
        {
            HidControlThread::Options options;
            options.startThread = false;
            return options;
        }

        void SetUp() override
        {
            // As the editor links them.
            left.setOtherRow (right);
            right.setOtherRow (left);

            // What the rows would show in a message box.
            for (auto* row : { &left, &right })
                row->onLoadFailure = [this, row] (const juce::Result& failure)
                {
                    reports.push_back ({ row, failure.getErrorMessage() });
                };

            set (ParameterSet::modeId, (float) ParameterSet::Mode::dualMono);
            MessagePump::flush();
            clearQueue();
        }

        void TearDown() override
        {
            editor.reset();
            MessagePump::flush();
        }

        void set (const juce::String& id, float real)
        {
            auto* p = processor.parameters.getParameter (id);
            p->setValueNotifyingHost (p->convertTo0to1 (real));
        }

        float real (const juce::String& id) const
        {
            return processor.parameters.getRawParameterValue (id)->load();
        }

        void clearQueue()
        {
            link.sendingEnabled = false;
            while (link.processNextCommand()) {}
            link.sendingEnabled = true;
        }

        /** Saves the left channel, with its mid gain set to gain, as a preset. */
        void savePresetWithGain (const juce::String& name, float gain)
        {
            set ("gain_mid_left", gain);
            left.getPresetManager().savePreset (name, "left");
        }

        /** A file in the preset folder that is no preset. */
        void writeUnreadablePreset (const juce::String& name)
        {
            folders.presets.getChildFile (name + ".preset").replaceWithText ("just some words");
        }

        juce::StringArray itemsOf (juce::ComboBox& box) const
        {
            juce::StringArray items;

            for (int i = 0; i < box.getNumItems(); ++i)
                items.add (box.getItemText (i));

            return items;
        }

        juce::StringArray presetFiles() const
        {
            juce::StringArray names;

            for (const auto& file : folders.presets.findChildFiles (juce::File::findFilesAndDirectories, true, "*"))
                names.add (file.getRelativePathFrom (folders.presets));

            names.sort (false);
            return names;
        }

        void refreshBoth()
        {
            for (auto* row : { &left, &right })
                row->refreshPresetBox (row->getPresetBox());
        }

        void pick (PresetRow& row, const juce::String& name)
        {
            auto& box = row.getPresetBox();
            clearQueue();

            for (int i = 0; i < box.getNumItems(); ++i)
                if (box.getItemText (i) == name)
                    return box.setSelectedItemIndex (i, juce::sendNotificationSync);

            ADD_FAILURE() << name << " is not in the box";
        }

        /** The row reported, once, a load that failed, naming these presets' files, one a line. */
        void expectReported (PresetRow& row, const juce::StringArray& names)
        {
            ASSERT_EQ (reports.size(), 1u);
            EXPECT_EQ (reports[0].row, &row);
            const auto lines = juce::StringArray::fromLines (reports[0].message);
            ASSERT_EQ (lines.size(), names.size()) << reports[0].message;

            for (int i = 0; i < names.size(); ++i)
            {
                EXPECT_TRUE (lines[i].startsWith ("The preset " + folders.presets.getChildFile (names[i] + ".preset").getFullPathName()
                                                  + " was not loaded: ")) << lines[i];
                EXPECT_TRUE (lines[i].endsWith ("it is damaged or not a preset.")) << lines[i];
            }

            reports.clear();
        }

        void click (juce::Button& button)
        {
            clearQueue();
            button.triggerClick();
            MessagePump::flush();
        }

        /** The channel's 17 values are sent once, as a bulk send, and nothing else. */
        void expectChannelSentOnce()
        {
            const auto queued = link.getQueuedCommands();
            EXPECT_EQ (queued.size(), 17u);

            for (auto& c : queued)
                EXPECT_EQ (c.delayMs, HidControlThread::bulkSendDelayMs);

            EXPECT_TRUE (link.sendingEnabled);
        }

        ScratchFolders folders;
        AudioPluginAudioProcessor processor { stepped() };
        HidControlThread& link = processor.controlThread;
        std::unique_ptr<AudioPluginAudioProcessorEditor> editor = std::make_unique<AudioPluginAudioProcessorEditor> (
            processor, processor.parameters, &link, folders.presets, folders.logs);
        PresetRow& left = editor->getLeftPanel().getPresetRow();
        PresetRow& right = editor->getRightPanel().getPresetRow();

        struct Report
        {
            PresetRow* row;
            juce::String message;
        };

        std::vector<Report> reports;
    };
}

TEST_F (PresetRowTest, previousNextAndReloadLoadSelectAndSend)
{
    savePresetWithGain ("a", 1.0f);
    savePresetWithGain ("b", 2.0f);
    savePresetWithGain ("c", 3.0f);
    const auto names = right.getPresetManager().getPresetNames();
    ASSERT_EQ (names.size(), 3);
    right.refreshPresetBox (right.getPresetBox());

    const auto gainOf = [] (const juce::String& name) { return name == "a" ? 1.0f : name == "b" ? 2.0f : 3.0f; };

    // Nothing loaded yet: reload loads nothing, next the first, previous from the first the last.
    click (right.getReloadButton());
    EXPECT_EQ (right.getPresetBox().getSelectedId(), 0);
    EXPECT_EQ (right.getPresetBox().getText(), "");
    expectChannelSentOnce();

    struct Step { juce::Button& button; int expectedIndex; };
    const Step steps[] {
        { right.getNextButton(), 0 }, { right.getPreviousButton(), 2 }, { right.getNextButton(), 0 },
        { right.getNextButton(), 1 }, { right.getReloadButton(), 1 },
    };

    for (auto& s : steps)
    {
        click (s.button);
        const auto& expected = names[s.expectedIndex];
        EXPECT_EQ (right.getPresetBox().getText(), expected);
        EXPECT_EQ (real ("gain_mid_right"), gainOf (expected));
        expectChannelSentOnce();
    }

    // The left channel and its row's current preset were never touched.
    EXPECT_EQ (real ("gain_mid_left"), 3.0f);
    EXPECT_EQ (left.getPresetBox().getSelectedId(), 0);
}

TEST_F (PresetRowTest, anEmptyFolderShowsNoPresetAndStillSends)
{
    click (left.getNextButton());
    EXPECT_EQ (left.getPresetBox().getSelectedId(), 0);
    EXPECT_EQ (left.getPresetBox().getTextWhenNothingSelected(), "Preset");
    expectChannelSentOnce();
}

TEST_F (PresetRowTest, pickingInTheBoxLoadsIntoThatChannelOnly)
{
    savePresetWithGain ("Warm", -4.0f);
    set ("gain_mid_left", 5.0f);
    right.refreshPresetBox (right.getPresetBox());
    clearQueue();

    auto& box = right.getPresetBox();
    box.setSelectedItemIndex (box.getNumItems() - 1, juce::sendNotificationSync);

    EXPECT_EQ (real ("gain_mid_right"), -4.0f);
    EXPECT_EQ (real ("gain_mid_left"), 5.0f);
    expectChannelSentOnce();
    EXPECT_EQ (right.getPresetManager().getCurrentPresetName().toString(), "Warm");
}

TEST_F (PresetRowTest, savingTakesOnlyTheNameAndRefillsBothBoxes)
{
    savePresetWithGain ("Alpha", 1.0f);
    right.refreshPresetBox (right.getPresetBox());
    right.getPresetBox().setSelectedItemIndex (0, juce::dontSendNotification);

    // A name chosen in another folder with another extension.
    set ("gain_mid_left", -2.5f);
    const auto elsewhere = folders.root.getChildFile ("elsewhere");
    left.saveChosenFile (elsewhere.getChildFile ("Warm.xyz"), right.getPresetBox());

    EXPECT_TRUE (folders.presets.getChildFile ("Warm.preset").existsAsFile());
    EXPECT_FALSE (elsewhere.exists());
    EXPECT_EQ (left.getPresetBox().getText(), "Warm");
    EXPECT_EQ (left.getPresetBox().getNumItems(), 2);
    EXPECT_EQ (right.getPresetBox().getNumItems(), 2);
    EXPECT_EQ (right.getPresetBox().getText(), "Alpha");

    // Cancelling the dialog gives no file and changes nothing.
    const auto before = folders.presets.findChildFiles (juce::File::findFilesAndDirectories, false).size();
    left.saveChosenFile ({}, right.getPresetBox());
    EXPECT_EQ (folders.presets.findChildFiles (juce::File::findFilesAndDirectories, false).size(), before);
    EXPECT_EQ (left.getPresetBox().getText(), "Warm");

    // A save that fails says why and leaves both boxes as they were.
    folders.presets.getChildFile ("Broken.preset").createDirectory();
    const auto failed = left.saveChosenFile (folders.presets.getChildFile ("Broken.preset"), right.getPresetBox());
    EXPECT_TRUE (failed.failed());
    EXPECT_TRUE (failed.getErrorMessage().contains ("Broken.preset")) << failed.getErrorMessage();
    EXPECT_EQ (left.getPresetBox().getText(), "Warm");
    EXPECT_EQ (left.getPresetManager().getCurrentPresetName().toString(), "Warm");
    EXPECT_EQ (right.getPresetBox().getText(), "Alpha");

    // The saved preset loads into the other channel.
    for (int i = 0; i < right.getPresetBox().getNumItems(); ++i)
        if (right.getPresetBox().getItemText (i) == "Warm")
            right.getPresetBox().setSelectedItemIndex (i, juce::sendNotificationSync);

    EXPECT_EQ (real ("gain_mid_right"), -2.5f);
}

// A preset that cannot be read changes nothing, says so and why, and the box
// goes back to the preset that is loaded: the placeholder while there is none.
TEST_F (PresetRowTest, pickingAnUnreadablePresetReportsItAndKeepsTheLoadedOne)
{
    savePresetWithGain ("a", 1.0f);
    writeUnreadablePreset ("b");
    refreshBoth();
    auto& box = right.getPresetBox();

    pick (right, "b");
    expectReported (right, { "b" });
    EXPECT_EQ (box.getSelectedId(), 0);
    EXPECT_EQ (box.getText(), "");
    EXPECT_EQ (right.getPresetManager().getCurrentPresetName().toString(), "");

    pick (right, "a");
    EXPECT_TRUE (reports.empty());
    set ("gain_mid_right", -6.0f);
    pick (right, "b");
    expectReported (right, { "b" });
    EXPECT_EQ (box.getText(), "a");
    EXPECT_EQ (right.getPresetManager().getCurrentPresetName().toString(), "a");
    EXPECT_EQ (real ("gain_mid_right"), -6.0f);

    // The other channel's box lists the same presets and still shows its own.
    EXPECT_EQ (left.getPresetBox().getNumItems(), box.getNumItems());
    EXPECT_EQ (left.getPresetBox().getSelectedId(), 0);
}

// Stepping passes over a preset that cannot be read to the next one that can,
// and says which it passed over; with no other readable preset it stays on the
// loaded one (reloading it, as a step from the only preset does). A reload of a
// preset that has become unreadable changes nothing.
TEST_F (PresetRowTest, steppingPassesOverAnUnreadablePresetAndSaysSo)
{
    savePresetWithGain ("a", 1.0f);
    writeUnreadablePreset ("b");
    savePresetWithGain ("c", 3.0f);
    refreshBoth();
    auto& box = right.getPresetBox();
    pick (right, "a");

    struct Step { juce::Button& button; const char* expected; bool passesOverB; };
    const Step steps[] {
        { right.getNextButton(), "c", true }, { right.getNextButton(), "a", false },
        { right.getPreviousButton(), "c", false }, { right.getPreviousButton(), "a", true },
    };

    for (auto& s : steps)
    {
        click (s.button);
        SCOPED_TRACE (juce::String (s.expected) + (s.passesOverB ? " over b" : ""));

        if (s.passesOverB)
            expectReported (right, { "b" });
        else
            EXPECT_TRUE (reports.empty());

        EXPECT_EQ (box.getText(), s.expected);
        EXPECT_EQ (real ("gain_mid_right"), juce::String (s.expected) == "a" ? 1.0f : 3.0f);
    }

    // Only "a" is left readable: stepping either way stays on it.
    writeUnreadablePreset ("c");

    for (auto* button : { &right.getNextButton(), &right.getPreviousButton() })
    {
        set ("gain_mid_right", -6.0f);
        click (*button);
        expectReported (right, button == &right.getNextButton() ? juce::StringArray ("b", "c") : juce::StringArray ("c", "b"));
        EXPECT_EQ (box.getText(), "a");
        EXPECT_EQ (real ("gain_mid_right"), 1.0f);
    }

    writeUnreadablePreset ("a");
    set ("gain_mid_right", -6.0f);
    click (right.getReloadButton());
    expectReported (right, { "a" });
    EXPECT_EQ (box.getText(), "a");
    EXPECT_EQ (real ("gain_mid_right"), -6.0f);
    EXPECT_EQ (left.getPresetBox().getSelectedId(), 0);
}

// The save dialog makes "live/kick/snare" typed in the preset folder a file
// "snare" in a sub-folder: that is refused as the name typed, not saved as
// "snare". Nothing is written.
TEST_F (PresetRowTest, theSaveDialogRefusesANameWithSlashes)
{
    savePresetWithGain ("Alpha", 1.0f);
    refreshBoth();
    pick (right, "Alpha");
    const auto before = presetFiles();

    const auto slashed = "The preset \"live/kick/snare\" was not saved: a preset name cannot contain \"/\", which separates folders.";
    struct Case { juce::File chosen; juce::String message; };
    const Case cases[] {
        { folders.presets.getChildFile ("live/kick/snare"), slashed },
        { folders.presets.getChildFile ("live/kick/snare.preset"), slashed },
    };

    for (const auto& c : cases)
    {
        EXPECT_EQ (left.saveChosenFile (c.chosen, right.getPresetBox()).getErrorMessage(), c.message);
        EXPECT_EQ (presetFiles(), before);
        EXPECT_FALSE (folders.root.getChildFile ("elsewhere").exists());
        EXPECT_EQ (left.getPresetManager().getCurrentPresetName().toString(), "Alpha");
        EXPECT_EQ (right.getPresetBox().getText(), "Alpha");
        EXPECT_EQ (itemsOf (left.getPresetBox()), juce::StringArray ("Alpha"));
    }
}

TEST_F (PresetRowTest, thePresetActionsNeedASelectedPresetExceptShowingTheFolder)
{
    const auto actionsOf = [] (PresetRow& row)
    {
        juce::StringArray actions;
        const auto menu = row.createPresetActionsMenu();

        for (juce::PopupMenu::MenuItemIterator item (menu); item.next();)
            actions.add (item.getItem().text + (item.getItem().isEnabled ? "" : " (greyed)"));

        return actions;
    };

    const juce::String dots (juce::CharPointer_UTF8 ("\xe2\x80\xa6"));
    EXPECT_EQ (actionsOf (left), juce::StringArray ("Rename" + dots + " (greyed)", "Delete" + dots + " (greyed)",
                                                    "Show Preset Folder", "Export" + dots + " (greyed)", "Import" + dots));

    savePresetWithGain ("Alpha", 1.0f);
    refreshBoth();
    pick (right, "Alpha");
    EXPECT_EQ (actionsOf (right), juce::StringArray ("Rename" + dots, "Delete" + dots, "Show Preset Folder", "Export" + dots,
                                                     "Import" + dots));

    // The actions are never items of the box.
    EXPECT_EQ (itemsOf (right.getPresetBox()), juce::StringArray ("Alpha"));
}

// A rename in one box shows in both, and a channel whose current preset was
// renamed keeps it current under the new name.
TEST_F (PresetRowTest, aRenamedPresetKeepsItsPlaceInBothBoxes)
{
    savePresetWithGain ("Other", 2.0f);
    savePresetWithGain ("Warm", 1.0f);
    refreshBoth();
    pick (right, "Warm");
    pick (left, "Other");
    pick (left, "Warm");

    ASSERT_TRUE (left.renameSelectedPreset ("Hot").wasOk());

    for (auto* row : { &left, &right })
    {
        EXPECT_EQ (itemsOf (row->getPresetBox()), juce::StringArray ({ "Hot", "Other" }));
        EXPECT_EQ (row->getPresetBox().getText(), "Hot");
        EXPECT_EQ (row->getPresetManager().getCurrentPresetName().toString(), "Hot");
    }

    set ("gain_mid_right", -6.0f);
    click (right.getReloadButton());
    EXPECT_TRUE (reports.empty());
    EXPECT_EQ (real ("gain_mid_right"), 1.0f);

    // Renaming a preset the other box does not show leaves that box showing its own.
    pick (left, "Other");
    ASSERT_TRUE (left.renameSelectedPreset ("Cold").wasOk());
    EXPECT_EQ (itemsOf (right.getPresetBox()), juce::StringArray ({ "Cold", "Hot" }));
    EXPECT_EQ (right.getPresetBox().getText(), "Hot");
    EXPECT_EQ (left.getPresetBox().getText(), "Cold");

    // A refused rename says why and changes neither box.
    const auto refused = left.renameSelectedPreset ("hot");
    EXPECT_TRUE (refused.getErrorMessage().endsWith ("was not renamed: a preset named \"Hot\" is already in the preset folder."))
        << refused.getErrorMessage();
    EXPECT_EQ (itemsOf (left.getPresetBox()), juce::StringArray ({ "Cold", "Hot" }));
    EXPECT_EQ (left.getPresetBox().getText(), "Cold");
    EXPECT_EQ (right.getPresetBox().getText(), "Hot");
}

// Deleting moves the preset to a scratch trash; a box that showed it shows
// the placeholder and its channel has no current preset.
TEST_F (PresetRowTest, aDeletedPresetLeavesBothBoxes)
{
    const auto dataHome = folders.root.getChildFile ("data");
    const ScopedEnvironmentVariable home ("HOME", folders.root.getFullPathName().toRawUTF8());
    const ScopedEnvironmentVariable data ("XDG_DATA_HOME", dataHome.getFullPathName().toRawUTF8());

    savePresetWithGain ("Other", 2.0f);
    savePresetWithGain ("Warm", 1.0f);
    refreshBoth();
    pick (right, "Warm");
    pick (left, "Warm");

    ASSERT_TRUE (left.deleteSelectedPreset().wasOk());

    EXPECT_EQ (presetFiles(), juce::StringArray ("Other.preset"));
    EXPECT_TRUE (dataHome.getChildFile ("Trash/files/Warm.preset").existsAsFile());

    for (auto* row : { &left, &right })
    {
        EXPECT_EQ (itemsOf (row->getPresetBox()), juce::StringArray ("Other"));
        EXPECT_EQ (row->getPresetBox().getSelectedId(), 0);
        EXPECT_EQ (row->getPresetBox().getTextWhenNothingSelected(), "Preset");
        EXPECT_EQ (row->getPresetManager().getCurrentPresetName().toString(), "");
    }

    // With nothing selected there is nothing to delete.
    EXPECT_TRUE (left.deleteSelectedPreset().failed());
    EXPECT_EQ (presetFiles(), juce::StringArray ("Other.preset"));
}

// A name taken, in any case, asks first in the words of the export's own
// question; "Cancel" keeps the old file, "Replace" moves it to a scratch trash
// and the preset takes the name as typed in both boxes.
TEST_F (PresetRowTest, savingOverAPresetAsksAndReplacesOnlyWhenAnswered)
{
    const auto dataHome = folders.root.getChildFile ("data");
    const ScopedEnvironmentVariable home ("HOME", folders.root.getFullPathName().toRawUTF8());
    const ScopedEnvironmentVariable data ("XDG_DATA_HOME", dataHome.getFullPathName().toRawUTF8());

    struct Question
    {
        juce::MessageBoxOptions options;
        std::function<void (int)> answer;
    };

    std::vector<Question> questions;
    std::vector<juce::String> failures;
    left.showQuestion = [&questions] (const juce::MessageBoxOptions& options, std::function<void (int)> answer)
    {
        questions.push_back ({ options, std::move (answer) });
    };
    left.onSaveFailure = [&failures] (const juce::Result& failure) { failures.push_back (failure.getErrorMessage()); };

    savePresetWithGain ("Kick", 1.0f);
    refreshBoth();
    pick (right, "Kick");
    const auto kick = folders.presets.getChildFile ("Kick.preset");
    const auto old = kick.loadFileAsString();
    set ("gain_mid_left", -2.5f);

    // A new name asks nothing.
    ASSERT_TRUE (left.saveChosenFile (folders.presets.getChildFile ("Snare"), right.getPresetBox()).wasOk());
    EXPECT_TRUE (questions.empty());

    for (const auto answer : { 0, 1 })
    {
        ASSERT_TRUE (left.saveChosenFile (folders.presets.getChildFile ("kick.preset"), right.getPresetBox()).wasOk());
        ASSERT_EQ (questions.size(), 1u);
        const auto& options = questions[0].options;
        EXPECT_EQ (options.getIconType(), juce::MessageBoxIconType::WarningIcon);
        EXPECT_EQ (options.getTitle(), "Preset already exists");
        EXPECT_EQ (options.getMessage(), "There's already a preset called: Kick\n\nAre you sure you want to replace it? "
                                         "The old preset goes to the trash. The new one is called: kick");
        ASSERT_EQ (options.getNumButtons(), 2);
        EXPECT_EQ (options.getButtonText (0), "Replace");
        EXPECT_EQ (options.getButtonText (1), "Cancel");
        EXPECT_EQ (presetFiles(), juce::StringArray ({ "Kick.preset", "Snare.preset" }));

        questions[0].answer (answer);
        questions.clear();
    }

    EXPECT_TRUE (failures.empty());
    EXPECT_EQ (presetFiles(), juce::StringArray ({ "Snare.preset", "kick.preset" }));
    EXPECT_EQ (dataHome.getChildFile ("Trash/files/Kick.preset").loadFileAsString(), old);

    for (auto* row : { &left, &right })
    {
        EXPECT_EQ (itemsOf (row->getPresetBox()), juce::StringArray ({ "kick", "Snare" }));
        EXPECT_EQ (row->getPresetBox().getText(), "kick");
    }

    click (right.getReloadButton());
    EXPECT_EQ (real ("gain_mid_right"), -2.5f);

    // With no trash to move the old one to, the answer's save fails, says why
    // and leaves the old file.
    dataHome.deleteRecursively();
    dataHome.replaceWithText ("a file where the data folder should be");
    const auto kept = folders.presets.getChildFile ("kick.preset").loadFileAsString();
    left.saveChosenFile (folders.presets.getChildFile ("KICK"), right.getPresetBox());
    ASSERT_EQ (questions.size(), 1u);
    questions[0].answer (1);
    ASSERT_EQ (failures.size(), 1u);
    EXPECT_TRUE (failures[0].endsWith ("so nothing was replaced.")) << failures[0];
    EXPECT_EQ (presetFiles(), juce::StringArray ({ "Snare.preset", "kick.preset" }));
    EXPECT_EQ (folders.presets.getChildFile ("kick.preset").loadFileAsString(), kept);
}

// Files dropped on the window: each is imported or refused on its own, and
// both boxes list what was imported without changing what they show.
TEST_F (PresetRowTest, importingSeveralFilesNamesEachOneRefused)
{
    savePresetWithGain ("Warm", 1.0f);
    refreshBoth();
    pick (right, "Warm");

    const auto elsewhere = folders.root.getChildFile ("elsewhere");
    elsewhere.createDirectory();
    folders.presets.getChildFile ("Warm.preset").copyFileTo (elsewhere.getChildFile ("Bright.preset"));
    folders.presets.getChildFile ("Warm.preset").copyFileTo (elsewhere.getChildFile ("Warm.preset"));
    elsewhere.getChildFile ("Words.preset").replaceWithText ("just some words");

    // A name taken is asked about afterwards, not refused.
    std::vector<std::function<void (int)>> answers;
    left.showQuestion = [&answers] (const juce::MessageBoxOptions&, std::function<void (int)> answer) { answers.push_back (answer); };

    const auto imported = left.importPresetFiles ({ elsewhere.getChildFile ("Bright.preset").getFullPathName(),
                                                    elsewhere.getChildFile ("Warm.preset").getFullPathName(),
                                                    elsewhere.getChildFile ("Words.preset").getFullPathName(),
                                                    "relative/Kick.preset" });

    EXPECT_EQ (juce::StringArray::fromLines (imported.getErrorMessage()),
               juce::StringArray ("The preset " + elsewhere.getChildFile ("Words.preset").getFullPathName()
                                      + " was not imported: it is damaged or not a preset.",
                                  "The preset \"relative/Kick.preset\" was not imported: its path is not a full one."));

    EXPECT_EQ (presetFiles(), juce::StringArray ({ "Bright.preset", "Warm.preset" }));
    ASSERT_EQ (answers.size(), 1u);
    answers[0] (0);

    for (auto* row : { &left, &right })
        EXPECT_EQ (itemsOf (row->getPresetBox()), juce::StringArray ({ "Bright", "Warm" }));

    EXPECT_EQ (right.getPresetBox().getText(), "Warm");
    EXPECT_EQ (left.getPresetBox().getSelectedId(), 0);
    EXPECT_TRUE (left.importPresetFiles ({}).wasOk());
}

// Files chosen with "Import…" take the drop's way: a readable file whose name
// is taken is asked about, one after another once the rest are in, and
// imported as answered; both boxes follow each answer.
TEST_F (PresetRowTest, importingATakenNameAsksToReplaceOrKeepBoth)
{
    const auto dataHome = folders.root.getChildFile ("data");
    const ScopedEnvironmentVariable home ("HOME", folders.root.getFullPathName().toRawUTF8());
    const ScopedEnvironmentVariable data ("XDG_DATA_HOME", dataHome.getFullPathName().toRawUTF8());

    struct Question
    {
        juce::MessageBoxOptions options;
        std::function<void (int)> answer;
    };

    std::vector<Question> questions;
    std::vector<juce::String> failures;
    left.showQuestion = [&questions] (const juce::MessageBoxOptions& options, std::function<void (int)> answer)
    {
        questions.push_back ({ options, std::move (answer) });
    };
    left.onImportFailure = [&failures] (const juce::Result& failure) { failures.push_back (failure.getErrorMessage()); };

    savePresetWithGain ("Kick", 1.0f);
    savePresetWithGain ("Snare", 2.0f);
    savePresetWithGain ("Hat", 3.0f);
    refreshBoth();
    pick (right, "Kick");

    const auto elsewhere = folders.root.getChildFile ("elsewhere");
    set ("gain_mid_left", -5.0f);
    PresetManager other (processor.parameters, elsewhere, folders.logs);

    for (auto* name : { "KICK", "snare", "Hat", "Tom" })
        other.savePreset (name, "left");

    elsewhere.getChildFile ("Bad.preset").replaceWithText ("just some words");
    folders.presets.getChildFile ("Bad.preset").replaceWithText ("just some words");

    juce::StringArray paths;

    for (auto* name : { "KICK", "snare", "Hat", "Tom", "Bad" })
        paths.add (elsewhere.getChildFile (juce::String (name) + ".preset").getFullPathName());

    // Tom goes in at once, the unreadable file is refused at once, unasked.
    const auto imported = left.importPresetFiles (paths);
    EXPECT_TRUE (imported.getErrorMessage().endsWith ("Bad.preset was not imported: it is damaged or not a preset."))
        << imported.getErrorMessage();
    EXPECT_EQ (itemsOf (right.getPresetBox()), juce::StringArray ({ "Bad", "Hat", "Kick", "Snare", "Tom" }));
    ASSERT_EQ (questions.size(), 1u);

    const juce::StringArray buttons { "Replace", "Keep Both", "Cancel" };

    for (int i = 0; i < questions[0].options.getNumButtons(); ++i)
        EXPECT_EQ (questions[0].options.getButtonText (i), buttons[i]);

    EXPECT_EQ (questions[0].options.getNumButtons(), 3);
    EXPECT_TRUE (questions[0].options.getMessage().contains ("Kick")) << questions[0].options.getMessage();
    EXPECT_TRUE (questions[0].options.getMessage().contains ("KICK 2")) << questions[0].options.getMessage();

    // Replace, Keep Both, Cancel: the framework's answers 1, 2 and 0.
    questions[0].answer (1);
    ASSERT_EQ (questions.size(), 2u);
    questions[1].answer (2);
    ASSERT_EQ (questions.size(), 3u);
    questions[2].answer (0);
    EXPECT_EQ (questions.size(), 3u);
    EXPECT_TRUE (failures.empty());

    EXPECT_EQ (presetFiles(), juce::StringArray ({ "Bad.preset", "Hat.preset", "KICK.preset", "Snare.preset", "Tom.preset",
                                                   "snare 2.preset" }));
    EXPECT_TRUE (dataHome.getChildFile ("Trash/files/Kick.preset").existsAsFile());

    for (auto* row : { &left, &right })
        EXPECT_EQ (itemsOf (row->getPresetBox()), juce::StringArray ({ "Bad", "Hat", "KICK", "Snare", "snare 2", "Tom" }));

    // The right box showed the preset replaced; it now names none, as after a deletion.
    EXPECT_EQ (right.getPresetBox().getSelectedId(), 0);
    pick (left, "KICK");
    EXPECT_EQ (real ("gain_mid_left"), -5.0f);
}

// The row on its own tells its owner before and after each load, loaded or
// not, so that the owner can hold the channel's values back and send them
// whole; a failure is told only once the load is over.
TEST (PresetRow, aLoadRunsBetweenTheOwnersHooksAndAFailureIsToldAfterThem)
{
    HidControlThread::Options stepped;
    stepped.startThread = false;
    ScratchFolders folders;
    AudioPluginAudioProcessor processor { stepped };
    const auto set = [&processor] (const juce::String& id, float real)
    {
        auto* p = processor.parameters.getParameter (id);
        p->setValueNotifyingHost (p->convertTo0to1 (real));
    };
    const auto gain = [&processor] { return juce::String (juce::roundToInt (processor.parameters.getRawParameterValue ("gain_mid_right")->load())); };

    set ("gain_mid_left", 2.0f);
    PresetManager (processor.parameters, folders.presets, folders.logs).savePreset ("Warm", "left");
    folders.presets.getChildFile ("Words.preset").replaceWithText ("just some words");

    PresetRow row (processor.parameters, "right", folders.presets, folders.logs);
    ArtworkCache artwork;
    row.setUp (nullptr, artwork);
    set ("gain_mid_right", -6.0f);

    juce::StringArray events;
    row.onLoadStarting = [&] { events.add ("starting at " + gain()); };
    row.onLoadFinished = [&] { events.add ("finished at " + gain() + " showing " + row.getPresetBox().getText()); };
    row.onLoadFailure = [&] (const juce::Result&) { events.add ("failed"); };

    struct Case { const char* name; juce::StringArray expected; };
    const Case cases[] {
        { "Warm", { "starting at -6", "finished at 2 showing Warm" } },
        { "Words", { "starting at 2", "finished at 2 showing Warm", "failed" } },
    };

    for (const auto& c : cases)
    {
        auto& box = row.getPresetBox();

        for (int i = 0; i < box.getNumItems(); ++i)
            if (box.getItemText (i) == c.name)
                box.setSelectedItemIndex (i, juce::sendNotificationSync);

        EXPECT_EQ (events.joinIntoString (", "), c.expected.joinIntoString (", ")) << c.name;
        events.clear();
    }
}
