#include "AudioPluginAudioProcessorEditor.h"

#include "MessagePump.h"
#include "ScratchFolders.h"

#include <gtest/gtest.h>

namespace
{
    // Both channel panels inside an editor, on scratch folders, with a link
    // that only queues, in Dual Mono so that both channels are the unit's own.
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
        ChannelPanel& left = editor->getLeftPanel();
        ChannelPanel& right = editor->getRightPanel();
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

    // The left channel and its panel's current preset were never touched.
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

    // A name chosen in another folder, with another extension.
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
