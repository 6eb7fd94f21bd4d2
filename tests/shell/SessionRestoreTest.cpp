// The program's start as the shell makes it: the holder creates the processor
// and gives it the state saved at the last quit, then the editor opens on it.
#include "LyrasenePluginHolder.h"
#include "LyraseneStandaloneWindow.h"
#include "AudioPluginAudioProcessorEditor.h"
#include "VirtualHidBus.h"

#include "MessagePump.h"
#include "ScratchFolders.h"

#include <gtest/gtest.h>

namespace
{
    using Mode = ParameterSet::Mode;

    constexpr const char* serial = "TQ9S0001";
    const juce::String unitName = juce::String ("Vostrel_TQ9 ") + serial;

    class SessionRestoreTest : public ::testing::Test
    {
    protected:
        void SetUp() override
        {
            bus.reset();
            bus.addUnit (serial, HidDevice::defaultVendorId);
        }

        void TearDown() override
        {
            quit();
            juce::Desktop::getInstance().setGlobalScaleFactor (1.0f);
            EXPECT_EQ (bus.getNumOpenHandles(), 0);
            bus.reset();
        }

        void start()
        {
            holder = std::make_unique<juce::LyrasenePluginHolder> (&settings);
            editor = std::make_unique<AudioPluginAudioProcessorEditor> (processor(), processor().parameters,
                                                                        &processor().controlThread,
                                                                        folders.presets, folders.logs);
            MessagePump::flush();
        }

        /** What closing the window does: the state is saved, then everything goes. */
        void quit()
        {
            if (holder == nullptr)
                return;

            holder->savePluginState();
            editor.reset();
            holder.reset();
            MessagePump::flush();
        }

        AudioPluginAudioProcessor& processor() { return *dynamic_cast<AudioPluginAudioProcessor*> (holder->processor.get()); }
        HidControlThread& link() { return processor().controlThread; }

        void set (const juce::String& id, float real)
        {
            auto* p = processor().parameters.getParameter (id);
            p->beginChangeGesture();
            p->setValueNotifyingHost (p->convertTo0to1 (real));
            p->endChangeGesture();
        }

        float real (const juce::String& id) { return processor().parameters.getRawParameterValue (id)->load(); }

        std::map<juce::String, float> values()
        {
            std::map<juce::String, float> result;
            for (auto& id : ParameterSet::allIds())
                result[id] = real (id);
            return result;
        }

        /** A session whose values are not the defaults, in Dual Mono. */
        std::map<juce::String, float> playASession()
        {
            set ("gain_lo_left", 3.5f);
            set (ParameterSet::modeId, (float) Mode::dualMono);
            // The right channel starts from the left once the link has
            // posted the copy, which under load may take a while.
            MessagePump::until ([this] { return values().at ("gain_lo_right") == 3.5f; });
            set ("hi_cut_right", 16000.0f);
            set ("ins_button_right", 1.0f);
            MessagePump::flush();
            return values();
        }

        std::size_t writesToUnit() { return bus.getRecord (serial).size(); }

        VirtualHidBus& bus = VirtualHidBus::instance();
        juce::PropertySet settings;
        ScratchFolders folders;
        std::unique_ptr<juce::LyrasenePluginHolder> holder;
        std::unique_ptr<AudioPluginAudioProcessorEditor> editor;
    };
}

TEST_F (SessionRestoreTest, withAutoConnectOffTheLastValuesShowAndNothingIsConnected)
{
    start();
    const auto saved = playASession();
    quit();

    start();
    EXPECT_EQ (values(), saved);
    EXPECT_FALSE (processor().autoConnect);
    EXPECT_EQ (editor->getDeviceBox().getText(), "None");
    EXPECT_EQ ((int) editor->getModeSelector().dualMonoButton.getToggleState(), 1);

    // A tick of the editor later, the unit is listed but nobody asked for it.
    MessagePump::runFor (1200);
    EXPECT_FALSE (link().isConnected());
    EXPECT_EQ (writesToUnit(), 0u);
}

TEST_F (SessionRestoreTest, withAutoConnectOnThePresentUnitIsConnectedAndGetsTheLastValues)
{
    start();
    const auto saved = playASession();
    processor().autoConnect = true;
    auto& box = editor->getDeviceBox();
    MessagePump::until ([&box] { return box.getNumItems() > 1; });
    box.setSelectedItemIndex (box.getNumItems() - 1, juce::sendNotificationSync);
    ASSERT_TRUE (MessagePump::until ([this] { return link().isConnected(); }));
    quit();

    // The unit's own panel was played while the program was closed.
    bus.withUnit (serial, [] (VirtualUnit& unit) { unit.deviceValues.fill (7); unit.mode = (int) Mode::stereo; });
    bus.clearRecord (serial);

    start();
    EXPECT_EQ (values(), saved);
    EXPECT_EQ (editor->getDeviceBox().getText(), unitName);
    ASSERT_TRUE (MessagePump::until ([this] { return link().isConnected() && link().getQueuedCommands().empty(); }));

    // It stays connected through the box's first notification and the editor's ticks.
    MessagePump::runFor (1500);
    EXPECT_TRUE (link().isConnected());
    EXPECT_EQ (link().getDeviceName(), unitName);

    VirtualUnit unit { "", 0, 0 };
    bus.withUnit (serial, [&unit] (VirtualUnit& u) { unit.deviceValues = u.deviceValues; unit.mode = u.mode; });
    EXPECT_EQ (unit.mode, (int) Mode::dualMono);

    for (int c = 0; c < ControlMap::numChannelControls; ++c)
    {
        const auto& id = ControlMap::controlIdList()[c];
        EXPECT_EQ ((int) unit.deviceValues[(size_t) c], ControlMap::toDeviceValue (id, saved.at (id), processor().parameters)) << id;
    }
}

TEST_F (SessionRestoreTest, aSavedStateThatCannotBeReadStartsWithTheDefaults)
{
    start();
    const auto defaults = values();
    quit();

    juce::MemoryBlock notStateData;
    notStateData.append ("VC2!\x05\x00\x00\x00<Lyr", 13);

    const juce::String cases[] {
        "not base-64 at all: {}[]!",
        notStateData.toBase64Encoding(),
        juce::MemoryBlock (1000, true).toBase64Encoding(),
    };

    for (auto& text : cases)
    {
        settings.setValue (juce::LyrasenePluginHolder::filterStateKey, text);
        start();
        EXPECT_EQ (values(), defaults) << text;
        EXPECT_FALSE (processor().autoConnect);
        quit();
    }
}

TEST_F (SessionRestoreTest, theStoredScaleIsChosenAgainAndAnyOtherValueGivesFullSize)
{
    struct Case
    {
        const char* stored;
        const char* shown;
    };

    const Case cases[] {
        { "150", "150%" },
        { "70", "70%" },
        { "100", "100%" },
        // Never written by the program: damage, whatever it says.
        { "0", "100%" },
        { "-5", "100%" },
        { "1000", "100%" },
        { "abc", "100%" },
        { "73", "100%" },
        { "150.0", "100%" },
        { "", "100%" },
    };

    start();
    auto& box = editor->getScalingBox();
    auto& desktop = juce::Desktop::getInstance();

    for (auto& c : cases)
    {
        // Another scale first, so that each case shows a change or its absence.
        box.setText ("130%", juce::sendNotificationSync);
        settings.setValue (juce::LyraseneStandaloneWindow::windowScaleKey, c.stored);
        juce::LyraseneStandaloneWindow::restoreScale (settings, box);

        EXPECT_EQ (box.getText(), c.shown) << c.stored;
        EXPECT_FLOAT_EQ (desktop.getGlobalScaleFactor() * 100.0f, box.getText().getFloatValue()) << c.stored;
    }

    // Nothing stored at all: a settings file from before the scale was kept.
    box.setText ("130%", juce::sendNotificationSync);
    settings.removeValue (juce::LyraseneStandaloneWindow::windowScaleKey);
    juce::LyraseneStandaloneWindow::restoreScale (settings, box);
    EXPECT_EQ (box.getText(), "100%");
    EXPECT_FLOAT_EQ (desktop.getGlobalScaleFactor(), 1.0f);
}
